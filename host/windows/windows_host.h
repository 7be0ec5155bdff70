#pragma once

// The Windows-only steps of the host, in plain Win32 and C++ (no Qt): cross-compiled and
// tested under wine on every CI run. windows_host_qt.h applies them to Qt's window.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace quenvo::host::windows {

// Before anything writes output: attaches to the console of the parent process; failing that,
// and only under a debugger, creates a console and points stdout and stderr at it. Returns
// whether a console is attached.
bool attachConsole();

// The longest argument looked at, in UTF-16 units.
inline constexpr std::size_t maximumArgumentLength = 32767;

// `text` (at most maximumArgumentLength units of it) as UTF-8; empty when it does not convert,
// such as an unpaired surrogate.
std::string utf8FromUtf16(const wchar_t *text);

// `commandLine` split by the system's rules, without the program, each argument in UTF-8.
std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine);
// The arguments of this process; empty when the command line is unavailable.
std::vector<std::string> commandLineArguments();

// "AppsUseLightTheme" of the current user: true when the title bar should be dark (the value
// is 0), none when the value cannot be read.
std::optional<bool> prefersDarkTitleBar();

using SetWindowAttribute = HRESULT(WINAPI *)(HWND, DWORD, LPCVOID, DWORD);

// Sets the window's DWMWA_USE_IMMERSIVE_DARK_MODE from prefersDarkTitleBar(); leaves the title
// bar alone when the value cannot be read. `set` defaults to DwmSetWindowAttribute.
void applyTitleBarTheme(HWND window, SetWindowAttribute set = nullptr);

// Whether a message sent to a top-level window means that the theme may have changed.
bool isThemeChangeMessage(UINT message, WPARAM wParam, LPARAM lParam);

struct WindowGeometry {
    int x;
    int y;
    int width;
    int height;

    friend bool operator==(const WindowGeometry &, const WindowGeometry &) = default;
};

// Logical pixels (96 per inch) scaled to a monitor of `dpi`, truncated towards zero.
WindowGeometry scaledGeometry(const WindowGeometry &logical, UINT dpi);
// The DPI of the monitor nearest to `point`; 96 when the system cannot tell.
UINT dpiOfMonitorAt(POINT point);
// `logical` on the monitor nearest to its origin.
WindowGeometry geometryOnMonitor(const WindowGeometry &logical);

} // namespace quenvo::host::windows

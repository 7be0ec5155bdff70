/*
 * Covers the parts of the Windows host that need only the system's API: console output, UTF-8
 * arguments, the title bar theme and window geometry. The functions keep no state between calls;
 * theme and DPI are read afresh each time. System failures turn into empty results or defaults
 * instead of exceptions.
 */
#include "windows_host.h"

#include <dwmapi.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

namespace quenvo::host::windows {

namespace {

constexpr DWORD immersiveDarkModeAttribute = 20;

void reopenStreamsOnConsole() {
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) return;
    // If stderr cannot be reopened, it shares the descriptor stdout has just been given, which is
    // why stdout comes first.
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

} // namespace

bool attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) return true;
    // Without a parent console, a new one opens only under a debugger, so an ordinary start from
    // the desktop shows none.
    if (!IsDebuggerPresent() || !AllocConsole()) return false;
    reopenStreamsOnConsole();
    return true;
}

std::string utf8FromUtf16(const wchar_t *text) {
    if (!text) return {};
    const int length = static_cast<int>(wcsnlen(text, maximumArgumentLength));
    if (length == 0) return {};
    // The first call only measures. With an explicit length no terminator is counted, so the
    // string gets exactly the bytes of the text: "é" is one UTF-16 unit and gives 2. An unpaired
    // surrogate makes the call return 0, and the result is empty.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, result.data(), size,
                            nullptr, nullptr) != size)
        return {};
    return result;
}

std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine) {
    if (!commandLine) return {};
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments) return {};
    std::vector<std::string> result;
    // Index 0 is the program name. An argument that cannot be converted stays as an empty string,
    // so the later ones keep their positions.
    for (int i = 1; i < count; ++i)
        result.push_back(utf8FromUtf16(arguments[i]));
    LocalFree(arguments);
    return result;
}

std::vector<std::string> commandLineArguments() {
    return argumentsFromCommandLine(GetCommandLineW());
}

std::optional<bool> prefersDarkTitleBar() {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    // The stored value asks for light, so it is inverted: 0 gives true, 1 gives false. A missing
    // value has already returned none, which leaves the title bar untouched.
    return value == 0;
}

void applyTitleBarTheme(HWND window, SetWindowAttribute set) {
    const auto dark = prefersDarkTitleBar();
    if (!dark) return;
    const BOOL enable = *dark ? TRUE : FALSE;
    (set ? set : &DwmSetWindowAttribute)(window, immersiveDarkModeAttribute, &enable,
                                         sizeof enable);
}

bool isThemeChangeMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED) return true;
    // Switching between light and dark apps broadcasts this setting change.
    return message == WM_SETTINGCHANGE && lParam != 0 &&
           std::wcscmp(reinterpret_cast<const wchar_t *>(lParam), L"ImmersiveColorSet") == 0;
}

WindowGeometry scaledGeometry(const WindowGeometry &logical, UINT dpi) {
    const auto scale = [dpi](int value) {
        // Multiplied in 64 bits before dividing, so large values do not overflow; the fraction is
        // dropped. At 144 DPI 1280 becomes 1920; at 120 DPI 10 becomes 12.
        return static_cast<int>(static_cast<long long>(value) * dpi / 96);
    };
    return {scale(logical.x), scale(logical.y), scale(logical.width), scale(logical.height)};
}

UINT dpiOfMonitorAt(POINT point) {
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    // The fallback of 96 makes scaledGeometry return its input unchanged.
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0)
        return 96;
    return dpiX;
}

WindowGeometry geometryOnMonitor(const WindowGeometry &logical) {
    return scaledGeometry(logical, dpiOfMonitorAt(POINT{logical.x, logical.y}));
}

} // namespace quenvo::host::windows

#pragma once

// The Qt side of the Windows host: applies windows_host.h to Qt's window. Built only on
// Windows.

#include "host/windows/windows_host.h"

#include <QAbstractNativeEventFilter>
#include <QStringList>

class QWindow;

namespace quenvo::host::windows {

// Applies the title bar theme again whenever the system's theme changes. Install it on the
// application (QCoreApplication::installNativeEventFilter) for as long as the window lives.
class TitleBarThemeFilter final : public QAbstractNativeEventFilter {
public:
    explicit TitleBarThemeFilter(HWND window)
        : _window(window) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    HWND _window;
};

// The command-line arguments without the program, each converted from UTF-16 by the system's
// rules (an argument that does not convert is empty).
QStringList applicationArguments();

// Before the window is first shown: places it at `logical` scaled for its monitor's DPI
// (frame included) and gives its title bar the system's light or dark theme. Creates the
// native window if Qt has not yet.
void prepareMainWindow(QWindow &window, const WindowGeometry &logical = {10, 10, 1280, 720});

} // namespace quenvo::host::windows

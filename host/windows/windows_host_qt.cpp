/*
 * Carries the plain Win32 steps over to Qt types: arguments become a QStringList, and the main
 * window gets its geometry and theme through its native handle. prepareMainWindow() sets the theme
 * once, and the filter repeats that on theme messages for its own window.
 */
#include "windows_host_qt.h"

#include <QByteArray>
#include <QWindow>

namespace quenvo::host::windows {

bool TitleBarThemeFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "windows_generic_MSG") return false;
    const auto *msg = static_cast<const MSG *>(message);
    if (msg->hwnd == _window && isThemeChangeMessage(msg->message, msg->wParam, msg->lParam))
        applyTitleBarTheme(_window);
    // Qt still handles the message itself.
    return false;
}

QStringList applicationArguments() {
    QStringList arguments;
    for (const std::string &argument : commandLineArguments())
        arguments.append(QString::fromStdString(argument));
    return arguments;
}

void prepareMainWindow(QWindow &window, const WindowGeometry &logical) {
    const auto handle = reinterpret_cast<HWND>(window.winId());
    const WindowGeometry geometry = geometryOnMonitor(logical);
    // The geometry is already scaled to the monitor, so it goes straight to Win32, past Qt's own
    // scaling.
    SetWindowPos(handle, nullptr, geometry.x, geometry.y, geometry.width, geometry.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    applyTitleBarTheme(handle);
}

} // namespace quenvo::host::windows

/*
 * Registers a window for session change messages and translates them into locked, unlocked or
 * none; other session events, such as a remote connect, count as none.
 */
#include "session_notifications.h"

#include <wtsapi32.h>

namespace quenvo::platform::windows {

SessionChange sessionChangeOf(UINT message, WPARAM wParam) {
    if (message != WM_WTSSESSION_CHANGE) return SessionChange::none;
    switch (wParam) {
    case WTS_SESSION_LOCK:
        return SessionChange::locked;
    case WTS_SESSION_UNLOCK:
        return SessionChange::unlocked;
    default:
        return SessionChange::none;
    }
}

SessionNotifications::SessionNotifications(HWND window)
    : _window(window)
    , _registered(window && WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION)) {}

SessionNotifications::~SessionNotifications() {
    if (_registered) WTSUnRegisterSessionNotification(_window);
}

SessionChange SessionNotifications::changeOf(const MSG &message) const {
    // Messages posted to a thread have a null hwnd, so without the first test a null _window would
    // match them.
    if (!_window || message.hwnd != _window) return SessionChange::none;
    return sessionChangeOf(message.message, message.wParam);
}

} // namespace quenvo::platform::windows

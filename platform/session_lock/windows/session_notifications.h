#pragma once

// Plain Win32 and C++, no Qt: cross-compiled and tested under wine on every CI run.

#include <windows.h>

namespace quenvo::platform::windows {

enum class SessionChange { none, locked, unlocked };

// What a message to a window registered with SessionNotifications says about the lock of the
// session.
SessionChange sessionChangeOf(UINT message, WPARAM wParam);

// Has the system send `window` WM_WTSSESSION_CHANGE for this session while it lives. Must go
// before the window does.
class SessionNotifications {
public:
    explicit SessionNotifications(HWND window);
    ~SessionNotifications();
    SessionNotifications(const SessionNotifications &) = delete;
    SessionNotifications &operator=(const SessionNotifications &) = delete;

    // False when the system refused, for example while its session service is still starting.
    bool registered() const { return _registered; }

    // What `message` says about the lock of the session; none for a message to another window.
    SessionChange changeOf(const MSG &message) const;

private:
    HWND _window;
    bool _registered;
};

} // namespace quenvo::platform::windows

#include "app/windows/session_notifications.h"

#include <gtest/gtest.h>
#include <wtsapi32.h>

#include <tuple>

using namespace quenvo::windows;

// Wine sends no session changes, so the mapping is checked on the messages themselves.
TEST(SessionNotifications, OnlyLockAndUnlockOfTheSessionCount) {
    const std::tuple<UINT, WPARAM, SessionChange> cases[] = {
        {WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, SessionChange::locked},
        {WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, SessionChange::unlocked},
        {WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, SessionChange::none},
        {WM_WTSSESSION_CHANGE, WTS_REMOTE_DISCONNECT, SessionChange::none},
        {WM_WTSSESSION_CHANGE, WTS_SESSION_LOGOFF, SessionChange::none},
        {WM_ACTIVATE, WTS_SESSION_LOCK, SessionChange::none},
        {WM_POWERBROADCAST, WTS_SESSION_UNLOCK, SessionChange::none},
    };
    for (const auto &[message, wParam, expected] : cases)
        EXPECT_EQ(sessionChangeOf(message, wParam), expected) << message << ' ' << wParam;
}

TEST(SessionNotifications, RegisteredForARealWindowUntilItGoes) {
    const HWND window = CreateWindowExW(0, L"STATIC", L"Quenvo Auth", WS_OVERLAPPEDWINDOW, 0, 0,
                                        100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        const SessionNotifications notifications(window);
        EXPECT_TRUE(notifications.registered());
    }
    DestroyWindow(window);

    const SessionNotifications none(nullptr);
    EXPECT_FALSE(none.registered());
}

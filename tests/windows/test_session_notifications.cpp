/*
 * Checks how window messages become session changes and when a window counts as registered.
 * sessionChangeOf() judges the message and its wParam alone; SessionNotifications also compares
 * the window, so a message counts only when it is addressed to the one given at construction. The
 * messages are built by hand and passed in directly, with no real lock of the session.
 */
#include "platform/session_lock/windows/session_notifications.h"

#include <gtest/gtest.h>
#include <wtsapi32.h>

#include <tuple>

using namespace quenvo::platform::windows;

// Wine sends no session changes, so the mapping is checked on the messages themselves.
TEST(SessionNotifications, OnlyLockAndUnlockOfTheSessionCount) {
    // The last two rows carry the lock and unlock codes in other messages: those numbers mean a
    // session change only together with WM_WTSSESSION_CHANGE.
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
    // STATIC is a class the system provides, so none has to be registered. The window is not
    // shown.
    const HWND window = CreateWindowExW(0, L"STATIC", L"Quenvo Auth", WS_OVERLAPPEDWINDOW, 0, 0,
                                        100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        // The block ends the registration while the window still exists.
        const SessionNotifications notifications(window);
        EXPECT_TRUE(notifications.registered());
    }
    DestroyWindow(window);

    // Without a window the constructor still succeeds; registered() is what tells the caller.
    const SessionNotifications none(nullptr);
    EXPECT_FALSE(none.registered());
}

// Every window of the thread passes through the application's message filter; only the
// registered one speaks for the session.
TEST(SessionNotifications, OnlyTheRegisteredWindowsMessagesCount) {
    const auto create = [] {
        return CreateWindowExW(0, L"STATIC", L"Quenvo Auth", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
    };
    const HWND window = create();
    const HWND other = create();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(other, nullptr);
    {
        const SessionNotifications notifications(window);
        MSG message{};
        message.hwnd = window;
        message.message = WM_WTSSESSION_CHANGE;
        message.wParam = WTS_SESSION_LOCK;
        EXPECT_EQ(notifications.changeOf(message), SessionChange::locked);
        message.wParam = WTS_SESSION_UNLOCK;
        EXPECT_EQ(notifications.changeOf(message), SessionChange::unlocked);
        message.message = WM_ACTIVATE;
        EXPECT_EQ(notifications.changeOf(message), SessionChange::none);
        // Back to the right message, with wParam still at unlock. For the registered window this
        // would give unlocked, so only the changed window can make it none.
        message.message = WM_WTSSESSION_CHANGE;
        message.hwnd = other;
        EXPECT_EQ(notifications.changeOf(message), SessionChange::none);
        // Messages posted to a thread instead of a window arrive with a null hwnd.
        message.hwnd = nullptr;
        EXPECT_EQ(notifications.changeOf(message), SessionChange::none);
    }
    DestroyWindow(other);
    DestroyWindow(window);
}

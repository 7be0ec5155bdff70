#pragma once

#include <QLatin1StringView>

#include <functional>
#include <memory>

class QWindow;

namespace quenvo::platform {

// The lock of the user's session by the operating system or the desktop's screen locker, as a
// platform plug-in reports it.
class SessionLockWatch {
public:
    static constexpr QLatin1StringView pluginName{"session_lock"};

    // Ends the watch that returned it when destroyed: no report arrives after that. It does not
    // depend on the SessionLockWatch that made it.
    class Subscription {
    public:
        virtual ~Subscription() = default;
    };

    using OnChange = std::function<void(bool locked)>;

    virtual ~SessionLockWatch() = default;

    // Reports to `onChange` each time the system says that the session was locked (true) or
    // unlocked (false), on the window's thread from its event loop, never from within this
    // call. A report may repeat the previous one, and a system that says nothing (no bus, a
    // refused registration) leaves the subscription silent. The subscription must go before
    // `window` does.
    virtual std::unique_ptr<Subscription> watch(QWindow &window, OnChange onChange) = 0;
};

} // namespace quenvo::platform

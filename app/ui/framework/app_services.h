#pragma once

#include "core/date_time.h"
#include "core/timer_source.h"

#include <memory>

class QQmlEngine;

namespace quenvo {

class AccountRepository;
class AppLockService;
class ClipboardService;

namespace platform {
class CameraScanner;
}

// The services of one run as the screens use them: the account list, the lock, the clipboard,
// and the UI loop's timers and clock. Whoever creates them hands them once to the engine that
// shows the screens (provide()); every screen state created by that engine finds them there.
// They must outlive the engine's screens.
class AppServices {
public:
    AppServices(AccountRepository &repository, AppLockService &lockService,
                ClipboardService &clipboard, TimerSource &timers, Clock clock = systemClock());
    Q_DISABLE_COPY_MOVE(AppServices)

    AccountRepository &repository() const { return _repository; }
    AppLockService &lockService() const { return _lockService; }
    ClipboardService &clipboard() const { return _clipboard; }
    TimerSource &timers() const { return _timers; }
    const Clock &clock() const { return _clock; }
    DateTime now() const { return _clock(); }
    // The system's cameras, null where the platform registered none.
    platform::CameraScanner *cameras() const { return _cameras.get(); }
    void setCameras(std::shared_ptr<platform::CameraScanner> cameras) {
        _cameras = std::move(cameras);
    }

    // The screens that `engine` creates from now on work with `services`.
    static void provide(QQmlEngine &engine, AppServices &services);
    // What was provided to `engine`, or null.
    static AppServices *providedTo(const QQmlEngine &engine);

private:
    AccountRepository &_repository;
    AppLockService &_lockService;
    ClipboardService &_clipboard;
    TimerSource &_timers;
    Clock _clock;
    std::shared_ptr<platform::CameraScanner> _cameras;
};

} // namespace quenvo

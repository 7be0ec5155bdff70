#pragma once

#include "platform/plugin_api/session_lock_watch.h"

namespace quenvo::platform {

// The session's lock on a Linux desktop: the screen locker announces on the session bus when it
// covers the session (org.freedesktop.ScreenSaver or org.gnome.ScreenSaver, ActiveChanged), and
// logind on the system bus when the session itself is locked or unlocked. Neither is required:
// a missing bus or service leaves the subscription silent.
class DbusSessionLockWatch final : public SessionLockWatch {
public:
    std::unique_ptr<Subscription> watch(QWindow &window, OnChange onChange) override;
};

} // namespace quenvo::platform

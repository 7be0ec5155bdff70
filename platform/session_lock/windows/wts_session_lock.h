#pragma once

#include "platform/plugin_api/session_lock_watch.h"

namespace quenvo::platform {

// The session's lock on Windows: the system tells the watched window through
// WM_WTSSESSION_CHANGE. Without the notifications (the system refused them) the subscription
// stays silent.
class WtsSessionLockWatch final : public SessionLockWatch {
public:
    std::unique_ptr<Subscription> watch(QWindow &window, OnChange onChange) override;
};

} // namespace quenvo::platform

/*
 * Looks the lock service up in the application services at each call, storing no reference.
 */
#include "lock/pin_flow_state.h"

#include "security/app_lock_service.h"

namespace quenvo {

AppLockService &PinFlowState::_lock() const {
    return services().lockService();
}

} // namespace quenvo

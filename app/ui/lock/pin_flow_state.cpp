#include "lock/pin_flow_state.h"

namespace quenvo {

void PinFlowState::setLockService(AppLockService *service) {
    if (_lockService == service) return;
    _lockService = service;
    Q_EMIT changed();
}

void PinFlowState::setHost(UiHost *host) {
    if (_host == host) return;
    _host = host;
    Q_EMIT changed();
}

} // namespace quenvo

#include "lock/change_pin_screen_state.h"

#include "security/app_lock_service.h"

using namespace Qt::StringLiterals;

namespace quenvo {

ChangePinScreenState::ChangePinScreenState(QObject *parent)
    : PinFlowState(parent) {}

QString ChangePinScreenState::padTitle() const {
    switch (_stage) {
    case 0:
        return u"Wpisz obecny PIN"_s;
    case 1:
        return u"Wpisz nowy PIN"_s;
    default:
        return u"Powtórz nowy PIN"_s;
    }
}

void ChangePinScreenState::back() {
    finish();
}

QCoro::Task<> ChangePinScreenState::onPinCompleted(QString pin) {
    if (_stage == 0) {
        _currentPin = pin;
        _message.reset();
        _messageIsError = false;
        _stage = 1;
        Q_EMIT changed();
        co_return;
    }
    if (_stage == 1) {
        // A message that is showing stays while the new PIN is repeated.
        _newPin = pin;
        _stage = 2;
        Q_EMIT changed();
        co_return;
    }
    if (pin != _newPin) {
        _stage = 1;
        _message = u"PIN-y się różnią. Wpisz nowy PIN jeszcze raz."_s;
        _messageIsError = true;
        Q_EMIT changed();
        co_return;
    }
    const ScreenContext ctx = context();
    const bool accepted = co_await _lock().changePin(_currentPin, _newPin);
    if (!ctx.mounted()) co_return;
    if (accepted) {
        finish();
        snack(ctx, u"PIN zmieniony"_s);
        co_return;
    }
    _stage = 0;
    _message = u"Obecny PIN jest błędny."_s;
    _messageIsError = true;
    Q_EMIT changed();
}

} // namespace quenvo

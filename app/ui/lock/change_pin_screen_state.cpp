#include "lock/change_pin_screen_state.h"

#include "core/errors.h"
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
    // Cleared while the change runs, so that the spinner shows; each outcome says its own.
    _message.reset();
    _messageIsError = false;
    Q_EMIT changed();
    bool accepted = false;
    std::optional<QString> failure;
    try {
        accepted = co_await _lock().changePin(_currentPin, _newPin);
    } catch (const std::exception &error) {
        failure = withReason(u"Nie udało się zapisać nowego PIN-u."_s, error);
    }
    if (!ctx.mounted()) co_return;
    if (failure) {
        // The stage stays: repeating the new PIN tries once more.
        _message = failure;
        _messageIsError = true;
        Q_EMIT changed();
        co_return;
    }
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

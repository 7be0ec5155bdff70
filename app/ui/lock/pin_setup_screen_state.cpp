/*
 * Takes a new PIN twice and stores it through the lock service. Whether _firstPin is set decides
 * the stage: the first entry must pass isTrivial() to set it, and a differing second entry clears
 * it. A matching pair goes to _finish(), which offers biometric unlock before it sets the PIN.
 */
#include "lock/pin_setup_screen_state.h"

#include "core/errors.h"
#include "security/app_lock_service.h"

using namespace Qt::StringLiterals;

namespace quenvo {

PinSetupScreenState::PinSetupScreenState(QObject *parent)
    : PinFlowState(parent) {}

QString PinSetupScreenState::padTitle() const {
    return _firstPin ? u"Powtórz PIN"_s : u"Ustaw PIN"_s;
}

bool PinSetupScreenState::isTrivial(const QString &pin) {
    if (pin.size() < 2) return false;
    bool allDigits = true;
    for (const QChar c : pin)
        allDigits = allDigits && c >= u'0' && c <= u'9';
    // Only all-digit PINs can be trivial, so "aaaa" passes although it repeats one character.
    if (!allDigits) return false;
    bool repeated = true;
    for (const QChar c : pin)
        repeated = repeated && c == pin.front();
    // Runs are found as substrings: "345678" is refused, and so is "567890" thanks to the closing
    // 0, but "890123" passes because neither string wraps further.
    return repeated || u"01234567890"_s.contains(pin) || u"09876543210"_s.contains(pin);
}

QCoro::Task<> PinSetupScreenState::onPinCompleted(QString pin) {
    if (!_firstPin) {
        if (isTrivial(pin)) {
            _message = u"Ten PIN jest zbyt prosty. Wybierz inny."_s;
            _messageIsError = true;
        } else {
            _firstPin = pin;
            _message.reset();
            _messageIsError = false;
        }
        Q_EMIT changed();
        co_return;
    }
    if (pin != *_firstPin) {
        // Back to stage 0, so both entries are typed anew; which of the two was mistyped cannot be
        // known.
        _firstPin.reset();
        _message = u"PIN-y się różnią. Spróbuj jeszcze raz."_s;
        _messageIsError = true;
        Q_EMIT changed();
        co_return;
    }
    const ScreenContext ctx = context();
    // The spinner shows while the PIN is saved, not the failure of an earlier try.
    _message.reset();
    _messageIsError = false;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        co_await _finish(pin);
    } catch (const std::exception &error) {
        failure = withReason(u"Nie udało się zapisać PIN-u."_s, error);
    }
    if (!failure || !ctx.mounted()) co_return;
    // The stage stays: typing the same PIN again tries once more.
    _message = failure;
    _messageIsError = true;
    Q_EMIT changed();
}

// The PIN is taken by value because the coroutine's frame must keep it across the waits. An
// exception from any step ends in the catch of onPinCompleted(), and typing the PIN again then
// repeats the biometric offer too.
QCoro::Task<> PinSetupScreenState::_finish(QString pin) {
    const ScreenContext ctx = context();
    AppLockService &service = _lock();
    BiometricAuth &biometrics = service.biometricAuth();
    const bool available = co_await biometrics.isAvailable();
    if (available && ctx.mounted()) {
        const QString label = co_await biometrics.label();
        // If the screen goes away during the offer, the flow ends before setPin().
        if (!ctx.mounted()) co_return;
        ConfirmOptions options{
            u"Włączyć "_s + label + u"?"_s,
            u"Aplikację odblokujesz przez "_s + label +
                u". PIN nadal będzie działał jako zapasowy."_s,
            u"Nie teraz"_s,
            u"Włącz"_s,
            /*destructive=*/false,
            /*filled=*/true,
            /*dismissible=*/false,
        };
        const bool enable = co_await confirm(ctx, std::move(options));
        if (!ctx.mounted()) co_return;
        // A refused or failed verification simply leaves biometric unlock off.
        if (enable) co_await service.setBiometricsEnabled(true);
        if (!ctx.mounted()) co_return;
    }
    // Set last, because this unlocks the application and the offer above needs the screen still
    // open.
    co_await service.setPin(pin);
}

} // namespace quenvo

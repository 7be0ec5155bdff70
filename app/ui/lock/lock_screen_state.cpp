/*
 * Unlocks the application with a PIN or biometrics and turns each outcome into the texts the pad
 * shows. No lock-out state is kept here: the pad getters ask the lock service at each read, while
 * _errorText and _errorFlag hold the result of an attempt or of erasing. A one-second ticker emits
 * changed() during a lock-out, so that the countdown is read again, and clears the stored result
 * when the lock-out ends. The coroutines check ctx.mounted() after waiting, before they touch the
 * screen's members.
 */
#include "lock/lock_screen_state.h"

#include "core/errors.h"
#include "framework/start_flow.h"
#include "security/app_lock_service.h"

#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quenvo {

LockScreenState::LockScreenState(QObject *parent)
    : PinPadOwner(parent)
    , _biometricLabel(u"biometria"_s) {}

LockScreenState::~LockScreenState() = default;

AppLockService &LockScreenState::_lock() const {
    return services().lockService();
}

void LockScreenState::setForgotPinAction(AsyncCallback *callback) {
    if (_forgotPinAction == callback) return;
    _forgotPinAction = callback;
    Q_EMIT changed();
}

// The countdown wins over a stored error, which padDetail() shows below it instead.
QString LockScreenState::padMessage() const {
    if (const auto lockout = lockoutMessage()) return *lockout;
    return _errorText.value_or(QString());
}

bool LockScreenState::padMessageIsError() const {
    return lockoutMessage().has_value() || _errorFlag;
}

QString LockScreenState::padDetail() const {
    const AppLockService &service = _lock();
    if (!service.lockedUntil()) return {};
    QStringList lines;
    // A failure shown during a lock-out (of the attempt that began it, or of erasing): the
    // countdown has taken its line.
    if (_errorText) lines.append(*_errorText);
    if (service.failuresDamaged())
        lines.append(u"Zapisany licznik prób był uszkodzony, dlatego blokada trwa dłużej."_s);
    return lines.join(u'\n');
}

bool LockScreenState::padEnabled() const {
    return !_lock().lockedUntil();
}

bool LockScreenState::biometricsEnabled() const {
    return _lock().biometricsEnabled();
}

QString LockScreenState::biometricTooltip() const {
    return u"Odblokuj: "_s + _biometricLabel;
}

std::optional<QString> LockScreenState::lockoutMessage() const {
    const std::optional<DateTime> until = _lock().lockedUntil();
    if (!until) return std::nullopt;
    // Computed anew at each read, so the text is only as fresh as the last changed(). Minutes
    // round up: with 90 s left, seconds is 91 and (91 + 59) / 60 gives "2 min". With 58.2 s left
    // it is 59, shown as "59 s". The negative branch also rounds down, so a deadline passed by
    // half a second gives -1 + 1 = 0.
    const qint64 micros = services().now().microsecondsTo(*until);
    // Whole seconds rounded down, plus one: 59.4 s left reads as 60 s, which is "1 min".
    const qint64 seconds =
        (micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000)) + 1;
    // A non-breaking space keeps the number and its unit on one line.
    const QString left = seconds < 60 ? QString::number(seconds) + u"\u00a0s"_s
                                      : QString::number((seconds + 59) / 60) + u"\u00a0min"_s;
    return u"Zbyt wiele błędnych prób. Spróbuj ponownie za "_s + left + u"."_s;
}

// The service's own changes are passed on as changed(), since padEnabled, biometricsEnabled and
// the lock-out texts are read from it. The ticker has to start here too, because a lock-out may
// already be running when the screen opens.
void LockScreenState::opened() {
    connect(&_lock(), &AppLockService::changed, this, &LockScreenState::changed);
    startTickerIfLockedOut();
    if (_lock().biometricsEnabled()) {
        startFlow(_loadBiometricLabel());
        // Only marked as due here; firstFrameDrawn() starts the attempt once the view has drawn.
        _biometricAttemptDue = true;
    }
}

QCoro::Task<> LockScreenState::_loadBiometricLabel() {
    const ScreenContext ctx = context();
    const QString label = co_await _lock().biometricAuth().label();
    if (!ctx.mounted()) co_return;
    _biometricLabel = label;
    Q_EMIT changed();
}

void LockScreenState::firstFrameDrawn() {
    if (!_biometricAttemptDue) return;
    // Cleared before the flow starts, so a repeated call does not begin a second automatic
    // attempt.
    _biometricAttemptDue = false;
    startFlow(tryBiometrics());
}

void LockScreenState::biometricsClicked() {
    if (!padEnabled()) return;
    startFlow(tryBiometrics());
}

void LockScreenState::forgotPinClicked() {
    startFlow(forgotPin());
}

QCoro::Task<> LockScreenState::tryBiometrics() {
    const ScreenContext ctx = context();
    AppLockService &service = _lock();
    // The automatic attempt gets here without the padEnabled() check of biometricsClicked(), so
    // this is what holds it back during a lock-out.
    if (service.lockedUntil()) co_return;
    // On success the shell replaces this screen; a refusal shows nothing.
    std::optional<QString> failure;
    try {
        co_await service.unlockWithBiometrics();
    } catch (const std::exception &error) {
        failure = withReason(u"Nie udało się odblokować aplikacji."_s, error);
    }
    if (failure && ctx.mounted()) _showFailure(*failure);
}

void LockScreenState::_showFailure(const QString &text) {
    _errorFlag = true;
    _errorText = text;
    Q_EMIT changed();
    // A failed write of a wrong PIN still counts it, and may have begun a lock-out.
    startTickerIfLockedOut();
}

void LockScreenState::startTickerIfLockedOut() {
    // Cancelling first lets this be called repeatedly, after each failure for instance, with one
    // ticker at most and a fresh one-second period.
    _ticker.cancel();
    if (!_lock().lockedUntil()) return;
    _ticker = services().timers().periodic(std::chrono::seconds(1), [this] { _onTick(); });
}

// While the lock-out runs, a tick only makes the view read the countdown again. The first tick
// after its end stops the ticker and drops the stored error, so the pad comes back enabled and
// without an old message.
void LockScreenState::_onTick() {
    if (!_lock().lockedUntil()) {
        _ticker.cancel();
        _errorText.reset();
        _errorFlag = false;
    }
    Q_EMIT changed();
}

// Success changes nothing here, as the shell replaces the screen. A wrong PIN stores its text and
// the tries left; a lock-out stores only the flag and starts the ticker.
QCoro::Task<> LockScreenState::onPinCompleted(QString pin) {
    const ScreenContext ctx = context();
    PinResult result = pinOk;
    std::optional<QString> failure;
    try {
        result = co_await _lock().unlockWithPin(pin);
    } catch (const std::exception &error) {
        failure = withReason(u"Nie udało się sprawdzić PIN-u."_s, error);
    }
    if (!ctx.mounted()) co_return;
    if (failure) {
        _showFailure(*failure);
    } else if (const auto *wrong = std::get_if<PinWrong>(&result)) {
        _errorFlag = true;
        _errorText = wrong->remaining == 1 ? u"Błędny PIN. Jeszcze 1 próba przed przerwą."_s
                                           : u"Błędny PIN. Pozostało prób przed przerwą: "_s +
                                                 QString::number(wrong->remaining) + u"."_s;
        Q_EMIT changed();
    } else if (std::holds_alternative<PinLockedOut>(result)) {
        _errorFlag = true;
        // The countdown speaks for this outcome; a text left from an earlier wrong PIN would
        // otherwise appear under it in padDetail().
        _errorText.reset();
        Q_EMIT changed();
        startTickerIfLockedOut();
    }
}

// Open during a lock-out as well, since neither this nor forgotPinClicked() checks padEnabled().
QCoro::Task<> LockScreenState::forgotPin() {
    const ScreenContext ctx = context();
    AppLockService &service = _lock();
    ConfirmOptions options{
        u"Nie pamiętasz PIN-u?"_s,
        u"PIN-u nie da się odzyskać. Możesz usunąć wszystkie dane aplikacji i zacząć od nowa."
        u"\n\nStracisz wszystkie zapisane konta. Aby znowu logować się do serwisów, trzeba "
        u"będzie dodać je ponownie (np. przez kody zapasowe serwisu)."_s,
        u"Anuluj"_s,
        u"Usuń wszystko"_s,
        /*destructive=*/true,
        /*filled=*/false,
        /*dismissible=*/true,
    };
    const bool erase = co_await confirm(ctx, std::move(options));
    if (!erase || !ctx.mounted()) co_return;
    std::optional<QString> failure;
    try {
        // Read only after the confirmation: the QPointer turns null if the callback was destroyed
        // while the dialog was open, and erasing then goes through the lock service.
        if (AsyncCallback *callback = _forgotPinAction)
            co_await callback->run();
        else
            co_await service.resetEverything();
    } catch (const std::exception &error) {
        failure = withReason(u"Nie udało się usunąć danych."_s, error);
    }
    if (failure && ctx.mounted()) _showFailure(*failure);
}

} // namespace quenvo

#include "lock/lock_screen_state.h"

#include "core/errors.h"

#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quenvo {

LockScreenState::LockScreenState(QObject *parent)
    : PinPadOwner(parent)
    , _biometricLabel(u"biometria"_s) {}

LockScreenState::~LockScreenState() = default;

void LockScreenState::setLockService(AppLockService *service) {
    if (_lockService == service) return;
    if (_lockService) disconnect(_lockService, nullptr, this, nullptr);
    _lockService = service;
    if (_lockService)
        connect(_lockService, &AppLockService::changed, this, &LockScreenState::changed);
    Q_EMIT changed();
    if (_complete) open();
}

void LockScreenState::componentComplete() {
    _complete = true;
    open();
}

void LockScreenState::setHost(UiHost *host) {
    if (_host == host) return;
    _host = host;
    Q_EMIT changed();
}

void LockScreenState::setForgotPinAction(AsyncCallback *callback) {
    if (_forgotPinAction == callback) return;
    _forgotPinAction = callback;
    Q_EMIT changed();
}

void LockScreenState::setTime(TimerSource &timers, Clock clock) {
    _timers = &timers;
    _clock = std::move(clock);
}

QString LockScreenState::padMessage() const {
    if (const auto lockout = lockoutMessage()) return *lockout;
    return _errorText.value_or(QString());
}

bool LockScreenState::padMessageIsError() const {
    return lockoutMessage().has_value() || _errorFlag;
}

QString LockScreenState::padDetail() const {
    const AppLockService *service = _lockService;
    if (!service || !service->lockedUntil()) return {};
    QStringList lines;
    // A failure shown during a lock-out (of the attempt that began it, or of erasing): the
    // countdown has taken its line.
    if (_errorText) lines.append(*_errorText);
    if (service->failuresDamaged())
        lines.append(u"Zapisany licznik prób był uszkodzony, dlatego blokada trwa dłużej."_s);
    return lines.join(u'\n');
}

bool LockScreenState::padEnabled() const {
    const AppLockService *service = _lockService;
    return service && !service->lockedUntil();
}

bool LockScreenState::biometricsEnabled() const {
    const AppLockService *service = _lockService;
    return service && service->biometricsEnabled();
}

QString LockScreenState::biometricTooltip() const {
    return u"Odblokuj: "_s + _biometricLabel;
}

std::optional<QString> LockScreenState::lockoutMessage() const {
    const AppLockService *service = _lockService;
    if (!service) return std::nullopt;
    const std::optional<DateTime> until = service->lockedUntil();
    if (!until) return std::nullopt;
    const qint64 micros = _clock().microsecondsTo(*until);
    // Whole seconds rounded down, plus one: 59.4 s left reads as 60 s, which is "1 min".
    const qint64 seconds =
        (micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000)) + 1;
    // A non-breaking space keeps the number and its unit on one line.
    const QString left = seconds < 60 ? QString::number(seconds) + u"\u00a0s"_s
                                      : QString::number((seconds + 59) / 60) + u"\u00a0min"_s;
    return u"Zbyt wiele błędnych prób. Spróbuj ponownie za "_s + left + u"."_s;
}

void LockScreenState::open() {
    AppLockService *service = _lockService;
    if (_opened || !service) return;
    _opened = true;
    if (!_timers) {
        _ownTimers = std::make_unique<QtTimerSource>();
        _timers = _ownTimers.get();
    }
    startTickerIfLockedOut();
    if (service->biometricsEnabled()) {
        [[maybe_unused]] auto loading = _loadBiometricLabel();
        _biometricAttemptDue = true;
    }
}

QCoro::Task<> LockScreenState::_loadBiometricLabel() {
    const ScreenContext ctx = _context();
    AppLockService *service = _lockService;
    const QString label = co_await service->biometricAuth().label();
    if (!ctx.mounted()) co_return;
    _biometricLabel = label;
    Q_EMIT changed();
}

void LockScreenState::firstFrameDrawn() {
    if (!_biometricAttemptDue) return;
    _biometricAttemptDue = false;
    [[maybe_unused]] auto attempt = tryBiometrics();
}

void LockScreenState::biometricsClicked() {
    if (!padEnabled()) return;
    [[maybe_unused]] auto attempt = tryBiometrics();
}

void LockScreenState::forgotPinClicked() {
    [[maybe_unused]] auto flow = forgotPin();
}

QCoro::Task<> LockScreenState::tryBiometrics() {
    const ScreenContext ctx = _context();
    AppLockService *service = _lockService;
    if (!service || service->lockedUntil()) co_return;
    // On success the shell replaces this screen; a refusal shows nothing.
    std::optional<QString> failure;
    try {
        co_await service->unlockWithBiometrics();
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
    _ticker.cancel();
    const AppLockService *service = _lockService;
    if (!service || !service->lockedUntil() || !_timers) return;
    _ticker = _timers->periodic(std::chrono::seconds(1), [this] { _onTick(); });
}

void LockScreenState::_onTick() {
    if (const AppLockService *service = _lockService; service && !service->lockedUntil()) {
        _ticker.cancel();
        _errorText.reset();
        _errorFlag = false;
    }
    Q_EMIT changed();
}

QCoro::Task<> LockScreenState::onPinCompleted(QString pin) {
    const ScreenContext ctx = _context();
    AppLockService *service = _lockService;
    if (!service) co_return;
    PinResult result = pinOk;
    std::optional<QString> failure;
    try {
        result = co_await service->unlockWithPin(pin);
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
        _errorText.reset();
        Q_EMIT changed();
        startTickerIfLockedOut();
    }
}

QCoro::Task<> LockScreenState::forgotPin() {
    const ScreenContext ctx = _context();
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
    AsyncCallback *callback = _forgotPinAction;
    AppLockService *service = _lockService;
    std::optional<QString> failure;
    try {
        if (callback)
            co_await callback->run();
        else if (service)
            co_await service->resetEverything();
    } catch (const std::exception &error) {
        failure = withReason(u"Nie udało się usunąć danych."_s, error);
    }
    if (failure && ctx.mounted()) _showFailure(*failure);
}

} // namespace quenvo

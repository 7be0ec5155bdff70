#include "lock/lock_screen_state.h"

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
    const QString left = seconds < 60 ? QString::number(seconds) + u" s"_s
                                      : QString::number((seconds + 59) / 60) + u" min"_s;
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
    AppLockService *service = _lockService;
    if (!service || service->lockedUntil()) co_return;
    // On success the shell replaces this screen; a refusal shows nothing.
    co_await service->unlockWithBiometrics();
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
    const PinResult result = co_await service->unlockWithPin(pin);
    if (!ctx.mounted()) co_return;
    if (const auto *wrong = std::get_if<PinWrong>(&result)) {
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
    if (AsyncCallback *callback = _forgotPinAction) {
        co_await callback->run();
    } else if (AppLockService *service = _lockService) {
        co_await service->resetEverything();
    }
}

} // namespace quenvo

#pragma once

#include "core/date_time.h"
#include "core/timer_source.h"
#include "framework/async_callback.h"
#include "framework/ui_host.h"
#include "security/app_lock_service.h"
#include "widgets/pin_pad_state.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace quenvo {

// The lock screen: unlocking with the PIN or biometrics, the wrong-PIN and lock-out messages
// with their countdown, and erasing everything for a forgotten PIN. The screen opens when its
// view is complete (or when open() is called); it never navigates away itself.
class LockScreenState : public PinPadOwner, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(
        quenvo::AppLockService *lockService READ lockService WRITE setLockService NOTIFY changed)
    Q_PROPERTY(quenvo::UiHost *host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(quenvo::AsyncCallback *forgotPinAction READ forgotPinAction WRITE setForgotPinAction
                   NOTIFY changed)
    Q_PROPERTY(QString padMessage READ padMessage NOTIFY changed)
    Q_PROPERTY(bool padMessageIsError READ padMessageIsError NOTIFY changed)
    Q_PROPERTY(bool padEnabled READ padEnabled NOTIFY changed)
    Q_PROPERTY(bool biometricsEnabled READ biometricsEnabled NOTIFY changed)
    Q_PROPERTY(QString biometricTooltip READ biometricTooltip NOTIFY changed)

public:
    explicit LockScreenState(QObject *parent = nullptr);
    ~LockScreenState() override;

    AppLockService *lockService() const { return _lockService; }
    void setLockService(AppLockService *service);
    UiHost *host() const { return _host; }
    void setHost(UiHost *host);
    AsyncCallback *forgotPinAction() const { return _forgotPinAction; }
    // Without one, a forgotten PIN erases through the lock service alone.
    void setForgotPinAction(AsyncCallback *callback);
    // Tests give virtual time; otherwise the Qt event loop and the system clock.
    void setTime(TimerSource &timers, Clock clock);

    const std::optional<QString> &errorText() const { return _errorText; }
    bool errorFlag() const { return _errorFlag; }
    QString biometricLabel() const { return _biometricLabel; }
    bool isTickerRunning() const { return _ticker.isActive(); }

    QString padMessage() const;
    bool padMessageIsError() const;
    bool padEnabled() const;
    bool biometricsEnabled() const;
    QString biometricTooltip() const;

    // The lock-out text with the remaining time, none when no lock-out runs.
    std::optional<QString> lockoutMessage() const;

    // Opening the screen: the countdown, and the biometric label and attempt when switched on.
    void open();
    // The view's first frame: the one automatic biometric attempt, if it is due.
    Q_INVOKABLE void firstFrameDrawn();
    Q_INVOKABLE void biometricsClicked();
    Q_INVOKABLE void forgotPinClicked();

    QCoro::Task<> onPinCompleted(QString pin) override;
    QCoro::Task<> tryBiometrics();
    void startTickerIfLockedOut();
    QCoro::Task<> forgotPin();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _loadBiometricLabel();
    void _onTick();
    ScreenContext _context() { return ScreenContext(this, _host); }

    QPointer<AppLockService> _lockService;
    QPointer<UiHost> _host;
    QPointer<AsyncCallback> _forgotPinAction;
    std::unique_ptr<QtTimerSource> _ownTimers;
    TimerSource *_timers = nullptr;
    Clock _clock = systemClock();

    std::optional<QString> _errorText;
    bool _errorFlag = false;
    QString _biometricLabel;
    Timer _ticker;
    bool _complete = false;
    bool _opened = false;
    bool _biometricAttemptDue = false;
};

} // namespace quenvo

#pragma once

#include "core/timer_source.h"
#include "framework/async_callback.h"
#include "widgets/pin_pad_state.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

class AppLockService;

// The lock screen: unlocking with the PIN or biometrics, the wrong-PIN and lock-out messages
// with their countdown, and erasing everything for a forgotten PIN. It never navigates away
// itself.
class LockScreenState : public PinPadOwner {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quenvo::AsyncCallback *forgotPinAction READ forgotPinAction WRITE setForgotPinAction
                   NOTIFY changed)
    Q_PROPERTY(QString padMessage READ padMessage NOTIFY changed)
    Q_PROPERTY(bool padMessageIsError READ padMessageIsError NOTIFY changed)
    Q_PROPERTY(QString padDetail READ padDetail NOTIFY changed)
    Q_PROPERTY(bool padEnabled READ padEnabled NOTIFY changed)
    Q_PROPERTY(bool biometricsEnabled READ biometricsEnabled NOTIFY changed)
    Q_PROPERTY(QString biometricTooltip READ biometricTooltip NOTIFY changed)

public:
    explicit LockScreenState(QObject *parent = nullptr);
    ~LockScreenState() override;

    AsyncCallback *forgotPinAction() const { return _forgotPinAction; }
    // Without one, a forgotten PIN erases through the lock service alone.
    void setForgotPinAction(AsyncCallback *callback);

    const std::optional<QString> &errorText() const { return _errorText; }
    bool isTickerRunning() const { return _ticker.isActive(); }

    QString padMessage() const;
    bool padMessageIsError() const;
    // Lines under the lock-out countdown: why it began as it did. Empty without a lock-out.
    QString padDetail() const;
    bool padEnabled() const;
    bool biometricsEnabled() const;
    QString biometricTooltip() const;

    // The lock-out text with the remaining time, none when no lock-out runs.
    std::optional<QString> lockoutMessage() const;

    // The view's first frame: the one automatic biometric attempt, if it is due.
    Q_INVOKABLE void firstFrameDrawn();
    Q_INVOKABLE void biometricsClicked();
    Q_INVOKABLE void forgotPinClicked();

    QCoro::Task<> onPinCompleted(QString pin) override;
    QCoro::Task<> tryBiometrics();
    void startTickerIfLockedOut();
    QCoro::Task<> forgotPin();

protected:
    // The countdown, and the biometric label and attempt when switched on.
    void opened() override;

private:
    AppLockService &_lock() const;
    QCoro::Task<> _loadBiometricLabel();
    void _onTick();
    // A failure of the store (or of anything else) in an attempt or in erasing; stays until
    // the next attempt's result or the end of a lock-out replaces it.
    void _showFailure(const QString &text);

    QPointer<AsyncCallback> _forgotPinAction;
    std::optional<QString> _errorText;
    bool _errorFlag = false;
    QString _biometricLabel;
    Timer _ticker;
    bool _biometricAttemptDue = false;
};

} // namespace quenvo

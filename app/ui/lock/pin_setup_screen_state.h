#pragma once

#include "security/app_lock_service.h"
#include "widgets/pin_pad_state.h"
#include "widgets/ui_host.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

// The first-start PIN set-up: a new PIN twice, trivial PINs refused, then the offer to switch
// biometric unlock on, then the PIN is set (which unlocks the application).
class PinSetupScreenState : public PinPadOwner {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        quenvo::AppLockService *lockService READ lockService WRITE setLockService NOTIFY changed)
    Q_PROPERTY(quenvo::UiHost *host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(int stage READ stage NOTIFY changed)
    Q_PROPERTY(QString padTitle READ padTitle NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)

public:
    explicit PinSetupScreenState(QObject *parent = nullptr);

    AppLockService *lockService() const { return _lockService; }
    void setLockService(AppLockService *service);
    UiHost *host() const { return _host; }
    void setHost(UiHost *host);

    // 0 while the first PIN is asked for, 1 while it is repeated; the pad's key.
    int stage() const { return _firstPin ? 1 : 0; }
    QString padTitle() const;
    const std::optional<QString> &message() const { return _message; }
    QString messageText() const { return _message.value_or(QString()); }
    bool messageIsError() const { return _messageIsError; }

    // PINs refused at set-up: one digit repeated, or six consecutive digits of "01234567890"
    // or of "09876543210".
    static bool isTrivial(const QString &pin);

    QCoro::Task<> onPinCompleted(QString pin) override;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _finish(QString pin);

    QPointer<AppLockService> _lockService;
    QPointer<UiHost> _host;
    std::optional<QString> _firstPin;
    std::optional<QString> _message;
    bool _messageIsError = false;
};

} // namespace quenvo

#pragma once

#include "security/app_lock_service.h"
#include "widgets/pin_pad_state.h"
#include "widgets/ui_host.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

// Changing the PIN: the current PIN, the new PIN, the new PIN again; the lock service checks
// the current one only at the end.
class ChangePinScreenState : public PinPadOwner {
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
    explicit ChangePinScreenState(QObject *parent = nullptr);

    AppLockService *lockService() const { return _lockService; }
    void setLockService(AppLockService *service);
    UiHost *host() const { return _host; }
    void setHost(UiHost *host);

    // 0: current PIN, 1: new PIN, 2: new PIN again; the pad's key.
    int stage() const { return _stage; }
    QString padTitle() const;
    const std::optional<QString> &message() const { return _message; }
    QString messageText() const { return _message.value_or(QString()); }
    bool messageIsError() const { return _messageIsError; }

    QCoro::Task<> onPinCompleted(QString pin) override;
    // The back control: closes the screen, changing nothing.
    Q_INVOKABLE void back();

Q_SIGNALS:
    void changed();

private:
    QPointer<AppLockService> _lockService;
    QPointer<UiHost> _host;
    int _stage = 0;
    QString _currentPin;
    QString _newPin;
    std::optional<QString> _message;
    bool _messageIsError = false;
};

} // namespace quenvo

#pragma once

#include "framework/ui_host.h"
#include "security/app_lock_service.h"
#include "widgets/pin_pad_state.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

// What the PIN set-up and PIN change screens share: the services they work with, the pad's
// stage and title, and the message under the pad.
class PinFlowState : public PinPadOwner {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(
        quenvo::AppLockService *lockService READ lockService WRITE setLockService NOTIFY changed)
    Q_PROPERTY(quenvo::UiHost *host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(int stage READ stage NOTIFY changed)
    Q_PROPERTY(QString padTitle READ padTitle NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)

public:
    using PinPadOwner::PinPadOwner;

    AppLockService *lockService() const { return _lockService; }
    void setLockService(AppLockService *service);
    UiHost *host() const { return _host; }
    void setHost(UiHost *host);

    // The pad's key: a new stage gives a fresh pad.
    virtual int stage() const = 0;
    virtual QString padTitle() const = 0;
    const std::optional<QString> &message() const { return _message; }
    QString messageText() const { return _message.value_or(QString()); }
    bool messageIsError() const { return _messageIsError; }

Q_SIGNALS:
    void changed();

protected:
    QPointer<AppLockService> _lockService;
    QPointer<UiHost> _host;
    std::optional<QString> _message;
    bool _messageIsError = false;
};

} // namespace quenvo

#pragma once

#include "widgets/pin_pad_state.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

class AppLockService;

// What the PIN set-up and PIN change screens share: the pad's stage and title, and the message
// under the pad.
class PinFlowState : public PinPadOwner {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int stage READ stage NOTIFY changed)
    Q_PROPERTY(QString padTitle READ padTitle NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)

public:
    using PinPadOwner::PinPadOwner;

    // The pad's key: a new stage gives a fresh pad.
    virtual int stage() const = 0;
    virtual QString padTitle() const = 0;
    const std::optional<QString> &message() const { return _message; }
    QString messageText() const { return _message.value_or(QString()); }
    bool messageIsError() const { return _messageIsError; }

protected:
    AppLockService &_lock() const;

    std::optional<QString> _message;
    bool _messageIsError = false;
};

} // namespace quenvo

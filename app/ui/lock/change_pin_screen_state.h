#pragma once

#include "lock/pin_flow_state.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

// Changing the PIN: the current PIN, the new PIN, the new PIN again; the lock service checks
// the current one only at the end.
class ChangePinScreenState : public PinFlowState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ChangePinScreenState(QObject *parent = nullptr);

    // 0: current PIN, 1: new PIN, 2: new PIN again; the pad's key.
    int stage() const override { return _stage; }
    QString padTitle() const override;

    QCoro::Task<> onPinCompleted(QString pin) override;
    // The back control: closes the screen, changing nothing.
    Q_INVOKABLE void back();

private:
    int _stage = 0;
    QString _currentPin;
    QString _newPin;
};

} // namespace quenvo

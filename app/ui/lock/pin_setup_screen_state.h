#pragma once

#include "lock/pin_flow_state.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

// The first-start PIN set-up: a new PIN twice, trivial PINs refused, then the offer to switch
// biometric unlock on, then the PIN is set (which unlocks the application).
class PinSetupScreenState : public PinFlowState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PinSetupScreenState(QObject *parent = nullptr);

    // 0 while the first PIN is asked for, 1 while it is repeated; the pad's key.
    int stage() const override { return _firstPin ? 1 : 0; }
    QString padTitle() const override;

    // PINs refused at set-up: one digit repeated, or six consecutive digits of "01234567890"
    // or of "09876543210".
    static bool isTrivial(const QString &pin);

    QCoro::Task<> onPinCompleted(QString pin) override;

private:
    QCoro::Task<> _finish(QString pin);

    std::optional<QString> _firstPin;
};

} // namespace quenvo

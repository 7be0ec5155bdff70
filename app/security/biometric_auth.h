#pragma once

#include <QCoroTask>
#include <QString>

namespace quenvo {

// The operating system's user verification as the lock service and the screens see it: every
// answer is a plain yes or no, and no operation ever throws.
class BiometricAuth {
public:
    virtual ~BiometricAuth() = default;

    // True only when the device supports user verification.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Shows `reason` in the system's prompt; true only for a successful verification.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
    // The display name of the verification method.
    virtual QCoro::Task<QString> label() = 0;
};

} // namespace quenvo

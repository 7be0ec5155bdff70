#pragma once

#include "platform/plugin_api/user_verification.h"
#include "security/biometric_auth.h"

#include <memory>

namespace quenvo {

// BiometricAuth over the user-verification plug-in the host registered. Without a plug-in
// (nullptr) user verification is not available.
class SystemBiometricAuth final : public BiometricAuth {
public:
    explicit SystemBiometricAuth(std::shared_ptr<platform::UserVerification> platform);

    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<bool> authenticate(QString reason) override;
    // Always "Windows Hello".
    QCoro::Task<QString> label() override;

private:
    std::shared_ptr<platform::UserVerification> _platform;
};

} // namespace quenvo

#pragma once

#include "platform/plugin_api/user_verification.h"
#include "security/biometric_auth.h"
#include "security/verification_prompt.h"

#include <QObject>

#include <memory>

namespace quenvo {

// BiometricAuth over the user-verification plug-in the host registered. Without a plug-in
// (nullptr) user verification is not available. Where the platform shows no prompt of its own,
// each verification that needs one is announced by promptStarted, for the shell to show.
class SystemBiometricAuth final : public QObject, public BiometricAuth {
    Q_OBJECT

public:
    explicit SystemBiometricAuth(std::shared_ptr<platform::UserVerification> platform,
                                 QObject *parent = nullptr);

    QCoro::Task<bool> isAvailable() override;
    // Cancelling the prompt cancels the platform's request; the answer is then no.
    QCoro::Task<bool> authenticate(QString reason) override;
    // "Windows Hello" on Windows, "Odcisk palca" (fprintd's fingerprint readers) on Linux.
    QCoro::Task<QString> label() override;

Q_SIGNALS:
    // A verification needs the application's own prompt. `prompt` belongs to this object and
    // stays until its verification has ended.
    void promptStarted(quenvo::VerificationPrompt *prompt);

private:
    std::shared_ptr<platform::UserVerification> _platform;
};

} // namespace quenvo

#pragma once

#include <QFuture>
#include <QLatin1StringView>
#include <QString>

namespace quenvo::platform {

// What a verification request asks of the operating system.
struct UserVerificationRequest {
    // Shown in the system's prompt.
    QString reason;
    // Errors come back to the program instead of being shown by the system.
    bool showErrorDialogs = false;
    bool keepAliveInBackground = true;
    bool sensitiveTransaction = true;
    // Device credentials (such as a Windows Hello PIN) count as well.
    bool biometricOnly = false;
};

// The operating system's user verification, as a platform plug-in provides it. Futures may
// finish on any thread, carry an exception or be cancelled; the application turns every such
// outcome into a plain no.
class UserVerification {
public:
    static constexpr QLatin1StringView pluginName{"user_verification"};

    virtual ~UserVerification() = default;

    // Whether the device supports user verification at all (not whether anything is enrolled).
    virtual QFuture<bool> isAvailable() = 0;
    // True only for a successful verification.
    virtual QFuture<bool> authenticate(const UserVerificationRequest &request) = 0;
    // The display name of the verification method.
    virtual QString label() const = 0;
};

} // namespace quenvo::platform

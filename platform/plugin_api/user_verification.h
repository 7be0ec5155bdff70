#pragma once

#include <QFuture>
#include <QLatin1StringView>
#include <QString>

#include <functional>

namespace quenvo::platform {

// What a platform that shows no verification prompt of its own (a fingerprint reader) asks
// the application to tell the user while a request runs.
enum class UserVerificationPrompt {
    // The reader is waiting for the finger.
    placeFinger,
    // The reader could not use the last scan: another one, of the kind named.
    retryScan,
    swipeTooShort,
    fingerNotCentered,
    removeAndRetry,
    // The finger did not match; the reader is waiting for another try.
    noMatch,
};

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
    // Called on the requesting thread, while the request runs, by a platform without a prompt
    // of its own: the first call means that the application must show one. A platform with
    // its own prompt never calls it. May be empty.
    std::function<void(UserVerificationPrompt)> onPrompt;
};

// The operating system's user verification, as a platform plug-in provides it. Futures may
// finish on any thread, carry an exception or be cancelled; the application turns every such
// outcome into a plain no. Cancelling the future of authenticate() asks the platform to end
// the request; a platform that cannot end it lets it run to its answer.
class UserVerification {
public:
    static constexpr QLatin1StringView pluginName{"user_verification"};

    virtual ~UserVerification() = default;

    // Whether the device can verify the user. Windows: the device supports it (whether
    // anything is enrolled is not asked); a fingerprint reader: it exists and holds a finger
    // of the current user.
    virtual QFuture<bool> isAvailable() = 0;
    // True only for a successful verification.
    virtual QFuture<bool> authenticate(const UserVerificationRequest &request) = 0;
    // The display name of the verification method.
    virtual QString label() const = 0;
};

} // namespace quenvo::platform

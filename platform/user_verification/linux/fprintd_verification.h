#pragma once

#include "platform/plugin_api/user_verification.h"

#include <QDBusConnection>
#include <QList>
#include <QPointer>

#include <chrono>
#include <optional>

namespace quenvo::platform {

class FprintdSession;

// Fingerprint verification through fprintd (net.reactivated.Fprint on the system bus), for
// the current user on the default reader. fprintd shows nothing itself, so every request
// reports through its onPrompt what the user should be told. Nothing is asked before the first
// call, and nothing ever blocks the calling thread except the last hand-over at the end of the
// run (see the destructor).
class FprintdVerification final : public UserVerification {
public:
    // How long the first questions (is there a reader, does it hold a finger) may take: a
    // fprintd that is slow to start answers no rather than keeping a screen waiting.
    static constexpr std::chrono::milliseconds questionTimeout{2000};
    // The longest that claiming, starting, stopping or releasing the reader may take.
    static constexpr std::chrono::milliseconds deviceTimeout{5000};
    // A verification ends with no after this many fingers that did not match.
    static constexpr int maxAttempts = 3;

    // Over the system bus.
    FprintdVerification();
    // Over `bus` (a test's own).
    explicit FprintdVerification(QDBusConnection bus);
    // Ends the verifications still running: each reader is stopped and released before it
    // returns, since no event loop may turn afterwards.
    ~FprintdVerification() override;
    Q_DISABLE_COPY_MOVE(FprintdVerification)

    // True only when fprintd answers in time, has a default reader and lists at least one
    // enrolled finger of the current user.
    QFuture<bool> isAvailable() override;
    // Claims the default reader, verifies any enrolled finger and releases the reader on every
    // way out; true only for a match. Cancelling the future stops the verification.
    QFuture<bool> authenticate(const UserVerificationRequest &request) override;
    QString label() const override;

private:
    QDBusConnection _connection();

    std::optional<QDBusConnection> _bus;
    QList<QPointer<FprintdSession>> _sessions;
};

} // namespace quenvo::platform

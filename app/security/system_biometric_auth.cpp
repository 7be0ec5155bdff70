#include "system_biometric_auth.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

#ifdef Q_OS_LINUX
const QString methodLabel = u"Odcisk palca"_s;
#else
const QString methodLabel = u"Windows Hello"_s;
#endif

constexpr std::chrono::milliseconds promptLinger{2000};

// The platform's future, or none when asking for it threw.
template<typename Start> std::optional<QFuture<bool>> started(Start start) {
    try {
        return start();
    } catch (...) {
        return std::nullopt;
    }
}

// True only for a future that finished with the answer true. A plug-in may hand back a future
// that carries an exception, or cancel it; each of these is a no.
QCoro::Task<bool> answerOf(QFuture<bool> future) {
    try {
        // Awaited as void so that a cancelled future, which holds no result, is never read.
        co_await QFuture<void>(future);
        co_return !future.isCanceled() && future.resultCount() > 0 && future.result();
    } catch (...) {
        co_return false;
    }
}

} // namespace

SystemBiometricAuth::SystemBiometricAuth(std::shared_ptr<platform::UserVerification> platform,
                                         QObject *parent)
    : QObject(parent)
    , _platform(std::move(platform)) {}

QCoro::Task<bool> SystemBiometricAuth::isAvailable() {
    // Held for the whole request: the object may go away while the platform answers.
    const std::shared_ptr<platform::UserVerification> backend = _platform;
    if (!backend) co_return false;
    const std::optional<QFuture<bool>> answer =
        started([&backend] { return backend->isAvailable(); });
    if (!answer) co_return false;
    co_return co_await answerOf(*answer);
}

QCoro::Task<bool> SystemBiometricAuth::authenticate(QString reason) {
    const std::shared_ptr<platform::UserVerification> backend = _platform;
    if (!backend) co_return false;
    // A child, so that QML never takes it over; it goes with this object if that goes first.
    const QPointer<VerificationPrompt> prompt = new VerificationPrompt(reason, this);
    const QPointer<SystemBiometricAuth> self(this);
    platform::UserVerificationRequest request;
    request.reason = std::move(reason);
    request.showErrorDialogs = false;
    request.keepAliveInBackground = true;
    request.sensitiveTransaction = true;
    request.biometricOnly = false;
    request.onPrompt = [prompt, self](platform::UserVerificationPrompt status) {
        if (prompt && prompt->report(status) && self) Q_EMIT self->promptStarted(prompt);
    };
    const std::optional<QFuture<bool>> answer =
        started([&backend, &request] { return backend->authenticate(request); });
    bool verified = false;
    if (answer) {
        connect(prompt, &VerificationPrompt::cancelRequested, prompt,
                [future = *answer]() mutable { future.cancel(); });
        verified = co_await answerOf(*answer);
    }
    if (prompt) {
        prompt->end();
        // Kept a moment longer: its dialog still shows its texts while it fades out.
        QTimer::singleShot(promptLinger, prompt, &QObject::deleteLater);
    }
    co_return verified;
}

// The name the screens show is the application's, whatever a plug-in calls its method.
QCoro::Task<QString> SystemBiometricAuth::label() {
    co_return methodLabel;
}

} // namespace quenvo

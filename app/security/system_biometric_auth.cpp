#include "system_biometric_auth.h"

#include <QCoroFuture>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

const QString methodLabel = u"Windows Hello"_s;

// True only for a future that finished with the answer true. A plug-in may throw, hand back a
// future that carries an exception, or cancel it; each of these is a no.
template<typename Start> QCoro::Task<bool> answerOf(Start start) {
    try {
        QFuture<bool> future = start();
        // Awaited as void so that a cancelled future, which holds no result, is never read.
        co_await QFuture<void>(future);
        co_return !future.isCanceled() && future.resultCount() > 0 && future.result();
    } catch (...) {
        co_return false;
    }
}

} // namespace

SystemBiometricAuth::SystemBiometricAuth(std::shared_ptr<platform::UserVerification> platform)
    : _platform(std::move(platform)) {}

QCoro::Task<bool> SystemBiometricAuth::isAvailable() {
    // Held for the whole request: the object may go away while the platform answers.
    const std::shared_ptr<platform::UserVerification> backend = _platform;
    if (!backend) co_return false;
    co_return co_await answerOf([&backend] { return backend->isAvailable(); });
}

QCoro::Task<bool> SystemBiometricAuth::authenticate(QString reason) {
    const std::shared_ptr<platform::UserVerification> backend = _platform;
    if (!backend) co_return false;
    platform::UserVerificationRequest request;
    request.reason = std::move(reason);
    request.showErrorDialogs = false;
    request.keepAliveInBackground = true;
    request.sensitiveTransaction = true;
    request.biometricOnly = false;
    co_return co_await answerOf([&backend, &request] { return backend->authenticate(request); });
}

// The name the screens show is fixed, whatever a plug-in calls its method.
QCoro::Task<QString> SystemBiometricAuth::label() {
    co_return methodLabel;
}

} // namespace quenvo

#include "platform/user_verification/backend.h"
#include "platform/user_verification/windows/windows_hello.h"

#include <QGuiApplication>
#include <QThreadPool>
#include <QWindow>
#include <QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace quenvo::platform {
namespace {

// The window that owns the prompt: the focused one, else the first one shown.
HWND promptOwner() {
    QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *candidate : windows)
            if (candidate->isVisible()) {
                window = candidate;
                break;
            }
    }
    return window ? reinterpret_cast<HWND>(window->winId()) : nullptr;
}

// Windows Hello. Its calls block until the system answers, so they run on a thread of their
// own, one at a time. How the request's options map onto UserConsentVerifier: it shows no
// error dialogs of its own (errors come back as results, all of them false here); the request
// lives on while the application is in the background, nothing cancels it; every request asks
// afresh, which is what a sensitive transaction needs; and it always accepts the Windows Hello
// PIN, so a request for biometrics only cannot be honoured and is refused.
class WindowsHelloVerification final : public UserVerification {
public:
    WindowsHelloVerification() { _pool.setMaxThreadCount(1); }

    QFuture<bool> isAvailable() override {
        return QtConcurrent::run(&_pool, [hello = _hello] { return hello.isAvailable(); });
    }

    QFuture<bool> authenticate(const UserVerificationRequest &request) override {
        if (request.biometricOnly) return QtFuture::makeReadyFuture(false);
        // Read on the calling (UI) thread: Qt's windows belong to it.
        const HWND owner = promptOwner();
        return QtConcurrent::run(&_pool,
                                 [hello = _hello, owner, reason = request.reason.toStdWString()] {
                                     return hello.verify(owner, reason);
                                 });
    }

    QString label() const override { return u"Windows Hello"_s; }

private:
    windows::WindowsHello _hello;
    // Last, so that it waits for a running request before the rest goes.
    QThreadPool _pool;
};

} // namespace

std::shared_ptr<UserVerification> createUserVerificationBackend() {
    return std::make_shared<WindowsHelloVerification>();
}

} // namespace quenvo::platform

#pragma once

#include "platform/plugin_api/user_verification.h"

#include <QPromise>

#include <memory>

namespace quenvo::test {

// A user-verification platform without a prompt of its own (a fingerprint reader), played by
// the test: it reports what the test makes it report and answers when the test says so; a
// cancelled request waits for that answer too, as a reader that is being released does.
class PromptingUserVerification : public platform::UserVerification {
public:
    bool available = true;
    platform::UserVerificationRequest request;
    std::unique_ptr<QPromise<bool>> answer;

    QFuture<bool> isAvailable() override { return QtFuture::makeReadyFuture(available); }
    QFuture<bool> authenticate(const platform::UserVerificationRequest &made) override {
        request = made;
        answer = std::make_unique<QPromise<bool>>();
        answer->start();
        return answer->future();
    }
    QString label() const override { return QStringLiteral("Odcisk palca"); }

    bool running() const { return answer && !answer->future().isFinished(); }
    bool cancelled() const { return answer && answer->isCanceled(); }
    void report(platform::UserVerificationPrompt prompt) { request.onPrompt(prompt); }
    void finish(bool verified) {
        answer->addResult(verified);
        answer->finish();
    }
};

} // namespace quenvo::test

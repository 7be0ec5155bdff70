#include "backend.h"

using namespace Qt::StringLiterals;

namespace quenvo::platform {
namespace {

// For platforms without a verification service of ours: the device answers that it cannot
// verify the user, so every request is refused without a prompt.
class NotAvailableUserVerification final : public UserVerification {
public:
    QFuture<bool> isAvailable() override { return QtFuture::makeReadyFuture(false); }
    QFuture<bool> authenticate(const UserVerificationRequest &) override {
        return QtFuture::makeReadyFuture(false);
    }
    QString label() const override { return u"Windows Hello"_s; }
};

} // namespace

std::shared_ptr<UserVerification> createUserVerificationBackend() {
    return std::make_shared<NotAvailableUserVerification>();
}

} // namespace quenvo::platform

#pragma once

#include "core/otp_account.h"
#include "screen_fixture.h"

#include <QList>

namespace quenvo::test {

// The RFC 4226/6238 key "12345678901234567890".
inline QByteArray rfcSecret() {
    return QByteArrayLiteral("12345678901234567890");
}

inline OtpAccount totpAccount(const QString &issuer, const QString &name, qint64 digits = 6,
                              qint64 period = 30) {
    return OtpAccount(OtpAccount::newId(), issuer, name, rfcSecret(), OtpType::totp,
                      OtpAlgorithm::sha1, digits, period, 0);
}

inline OtpAccount hotpAccount(const QString &issuer, const QString &name, qint64 counter = 0) {
    return OtpAccount(OtpAccount::newId(), issuer, name, rfcSecret(), OtpType::hotp,
                      OtpAlgorithm::sha1, 6, 30, counter);
}

// The services over fakes on virtual time, unlocked, with the account list loaded and holding
// `accounts`.
struct AccountsFixture : FakeServices {
    explicit AccountsFixture(const QList<OtpAccount> &accounts = {})
        : FakeServices(Start::unlocked) {
        loadAccounts(accounts);
    }
};

} // namespace quenvo::test

#pragma once

#include "core/otp_account.h"
#include "data/account_repository.h"
#include "services/clipboard_service.h"
#include "support/fake_clipboard.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"
#include "support/virtual_time.h"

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

// A loaded repository over an in-memory store and a clipboard service over a fake clipboard,
// both on virtual time.
struct AccountsFixture {
    VirtualTime time;
    MemoryKeyValueStore store;
    AccountRepository repository{store};
    FakeClipboard systemClipboard;
    ClipboardService clipboard{systemClipboard, time, time.clock()};

    explicit AccountsFixture(const QList<OtpAccount> &accounts = {}) {
        runTask(repository.load());
        for (const OtpAccount &account : accounts)
            runTask(repository.add(account, /*allowDuplicate=*/true));
    }

    std::optional<OtpAccount> stored(const QString &id) const {
        for (const OtpAccount &account : repository.accounts())
            if (account.id() == id) return account;
        return std::nullopt;
    }
};

} // namespace quenvo::test

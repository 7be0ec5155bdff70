#pragma once

#include "core/text.h"
#include "fuzz_support.h"
#include "import/export_crypto.h"
#include "import/imported_accounts.h"

namespace quenvo::fuzz {

// What every reader promises of what it read: accounts named as the other add paths name them,
// every skipped entry named and with a sentence, and no key derived without a password.
inline void requireImported(const ImportedAccounts &imported) {
    for (const OtpAccount &account : imported.accounts) {
        for (const QString &name : {account.issuer(), account.name()}) {
            require(name.size() <= OtpAccount::maxNameLength, "name within the length limit");
            require(name == text::trimmed(text::withoutInvisibleControls(name)), "name cleaned");
        }
        require(!account.secret().isEmpty(), "secret present");
    }
    for (const SkippedEntry &entry : imported.skipped) {
        require(!entry.name.isEmpty(), "skipped entry named");
        require(entry.reason.endsWith(u'.'), "skipped entry's reason is a sentence");
    }
}

inline void requireNoDerivation() {
    require(exportCrypto::derivationsStarted() == 0, "no key derivation without a password");
}

} // namespace quenvo::fuzz

#pragma once

#include "core/errors.h"
#include "core/otp_account.h"

#include <QList>
#include <QString>

namespace quenvo {

// An entry of an export that this application cannot show, kept so that nothing is dropped
// without a word.
struct SkippedEntry {
    // As the export names it, issuer and account, for the list the user sees.
    QString name;
    // Why it was left out: a complete Polish sentence.
    QString reason;

    bool operator==(const SkippedEntry &) const = default;
};

// What one export holds.
struct ImportedAccounts {
    QList<OtpAccount> accounts;
    QList<SkippedEntry> skipped;
};

// An encrypted export opened with a password that does not open it.
class WrongPasswordError : public FormatError {
public:
    WrongPasswordError();
};

} // namespace quenvo

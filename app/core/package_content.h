#pragma once

#include "otp_account.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <exception>

namespace quenvo {

// The opened content of a backup or transfer package, read in one pass over its UTF-8 without
// a JSON tree. It accepts and refuses exactly what the JSON reader does (json::parse), and the
// accounts come out as OtpAccount::fromJson makes them, with the same errors in the same order.
class PackageContent {
public:
    // Throws FormatError "Nieprawidłowy format danych" for anything that is not one JSON value
    // in valid UTF-8, before any account error.
    static PackageContent read(QByteArrayView utf8);

    bool isObject() const { return _isObject; }

    // "expires" as found: none when absent, null or not a string.
    const std::optional<QString> &expires() const { return _expires; }

    // As _accounts over the parsed tree: TypeError when "accounts" is missing or not an array,
    // else the first element's error, else the accounts in order.
    QList<OtpAccount> takeAccounts();

private:
    friend class PackageReader;
    enum class AccountsFound { absent, notArray, array };

    bool _isObject = false;
    std::optional<QString> _expires;
    AccountsFound _found = AccountsFound::absent;
    QList<OtpAccount> _accounts;
    std::exception_ptr _accountError;
};

} // namespace quenvo

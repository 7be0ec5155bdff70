#pragma once

#include "otp_account.h"

#include <QString>
#include <QStringView>

namespace quenvo {

// Reads otpauth://totp/Issuer:name?secret=...&issuer=...&algorithm=...&digits=...&period=...
// (and hotp with counter=...) into a new account with a fresh identifier.
class OtpAuthUri {
public:
    OtpAuthUri() = delete;

    // Throws FormatError with a sentence for the user; see the tests for every message.
    static OtpAccount parse(QStringView text);

private:
    static qint64 _parseInt(const std::optional<QString> &value, qint64 fallback,
                            const QString &message);
};

} // namespace quenvo

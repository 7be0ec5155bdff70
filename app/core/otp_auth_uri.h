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

    // The longest link read, in UTF-8 bytes: far above what a QR code can hold (2953 bytes).
    static constexpr qsizetype maxLinkBytes = 8192;

    // True when `text` is longer than maxLinkBytes; parse() then fails with tooLongMessage().
    static bool tooLong(QStringView text);
    static QString tooLongMessage();

    // Throws FormatError with a sentence for the user; see the tests for every message. The
    // issuer and the name come without invisible controls (text::isInvisibleControl).
    static OtpAccount parse(QStringView text);

private:
    static qint64 _parseInt(const std::optional<QString> &value, qint64 fallback,
                            const QString &message);
};

} // namespace quenvo

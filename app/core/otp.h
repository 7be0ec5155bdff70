#pragma once

#include "date_time.h"
#include "otp_types.h"

#include <QByteArrayView>
#include <QString>

namespace quenvo {

// HOTP (RFC 4226) and TOTP (RFC 6238) codes.
class Otp {
public:
    Otp() = delete;

    // 6 to 10 digits, counter 0 or more; otherwise ArgumentError naming the parameter.
    static QString hotp(QByteArrayView secret, qint64 counter, qint64 digits,
                        OtpAlgorithm algorithm);
    static QString totp(QByteArrayView secret, const DateTime &time, qint64 period, qint64 digits,
                        OtpAlgorithm algorithm);
    static qint64 timeStep(const DateTime &time, qint64 period);
    // 1 to `period`: at the first second of a step the whole period remains.
    static qint64 secondsRemaining(const DateTime &time, qint64 period);
};

// Splits a code of 6 or more characters into two groups: "123456" -> "123 456".
QString formatCode(QStringView code);

} // namespace quenvo

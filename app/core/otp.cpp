/*
 * Computes one-time codes from a secret and either a counter or a clock time. totp turns the time
 * into a step number with timeStep and hands it to hotp as the counter, so both kinds of code
 * share one HMAC and truncation path. Nothing is kept between calls.
 */
#include "otp.h"

#include "errors.h"

#include <array>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

// Whole seconds since the epoch: floor to milliseconds, then truncate to seconds.
qint64 unixSeconds(const DateTime &time) {
    const qint64 us = time.microsecondsSinceEpoch();
    // Division rounds towards zero, so a negative remainder takes one more off: -1 µs gives -1 ms,
    // which the last division turns into second 0.
    const qint64 ms = us / 1000 - (us % 1000 < 0 ? 1 : 0);
    return ms / 1000;
}

void checkPeriod(qint64 period) {
    if (period <= 0) throw ArgumentError(u"period"_s, u"Okres musi być dodatni"_s);
}

} // namespace

QString Otp::hotp(QByteArrayView secret, qint64 counter, qint64 digits, OtpAlgorithm algorithm) {
    if (digits < 6 || digits > 10) throw ArgumentError(u"digits"_s, u"Dozwolone 6–10 cyfr"_s);
    if (counter < 0) throw ArgumentError(u"counter"_s, u"Licznik nie może być ujemny"_s);

    std::array<char, 8> message{};
    auto value = static_cast<quint64>(counter);
    // Filled from the last byte back, so the most significant byte comes first: counter 1 is seven
    // zero bytes and then a 1.
    for (int i = 7; i >= 0; --i) {
        message[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    const QByteArray digest =
        crypto::hmac(hashAlgorithm(algorithm), secret, QByteArrayView(message.data(), 8));

    const auto byte = [&digest](qsizetype i) { return static_cast<quint32>(quint8(digest[i])); };
    const qsizetype offset = byte(digest.size() - 1) & 0x0F;
    // The offset is at most 15, so the read ends by byte 18, inside a 20-byte SHA-1 digest.
    // Clearing the top bit leaves at most 2147483647, so a ten-digit code starts with 0, 1 or 2.
    const quint64 truncated = (byte(offset) & 0x7F) << 24 | byte(offset + 1) << 16 |
                              byte(offset + 2) << 8 | byte(offset + 3);

    quint64 modulus = 1;
    for (qint64 i = 0; i < digits; ++i)
        modulus *= 10;
    return QString::number(truncated % modulus)
        .rightJustified(static_cast<qsizetype>(digits), u'0');
}

QString Otp::totp(QByteArrayView secret, const DateTime &time, qint64 period, qint64 digits,
                  OtpAlgorithm algorithm) {
    return hotp(secret, timeStep(time, period), digits, algorithm);
}

qint64 Otp::timeStep(const DateTime &time, qint64 period) {
    checkPeriod(period);
    return unixSeconds(time) / period;
}

qint64 Otp::secondsRemaining(const DateTime &time, qint64 period) {
    // A period of 0 would divide by zero; stored accounts never have one.
    checkPeriod(period);
    // Before 1970 the remainder is negative: second -5 with period 30 gives -5, raised to 25, so 5
    // seconds remain.
    const qint64 r = unixSeconds(time) % period;
    return period - (r < 0 ? r + period : r);
}

QString formatCode(QStringView code) {
    if (code.size() < 6) return code.toString();
    const qsizetype half = code.size() / 2;
    return code.first(half).toString() + u' ' + code.sliced(half).toString();
}

} // namespace quenvo

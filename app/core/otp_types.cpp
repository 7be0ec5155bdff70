/*
 * Maps account types and hash algorithms to their written names and back, with unknown names
 * giving none.
 */
#include "otp_types.h"

using namespace Qt::StringLiterals;

namespace quenvo {

QString jsonName(OtpType type) {
    return type == OtpType::hotp ? u"hotp"_s : u"totp"_s;
}

std::optional<OtpType> otpTypeFromJsonName(QStringView name) {
    if (name == u"totp") return OtpType::totp;
    if (name == u"hotp") return OtpType::hotp;
    return std::nullopt;
}

QString hashName(OtpAlgorithm algorithm) {
    switch (algorithm) {
    case OtpAlgorithm::sha1:
        return u"SHA1"_s;
    case OtpAlgorithm::sha256:
        return u"SHA256"_s;
    case OtpAlgorithm::sha512:
        return u"SHA512"_s;
    }
    return u"SHA1"_s;
}

std::optional<OtpAlgorithm> otpAlgorithmFromName(QStringView name) {
    // Case and dashes are levelled before comparing, so "sha-512" becomes "SHA512". Comparing with
    // hashName's own results means that whatever it writes can be read back.
    const QString key = name.toString().toUpper().remove(u'-');
    for (const auto algorithm : {OtpAlgorithm::sha1, OtpAlgorithm::sha256, OtpAlgorithm::sha512}) {
        if (key == hashName(algorithm)) return algorithm;
    }
    return std::nullopt;
}

} // namespace quenvo

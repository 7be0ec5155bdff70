#pragma once

#include "crypto.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace quenvo {

enum class OtpType { totp, hotp };

enum class OtpAlgorithm { sha1, sha256, sha512 };

// "totp" or "hotp", as the JSON form writes it.
QString jsonName(OtpType type);
// Exact, case-sensitive lookup of the JSON name.
std::optional<OtpType> otpTypeFromJsonName(QStringView name);

// "SHA1", "SHA256" or "SHA512".
QString hashName(OtpAlgorithm algorithm);
// Upper-cases, drops every '-', then compares with the hash names: sha-256 gives sha256.
std::optional<OtpAlgorithm> otpAlgorithmFromName(QStringView name);

constexpr HashAlgorithm hashAlgorithm(OtpAlgorithm algorithm) noexcept {
    switch (algorithm) {
    case OtpAlgorithm::sha1:
        return HashAlgorithm::sha1;
    case OtpAlgorithm::sha256:
        return HashAlgorithm::sha256;
    case OtpAlgorithm::sha512:
        return HashAlgorithm::sha512;
    }
    return HashAlgorithm::sha1;
}

} // namespace quenvo

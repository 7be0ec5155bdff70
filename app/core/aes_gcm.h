#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quenvo::crypto {

// AES-256-GCM with a 12-byte nonce and a 16-byte tag, over OpenSSL.
namespace aesGcm {

inline constexpr qsizetype keySize = 32;
inline constexpr qsizetype nonceSize = 12;
inline constexpr qsizetype tagSize = 16;

struct Sealed {
    QByteArray ciphertext;
    QByteArray tag;
};

// Throws ArgumentError for a key or nonce of another size.
Sealed encrypt(QByteArrayView key, QByteArrayView nonce, QByteArrayView associatedData,
               QByteArrayView plaintext);

// None when the tag does not verify (a tag of another size never does); no byte of the
// unauthenticated plaintext is left behind then.
std::optional<QByteArray> decrypt(QByteArrayView key, QByteArrayView nonce,
                                  QByteArrayView associatedData, QByteArrayView ciphertext,
                                  QByteArrayView tag);

} // namespace aesGcm
} // namespace quenvo::crypto

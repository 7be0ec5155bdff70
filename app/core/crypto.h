#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quenvo {

enum class HashAlgorithm { sha1, sha256, sha512 };

namespace crypto {

// Digest length in bytes: 20, 32 or 64.
qsizetype digestSize(HashAlgorithm algorithm) noexcept;

// HMAC of `message` under `key`.
QByteArray hmac(HashAlgorithm algorithm, QByteArrayView key, QByteArrayView message);

// True when both hold the same bytes; the time taken does not depend on where they differ.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b) noexcept;

// Overwrites the bytes in a way the compiler cannot drop.
void wipe(QByteArray &bytes) noexcept;
// Empties `text`, overwriting its characters first when no other copy shares them.
void wipe(QString &text) noexcept;

// Frees the crypto library's state of the calling thread. Pool threads may outlive its
// clean-up at exit, which then never frees it: call it at the end of work on one.
void releaseThreadState() noexcept;

} // namespace crypto

// n bytes from the operating system's cryptographically secure source.
QByteArray randomBytes(qsizetype n);

} // namespace quenvo

/*
 * Derives keys from passwords with OpenSSL's scrypt and PBKDF2-HMAC. Both functions take the same
 * path: they reject parameters outside the limits with ArgumentError, count the start, fill a key
 * buffer, and on an OpenSSL failure wipe it and throw StateError. The process-wide counter moves
 * only after the parameters have passed, so a refused call leaves it unchanged.
 */
#include "import/export_crypto.h"

#include "core/errors.h"

#include <openssl/evp.h>

#include <atomic>
#include <limits>

using namespace Qt::StringLiterals;

namespace quenvo::exportCrypto {
namespace {

// Atomic because derivations may run off the UI thread while another thread reads the count.
std::atomic<int> started{0};

const unsigned char *bytes(QByteArrayView view) {
    // OpenSSL wants a pointer even for no bytes.
    static const unsigned char none = 0;
    return view.isEmpty() ? &none : reinterpret_cast<const unsigned char *>(view.data());
}

const EVP_MD *digest(HashAlgorithm algorithm) {
    switch (algorithm) {
    case HashAlgorithm::sha1:
        return EVP_sha1();
    case HashAlgorithm::sha256:
        return EVP_sha256();
    case HashAlgorithm::sha512:
        return EVP_sha512();
    }
    return EVP_sha256();
}

// The upper limit also keeps pbkdf2()'s cast of the length to int in range.
void checkLength(qsizetype length) {
    if (length < 1 || length > 1024)
        throw ArgumentError(u"length"_s, u"Niedozwolona długość klucza"_s);
}

[[noreturn]] void fail() {
    throw StateError(u"Operacja kryptograficzna nie powiodła się"_s);
}

} // namespace

bool withinBounds(const ScryptCost &cost) noexcept {
    // A power of two shares no bit with its predecessor: 32768 & 32767 is 0.
    const bool powerOfTwo = cost.n >= 2 && (cost.n & (cost.n - 1)) == 0;
    // The single limits come before the products, which then stay far below 2^64: 128 · 2^20 · 32
    // is 2^32. N = 2^15, r = 8, p = 1 needs 32 MiB and 2^18 of work.
    return powerOfTwo && cost.n <= (quint64(1) << 20) && cost.r >= 1 && cost.r <= 32 &&
           cost.p >= 1 && cost.p <= 16 && 128 * cost.n * cost.r <= maxScryptMemory &&
           cost.n * cost.r * cost.p <= maxScryptWork;
}

QByteArray scrypt(QByteArrayView password, QByteArrayView salt, const ScryptCost &cost,
                  qsizetype length) {
    if (!withinBounds(cost)) throw ArgumentError(u"cost"_s, u"Parametry scrypt poza zakresem"_s);
    checkLength(length);
    ++started;
    QByteArray key(length, Qt::Uninitialized);
    // OpenSSL's own memory ceiling (32 MiB) is just below what the usual cost needs.
    const quint64 memory = maxScryptMemory + quint64(1024) * 1024;
    // The extra MiB is for buffers that 128 · N · r leaves out, such as p blocks of 128 · r bytes:
    // 64 KiB at r = 32, p = 16.
    if (EVP_PBE_scrypt(reinterpret_cast<const char *>(bytes(password)),
                       static_cast<std::size_t>(password.size()), bytes(salt),
                       static_cast<std::size_t>(salt.size()), cost.n, cost.r, cost.p, memory,
                       reinterpret_cast<unsigned char *>(key.data()),
                       static_cast<std::size_t>(length)) != 1) {
        crypto::wipe(key);
        fail();
    }
    return key;
}

QByteArray pbkdf2(HashAlgorithm algorithm, QByteArrayView password, QByteArrayView salt,
                  int iterations, qsizetype length) {
    if (iterations < 1 || iterations > maxPbkdf2Iterations)
        throw ArgumentError(u"iterations"_s, u"Liczba iteracji poza zakresem"_s);
    checkLength(length);
    // OpenSSL takes these lengths as int, so the casts below would cut a larger size.
    if (password.size() > std::numeric_limits<int>::max() ||
        salt.size() > std::numeric_limits<int>::max())
        throw ArgumentError(u"password"_s, u"Za długie dane"_s);
    ++started;
    QByteArray key(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(
            reinterpret_cast<const char *>(bytes(password)), static_cast<int>(password.size()),
            bytes(salt), static_cast<int>(salt.size()), iterations, digest(algorithm),
            static_cast<int>(length), reinterpret_cast<unsigned char *>(key.data())) != 1) {
        crypto::wipe(key);
        fail();
    }
    return key;
}

int derivationsStarted() noexcept {
    return started.load();
}

} // namespace quenvo::exportCrypto

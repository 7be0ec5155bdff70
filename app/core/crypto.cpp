/*
 * Wraps OpenSSL for HMAC, constant-time comparison, wiping and random bytes. Each thread keeps its
 * own keyed-hash contexts, created on first use and given a new key by every hmac call, so no
 * locking is needed. OpenSSL failures in HMAC and random generation surface as StateError.
 */
#include "crypto.h"

#include "errors.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace quenvo::crypto {
namespace {

const char *digestName(HashAlgorithm algorithm) noexcept {
    switch (algorithm) {
    case HashAlgorithm::sha1:
        return "SHA1";
    case HashAlgorithm::sha256:
        return "SHA256";
    case HashAlgorithm::sha512:
        return "SHA512";
    }
    return "SHA1";
}

struct MacCtxFree {
    void operator()(EVP_MAC_CTX *ctx) const noexcept { EVP_MAC_CTX_free(ctx); }
};
using MacCtx = std::unique_ptr<EVP_MAC_CTX, MacCtxFree>;

[[noreturn]] void fail() {
    throw StateError(u"Operacja kryptograficzna nie powiodła się"_s);
}

// Fetching the algorithm costs more than the HMAC of a short message, so each thread keeps
// one context per digest, fixed to its digest, and only re-keys it.
EVP_MAC_CTX *hmacContext(HashAlgorithm algorithm) {
    thread_local std::array<MacCtx, 3> contexts;
    // The enum value is the index, so a further algorithm needs a larger array as well as entries
    // in digestName and digestSize.
    MacCtx &slot = contexts[static_cast<std::size_t>(algorithm)];
    if (!slot) {
        EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (mac == nullptr) fail();
        MacCtx ctx(EVP_MAC_CTX_new(mac));
        // The context holds its own reference to the algorithm. Releasing ours before the check
        // covers the failure path too.
        EVP_MAC_free(mac);
        if (!ctx) fail();
        char *name = const_cast<char *>(digestName(algorithm));
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, name, 0),
            OSSL_PARAM_construct_end()};
        if (EVP_MAC_CTX_set_params(ctx.get(), params) != 1) fail();
        // Stored only once the digest is set, so a failed setup leaves the slot empty and the next
        // call tries again.
        slot = std::move(ctx);
    }
    return slot.get();
}

} // namespace

qsizetype digestSize(HashAlgorithm algorithm) noexcept {
    switch (algorithm) {
    case HashAlgorithm::sha1:
        return 20;
    case HashAlgorithm::sha256:
        return 32;
    case HashAlgorithm::sha512:
        return 64;
    }
    return 0;
}

QByteArray hmac(HashAlgorithm algorithm, QByteArrayView key, QByteArrayView message) {
    EVP_MAC_CTX *ctx = hmacContext(algorithm);
    // An empty key still needs a non-null pointer.
    static const unsigned char emptyKey = 0;
    // OpenSSL reads a null key as "keep the current one", which on this reused context would be
    // the key of an earlier call.
    const auto *keyBytes =
        key.isEmpty() ? &emptyKey : reinterpret_cast<const unsigned char *>(key.data());
    QByteArray out(digestSize(algorithm), Qt::Uninitialized);
    std::size_t length = 0;
    // Initializing with a key also discards what an earlier, possibly failed, computation left in
    // the context. Null parameters keep the digest chosen in hmacContext.
    if (EVP_MAC_init(ctx, keyBytes, static_cast<std::size_t>(key.size()), nullptr) != 1 ||
        EVP_MAC_update(ctx, reinterpret_cast<const unsigned char *>(message.data()),
                       static_cast<std::size_t>(message.size())) != 1 ||
        EVP_MAC_final(ctx, reinterpret_cast<unsigned char *>(out.data()), &length,
                      static_cast<std::size_t>(out.size())) != 1 ||
        length != static_cast<std::size_t>(out.size()))
        fail();
    return out;
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b) noexcept {
    // Returns early, so a difference in length does show in the timing; only the contents are
    // compared in constant time.
    if (a.size() != b.size()) return false;
    return a.isEmpty() ||
           CRYPTO_memcmp(a.data(), b.data(), static_cast<std::size_t>(a.size())) == 0;
}

void wipe(QByteArray &bytes) noexcept {
    // The array keeps its length and holds zeros afterwards, whereas the QString overload ends up
    // empty.
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

void wipe(QString &text) noexcept {
    // Overwriting a shared buffer would detach first and wipe only the new copy.
    if (!text.isEmpty() && text.isDetached())
        OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void releaseThreadState() noexcept {
    // The contexts in hmacContext are not freed by this; their thread_local destructors do that
    // when the thread ends.
    OPENSSL_thread_stop();
}

} // namespace quenvo::crypto

namespace quenvo {

QByteArray randomBytes(qsizetype n) {
    // RAND_bytes takes its count as an int. Zero is allowed and gives an empty array.
    if (n < 0 || n > std::numeric_limits<int>::max())
        throw ArgumentError(u"n"_s, u"Niedozwolona liczba bajtów"_s);
    QByteArray out(n, Qt::Uninitialized);
    if (n > 0 &&
        RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), static_cast<int>(n)) != 1)
        throw StateError(u"Brak bezpiecznego źródła losowości"_s);
    return out;
}

} // namespace quenvo

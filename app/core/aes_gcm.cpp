/*
 * Encrypts and authenticates one whole message per call through OpenSSL's EVP interface, or
 * decrypts it and checks its tag. Both directions get a fresh keyed context from start, then feed
 * the associated data, then the payload, and handle the tag last; GCM depends on that order. A key
 * or nonce of the wrong size raises ArgumentError and a failed setup or update raises StateError,
 * while a tag that does not verify gives an empty optional.
 */
#include "aes_gcm.h"

#include "crypto.h"
#include "errors.h"

#include <openssl/evp.h>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace quenvo::crypto::aesGcm {
namespace {

struct CipherFree {
    void operator()(EVP_CIPHER *cipher) const noexcept { EVP_CIPHER_free(cipher); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

[[noreturn]] void fail() {
    throw StateError(u"Operacja kryptograficzna nie powiodła się"_s);
}

// Fetched once; a fetched cipher holds no per-call state and is shared between threads.
const EVP_CIPHER *cipher() {
    static const std::unique_ptr<EVP_CIPHER, CipherFree> aes(
        EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr));
    if (!aes) fail();
    return aes.get();
}

const unsigned char *bytes(QByteArrayView view) {
    return reinterpret_cast<const unsigned char *>(view.data());
}

int length(QByteArrayView view, const char *name) {
    // EVP takes lengths as int, so a larger view is refused here instead of being cut by the cast.
    if (view.size() > std::numeric_limits<int>::max())
        throw ArgumentError(QString::fromLatin1(name), u"Za długie dane"_s);
    return static_cast<int>(view.size());
}

CipherCtx start(QByteArrayView key, QByteArrayView nonce, bool encrypting) {
    // OpenSSL receives bare pointers and reads 32 and 12 bytes from them, so a shorter view would
    // be read past its end.
    if (key.size() != keySize) throw ArgumentError(u"key"_s, u"Klucz musi mieć 32 bajty"_s);
    if (nonce.size() != nonceSize)
        throw ArgumentError(u"nonce"_s, u"Wartość jednorazowa musi mieć 12 bajtów"_s);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher(), bytes(key), bytes(nonce),
                                   encrypting ? 1 : 0, nullptr) != 1)
        fail();
    return ctx;
}

void addAssociatedData(EVP_CIPHER_CTX *ctx, QByteArrayView associatedData) {
    int written = 0;
    // A null output pointer marks the input as associated data: it is covered by the tag but
    // produces no output.
    if (!associatedData.isEmpty() &&
        EVP_CipherUpdate(ctx, nullptr, &written, bytes(associatedData),
                         length(associatedData, "associatedData")) != 1)
        fail();
}

} // namespace

Sealed encrypt(QByteArrayView key, QByteArrayView nonce, QByteArrayView associatedData,
               QByteArrayView plaintext) {
    CipherCtx ctx = start(key, nonce, true);
    addAssociatedData(ctx.get(), associatedData);
    // GCM works as a stream cipher, so the ciphertext is exactly as long as the plaintext.
    Sealed sealed{QByteArray(plaintext.size(), Qt::Uninitialized), QByteArray(tagSize, '\0')};
    int written = 0;
    unsigned char tail[16];
    int tailLength = 0;
    // The tag can be read only after the final step, which adds no bytes in GCM; tail just gives
    // it somewhere to point.
    if ((!plaintext.isEmpty() &&
         EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(sealed.ciphertext.data()),
                           &written, bytes(plaintext), length(plaintext, "plaintext")) != 1) ||
        EVP_EncryptFinal_ex(ctx.get(), tail, &tailLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), sealed.tag.data()) != 1)
        fail();
    return sealed;
}

std::optional<QByteArray> decrypt(QByteArrayView key, QByteArrayView nonce,
                                  QByteArrayView associatedData, QByteArrayView ciphertext,
                                  QByteArrayView tag) {
    CipherCtx ctx = start(key, nonce, false);
    // OpenSSL would also check a shortened tag, which is far easier to forge.
    if (tag.size() != tagSize) return std::nullopt;
    addAssociatedData(ctx.get(), associatedData);
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    int written = 0;
    if (!ciphertext.isEmpty() &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plaintext.data()), &written,
                          bytes(ciphertext), length(ciphertext, "ciphertext")) != 1) {
        wipe(plaintext);
        fail();
    }
    // The control call takes a non-const pointer, hence a copy of the tag.
    QByteArray expected(tag.data(), tag.size());
    unsigned char tail[16];
    int tailLength = 0;
    // The expected tag must be set before the final step, because that step does the comparison.
    const bool verified =
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), expected.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), tail, &tailLength) == 1;
    // GCM hands out plaintext before the tag is checked; it must not outlive a failed check.
    if (!verified) {
        wipe(plaintext);
        return std::nullopt;
    }
    return plaintext;
}

} // namespace quenvo::crypto::aesGcm

/*
 * Seals bytes under a password into one line of text and opens such text again. Sealing draws a
 * salt and a nonce, derives a key from the password and encrypts with AES-256-GCM, with the
 * purpose as associated data. The costs, salt, nonce and tag travel in the box beside the
 * ciphertext, so opening needs only the password and the purpose. Opening derives the same key
 * from the stored values and lets the tag decide.
 */
#include "support/independent_sealed_box.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>
#include <sodium.h>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace quenvo::test::independent {

namespace {

// Padding is kept: 16 bytes become 24 characters ending in "==", while a 12-byte nonce becomes 16
// characters with none.
QByteArray base64Url(const QByteArray &bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

QByteArray fromBase64Url(const QByteArray &text) {
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding);
}

// Returns ciphertext and tag, or none when decrypting and the tag does not verify.
std::optional<std::pair<QByteArray, QByteArray>> gcm(bool encrypting, const QByteArray &key,
                                                     const QByteArray &nonce,
                                                     const QByteArray &associatedData,
                                                     const QByteArray &input, QByteArray tag) {
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX *)> ctx(EVP_CIPHER_CTX_new(),
                                                                    EVP_CIPHER_CTX_free);
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(nonce.constData());
    int length = 0;
    // GCM gives as many bytes as it takes, so the 16 extra are only spare room and are cut off
    // below.
    QByteArray output(input.size() + 16, '\0');
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    // No nonce length is set, so OpenSSL's GCM default of 12 bytes applies, the size seal() draws.
    EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, iv, encrypting ? 1 : 0);
    // A null output marks the input as associated data, which has to be fed before the text.
    EVP_CipherUpdate(ctx.get(), nullptr, &length,
                     reinterpret_cast<const unsigned char *>(associatedData.constData()),
                     int(associatedData.size()));
    EVP_CipherUpdate(ctx.get(), out, &length,
                     reinterpret_cast<const unsigned char *>(input.constData()), int(input.size()));
    // Here length is the count from the text's update; the final call below overwrites it.
    output.resize(length);
    // The expected tag must be set before the final call, which compares it.
    if (!encrypting) EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    unsigned char tail[16];
    if (EVP_CipherFinal_ex(ctx.get(), tail, &length) != 1) return std::nullopt;
    if (encrypting) {
        tag = QByteArray(16, '\0');
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    }
    return std::pair{output, tag};
}

void startSodium() {
    // sodium_init() returns 0 on the first start and 1 when already started; only a negative value
    // is a failure. The static runs it once.
    static const bool started = sodium_init() >= 0;
    if (!started) qFatal("libsodium did not start");
}

} // namespace

QByteArray argon2id(const QString &password, const QByteArray &salt, qint64 memoryKiB,
                    qint64 passes) {
    startSodium();
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(32, '\0');
    // libsodium takes the memory in bytes, the box states it in KiB: 19456 KiB are 19922944 bytes.
    // The salt has no length argument; 16 bytes are read.
    if (crypto_pwhash(reinterpret_cast<unsigned char *>(key.data()), 32, utf8.constData(),
                      static_cast<unsigned long long>(utf8.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()),
                      static_cast<unsigned long long>(passes),
                      static_cast<std::size_t>(memoryKiB) * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        qFatal("crypto_pwhash failed");
    return key;
}

QByteArray random(qsizetype n) {
    startSodium();
    QByteArray bytes(n, '\0');
    randombytes_buf(bytes.data(), static_cast<std::size_t>(n));
    return bytes;
}

QString seal(const QByteArray &plaintext, const QString &password, const QString &purpose,
             qint64 memoryKiB, qint64 passes) {
    const QByteArray salt = random(16);
    const QByteArray nonce = random(12);
    const QByteArray key = argon2id(password, salt, memoryKiB, passes);
    const auto [ciphertext, tag] = *gcm(true, key, nonce, purpose.toUtf8(), plaintext, {});
    // QJsonObject sorts its keys: readers must not depend on their order.
    const QJsonObject box{{u"v"_s, 1},
                          {u"p"_s, purpose},
                          {u"kdf"_s, u"argon2id"_s},
                          {u"m"_s, memoryKiB},
                          {u"t"_s, passes},
                          {u"s"_s, QString::fromLatin1(base64Url(salt))},
                          {u"n"_s, QString::fromLatin1(base64Url(nonce))},
                          {u"c"_s, QString::fromLatin1(base64Url(ciphertext))},
                          {u"mac"_s, QString::fromLatin1(base64Url(tag))}};
    // Encoded a second time as a whole, so the JSON with its already encoded fields becomes plain
    // URL-safe text.
    return QString::fromLatin1(base64Url(QJsonDocument(box).toJson(QJsonDocument::Compact)));
}

std::optional<QByteArray> open(const QString &text, const QString &password,
                               const QString &purpose) {
    const QJsonObject box = QJsonDocument::fromJson(fromBase64Url(text.toLatin1())).object();
    // Text that is not a JSON object gives an empty one, whose version reads as 0, so it ends here
    // too, before the costly key derivation.
    if (box[u"v"_s].toInt() != 1 || box[u"kdf"_s].toString() != u"argon2id"_s ||
        box[u"p"_s].toString() != purpose)
        return std::nullopt;
    const auto field = [&box](const QString &key) {
        return fromBase64Url(box[key].toString().toLatin1());
    };
    const QByteArray key =
        argon2id(password, field(u"s"_s), box[u"m"_s].toInteger(), box[u"t"_s].toInteger());
    // The caller's purpose is authenticated, not just compared: a box whose "p" was rewritten
    // passes the check above but fails on its tag.
    const auto opened =
        gcm(false, key, field(u"n"_s), purpose.toUtf8(), field(u"c"_s), field(u"mac"_s));
    // A wrong password shows up only here, as a different key under which the tag does not verify.
    if (!opened) return std::nullopt;
    return opened->first;
}

} // namespace quenvo::test::independent

/*
 * Reads andOTP backups, plain or encrypted. A plain one is a JSON array that goes straight to
 * `readEntries`; an encrypted one is first decrypted by `open`, whose result is parsed and takes
 * the same path. The caller says which of the two it has, and `isAndOtpExport` recognises only the
 * plain form.
 */
#include "import/and_otp_export.h"

#include "core/aes_gcm.h"
#include "core/errors.h"
#include "import/export_crypto.h"
#include "import/export_entry.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

using exportEntry::Shape;

constexpr qsizetype saltSize = 12;

const Shape &shape() {
    static const Shape andOtp(u"Plik kopii andOTP jest uszkodzony albo ma nieznaną budowę."_s);
    return andOtp;
}

// The layout is a 4-byte big-endian iteration count, the salt at offset 4, the nonce at 16, then
// ciphertext and tag up to the end. `minEncryptedAndOtpSize` must cover all the fixed parts, or
// the slices below would reach past the data.
QByteArray open(QByteArrayView file, const QString &password) {
    if (file.size() < minEncryptedAndOtpSize) shape().fail();
    const quint32 iterations = qFromBigEndian<quint32>(file.data());
    // Compared while still unsigned: 4294967295 is refused here, but would be -1 after the cast to
    // int below.
    if (iterations < 1 || iterations > quint32(exportCrypto::maxPbkdf2Iterations))
        throw FormatError(
            u"Parametry szyfrowania kopii andOTP wykraczają poza obsługiwany zakres."_s);
    const QByteArrayView salt = file.sliced(4, saltSize);
    const QByteArrayView nonce = file.sliced(4 + saltSize, crypto::aesGcm::nonceSize);
    const QByteArrayView sealed = file.sliced(4 + saltSize + crypto::aesGcm::nonceSize);
    const QByteArrayView ciphertext = sealed.first(sealed.size() - crypto::aesGcm::tagSize);
    const QByteArrayView tag = sealed.last(crypto::aesGcm::tagSize);
    if (password.isEmpty()) throw WrongPasswordError();

    QByteArray secret = password.toUtf8();
    QByteArray key = exportCrypto::pbkdf2(HashAlgorithm::sha1, secret, salt, int(iterations),
                                          crypto::aesGcm::keySize);
    crypto::wipe(secret);
    std::optional<QByteArray> plaintext = crypto::aesGcm::decrypt(key, nonce, {}, ciphertext, tag);
    crypto::wipe(key);
    // A wrong password and altered data fail the same authentication and cannot be told apart, so
    // both are reported as a wrong password.
    if (!plaintext) throw WrongPasswordError();
    return std::move(*plaintext);
}

ImportedAccounts readEntries(const Json &entries) {
    ImportedAccounts result;
    for (const Json &entry : shape().array(entries)) {
        shape().object(entry);
        std::optional<QString> issuer = shape().string(entry, "issuer");
        QString name = shape().string(entry, "label").value_or(QString());
        // Backups from before the issuer had its own field hold the link's label, issuer first.
        if (!issuer) {
            const qsizetype colon = name.indexOf(u':');
            // Only the first colon splits: "Mail:bob:x" gives issuer "Mail" and name "bob:x",
            // while "bob" gives an empty issuer and keeps its name. The issuer must be taken
            // before `name` is cut.
            issuer = colon >= 0 ? name.first(colon) : QString();
            if (colon >= 0) name = name.sliced(colon + 1);
        }
        exportEntry::Fields fields{*issuer,
                                   name,
                                   shape().string(entry, "type").value_or(QString()).toLower(),
                                   shape().string(entry, "secret"),
                                   shape().string(entry, "algorithm"),
                                   shape().integer(entry, "digits"),
                                   shape().integer(entry, "period"),
                                   shape().integer(entry, "counter")};
        exportEntry::add(result, fields);
    }
    return result;
}

} // namespace

// An empty array is accepted too, and `readEntries` then adds no accounts.
bool isAndOtpExport(const Json &file) {
    if (!file.is_array()) return false;
    for (const Json &entry : file)
        if (!entry.is_object() || !entry.contains("secret")) return false;
    return true;
}

ImportedAccounts readAndOtpExport(QByteArrayView file, const QString &password, bool encrypted) {
    if (!encrypted) return readEntries(shape().parse(file));
    QByteArray plaintext = open(file, password);
    const std::optional<Json> parsed = json::parse(plaintext);
    // Cleared before the check below can throw.
    crypto::wipe(plaintext);
    if (!parsed) shape().fail();
    return readEntries(*parsed);
}

} // namespace quenvo

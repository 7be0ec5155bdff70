/*
 * Reads a 2FAS backup, plain or encrypted, into accounts. An encrypted one is split into its
 * sealed parts, opened with a key derived from the password and parsed; from there both kinds go
 * through the same reading of the services. Structural faults are reported through one shared
 * Shape with a single message, while a password that does not fit has its own error, so the caller
 * can tell the two apart.
 */
#include "import/two_fas_export.h"

#include "core/aes_gcm.h"
#include "core/errors.h"
#include "import/export_crypto.h"
#include "import/export_entry.h"

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

using exportEntry::Shape;

// Fixed by the format; the file does not name it.
constexpr int iterations = 10'000;

const Shape &shape() {
    static const Shape twoFas(u"Plik kopii 2FAS jest uszkodzony albo ma nieznaną budowę."_s);
    return twoFas;
}

// One encrypted value of the file, decoded and with the tag cut off its ciphertext.
struct Sealed {
    QByteArray ciphertext;
    QByteArray tag;
    QByteArray salt;
    QByteArray nonce;
};

// Takes the parts in the order ciphertext with tag, salt, nonce. The Base64 alphabet has no colon,
// so the split is unambiguous.
Sealed sealed(const QString &text) {
    const QList<QStringView> parts = QStringView(text).split(u':');
    if (parts.size() != 3) shape().fail();
    QByteArray joined = shape().base64(parts[0].toLatin1());
    Sealed result{{}, {}, shape().base64(parts[1].toLatin1()), shape().base64(parts[2].toLatin1())};
    // Checked before the cuts below, which need at least a tag's length of bytes. Exactly that
    // length passes and leaves an empty ciphertext.
    if (joined.size() < crypto::aesGcm::tagSize ||
        result.nonce.size() != crypto::aesGcm::nonceSize || result.salt.isEmpty() ||
        result.salt.size() > 1024)
        shape().fail();
    result.tag = joined.last(crypto::aesGcm::tagSize);
    result.ciphertext = joined.first(joined.size() - crypto::aesGcm::tagSize);
    return result;
}

// Gives nothing when the tag does not match, which by itself does not tell a wrong key from
// altered data.
std::optional<QByteArray> open(const Sealed &box, const QByteArray &key) {
    return crypto::aesGcm::decrypt(key, box.nonce, {}, box.ciphertext, box.tag);
}

// Both sealed values are taken apart before the password is looked at, so a malformed file is
// reported as damaged even when no password was given.
Json openServices(const Json &file, const QString &password) {
    const Sealed services = sealed(shape().requiredString(file, "servicesEncrypted"));
    std::optional<Sealed> reference;
    if (const std::optional<QString> text = shape().string(file, "reference"))
        reference = sealed(*text);
    if (password.isEmpty()) throw WrongPasswordError();

    QByteArray secret = password.toUtf8();
    QByteArray key = exportCrypto::pbkdf2(HashAlgorithm::sha256, secret, services.salt, iterations,
                                          crypto::aesGcm::keySize);
    std::optional<QByteArray> plaintext = open(services, key);
    if (!plaintext) {
        // The reference, a known text sealed under the same password, tells a wrong password
        // from damaged services.
        bool referenceOpens = false;
        if (reference) {
            // The derivation is the slow step, so a reference with the same salt reuses the key
            // already at hand.
            QByteArray referenceKey =
                reference->salt == services.salt
                    ? key
                    : exportCrypto::pbkdf2(HashAlgorithm::sha256, secret, reference->salt,
                                           iterations, crypto::aesGcm::keySize);
            std::optional<QByteArray> known = open(*reference, referenceKey);
            referenceOpens = known.has_value();
            if (known) crypto::wipe(*known);
            crypto::wipe(referenceKey);
        }
        // Wiped ahead of both throws, which would skip the wipes further down.
        crypto::wipe(key);
        crypto::wipe(secret);
        if (referenceOpens)
            throw FormatError(u"Zaszyfrowana zawartość kopii 2FAS jest uszkodzona."_s);
        // Also the answer when there is no reference, or when it does not open either: nothing
        // then shows that the password was right.
        throw WrongPasswordError();
    }
    crypto::wipe(key);
    crypto::wipe(secret);
    const std::optional<Json> parsed = json::parse(*plaintext);
    // Wiped before the result is checked, so the decrypted bytes are cleared also when they are
    // not JSON.
    crypto::wipe(*plaintext);
    if (!parsed) shape().fail();
    return *parsed;
}

ImportedAccounts readServices(const Json &services) {
    ImportedAccounts result;
    for (const Json &service : shape().array(services)) {
        shape().object(service);
        // Stands in for an "otp" that is missing or null, so the lookups below find no members and
        // take their defaults. Static, because `otp` may refer to it.
        static const Json none = Json::object();
        const auto otpIt = service.find("otp");
        const Json &otp =
            otpIt == service.end() || otpIt->is_null() ? none : shape().object(*otpIt);
        // The service's name is what the user saw in that app; the link's issuer stands in.
        QString issuer = shape().string(service, "name").value_or(QString());
        // The cleaned name only decides whether there is anything to show; the text passed on is
        // the one from the file. A name that cleans to nothing gives way to the issuer, as a
        // missing one does, and the account below gives way to the label in the same manner.
        if (exportEntry::cleanName(issuer).isEmpty())
            issuer = shape().string(otp, "issuer").value_or(QString());
        QString name = shape().string(otp, "account").value_or(QString());
        if (exportEntry::cleanName(name).isEmpty())
            name = shape().string(otp, "label").value_or(QString());
        // The values go in by position, so their order has to follow that of the members of
        // Fields. The secret comes from the service itself, the other token settings from its
        // "otp".
        exportEntry::Fields fields{issuer,
                                   name,
                                   shape().string(otp, "tokenType").value_or(u"TOTP"_s).toLower(),
                                   shape().string(service, "secret"),
                                   shape().string(otp, "algorithm"),
                                   shape().integer(otp, "digits"),
                                   shape().integer(otp, "period"),
                                   shape().integer(otp, "counter")};
        exportEntry::add(result, fields);
    }
    return result;
}

} // namespace

// `encrypted` is set only when the answer is true. A null "servicesEncrypted" counts as absent, so
// such a file needs "services" to be recognised.
bool isTwoFasExport(const Json &file, bool *encrypted) {
    if (!file.is_object()) return false;
    // contains() goes first, since the const operator[] needs a key that exists.
    const bool sealedServices =
        file.contains("servicesEncrypted") && !file["servicesEncrypted"].is_null();
    if (!sealedServices && !file.contains("services")) return false;
    if (encrypted) *encrypted = sealedServices;
    return true;
}

ImportedAccounts readTwoFasExport(QByteArrayView bytes, const QString &password) {
    const Json file = shape().parse(bytes);
    shape().object(file);
    // When both members are there the encrypted one wins, as in isTwoFasExport(). The password is
    // not used for a plain backup.
    if (file.contains("servicesEncrypted") && !file["servicesEncrypted"].is_null())
        return readServices(openServices(file, password));
    return readServices(shape().member(file, "services"));
}

} // namespace quenvo

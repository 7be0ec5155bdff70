/*
 * Turns an Aegis vault into accounts. `readAegisExport` parses the file, checks its version and
 * looks at `db`: an object goes straight to `readContent`, anything else to `openContent`, which
 * collects the password slots, unwraps the master key with the password and decrypts `db` into
 * JSON of the same form. Faults of structure are reported through the one `shape()`, while a
 * password that opens no slot raises WrongPasswordError.
 */
#include "import/aegis_export.h"

#include "core/aes_gcm.h"
#include "core/errors.h"
#include "import/export_crypto.h"
#include "import/export_entry.h"

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

using exportEntry::Shape;

// More password slots than anyone makes; each costs a derivation.
constexpr qsizetype maxPasswordSlots = 4;

// What AES-GCM needs besides key and ciphertext. Both layers use it: each slot's wrapped master
// key and the content itself.
struct Sealed {
    QByteArray nonce;
    QByteArray tag;
};

struct PasswordSlot {
    QByteArray key;
    Sealed sealed;
    exportCrypto::ScryptCost cost;
    QByteArray salt;
};

const Shape &shape() {
    static const Shape aegis(u"Plik eksportu Aegis jest uszkodzony albo ma nieznaną budowę."_s);
    return aegis;
}

Sealed sealedParameters(const Json &params) {
    return {shape().hex(params, "nonce", crypto::aesGcm::nonceSize),
            shape().hex(params, "tag", crypto::aesGcm::tagSize)};
}

// A negative number would wrap to a huge unsigned one, -1 to 18446744073709551615, so it is passed
// on as 0 and left to `withinBounds` to judge.
quint64 costParameter(const Json &slot, std::string_view key) {
    const std::optional<qint64> value = shape().integer(slot, key);
    if (!value) shape().fail();
    return *value < 0 ? 0 : quint64(*value);
}

QList<PasswordSlot> passwordSlots(const Json &slots) {
    QList<PasswordSlot> found;
    for (const Json &slot : shape().array(slots)) {
        const std::optional<qint64> type = shape().integer(slot, "type");
        if (!type) shape().fail();
        // Raw and biometric slots are opened by keys that never leave the phone.
        if (*type != 1) continue;
        PasswordSlot password{
            shape().hex(slot, "key", crypto::aesGcm::keySize),
            sealedParameters(shape().member(slot, "key_params")),
            {costParameter(slot, "n"), costParameter(slot, "r"), costParameter(slot, "p")},
            shape().hex(slot, "salt")};
        // Checked while the slots are read, because the cost comes from the file and would
        // otherwise set the time and memory that scrypt takes.
        if (!exportCrypto::withinBounds(password.cost))
            throw FormatError(u"Parametry szyfrowania eksportu Aegis wykraczają poza obsługiwany "
                              u"zakres."_s);
        found.append(std::move(password));
    }
    if (found.isEmpty()) throw FormatError(u"Tego eksportu Aegis nie da się otworzyć hasłem."_s);
    // Counts password slots alone: four of them beside any number of other slots pass, a fifth
    // fails the file.
    if (found.size() > maxPasswordSlots) shape().fail();
    return found;
}

// Tries the slots in file order and returns the first master key that unwraps. A slot made with
// another password fails GCM authentication and gives no key, so the loop just goes on; with n
// slots a wrong password costs n derivations.
QByteArray masterKey(const QList<PasswordSlot> &slots, const QString &password) {
    QByteArray secret = password.toUtf8();
    for (const PasswordSlot &slot : slots) {
        QByteArray wrapping =
            exportCrypto::scrypt(secret, slot.salt, slot.cost, crypto::aesGcm::keySize);
        std::optional<QByteArray> key =
            crypto::aesGcm::decrypt(wrapping, slot.sealed.nonce, {}, slot.key, slot.sealed.tag);
        crypto::wipe(wrapping);
        // The size is checked although authentication succeeded, since the result is used as an
        // AES key next. A key of another size is wiped and the next slot tried.
        if (key && key->size() == crypto::aesGcm::keySize) {
            crypto::wipe(secret);
            return std::move(*key);
        }
        if (key) crypto::wipe(*key);
    }
    crypto::wipe(secret);
    throw WrongPasswordError();
}

// Opens the two layers in turn: password to master key, master key to content. `header`, `db` and
// `text` refer into `file`, which must stay alive until the ciphertext is decoded.
Json openContent(const Json &file, const QString &password) {
    const Json &header = shape().member(file, "header");
    const QList<PasswordSlot> slots = passwordSlots(shape().member(header, "slots"));
    const Sealed content = sealedParameters(shape().member(header, "params"));
    const Json &db = shape().member(file, "db");
    if (!db.is_string()) shape().fail();
    const auto &text = db.get_ref<const std::string &>();
    const QByteArray ciphertext =
        shape().base64(QByteArrayView(text.data(), qsizetype(text.size())));
    // Everything is read before the slow derivation; a missing password needs none.
    if (password.isEmpty()) throw WrongPasswordError();

    QByteArray key = masterKey(slots, password);
    std::optional<QByteArray> plaintext =
        crypto::aesGcm::decrypt(key, content.nonce, {}, ciphertext, content.tag);
    crypto::wipe(key);
    // The master key has already been authenticated by its slot, so a failure here means damaged
    // content, not a wrong password.
    if (!plaintext) throw FormatError(u"Zaszyfrowana zawartość eksportu Aegis jest uszkodzona."_s);
    const std::optional<Json> parsed = json::parse(*plaintext);
    // Wiped before the parse result is looked at, so that text which is not JSON is cleared as
    // well.
    crypto::wipe(*plaintext);
    if (!parsed) shape().fail();
    return *parsed;
}

std::optional<QString> lowerString(const Json &object, std::string_view key) {
    std::optional<QString> value = shape().string(object, key);
    if (value) *value = value->toLower();
    return value;
}

ImportedAccounts readContent(const Json &db) {
    ImportedAccounts result;
    for (const Json &entry : shape().array(shape().member(db, "entries"))) {
        const Json &info = shape().object(shape().member(entry, "info"));
        // A missing issuer, name or type becomes an empty string; the other fields stay optional,
        // so that `exportEntry::add` can tell a missing value from a given one.
        exportEntry::Fields fields{shape().string(entry, "issuer").value_or(QString()),
                                   shape().string(entry, "name").value_or(QString()),
                                   lowerString(entry, "type").value_or(QString()),
                                   shape().string(info, "secret"),
                                   shape().string(info, "algo"),
                                   shape().integer(info, "digits"),
                                   shape().integer(info, "period"),
                                   shape().integer(info, "counter")};
        exportEntry::add(result, fields);
    }
    return result;
}

} // namespace

// Looks only at the outline, not at the version or the slots. `encrypted` is left untouched when
// the answer is false.
bool isAegisExport(const Json &file, bool *encrypted) {
    if (!file.is_object() || !file.contains("header") || !file.contains("db")) return false;
    if (encrypted) *encrypted = file["db"].is_string();
    return true;
}

ImportedAccounts readAegisExport(QByteArrayView bytes, const QString &password) {
    const Json file = shape().parse(bytes);
    shape().object(file);
    const std::optional<qint64> version = shape().integer(file, "version");
    // An empty optional also compares unequal to 1, so this branch takes both cases: no version is
    // a broken file, another version an unsupported one.
    if (version != 1) {
        if (!version) shape().fail();
        throw FormatError(u"Ta wersja eksportu Aegis nie jest obsługiwana."_s);
    }
    const Json &db = shape().member(file, "db");
    if (db.is_object()) {
        const Json &header = shape().member(file, "header");
        shape().object(header);
        // A plain vault's header says so with no slots and no parameters.
        if (header.contains("slots") && !header["slots"].is_null()) shape().fail();
        return readContent(db);
    }
    // A `db` that is neither object nor string also comes here and is refused by `openContent`.
    return readContent(openContent(file, password));
}

} // namespace quenvo

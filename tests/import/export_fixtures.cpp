/*
 * Builds authenticator export files in memory, so that tests can hand them to the readers. A list
 * of Entry first becomes the JSON of one format, and a second function turns that JSON into plain
 * or encrypted bytes; a test can change the JSON between the two steps. The encrypted writers
 * derive a 32-byte key from the password and seal with AES-GCM. Their nonces, and the salts they
 * make themselves, are random, so two calls with the same input give different bytes.
 */
#include "import/export_fixtures.h"

#include "core/aes_gcm.h"
#include "core/crypto.h"

#include <QUrl>
#include <QtEndian>

#include <openssl/evp.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quenvo::test::exports {
namespace {

std::string utf8(const QString &text) {
    return text.toStdString();
}

// The pointer borrows the array's buffer, so the array has to outlive the OpenSSL call that uses
// it.
const unsigned char *data(const QByteArray &bytes) {
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

QByteArray scrypt(const QString &password, const QByteArray &salt, ScryptCost cost) {
    const QByteArray secret = password.toUtf8();
    QByteArray key(32, '\0');
    // The explicit memory limit replaces OpenSSL's default of 32 MiB. scrypt needs about 128 * N *
    // r bytes, which for N = 32768 and r = 8 is already 32 MiB before its smaller buffers, so the
    // default would make the call fail.
    if (EVP_PBE_scrypt(secret.constData(), std::size_t(secret.size()), data(salt),
                       std::size_t(salt.size()), cost.n, cost.r, cost.p, 0x7fffffff,
                       reinterpret_cast<unsigned char *>(key.data()), 32) != 1)
        throw std::runtime_error("scrypt");
    return key;
}

// The digest is part of the file format: the 2FAS writer passes SHA-256 and the andOTP writer
// SHA-1. A failed derivation throws, so no file is ever sealed under the zero-filled buffer.
QByteArray pbkdf2(const EVP_MD *digest, const QString &password, const QByteArray &salt,
                  int iterations) {
    const QByteArray secret = password.toUtf8();
    QByteArray key(32, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), data(salt), int(salt.size()),
                          iterations, digest, 32,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw std::runtime_error("pbkdf2");
    return key;
}

std::string hex(const QByteArray &bytes) {
    return bytes.toHex().toStdString();
}

QString upper(const QString &type) {
    return type.toUpper();
}

} // namespace

// Collects bytes in a bit buffer and takes five bits at a time from its top, writing no '='
// padding. The byte 0x66 (01100110) gives 01100 = 12, 'M', and leaves 110; that is filled up to
// 11000 = 24, 'Y', so the result is "MY". Empty input gives empty text.
QString base32(const QByteArray &bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        // The cast to quint8 keeps a byte of 0x80 or more from being sign-extended over the bits
        // still waiting. At most 12 bits are pending here, so what the shift pushes out of the top
        // has already been written.
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text += QLatin1Char(alphabet[(buffer >> bits) & 31]);
        }
    }
    // One to four bits can be left over; they move to the top of a last group whose low bits are
    // zero.
    if (bits > 0) text += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
    return text;
}

// The indented form puts a space after each colon. Tests that replace text such as "version": 1 in
// the finished bytes depend on it.
QByteArray bytes(const Json &json) {
    const std::string text = json.dump(4);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Json aegisEntry(const Entry &entry) {
    Json info = Json::object();
    // secretText goes in exactly as given, with no check, so it can carry text that base32 would
    // never produce.
    info["secret"] = utf8(entry.secretText.value_or(base32(entry.secret)));
    info["algo"] = utf8(entry.algorithm);
    info["digits"] = entry.digits;
    // A counter-based entry has no period in the file and any other type has no counter, so a
    // reader has to supply the absent one itself.
    if (entry.type == u"hotp")
        info["counter"] = entry.counter;
    else
        info["period"] = entry.period;
    Json json = Json::object();
    json["type"] = utf8(entry.type);
    json["uuid"] = "01234567-89ab-cdef-0123-456789abcdef";
    json["name"] = utf8(entry.name);
    json["issuer"] = utf8(entry.issuer);
    json["note"] = "";
    json["favorite"] = false;
    json["icon"] = nullptr;
    json["info"] = info;
    return json;
}

Json aegisContent(const QList<Entry> &entries) {
    Json list = Json::array();
    for (const Entry &entry : entries)
        list.push_back(aegisEntry(entry));
    Json content = Json::object();
    content["version"] = 2;
    content["entries"] = list;
    content["groups"] = Json::array();
    return content;
}

QByteArray aegisPlain(const Json &content) {
    Json file = Json::object();
    file["version"] = 1;
    // Null slots and null params mark a vault without encryption; db then holds the content itself
    // instead of a Base64 string.
    file["header"] = {{"slots", nullptr}, {"params", nullptr}};
    file["db"] = content;
    return bytes(file);
}

// Seals in two layers: a random master key encrypts the content, and the scrypt key of the
// password encrypts the master key in the slot. A wrong password therefore fails at the slot,
// while a changed db fails only after the slot has opened. The file is returned as JSON so that a
// test can alter its header or db without sealing again.
Json aegisEncryptedJson(const Json &content, const QString &password, ScryptCost cost) {
    const QByteArray masterKey = randomBytes(32);
    const QByteArray salt = randomBytes(32);
    const QByteArray slotNonce = randomBytes(12);
    const QByteArray contentNonce = randomBytes(12);
    const crypto::aesGcm::Sealed wrapped =
        crypto::aesGcm::encrypt(scrypt(password, salt, cost), slotNonce, {}, masterKey);
    const crypto::aesGcm::Sealed sealed =
        crypto::aesGcm::encrypt(masterKey, contentNonce, {}, bytes(content));

    Json slot = Json::object();
    slot["type"] = 1;
    slot["uuid"] = "62141a6a-5d4c-48ef-bb06-db0c3642a0b8";
    slot["key"] = hex(wrapped.ciphertext);
    slot["key_params"] = {{"nonce", hex(slotNonce)}, {"tag", hex(wrapped.tag)}};
    // The reader has to repeat the derivation with these same costs and salt, so changing one of
    // them after sealing gives a different key.
    slot["n"] = cost.n;
    slot["r"] = cost.r;
    slot["p"] = cost.p;
    slot["salt"] = hex(salt);
    slot["repaired"] = true;
    slot["is_backup"] = false;
    Json file = Json::object();
    file["version"] = 1;
    file["header"] = {{"slots", Json::array({slot})},
                      {"params", {{"nonce", hex(contentNonce)}, {"tag", hex(sealed.tag)}}}};
    // Only the content is Base64; the wrapped key, nonces, tags and salt are hexadecimal.
    file["db"] = sealed.ciphertext.toBase64().toStdString();
    return file;
}

QByteArray aegisEncrypted(const Json &content, const QString &password, ScryptCost cost) {
    return bytes(aegisEncryptedJson(content, password, cost));
}

// Unlike the other two formats, each service gets both a period and a counter, whatever its type.
// The issuer is written twice, as the service's name and inside otp, and tests change one of them
// to see which one the reader prefers.
Json twoFasServices(const QList<Entry> &entries) {
    Json services = Json::array();
    int position = 0;
    for (const Entry &entry : entries) {
        Json otp = Json::object();
        otp["label"] = utf8(entry.name);
        otp["account"] = utf8(entry.name);
        otp["issuer"] = utf8(entry.issuer);
        otp["digits"] = entry.digits;
        otp["period"] = entry.period;
        otp["algorithm"] = utf8(entry.algorithm);
        otp["counter"] = entry.counter;
        otp["tokenType"] = utf8(upper(entry.type));
        otp["source"] = "Manual";
        Json service = Json::object();
        service["name"] = utf8(entry.issuer);
        service["secret"] = utf8(entry.secretText.value_or(base32(entry.secret)));
        service["updatedAt"] = 1700000000000;
        service["otp"] = otp;
        // Positions count from 0 in list order.
        service["order"] = {{"position", position++}};
        service["icon"] = {{"selected", "Label"},
                           {"label", {{"text", "XX"}, {"backgroundColor", "Orange"}}}};
        services.push_back(service);
    }
    return services;
}

namespace {

Json twoFasFile(const Json &services) {
    Json file = Json::object();
    file["services"] = services;
    file["groups"] = Json::array();
    file["updatedAt"] = 1700000000000;
    file["schemaVersion"] = 4;
    file["appVersionCode"] = 5000030;
    file["appVersionName"] = "5.3.0";
    file["appOrigin"] = "android";
    return file;
}

} // namespace

QByteArray twoFasPlain(const Json &services) {
    return bytes(twoFasFile(services));
}

// The tag follows the ciphertext directly inside the first part. Base64 has no ':' character, so
// splitting at the colons is unambiguous. The caller supplies the salt so that several values can
// share one key; the nonce is new on each call, as GCM must not repeat one under the same key.
QString twoFasSealed(const QByteArray &plaintext, const QString &password, const QByteArray &salt) {
    const QByteArray nonce = randomBytes(12);
    const crypto::aesGcm::Sealed sealed =
        crypto::aesGcm::encrypt(pbkdf2(EVP_sha256(), password, salt, 10'000), nonce, {}, plaintext);
    return QString::fromLatin1((sealed.ciphertext + sealed.tag).toBase64() + ':' + salt.toBase64() +
                               ':' + nonce.toBase64());
}

Json twoFasEncryptedJson(const Json &services, const QString &password) {
    const QByteArray salt = randomBytes(32);
    // The readable list stays empty, and the real services exist only in servicesEncrypted.
    Json file = twoFasFile(Json::array());
    file["servicesEncrypted"] = utf8(twoFasSealed(bytes(services), password, salt));
    // A fixed text sealed under the same password and salt, thus the same key. If it opens, the
    // password is right, and a failure in servicesEncrypted must then mean changed data.
    file["reference"] = utf8(twoFasSealed("tRTeAeFUxh6H2co2eZBrEVl1"_ba, password, salt));
    return file;
}

QByteArray twoFasEncrypted(const Json &services, const QString &password) {
    return bytes(twoFasEncryptedJson(services, password));
}

Json andOtpEntries(const QList<Entry> &entries) {
    Json list = Json::array();
    for (const Entry &entry : entries) {
        Json json = Json::object();
        json["secret"] = utf8(entry.secretText.value_or(base32(entry.secret)));
        json["issuer"] = utf8(entry.issuer);
        json["label"] = utf8(entry.name);
        json["digits"] = entry.digits;
        json["type"] = utf8(upper(entry.type));
        json["algorithm"] = utf8(entry.algorithm);
        json["thumbnail"] = "Default";
        json["last_used"] = 1700000000000;
        json["used_frequency"] = 0;
        if (entry.type == u"hotp")
            json["counter"] = entry.counter;
        else
            json["period"] = entry.period;
        json["tags"] = Json::array();
        list.push_back(json);
    }
    return list;
}

QByteArray andOtpPlain(const Json &entries) {
    return bytes(entries);
}

// The file is four bytes of iteration count, 12 of salt, 12 of nonce, then ciphertext and tag,
// with no marker at the front. The count is big-endian: 1000 is written as 00 00 03 E8.
QByteArray andOtpEncrypted(const QByteArray &plaintext, const QString &password,
                           quint32 iterations) {
    const QByteArray salt = randomBytes(12);
    const QByteArray nonce = randomBytes(12);
    const crypto::aesGcm::Sealed sealed = crypto::aesGcm::encrypt(
        pbkdf2(EVP_sha1(), password, salt, int(iterations)), nonce, {}, plaintext);
    QByteArray file(4, '\0');
    qToBigEndian(iterations, file.data());
    return file + salt + nonce + sealed.ciphertext + sealed.tag;
}

QString otpauthLink(const Entry &entry) {
    // Encodes the UTF-8 bytes, so "Ś" becomes %C5%9A. A colon inside a name becomes %3A and cannot
    // be mistaken for the one that separates issuer and name.
    const auto encoded = [](const QString &text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    QString link = u"otpauth://"_s + entry.type + u'/' + encoded(entry.issuer) + u':' +
                   encoded(entry.name) + u"?secret="_s +
                   entry.secretText.value_or(base32(entry.secret)) + u"&issuer="_s +
                   encoded(entry.issuer) + u"&algorithm="_s + entry.algorithm + u"&digits="_s +
                   QString::number(entry.digits) + u"&period="_s + QString::number(entry.period);
    // The period is written for counter-based links as well; the counter is added for them alone.
    if (entry.type == u"hotp") link += u"&counter="_s + QString::number(entry.counter);
    return link;
}

} // namespace quenvo::test::exports

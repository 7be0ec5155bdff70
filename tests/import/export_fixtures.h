#pragma once

// Writers of other authenticators' export files, made from those formats' public descriptions,
// so that the readers are checked against files written independently of them.

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quenvo::test::exports {

struct Entry {
    QString issuer;
    QString name;
    QByteArray secret;
    // Lower case: "totp", "hotp", "steam", "yandex", "motp", …
    QString type = QStringLiteral("totp");
    QString algorithm = QStringLiteral("SHA1");
    qint64 digits = 6;
    qint64 period = 30;
    qint64 counter = 0;
    // Written instead of the Base32 of `secret` when set.
    std::optional<QString> secretText = std::nullopt;
};

struct ScryptCost {
    quint64 n = 1024;
    quint64 r = 8;
    quint64 p = 1;
};

QString base32(const QByteArray &bytes);

Json aegisEntry(const Entry &entry);
Json aegisContent(const QList<Entry> &entries);
// A plain vault around `content`, or one sealed under `password` with one password slot.
QByteArray aegisPlain(const Json &content);
Json aegisEncryptedJson(const Json &content, const QString &password, ScryptCost cost = {});
QByteArray aegisEncrypted(const Json &content, const QString &password, ScryptCost cost = {});

Json twoFasServices(const QList<Entry> &entries);
QByteArray twoFasPlain(const Json &services);
Json twoFasEncryptedJson(const Json &services, const QString &password);
QByteArray twoFasEncrypted(const Json &services, const QString &password);
// "ciphertext+tag:salt:nonce" in Base64 of `plaintext` under a PBKDF2 key of the password.
QString twoFasSealed(const QByteArray &plaintext, const QString &password, const QByteArray &salt);

Json andOtpEntries(const QList<Entry> &entries);
QByteArray andOtpPlain(const Json &entries);
QByteArray andOtpEncrypted(const QByteArray &plaintext, const QString &password,
                           quint32 iterations = 1000);

// One link a line, names and parameters percent-encoded.
QString otpauthLink(const Entry &entry);

QByteArray bytes(const Json &json);

} // namespace quenvo::test::exports

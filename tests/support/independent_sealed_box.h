#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A second implementation of the sealed box, sharing nothing with the one under test but
// OpenSSL: libsodium's Argon2id (always one lane, version 0x13), OpenSSL's legacy AES-GCM
// interface, libsodium's random source and Qt's JSON.
namespace quenvo::test::independent {

QByteArray argon2id(const QString &password, const QByteArray &salt, qint64 memoryKiB,
                    qint64 passes);

QByteArray random(qsizetype n);

QString seal(const QByteArray &plaintext, const QString &password, const QString &purpose,
             qint64 memoryKiB = 19456, qint64 passes = 2);

// None when the box is not one for `purpose` or its tag does not verify.
std::optional<QByteArray> open(const QString &text, const QString &password,
                               const QString &purpose);

} // namespace quenvo::test::independent

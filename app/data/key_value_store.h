#pragma once

#include "core/crypto.h"

#include <QByteArray>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QString>

#include <optional>

namespace quenvo {

// Text values under text keys. Every operation completes (or throws) before its caller goes
// on; a missing entry is not an error.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The stored text, or none when the key has no entry.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Creates or replaces the entry.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // The same for a value given as UTF-8, which a store that keeps UTF-8 takes as it is and
    // overwrites when done. Returns the entry's revision after the write.
    virtual QCoro::Task<QByteArray> writeUtf8(QString key, QByteArray value) {
        QByteArray revision = contentRevision(value);
        QString text = QString::fromUtf8(value);
        crypto::wipe(value);
        co_await write(std::move(key), std::move(text));
        co_return revision;
    }
    // A token that changes whenever the entry's value does, and that a store answers without
    // handing over the value where it can; none when the key has no entry. This one reads the
    // value and hashes it. Compared only with other revisions of the same entry.
    virtual QCoro::Task<std::optional<QByteArray>> revision(QString key) {
        const std::optional<QString> text = co_await read(std::move(key));
        if (!text) co_return std::nullopt;
        QByteArray utf8 = text->toUtf8();
        QByteArray revision = contentRevision(utf8);
        crypto::wipe(utf8);
        co_return revision;
    }
    // Removes the entry; no error when there is none. (`delete` is a C++ keyword.)
    virtual QCoro::Task<> remove(QString key) = 0;
    // Removes every entry of the application.
    virtual QCoro::Task<> deleteAll() = 0;

protected:
    static QByteArray contentRevision(QByteArrayView utf8) {
        return QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
    }
};

// The complete catalogue: no other key is read, written or deleted.
namespace StoreKeys {
inline const QString accounts = QStringLiteral("accounts.v1");
inline const QString lockPin = QStringLiteral("lock.pin.v1");
inline const QString lockBiometrics = QStringLiteral("lock.biometrics.v1");
inline const QString lockAutolock = QStringLiteral("lock.autolock.v1");
inline const QString lockFailures = QStringLiteral("lock.failures.v1");
} // namespace StoreKeys

} // namespace quenvo

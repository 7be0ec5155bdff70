#pragma once

#include "core/crypto.h"

#include <QByteArray>
#include <QCoroTask>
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
    // overwrites when done.
    virtual QCoro::Task<> writeUtf8(QString key, QByteArray value) {
        QString text = QString::fromUtf8(value);
        crypto::wipe(value);
        co_await write(std::move(key), std::move(text));
    }
    // Removes the entry; no error when there is none. (`delete` is a C++ keyword.)
    virtual QCoro::Task<> remove(QString key) = 0;
    // Removes every entry of the application.
    virtual QCoro::Task<> deleteAll() = 0;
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

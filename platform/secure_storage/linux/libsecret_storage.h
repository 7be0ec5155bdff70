#pragma once

#include "platform/plugin_api/protected_storage.h"
#include "platform/secure_storage/serial_worker.h"

#include <QByteArray>

namespace quenvo::platform {

// The Secret Service of the desktop session (GNOME Keyring, KWallet, …) through libsecret. An
// entry is one item of the default collection, found by the attributes `app` and `key`. A
// locked collection is unlocked first (the service asks the user) and never read as empty.
// Nothing is ever kept outside the Secret Service.
class LibsecretStorage final : public ProtectedStorage {
public:
    static constexpr QLatin1StringView defaultApplication{"quenvo-auth"};

    // `application` is the value of `app`: it keeps this application's items apart from every
    // other's in the shared keyring.
    explicit LibsecretStorage(const QString &application = QString(defaultApplication));

    QFuture<std::optional<QString>> read(const QString &key) override;
    QFuture<void> write(const QString &key, const QString &value) override;
    QFuture<QByteArray> writeUtf8(const QString &key, QByteArray utf8) override;
    // The item's label, which every write marks afresh, without fetching the secret. A program
    // that changed only the secret and kept the label would go unseen until the next load;
    // this application never writes so.
    QFuture<std::optional<QByteArray>> revision(const QString &key) override;
    QFuture<void> remove(const QString &key) override;
    QFuture<void> deleteAll() override;

private:
    QByteArray _application;
    // Last, so that it finishes the queued jobs before anything else goes.
    SerialWorker _worker;
};

} // namespace quenvo::platform

#pragma once

#include "core/errors.h"
#include "data/key_value_store.h"
#include "platform/plugin_api/plugin_registry.h"
#include "platform/plugin_api/protected_storage.h"

#include <memory>

namespace quenvo {

// A protected store operation failed; the message names the cause in Polish.
class StorageError : public Error {
public:
    StorageError(platform::ProtectedStorageFailure failure, QString message);

    platform::ProtectedStorageFailure failure() const { return _failure; }

private:
    platform::ProtectedStorageFailure _failure;
};

// The key-value store of the application over the operating system's protected store, the
// native half of the `secure_storage` plug-in. One-to-one: no cache, no retry, and no other
// place to keep anything when the protected store fails.
class SecureKeyValueStore final : public KeyValueStore {
public:
    // The plug-in registered with `plugins`; without one every operation fails.
    explicit SecureKeyValueStore(const platform::PluginRegistry &plugins);
    explicit SecureKeyValueStore(std::shared_ptr<platform::ProtectedStorage> storage);

    // Each throws StorageError when the protected store fails.
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<QByteArray> writeUtf8(QString key, QByteArray value) override;
    QCoro::Task<std::optional<QByteArray>> revision(QString key) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> deleteAll() override;

private:
    platform::ProtectedStorage &_storage() const;

    std::shared_ptr<platform::ProtectedStorage> _plugin;
};

} // namespace quenvo

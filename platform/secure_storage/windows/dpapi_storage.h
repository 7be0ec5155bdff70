#pragma once

#include "platform/plugin_api/protected_storage.h"
#include "platform/secure_storage/serial_worker.h"
#include "platform/secure_storage/windows/dpapi_file_store.h"

#include <memory>

namespace quenvo::platform {

// The protected store on Windows: DpapiFileStore in the user's local application data, one
// operation at a time on a thread of its own.
class DpapiStorage final : public ProtectedStorage {
public:
    DpapiStorage();

    QFuture<std::optional<QString>> read(const QString &key) override;
    QFuture<void> write(const QString &key, const QString &value) override;
    QFuture<void> remove(const QString &key) override;
    QFuture<void> deleteAll() override;

private:
    std::shared_ptr<windows::DpapiFileStore> _store;
    // Last, so that it finishes the queued jobs before anything else goes.
    SerialWorker _worker;
};

} // namespace quenvo::platform

/*
 * Carries string reads and changes from Qt callers to a DPAPI-protected file. Each request copies
 * its arguments as UTF-8 on the calling thread, queues a job on the single worker and returns that
 * job's future. The job reaches the store through one wrapper, which turns a missing store or a
 * store failure into ProtectedStorageError. Jobs hold the store by shared pointer and do not touch
 * the DpapiStorage object itself.
 */
#include "dpapi_storage.h"

#include <utility>

namespace quenvo::platform {

namespace {

using namespace Qt::StringLiterals;

// Overwrites the referenced string when the scope ends, also when an exception ends it.
// SecureZeroMemory is used because a plain memset just before destruction may be optimised away.
struct WipeOnExit {
    std::string &text;
    ~WipeOnExit() { SecureZeroMemory(text.data(), text.size()); }
};

// Runs `operation` on the store, turning its failures into the plug-in's error. Where the
// folder is unknown, the store does not exist and every operation says so.
template<typename Operation>
auto guarded(const std::shared_ptr<windows::DpapiFileStore> &store, Operation operation) {
    if (!store)
        throw ProtectedStorageError(ProtectedStorageFailure::unavailable,
                                    u"Nie można ustalić folderu danych aplikacji."_s);
    try {
        return operation(*store);
    } catch (const windows::StoreError &error) {
        throw ProtectedStorageError(ProtectedStorageFailure::failed,
                                    QString::fromUtf8(error.what()));
    }
}

std::shared_ptr<windows::DpapiFileStore> openDefaultStore() {
    try {
        return std::make_shared<windows::DpapiFileStore>(windows::DpapiFileStore::defaultPath());
    } catch (const windows::StoreError &) {
        // Keeps the constructor from throwing: the null pointer makes guarded() report the storage
        // as unavailable on each request.
        return nullptr;
    }
}

} // namespace

DpapiStorage::DpapiStorage()
    : _store(openDefaultStore())
    , _worker(u"quenvo-dpapi-store"_s) {}

QFuture<std::optional<QString>> DpapiStorage::read(const QString &key) {
    return _worker.run([store = _store, key = key.toStdString()] {
        return guarded(store, [&key](windows::DpapiFileStore &s) -> std::optional<QString> {
            const auto value = s.read(key);
            if (!value) return std::nullopt;
            return QString::fromStdString(*value);
        });
    });
}

QFuture<void> DpapiStorage::write(const QString &key, const QString &value) {
    return _worker.run(
        [store = _store, key = key.toStdString(), utf8 = value.toStdString()]() mutable {
            // Wipes the job's own copy of the value; the lambda is mutable because its captures
            // would otherwise be const.
            const WipeOnExit wipe{utf8};
            guarded(store, [&](windows::DpapiFileStore &s) { s.write(key, utf8); });
        });
}

QFuture<void> DpapiStorage::remove(const QString &key) {
    return _worker.run([store = _store, key = key.toStdString()] {
        guarded(store, [&key](windows::DpapiFileStore &s) { s.remove(key); });
    });
}

QFuture<void> DpapiStorage::deleteAll() {
    return _worker.run(
        [store = _store] { guarded(store, [](windows::DpapiFileStore &s) { s.removeAll(); }); });
}

} // namespace quenvo::platform

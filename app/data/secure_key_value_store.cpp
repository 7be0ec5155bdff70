/*
 * Carries out each store operation by calling the protected storage plug-in and awaiting the
 * future it returns. Each method gets the plug-in through `_storage()`, which throws when there is
 * none, and hands the future to `settle`, or to `settleResult` when a value is due. Those two turn
 * the plug-in's failures into StorageError. Nothing is kept between calls but the shared pointer
 * to the plug-in.
 */
#include "secure_key_value_store.h"

#include <QCoroFuture>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

using platform::ProtectedStorageError;
using platform::ProtectedStorageFailure;

// Waits for `done` and turns every way in which it can end badly into a StorageError; above
// all, a cancelled operation is never taken for a finished one.
QCoro::Task<> settle(QFuture<void> done) {
    try {
        co_await done;
    } catch (const ProtectedStorageError &error) {
        throw StorageError(error.failure(), error.message());
    } catch (const std::exception &) {
        throw StorageError(ProtectedStorageFailure::failed,
                           u"Operacja w magazynie haseł systemu nie powiodła się."_s);
    }
    // A cancelled future counts as finished too, so the await can return normally; without this
    // check a write that may never have run would pass for done.
    if (done.isCanceled())
        throw StorageError(ProtectedStorageFailure::failed,
                           u"Operacja w magazynie haseł systemu została przerwana."_s);
}

// The result of `pending`, which a finished operation must have.
template<typename T> QCoro::Task<T> settleResult(QFuture<T> pending) {
    // The void future shares its state with `pending`, so waiting for it settles both.
    co_await settle(QFuture<void>(pending));
    // A future can finish without a result, and `result()` must not be called on one.
    if (pending.resultCount() == 0)
        throw StorageError(ProtectedStorageFailure::failed,
                           u"Magazyn haseł systemu nie zwrócił wyniku operacji."_s);
    co_return pending.result();
}

} // namespace

StorageError::StorageError(platform::ProtectedStorageFailure failure, QString message)
    : Error(std::move(message))
    , _failure(failure) {}

SecureKeyValueStore::SecureKeyValueStore(const platform::PluginRegistry &plugins)
    : _plugin(plugins.find<platform::ProtectedStorage>()) {}

SecureKeyValueStore::SecureKeyValueStore(std::shared_ptr<platform::ProtectedStorage> storage)
    : _plugin(std::move(storage)) {}

platform::ProtectedStorage &SecureKeyValueStore::_storage() const {
    if (!_plugin)
        throw StorageError(ProtectedStorageFailure::unavailable,
                           u"Magazyn haseł systemu jest niedostępny: wtyczka bezpiecznego "
                           u"magazynu nie została zarejestrowana."_s);
    return *_plugin;
}

QCoro::Task<std::optional<QString>> SecureKeyValueStore::read(QString key) {
    co_return co_await settleResult(_storage().read(key));
}

// Asks the plug-in for its own token instead of reading and hashing the value as the base class
// does. The token must be comparable with the one `writeUtf8` returns, since AccountRepository
// checks one against the other.
QCoro::Task<std::optional<QByteArray>> SecureKeyValueStore::revision(QString key) {
    co_return co_await settleResult(_storage().revision(key));
}

QCoro::Task<> SecureKeyValueStore::write(QString key, QString value) {
    co_await settle(_storage().write(key, value));
}

QCoro::Task<QByteArray> SecureKeyValueStore::writeUtf8(QString key, QByteArray value) {
    co_return co_await settleResult(_storage().writeUtf8(key, std::move(value)));
}

QCoro::Task<> SecureKeyValueStore::remove(QString key) {
    co_await settle(_storage().remove(key));
}

QCoro::Task<> SecureKeyValueStore::deleteAll() {
    co_await settle(_storage().deleteAll());
}

} // namespace quenvo

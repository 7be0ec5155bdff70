#pragma once

#include "core/errors.h"
#include "data/key_value_store.h"

#include <QMap>
#include <QStringList>

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace quenvo::test {

// An in-memory store for unit tests. Each operation can be told to fail the next time it
// runs; a failing write or remove changes nothing. Operations can also be held open, so that
// a test can start a second call while the first is still running:
//
//     store.hold(MemoryKeyValueStore::Operation::write);
//     auto first = repository.incrementCounter(id);   // waits inside its write
//     auto second = repository.incrementCounter(id);
//     store.release();                                 // the held write completes now
class MemoryKeyValueStore : public KeyValueStore {
public:
    enum class Operation { read, write, remove, deleteAll };

    // The message of the error a failing operation throws unless told otherwise.
    static inline const QString failure =
        QStringLiteral("Zapis w bezpiecznym magazynie nie powiódł się.");

    QMap<QString, QString> entries;
    // Counted when an operation is issued, held or not.
    int reads = 0;
    int writes = 0;

    // The next operation of this kind throws `error`, by default a StateError.
    void failNext(Operation operation, const std::exception_ptr &error = nullptr) {
        _failing.insert(operation, error ? error : std::make_exception_ptr(StateError(failure)));
    }

    // Every read of `key` throws `error` from now on.
    void failReadsOf(const QString &key, const std::exception_ptr &error) {
        _failingReads.insert(key, error);
    }

    // As if the process were killed after `count` more entries are deleted: the entries stay
    // as they are then and every later operation throws. deleteAll() deletes the entries
    // named in `deleteAllFirst` before the others, as a keyring may.
    void dieAfterDeletions(int count, QStringList deleteAllFirst = {}) {
        _deletionsLeft = count;
        _deleteAllFirst = std::move(deleteAllFirst);
    }
    bool dead() const { return _deletionsLeft == 0; }
    // Started again: the entries are as they were left, and nothing dies any more.
    void revive() { _deletionsLeft = -1; }

    // Every following operation of this kind waits, before it has any effect, until release().
    void hold(Operation operation) { _holding.insert(operation, true); }
    // Stops holding and lets the held operations go on, in the order they were issued; each
    // runs to its next wait before this returns.
    void release() {
        _holding.clear();
        for (const std::coroutine_handle<> held : std::exchange(_held, {}))
            held.resume();
    }
    qsizetype heldCount() const { return qsizetype(_held.size()); }

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        co_await waitIfHeld(Operation::read);
        failIfTold(Operation::read);
        failIfDead();
        if (const std::exception_ptr error = _failingReads.value(key))
            std::rethrow_exception(error);
        const auto it = entries.constFind(key);
        co_return it == entries.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override {
        ++writes;
        co_await waitIfHeld(Operation::write);
        failIfTold(Operation::write);
        failIfDead();
        entries.insert(key, value);
        ++_writeCounts[key];
    }
    QCoro::Task<QByteArray> writeUtf8(QString key, QByteArray value) override {
        co_await write(key, QString::fromUtf8(value));
        co_return revisionOf(key);
    }
    // A read to hold(), failNext() and failReadsOf(), but not counted in `reads`. It changes
    // with every write, and with the text when a test puts it into `entries` itself.
    QCoro::Task<std::optional<QByteArray>> revision(QString key) override {
        co_await waitIfHeld(Operation::read);
        failIfTold(Operation::read);
        failIfDead();
        if (const std::exception_ptr error = _failingReads.value(key))
            std::rethrow_exception(error);
        if (!entries.contains(key)) co_return std::nullopt;
        co_return revisionOf(key);
    }
    QCoro::Task<> remove(QString key) override {
        co_await waitIfHeld(Operation::remove);
        failIfTold(Operation::remove);
        failIfDead();
        if (entries.contains(key)) deleteEntry(key);
    }
    QCoro::Task<> deleteAll() override {
        co_await waitIfHeld(Operation::deleteAll);
        failIfTold(Operation::deleteAll);
        failIfDead();
        QStringList order;
        for (const QString &key : std::as_const(_deleteAllFirst))
            if (entries.contains(key)) order << key;
        for (const QString &key : entries.keys())
            if (!order.contains(key)) order << key;
        for (const QString &key : std::as_const(order))
            deleteEntry(key);
    }

private:
    struct Hold {
        MemoryKeyValueStore *store;
        bool held;
        bool await_ready() const noexcept { return !held; }
        void await_suspend(std::coroutine_handle<> waiting) { store->_held.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    Hold waitIfHeld(Operation operation) { return Hold{this, _holding.value(operation)}; }

    void failIfTold(Operation operation) {
        if (const std::exception_ptr error = _failing.take(operation))
            std::rethrow_exception(error);
    }

    void failIfDead() const {
        if (dead()) throw StateError(QStringLiteral("Proces został zabity."));
    }

    QByteArray revisionOf(const QString &key) const {
        return contentRevision(entries.value(key).toUtf8()) + '/' +
               QByteArray::number(_writeCounts.value(key));
    }

    void deleteEntry(const QString &key) {
        failIfDead();
        entries.remove(key);
        if (_deletionsLeft > 0) --_deletionsLeft;
    }

    QMap<QString, quint64> _writeCounts;
    QMap<Operation, std::exception_ptr> _failing;
    QMap<QString, std::exception_ptr> _failingReads;
    // -1: never dies.
    int _deletionsLeft = -1;
    QStringList _deleteAllFirst;
    QMap<Operation, bool> _holding;
    std::vector<std::coroutine_handle<>> _held;
};

} // namespace quenvo::test

#pragma once

#include "core/errors.h"
#include "data/key_value_store.h"

#include <QMap>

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
        const auto it = entries.constFind(key);
        co_return it == entries.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override {
        ++writes;
        co_await waitIfHeld(Operation::write);
        failIfTold(Operation::write);
        entries.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override {
        co_await waitIfHeld(Operation::remove);
        failIfTold(Operation::remove);
        entries.remove(key);
    }
    QCoro::Task<> deleteAll() override {
        co_await waitIfHeld(Operation::deleteAll);
        failIfTold(Operation::deleteAll);
        entries.clear();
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

    QMap<Operation, std::exception_ptr> _failing;
    QMap<Operation, bool> _holding;
    std::vector<std::coroutine_handle<>> _held;
};

} // namespace quenvo::test

#pragma once

#include "core/errors.h"
#include "data/key_value_store.h"

#include <QMap>

namespace quenvo::test {

// An in-memory store for unit tests. Each operation can be told to fail the next time it
// runs; a failing write or remove changes nothing.
class MemoryKeyValueStore : public KeyValueStore {
public:
    enum class Operation { read, write, remove, deleteAll };

    QMap<QString, QString> entries;
    int reads = 0;
    int writes = 0;

    void failNext(Operation operation) { _failing.insert(operation, true); }

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        failIfTold(Operation::read);
        const auto it = entries.constFind(key);
        co_return it == entries.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override {
        ++writes;
        failIfTold(Operation::write);
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        failIfTold(Operation::remove);
        entries.remove(key);
        co_return;
    }
    QCoro::Task<> deleteAll() override {
        failIfTold(Operation::deleteAll);
        entries.clear();
        co_return;
    }

private:
    void failIfTold(Operation operation) {
        if (_failing.take(operation))
            throw StateError(QStringLiteral("Zapis w bezpiecznym magazynie nie powiódł się"));
    }

    QMap<Operation, bool> _failing;
};

} // namespace quenvo::test

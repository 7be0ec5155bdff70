/*
 * Puts SecureKeyValueStore on top of a fake protected storage and checks what reaches the plug-in,
 * how revisions follow the stored value and how failures come out as StorageError. The fake notes
 * each request, then runs it on its own worker thread or ends it in the way set in `next`. Tests
 * give the fake to the store directly or through a PluginRegistry, and runTask waits for each
 * operation to end. Only after that wait may a test look into the fake's entries, because the
 * worker changes them.
 */
#include "data/secure_key_value_store.h"
#include "support/run_task.h"

#include <QMap>
#include <QPromise>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <stdexcept>

using namespace Qt::StringLiterals;
using quenvo::SecureKeyValueStore;
using quenvo::StorageError;
using quenvo::platform::PluginRegistry;
using quenvo::platform::ProtectedStorage;
using quenvo::platform::ProtectedStorageError;
using quenvo::platform::ProtectedStorageFailure;
using quenvo::test::runTask;

namespace {

enum class Outcome { succeed, locked, unavailable, otherException, cancelled };
enum class Call { read, write, writeUtf8, revision, remove, deleteAll };

// A protected store that works on a worker thread of its own, like the real ones, and can be
// told how its next operation ends.
class FakeProtectedStorage : public ProtectedStorage {
public:
    // Used by jobs on the worker and, between operations, by the test itself. There is no lock, so
    // the test must not touch it while a job is running.
    QMap<QString, QString> entries;
    // Filled on the calling thread before the job is queued, so it shows the order of requests and
    // includes those that fail.
    QStringList calls;
    Outcome next = Outcome::succeed;

    // With a single thread the jobs run one after another, so two of them cannot use `entries` at
    // once.
    FakeProtectedStorage() { _worker.setMaxThreadCount(1); }
    // Jobs capture `this` and work on `entries`, so they have to end before the fake goes away.
    ~FakeProtectedStorage() override { _worker.waitForDone(); }

    QFuture<std::optional<QString>> read(const QString &key) override {
        calls << u"read "_s + key;
        return run<std::optional<QString>>([this, key] {
            // A missing key gives nullopt, while a stored empty string is returned as a value.
            const auto it = entries.constFind(key);
            return it == entries.cend() ? std::nullopt : std::optional<QString>(*it);
        });
    }
    QFuture<void> write(const QString &key, const QString &value) override {
        calls << u"write "_s + key;
        return run<void>([this, key, value] { entries.insert(key, value); });
    }
    QFuture<void> remove(const QString &key) override {
        calls << u"remove "_s + key;
        return run<void>([this, key] { entries.remove(key); });
    }
    QFuture<void> deleteAll() override {
        calls << u"deleteAll"_s;
        return run<void>([this] { entries.clear(); });
    }

private:
    template<typename T, typename Job> QFuture<T> run(Job job) {
        // Reading the outcome also resets it, so it applies to one operation: after a locked read
        // the next read succeeds.
        const Outcome outcome = std::exchange(next, Outcome::succeed);
        // A future from QtConcurrent::run with a plain function cannot be cancelled, so this one
        // is made by hand. It ends both cancelled and finished, holds no result, and the job does
        // not run, which leaves `entries` as they were.
        if (outcome == Outcome::cancelled) {
            QPromise<T> promise;
            QFuture<T> future = promise.future();
            promise.start();
            future.cancel();
            promise.finish();
            return future;
        }
        // An exception thrown here is kept in the future and reaches whoever waits for the result.
        // It is thrown before job(), so a failed operation changes nothing.
        return QtConcurrent::run(&_worker, [job, outcome]() -> T {
            switch (outcome) {
            case Outcome::locked:
                throw ProtectedStorageError(ProtectedStorageFailure::locked, u"zablokowany"_s);
            case Outcome::unavailable:
                throw ProtectedStorageError(ProtectedStorageFailure::unavailable, u"niedostępny"_s);
            case Outcome::otherException:
                throw std::runtime_error("disk on fire");
            case Outcome::succeed:
            case Outcome::cancelled:
                break;
            }
            return job();
        });
    }

    QThreadPool _worker;
};

// Lets the table and the loop below choose an operation by value. Results are dropped, since these
// tests look only at the error.
QCoro::Task<> call(SecureKeyValueStore &store, Call kind) {
    switch (kind) {
    case Call::read:
        co_await store.read(u"accounts.v1"_s);
        break;
    case Call::write:
        co_await store.write(u"accounts.v1"_s, u"[]"_s);
        break;
    case Call::writeUtf8:
        co_await store.writeUtf8(u"accounts.v1"_s, "[]"_ba);
        break;
    case Call::revision:
        co_await store.revision(u"accounts.v1"_s);
        break;
    case Call::remove:
        co_await store.remove(u"accounts.v1"_s);
        break;
    case Call::deleteAll:
        co_await store.deleteAll();
        break;
    }
}

} // namespace

// Lets the enums be stored in a QVariant, as test data columns need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(ProtectedStorageFailure)

class TestSecureKeyValueStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reachesThePluginRegisteredWithTheRegistry() {
        PluginRegistry plugins;
        auto fake = std::make_shared<FakeProtectedStorage>();
        plugins.registrarFor(u"secure_storage"_s).publish<ProtectedStorage>(fake);
        SecureKeyValueStore store(plugins);

        const QString value = uR"([{"issuer":"Bank Śląski","name":"Łucja Żółć"}])"_s;
        runTask(store.write(u"accounts.v1"_s, value));
        QCOMPARE(runTask(store.read(u"accounts.v1"_s)), std::optional<QString>(value));
        QCOMPARE(runTask(store.read(u"lock.pin.v1"_s)), std::nullopt);
        runTask(store.remove(u"accounts.v1"_s));
        QCOMPARE(runTask(store.read(u"accounts.v1"_s)), std::nullopt);
        runTask(store.write(u"lock.autolock.v1"_s, u"30"_s));
        runTask(store.deleteAll());
        QVERIFY(fake->entries.isEmpty());
        // The exact list also shows that each of the seven store operations made one plug-in call
        // and no extra ones.
        QCOMPARE(fake->calls,
                 QStringList({u"write accounts.v1"_s, u"read accounts.v1"_s, u"read lock.pin.v1"_s,
                              u"remove accounts.v1"_s, u"read accounts.v1"_s,
                              u"write lock.autolock.v1"_s, u"deleteAll"_s}));
    }

    // Where the plug-in has no cheaper way, the revision is a digest of the value.
    void aRevisionFollowsTheValue() {
        auto fake = std::make_shared<FakeProtectedStorage>();
        SecureKeyValueStore store(fake);
        QCOMPARE(runTask(store.revision(u"accounts.v1"_s)), std::nullopt);
        // The revision returned by the write must equal the one computed later from the stored
        // value, or a caller would take its own write for a foreign change.
        const QByteArray written = runTask(store.writeUtf8(u"accounts.v1"_s, "[\"Łódź\"]"_ba));
        QCOMPARE(fake->entries.value(u"accounts.v1"_s), u"[\"Łódź\"]"_s);
        QCOMPARE(runTask(store.revision(u"accounts.v1"_s)), std::optional(written));
        // Changed behind the store's back, as another process would.
        fake->entries.insert(u"accounts.v1"_s, u"[\"Łodź\"]"_s);
        const std::optional<QByteArray> changed = runTask(store.revision(u"accounts.v1"_s));
        QVERIFY(changed && *changed != written);
        runTask(store.remove(u"accounts.v1"_s));
        QCOMPARE(runTask(store.revision(u"accounts.v1"_s)), std::nullopt);
    }

    // An error raised by the plug-in keeps its kind and message. Any other exception becomes
    // `failed` with a fixed text, so "disk on fire" does not show up, and a cancelled operation
    // becomes `failed` with a text of its own.
    void failures_data() {
        QTest::addColumn<Call>("kind");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<ProtectedStorageFailure>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked read")
            << Call::read << Outcome::locked << ProtectedStorageFailure::locked << u"zablokowany"_s;
        QTest::newRow("unavailable write")
            << Call::write << Outcome::unavailable << ProtectedStorageFailure::unavailable
            << u"niedostępny"_s;
        QTest::newRow("foreign exception in remove")
            << Call::remove << Outcome::otherException << ProtectedStorageFailure::failed
            << u"Operacja w magazynie haseł systemu nie powiodła się."_s;
        QTest::newRow("cancelled read")
            << Call::read << Outcome::cancelled << ProtectedStorageFailure::failed
            << u"Operacja w magazynie haseł systemu została przerwana."_s;
        // A cancelled future also counts as finished; it must not pass for a done write.
        QTest::newRow("cancelled write")
            << Call::write << Outcome::cancelled << ProtectedStorageFailure::failed
            << u"Operacja w magazynie haseł systemu została przerwana."_s;
        QTest::newRow("locked revision") << Call::revision << Outcome::locked
                                         << ProtectedStorageFailure::locked << u"zablokowany"_s;
        QTest::newRow("unavailable UTF-8 write")
            << Call::writeUtf8 << Outcome::unavailable << ProtectedStorageFailure::unavailable
            << u"niedostępny"_s;
        QTest::newRow("cancelled revision")
            << Call::revision << Outcome::cancelled << ProtectedStorageFailure::failed
            << u"Operacja w magazynie haseł systemu została przerwana."_s;
        QTest::newRow("cancelled UTF-8 write")
            << Call::writeUtf8 << Outcome::cancelled << ProtectedStorageFailure::failed
            << u"Operacja w magazynie haseł systemu została przerwana."_s;
        QTest::newRow("cancelled deleteAll")
            << Call::deleteAll << Outcome::cancelled << ProtectedStorageFailure::failed
            << u"Operacja w magazynie haseł systemu została przerwana."_s;
    }
    void failures() {
        QFETCH(Call, kind);
        QFETCH(Outcome, outcome);
        QFETCH(ProtectedStorageFailure, failure);
        QFETCH(QString, message);
        auto fake = std::make_shared<FakeProtectedStorage>();
        // Read back at the end of the test, so in the write, remove and deleteAll rows it also
        // shows that the failed operation left the value alone.
        fake->entries.insert(u"accounts.v1"_s, u"[1]"_s);
        SecureKeyValueStore store(fake);
        fake->next = outcome;
        try {
            runTask(call(store, kind));
            QFAIL("the operation succeeded");
        } catch (const StorageError &error) {
            QCOMPARE(error.failure(), failure);
            QCOMPARE(error.message(), message);
        }
        // The next operation goes through as usual.
        QCOMPARE(runTask(store.read(u"accounts.v1"_s)), std::optional<QString>(u"[1]"_s));
    }

    void withoutThePluginEveryOperationFails() {
        // Nothing is published here. Creating the store still has to work; the error is expected
        // from each operation.
        const PluginRegistry plugins;
        SecureKeyValueStore store(plugins);
        for (Call kind : {Call::read, Call::write, Call::writeUtf8, Call::revision, Call::remove,
                          Call::deleteAll}) {
            try {
                runTask(call(store, kind));
                QFAIL("the operation succeeded");
            } catch (const quenvo::Error &error) {
                // Catching the base class turns an error of the wrong type into a failed check
                // with a line to look at. QVERIFY returns when the dynamic_cast gives null, which
                // is what makes the static_cast below valid.
                QVERIFY(dynamic_cast<const StorageError *>(&error));
                QCOMPARE(static_cast<const StorageError &>(error).failure(),
                         ProtectedStorageFailure::unavailable);
                QVERIFY(error.message().contains(u"niedostępny"_s));
            }
        }
    }
};

// Starts the tests with a QCoreApplication, as no GUI is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSecureKeyValueStore)
#include "test_secure_key_value_store.moc"

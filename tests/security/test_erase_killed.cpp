// Erasing everything over the real Secret Service, with the process killed after each
// deletion in turn: no start after it may show the old accounts behind a new PIN. Run under
// tests/platform/with-keyring; the erase runs in a child process (this program started again)
// that kills itself once the given number of deletions have been confirmed.

#include "core/json.h"
#include "data/secure_key_value_store.h"
#include "platform/secure_storage/linux/libsecret_storage.h"
#include "security/app_lock_service.h"
#include "support/fake_biometric_auth.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;
using quenvo::AppLockService;
using quenvo::AppLockState;
using quenvo::KeyValueStore;
using quenvo::SecureKeyValueStore;
using quenvo::test::runTask;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

const QString application = u"quenvo-auth-erase-test"_s;
constexpr char eraseMode[] = "--erase-and-die-after";
constexpr char oldEraseMode[] = "--earlier-erase-and-die";

std::unique_ptr<SecureKeyValueStore> keyring() {
    return std::make_unique<SecureKeyValueStore>(
        std::make_shared<quenvo::platform::LibsecretStorage>(application));
}

// Passes everything on to the keyring and kills the process once `deletions` removals have
// been confirmed, before the next operation can start.
class DyingStore final : public KeyValueStore {
public:
    DyingStore(KeyValueStore &store, int deletions)
        : _store(store)
        , _left(deletions) {}

    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_return co_await _store.read(std::move(key));
    }
    QCoro::Task<> write(QString key, QString value) override {
        co_await _store.write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override {
        _dieIfDue();
        co_await _store.remove(std::move(key));
        --_left;
        _dieIfDue();
    }
    QCoro::Task<> deleteAll() override {
        _dieIfDue();
        co_await _store.deleteAll();
        --_left;
        _dieIfDue();
    }

private:
    void _dieIfDue() const {
        if (_left == 0) std::raise(SIGKILL);
    }

    KeyValueStore &_store;
    int _left;
};

int child(const char *mode, int deletions) {
    static int argc = 1;
    static char name[] = "erase";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const auto store = keyring();
    if (std::strcmp(mode, oldEraseMode) == 0) {
        // What an erase in the keyring's own order could leave: the PIN went first.
        runTask(store->remove(StoreKeys::lockPin));
        std::raise(SIGKILL);
    }
    DyingStore dying(*store, deletions);
    quenvo::test::FakeBiometricAuth biometrics;
    AppLockService service(dying, biometrics);
    runTask(service.init());
    runTask(service.resetEverything());
    return 0;
}

QString pinRecord() {
    const quenvo::PinHash hash = runTask(quenvo::PinHasher(1000).hash(u"135790"_s));
    return QString::fromUtf8(quenvo::json::dump(hash.toJson()));
}

} // namespace

class TestEraseKilled : public QObject {
    Q_OBJECT

    std::unique_ptr<SecureKeyValueStore> store = keyring();

    void seed() {
        runTask(store->deleteAll());
        runTask(store->write(StoreKeys::accounts, u"[]"_s));
        runTask(store->write(StoreKeys::lockBiometrics, u"true"_s));
        runTask(store->write(StoreKeys::lockAutolock, u"60"_s));
        runTask(store->write(StoreKeys::lockFailures, u"{\"count\":2,\"until\":null}"_s));
        runTask(store->write(StoreKeys::lockPin, pinRecord()));
    }
    bool has(const QString &key) { return runTask(store->read(key)).has_value(); }

    // Whatever was left, the next start shows the old PIN or nothing of the old data.
    void expectNoAccountsBehindANewPin() {
        quenvo::test::FakeBiometricAuth biometrics;
        AppLockService service(*store, biometrics);
        runTask(service.init());
        if (service.state() == AppLockState::locked) {
            QVERIFY(has(StoreKeys::lockPin));
            return;
        }
        QCOMPARE(service.state(), AppLockState::needsSetup);
        QVERIFY(!service.biometricsEnabled());
        for (const QString &key : {StoreKeys::accounts, StoreKeys::lockBiometrics,
                                   StoreKeys::lockAutolock, StoreKeys::lockFailures})
            QVERIFY2(!has(key), qPrintable(key));
    }

    int runChild(const char *mode, int deletions) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(mode), QString::number(deletions)});
        if (!process.waitForFinished(60'000)) return -2;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("QUENVO_TEST_KEYRING_PASSWORD"))
            QFAIL("run this test under tests/platform/with-keyring");
    }

    void killedAfterEachDeletion_data() {
        QTest::addColumn<int>("deletions");
        QTest::addColumn<bool>("killed");
        // Four entries one at a time, then the PIN with whatever else there is.
        for (int deletions = 0; deletions <= 5; ++deletions)
            QTest::newRow(qPrintable(u"after %1"_s.arg(deletions))) << deletions << true;
        QTest::newRow("not killed") << 6 << false;
    }
    void killedAfterEachDeletion() {
        QFETCH(int, deletions);
        QFETCH(bool, killed);
        seed();
        QCOMPARE(runChild(eraseMode, deletions), killed ? -1 : 0);
        // Never the accounts without the PIN in front of them.
        if (!has(StoreKeys::lockPin)) QVERIFY(!has(StoreKeys::accounts));
        expectNoAccountsBehindANewPin();
    }

    void killedAfterAnEarlierVersionTookThePinFirst() {
        seed();
        QCOMPARE(runChild(oldEraseMode, 0), -1);
        QVERIFY(has(StoreKeys::accounts));
        QVERIFY(!has(StoreKeys::lockPin));
        expectNoAccountsBehindANewPin();
    }

    void cleanupTestCase() { runTask(store->deleteAll()); }
};

int main(int argc, char *argv[]) {
    if (argc == 3 &&
        (std::strcmp(argv[1], eraseMode) == 0 || std::strcmp(argv[1], oldEraseMode) == 0))
        return child(argv[1], std::atoi(argv[2]));
    QCoreApplication app(argc, argv);
    TestEraseKilled test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_erase_killed.moc"

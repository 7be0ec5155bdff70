/*
 * Exercises the PIN and biometric lock of the application over an in-memory store, a fake
 * authenticator and a clock moved by hand. Tests put raw text into the store, build a service over
 * it, run its coroutines and compare the service's state, the stored text and the number of change
 * signals. A restart is played by building another service over the same store. Some tests hold,
 * fail or stop the store at a chosen operation to see what an interrupted write or erase leaves
 * behind.
 */
#include "core/errors.h"
#include "data/secure_key_value_store.h"
#include "security/app_lock_service.h"
#include "support/fake_biometric_auth.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::AppLockService;
using quenvo::AppLockState;
using quenvo::DateTime;
using quenvo::PinHash;
using quenvo::PinHasher;
using quenvo::PinLockedOut;
using quenvo::PinOk;
using quenvo::PinResult;
using quenvo::PinWrong;
using quenvo::test::runTask;
using Operation = quenvo::test::MemoryKeyValueStore::Operation;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

// The first PIN is the one behind both stored records below; the second matches neither, so it
// always counts as a wrong one.
const QString rightPin = u"123456"_s;
const QString wrongPin = u"000000"_s;
const QString damagedPinMessage = u"Nie można odczytać zapisanego kodu PIN: dane są uszkodzone."_s;

// A local time with microseconds; the tests run with TZ=Europe/Warsaw, so local is not UTC.
DateTime startTime() {
    return *DateTime::parseIso8601(u"2025-03-01T14:05:09.123456"_s);
}

// Few iterations keep the many PIN checks fast; the service verifies with the record's own
// count. Records the service writes itself always have 150000.
const QString &storedRightPin() {
    // Hashed once per process and then shared, since nearly every fixture stores this text. Tests
    // compare the store with it exactly, so it must not be computed anew: a fresh record need not
    // have the same text.
    static const QString text =
        QString::fromUtf8(quenvo::json::dump(runTask(PinHasher(1000).hash(rightPin)).toJson()));
    return text;
}

// At full strength: checking it takes long enough that a test can act while it runs.
const QString &storedStrongPin() {
    static const QString text =
        QString::fromUtf8(quenvo::json::dump(runTask(PinHasher().hash(rightPin)).toJson()));
    return text;
}

// Builds the exact text that the service is expected to write, so it serves both as input and as
// the expected value in comparisons. A missing end becomes an explicit JSON null, not an absent
// member.
QString failuresEntry(qint64 count, const std::optional<DateTime> &until) {
    quenvo::Json json = quenvo::Json::object();
    json["count"] = count;
    json["until"] = until ? quenvo::Json(until->toIso8601().toStdString()) : quenvo::Json(nullptr);
    return QString::fromUtf8(quenvo::json::dump(json));
}

// A store, a fake authenticator and a clock the test moves by hand, with services over them.
struct Fixture {
    // Declaration order matters: the service refers to the store and the authenticator, and
    // members are destroyed in reverse, so the spy and the service go before what they use. The
    // clock function captures this, so a fixture must stay at its address.
    quenvo::test::MemoryKeyValueStore store;
    quenvo::test::FakeBiometricAuth biometrics;
    DateTime now = startTime();
    std::unique_ptr<AppLockService> service;
    std::unique_ptr<QSignalSpy> notifications;

    explicit Fixture(bool withPin = true) {
        // Written straight into the map, so it does not count in store.writes and cannot be hit by
        // a failure set up with failNext.
        if (withPin) store.entries.insert(StoreKeys::lockPin, storedRightPin());
    }

    // A new service over the same store, as after a restart, not yet started.
    AppLockService &create() {
        // The service asks for the time through this function, so advance takes effect without
        // telling the service. Replacing the service destroys the previous one, and references
        // that a test took to it are no longer valid.
        service = std::make_unique<AppLockService>(store, biometrics, [this] { return now; });
        notifications = std::make_unique<QSignalSpy>(service.get(), &AppLockService::changed);
        return *service;
    }
    // A new service, started; the notifications of init are not counted.
    AppLockService &start() {
        create();
        runTask(service->init());
        notifications->clear();
        return *service;
    }
    // Needs the right PIN in the store and no running lock-out. Both signals, that of init and
    // that of the unlock, are cleared, so a test counts from zero.
    AppLockService &startUnlocked() {
        start();
        // QCOMPARE and QVERIFY leave a function with a plain return, which does not compile where
        // a reference is returned, so a failure here ends the process.
        if (!std::holds_alternative<PinOk>(runTask(service->unlockWithPin(rightPin))))
            qFatal("the right PIN did not unlock");
        notifications->clear();
        return *service;
    }
    qsizetype notified() const { return notifications->size(); }
    // Returns nullopt for an absent key, so a test can tell a removed entry from one that holds
    // empty text.
    std::optional<QString> entry(const QString &key) const {
        const auto it = store.entries.constFind(key);
        return it == store.entries.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    void advance(qint64 seconds) { now = now.addSeconds(seconds); }
};

// Reads the record from the store and not from the service, so it tells which PIN a restart would
// accept. It hashes at the iteration count found in the record, which makes it slow for records
// written by the service.
bool storedPinVerifies(const Fixture &fixture, const QString &pin) {
    const std::optional<QString> text = fixture.entry(StoreKeys::lockPin);
    if (!text) return false;
    const PinHash hash = PinHash::fromJson(quenvo::Json::parse(text->toStdString()));
    return runTask(PinHasher().verify(pin, hash));
}

// -1 stands for no running lock-out.
qint64 lockedForSeconds(const Fixture &fixture) {
    const std::optional<DateTime> until = fixture.service->lockedUntil();
    // Whole seconds, rounded toward zero: an end 10 s ahead gives 10,000,000 / 1,000,000 = 10. A
    // pause with less than a second left gives 0, which still differs from -1.
    return until ? fixture.now.microsecondsTo(*until) / 1'000'000 : -1;
}

// An exception for failReadsOf that says the value exists but is not text. The service treats this
// kind of failure differently from a store that cannot be reached or is locked.
std::exception_ptr unreadableValue(const QString &key) {
    return std::make_exception_ptr(quenvo::StorageError(
        quenvo::platform::ProtectedStorageFailure::unreadable,
        u"Wpis „%1” w magazynie haseł systemu nie jest poprawnym tekstem UTF-8."_s.arg(key)));
}

// Turns the variant into text, so that one comparison covers both the alternative and the
// remaining count, and a failed test prints something readable.
QString describe(const PinResult &result) {
    if (std::holds_alternative<PinOk>(result)) return u"ok"_s;
    if (const auto *wrong = std::get_if<PinWrong>(&result))
        return u"wrong, %1 remaining"_s.arg(wrong->remaining);
    return u"locked out"_s;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data first fills the table
// whose rows the slot of the same name then gets one at a time. Tests share no service or store,
// since each builds its own fixture.
class TestAppLockService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initReadsStoredSettings_data() {
        QTest::addColumn<bool>("withPin");
        QTest::addColumn<QString>("biometrics");
        QTest::addColumn<QString>("autoLock");
        QTest::addColumn<QString>("failures");
        QTest::addColumn<AppLockState>("state");
        QTest::addColumn<bool>("biometricsEnabled");
        QTest::addColumn<qint64>("autoLockSeconds");
        QTest::addColumn<qint64>("failureCount");
        QTest::addColumn<qint64>("lockedFor");
        QTest::addColumn<bool>("damaged");
        // A null text means that the entry is not put into the store at all.
        const QString none;
        const DateTime now = startTime();

        QTest::newRow("empty store") << false << none << none << none << AppLockState::needsSetup
                                     << false << qint64(0) << qint64(0) << qint64(-1) << false;
        QTest::newRow("PIN only") << true << none << none << none << AppLockState::locked << false
                                  << qint64(0) << qint64(0) << qint64(-1) << false;
        QTest::newRow("biometrics on, auto-lock 60")
            << true << u"true"_s << u"60"_s << none << AppLockState::locked << true << qint64(60)
            << qint64(0) << qint64(-1) << false;
        QTest::newRow("only the exact text true switches biometrics on")
            << true << u"TRUE"_s << none << none << AppLockState::locked << false << qint64(0)
            << qint64(0) << qint64(-1) << false;
        QTest::newRow("biometrics 1") << true << u"1"_s << none << none << AppLockState::locked
                                      << false << qint64(0) << qint64(0) << qint64(-1) << false;
        QTest::newRow("auto-lock not a number")
            << true << none << u"soon"_s << none << AppLockState::locked << false << qint64(0)
            << qint64(0) << qint64(-1) << false;
        QTest::newRow("auto-lock with fraction")
            << true << none << u"1.5"_s << none << AppLockState::locked << false << qint64(0)
            << qint64(0) << qint64(-1) << false;
        QTest::newRow("auto-lock empty") << true << none << u""_s << none << AppLockState::locked
                                         << false << qint64(0) << qint64(0) << qint64(-1) << false;
        QTest::newRow("three failures, no lock-out")
            << true << none << none << failuresEntry(3, std::nullopt) << AppLockState::locked
            << false << qint64(0) << qint64(3) << qint64(-1) << false;
        // The end lies 10 s after the fixed start time, so the expected remainder is exactly 10.
        QTest::newRow("lock-out running")
            << true << none << none << failuresEntry(5, now.addSeconds(10)) << AppLockState::locked
            << false << qint64(0) << qint64(5) << qint64(10) << false;
        // An expired pause no longer blocks, but the count of 6 stays, so the next wrong PIN is
        // the seventh and not the first.
        QTest::newRow("lock-out over")
            << true << none << none << failuresEntry(6, now.addSeconds(-1)) << AppLockState::locked
            << false << qint64(0) << qint64(6) << qint64(-1) << false;
        // The same instant with a different offset. The end is 14:05:29 in Warsaw and 13:05:29 in
        // UTC; read as local time it would lie in the past and the lock-out would vanish.
        QTest::newRow("lock-out end written in UTC")
            << true << none << none << failuresEntry(5, now.addSeconds(20).toUtc())
            << AppLockState::locked << false << qint64(0) << qint64(5) << qint64(20) << false;
        QTest::newRow("members missing") << true << none << none << u"{}"_s << AppLockState::locked
                                         << false << qint64(0) << qint64(0) << qint64(-1) << false;
        QTest::newRow("members null")
            << true << none << none << u"{\"count\":null,\"until\":null}"_s << AppLockState::locked
            << false << qint64(0) << qint64(0) << qint64(-1) << false;

        // Damaged failure entries: the longest pause from now, never less than was stored.
        const struct {
            // The expected count of 12 is the lowest one whose pause is the full 3600 s, as the
            // table of lockOutSchedule_data shows. A stored 5 is therefore raised to 12, while a
            // stored 40 stays 40.
            const char *name;
            QString text;
            qint64 count;
        } damaged[] = {
            {"failures not JSON", u"count=5"_s, 12},
            {"failures an array", u"[5]"_s, 12},
            {"count as text", u"{\"count\":\"5\",\"until\":null}"_s, 12},
            {"count with fraction", u"{\"count\":5.5,\"until\":null}"_s, 12},
            {"count negative", u"{\"count\":-3,\"until\":null}"_s, 12},
            {"until not a date", u"{\"count\":5,\"until\":\"morgen\"}"_s, 12},
            {"until a number", u"{\"count\":5,\"until\":1740834339}"_s, 12},
            {"high count kept", u"{\"count\":40,\"until\":true}"_s, 40},
        };
        // Every damaged entry gives a pause of 3600 s, also where the count itself was readable
        // and only the end was not.
        for (const auto &row : damaged)
            QTest::newRow(row.name) << true << none << none << row.text << AppLockState::locked
                                    << false << qint64(0) << row.count << qint64(3600) << true;
    }
    void initReadsStoredSettings() {
        QFETCH(bool, withPin);
        QFETCH(QString, biometrics);
        QFETCH(QString, autoLock);
        QFETCH(QString, failures);
        Fixture fixture(withPin);
        if (!biometrics.isNull())
            fixture.store.entries.insert(StoreKeys::lockBiometrics, biometrics);
        if (!autoLock.isNull()) fixture.store.entries.insert(StoreKeys::lockAutolock, autoLock);
        if (!failures.isNull()) fixture.store.entries.insert(StoreKeys::lockFailures, failures);
        // A copy to compare with at the end: init only reads here, and even a damaged failure
        // entry is left as it was found.
        const auto entriesBefore = fixture.store.entries;

        // Uses create and not start, because start would run init and clear the signal that is
        // counted below.
        AppLockService &service = fixture.create();
        QCOMPARE(service.state(), AppLockState::loading);
        runTask(service.init());

        QTEST(service.state(), "state");
        QTEST(service.biometricsEnabled(), "biometricsEnabled");
        QTEST(service.autoLockSeconds(), "autoLockSeconds");
        QTEST(service.failureCount(), "failureCount");
        QTEST(lockedForSeconds(fixture), "lockedFor");
        QTEST(service.failuresDamaged(), "damaged");
        QCOMPARE(service.pinHash().has_value(), withPin);
        // One signal for the whole of init, however many settings were read.
        QCOMPARE(fixture.notified(), 1);
        QCOMPARE(fixture.store.entries, entriesBefore);
    }

    // Each row is a PIN record that exists but cannot be used. Init has to fail for it, because
    // treating it as no PIN would lead to the erase that a start without a PIN performs on
    // leftover entries.
    void unreadablePinFailsInit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("storeCannotRead");
        QTest::newRow("not JSON") << u"pin:123456"_s << false;
        QTest::newRow("an array") << u"[]"_s << false;
        QTest::newRow("without hash")
            << u"{\"v\":1,\"salt\":\"AAECAwQFBgcICQoLDA0ODw==\",\"iterations\":150000}"_s << false;
        QTest::newRow("salt not Base64")
            << u"{\"salt\":\"%%%\",\"hash\":\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\","
               "\"iterations\":150000}"_s
            << false;
        QTest::newRow("hash too short, can never match")
            << u"{\"salt\":\"AAECAwQFBgcICQoLDA0ODw==\",\"hash\":\"AAECAw==\","
               "\"iterations\":150000}"_s
            << false;
        // A record can be well-formed JSON with valid Base64 and still be refused, since no PIN
        // could ever match it and the user would be shut out without an explanation.
        QTest::newRow("iterations zero, can never match")
            << u"{\"salt\":\"AAECAwQFBgcICQoLDA0ODw==\","
               "\"hash\":\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\",\"iterations\":0}"_s
            << false;
        // Bytes that are not UTF-8: the store cannot give them as text.
        QTest::newRow("not text to the store") << u"x"_s << true;
    }
    void unreadablePinFailsInit() {
        QFETCH(QString, text);
        QFETCH(bool, storeCannotRead);
        Fixture fixture(false);
        fixture.store.entries.insert(StoreKeys::lockPin, text);
        // Switched on in the store so that the check for false further down proves something:
        // settings read beside a broken PIN must not be taken over.
        fixture.store.entries.insert(StoreKeys::lockBiometrics, u"true"_s);
        if (storeCannotRead)
            fixture.store.failReadsOf(StoreKeys::lockPin, unreadableValue(StoreKeys::lockPin));
        AppLockService &service = fixture.create();
        try {
            runTask(service.init());
            QFAIL("init accepted an unreadable PIN record");
        } catch (const quenvo::FormatError &error) {
            // Both causes, damaged text and a store that cannot give text, end in the same error
            // type and message.
            QCOMPARE(error.message(), damagedPinMessage);
        }
        QCOMPARE(service.state(), AppLockState::loading);
        QVERIFY(!service.biometricsEnabled());
        QCOMPARE(fixture.notified(), 0);
        // The broken record stays in place, so a failed start destroys nothing.
        QCOMPARE(fixture.entry(StoreKeys::lockPin), text);
    }

    // A store that fails outright passes its own error through, unlike a damaged record, which
    // becomes a FormatError. The service stays in loading and sends no signal, so nobody acts on a
    // half-read state.
    void failingStoreReadFailsInit() {
        Fixture fixture;
        fixture.store.failNext(Operation::read);
        AppLockService &service = fixture.create();
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(service.init()));
        QCOMPARE(service.state(), AppLockState::loading);
        QCOMPARE(fixture.notified(), 0);
    }

    // The four entries are asked for together, so that the store reads them back to back; a
    // read that fails fails init only after the others are done, and changes nothing.
    void initAsksForTheFourEntriesAtOnce() {
        Fixture fixture;
        // While reads are held none of them can finish, so the number of held reads is the number
        // that init issued without waiting for an earlier one.
        fixture.store.hold(Operation::read);
        fixture.store.failNext(Operation::read);
        AppLockService &service = fixture.create();
        // A QCoro task starts running when it is called, up to its first real wait. That is why
        // the reads can be counted before anything is awaited.
        QCoro::Task<> starting = service.init();
        QCOMPARE(fixture.store.reads, 4);
        QCOMPARE(fixture.store.heldCount(), qsizetype(4));
        fixture.store.release();
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(std::move(starting)));
        // With the failure already delivered, no read may be left over that could finish later
        // against a service that is gone.
        QCOMPARE(fixture.store.heldCount(), qsizetype(0));
        QCOMPARE(service.state(), AppLockState::loading);
        QCOMPARE(fixture.notified(), 0);
    }

    void isValidPin_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("valid");
        // The leading zero must count: a PIN is text of six characters, not a number.
        QTest::newRow("six digits") << u"012345"_s << true;
        QTest::newRow("five digits") << u"12345"_s << false;
        QTest::newRow("seven digits") << u"1234567"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("a letter") << u"12345a"_s << false;
        QTest::newRow("a space") << u"12345 "_s << false;
        // These characters are digits to Unicode, and QChar::isDigit would accept them. Only 0 to
        // 9 are valid, so a check by character class is not enough.
        QTest::newRow("full-width digits") << u"１２３４５６"_s << false;
        QTest::newRow("Arabic-Indic digits") << u"١٢٣٤٥٦"_s << false;
    }
    void isValidPin() {
        QFETCH(QString, pin);
        QFETCH(bool, valid);
        QCOMPARE(AppLockService::isValidPin(pin), valid);
    }

    // Over a PIN already set: without one, settings in the store would be an erase's leftovers.
    void setPinStoresHashAndUnlocks() {
        Fixture fixture;
        fixture.store.entries.insert(StoreKeys::lockBiometrics, u"true"_s);
        fixture.store.entries.insert(StoreKeys::lockAutolock, u"300"_s);
        // An end equal to the current time is already over, so the seven failures are only a count
        // here and no pause is running.
        fixture.store.entries.insert(StoreKeys::lockFailures, failuresEntry(7, startTime()));
        AppLockService &service = fixture.start();
        runTask(service.setPin(u"864209"_s));

        QCOMPARE(service.state(), AppLockState::unlocked);
        QCOMPARE(fixture.notified(), 1);
        // The record in the fixture has 1000 iterations; a new PIN is hashed at the default
        // strength and does not take over the old count.
        QCOMPARE(service.pinHash()->iterations(), PinHasher::defaultIterations);
        QVERIFY(storedPinVerifies(fixture, u"864209"_s));
        // Setting a PIN clears the failures in memory and in the store, while the biometrics
        // switch and the auto-lock delay survive it.
        QCOMPARE(service.failureCount(), 0);
        QVERIFY(!service.failureUntil());
        QVERIFY(!fixture.entry(StoreKeys::lockFailures));
        QVERIFY(service.biometricsEnabled());
        QCOMPARE(service.autoLockSeconds(), 300);
    }

    // The PIN is checked before anything is hashed or stored, so the refusal leaves no write, no
    // signal and no change of state.
    void setPinRejectsInvalidPin() {
        Fixture fixture(false);
        AppLockService &service = fixture.start();
        try {
            runTask(service.setPin(u"12345"_s));
            QFAIL("an invalid PIN was accepted");
        } catch (const quenvo::ArgumentError &error) {
            QCOMPARE(error.name(), u"pin"_s);
            QCOMPARE(error.message(), u"PIN musi mieć 6 cyfr"_s);
        }
        QCOMPARE(fixture.store.writes, 0);
        QCOMPARE(service.state(), AppLockState::needsSetup);
        QCOMPARE(fixture.notified(), 0);
    }

    // Without a PIN there is nothing to compare with, so the call throws instead of reporting a
    // wrong PIN with attempts remaining.
    void unlockWithoutPinIsAStateError() {
        Fixture fixture(false);
        AppLockService &service = fixture.start();
        try {
            runTask(service.unlockWithPin(rightPin));
            QFAIL("unlocking without a PIN succeeded");
        } catch (const quenvo::StateError &error) {
            QCOMPARE(error.message(), u"PIN nie jest ustawiony"_s);
        }
    }

    // One wrong PIN after `wrongPin - 1` earlier ones whose pauses are over.
    void lockOutSchedule_data() {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("result");
        QTest::addColumn<qint64>("pause");
        // Pauses in seconds from the fifth wrong PIN on: 30 doubled each time, up to one hour. The
        // eleventh gives 30 * 64 = 1920; the twelfth would give 3840 and is held at 3600, as is
        // each later one in the table.
        const qint64 pauses[] = {30, 60, 120, 240, 480, 960, 1920, 3600, 3600};
        // The first four only count down: after wrong PIN 1 there are 5 - 1 = 4 attempts left,
        // after wrong PIN 4 there is one.
        for (qint64 n = 1; n <= 4; ++n)
            QTest::addRow("wrong PIN %lld", n)
                << n << u"wrong, %1 remaining"_s.arg(5 - n) << qint64(-1);
        for (qint64 n = 5; n <= 13; ++n)
            QTest::addRow("wrong PIN %lld", n) << n << u"locked out"_s << pauses[n - 5];
    }
    void lockOutSchedule() {
        QFETCH(qint64, number);
        QFETCH(qint64, pause);
        Fixture fixture;
        const qint64 before = number - 1;
        // The first wrong PIN starts from a store without a failure entry. From five earlier ones
        // on, the entry gets an end one second in the past, for otherwise the pause would still
        // refuse the PIN. Row 7, for example, stores count 6 and then expects count 7 with a pause
        // of 120 s.
        if (before > 0)
            fixture.store.entries.insert(
                StoreKeys::lockFailures,
                failuresEntry(before, before >= 5 ? std::optional(startTime().addSeconds(-1))
                                                  : std::nullopt));
        AppLockService &service = fixture.start();

        QTEST(describe(runTask(service.unlockWithPin(wrongPin))), "result");
        QCOMPARE(service.failureCount(), number);
        QCOMPARE(lockedForSeconds(fixture), pause);
        QCOMPARE(fixture.notified(), 1);
        QCOMPARE(service.state(), AppLockState::locked);
        const std::optional<DateTime> until =
            pause < 0 ? std::nullopt : std::optional(startTime().addSeconds(pause));
        // Compared as text, so the format of the entry is fixed as well as its meaning; a pause of
        // -1 stands for a null end.
        QCOMPARE(fixture.entry(StoreKeys::lockFailures), failuresEntry(number, until));
    }

    void wrongPinsLeadToAPauseThatRefusesEveryPin() {
        Fixture fixture;
        AppLockService &service = fixture.start();
        for (int remaining = 4; remaining >= 1; --remaining)
            QCOMPARE(describe(runTask(service.unlockWithPin(wrongPin))),
                     u"wrong, %1 remaining"_s.arg(remaining));
        QCOMPARE(describe(runTask(service.unlockWithPin(wrongPin))), u"locked out"_s);
        // The fifth wrong PIN at 14:05:09 leads to an end at 14:05:39, counted from the moment of
        // the attempt.
        QCOMPARE(service.lockedUntil(), startTime().addSeconds(30));
        // Local time without a zone, microseconds kept.
        QCOMPARE(fixture.entry(StoreKeys::lockFailures),
                 u"{\"count\":5,\"until\":\"2025-03-01T14:05:39.123456\"}"_s);
        fixture.notifications->clear();

        // One second before the end, so the pause still has to hold.
        fixture.advance(29);
        const qsizetype writes = fixture.store.writes;
        // During a pause the right PIN gets the same answer as a wrong one, which tells nothing
        // about whether it matched. Neither attempt is counted or written, so trying again does
        // not make the pause longer.
        for (const QString &pin : {rightPin, wrongPin}) {
            QCOMPARE(describe(runTask(service.unlockWithPin(pin))), u"locked out"_s);
            QCOMPARE(service.failureCount(), 5);
        }
        QCOMPARE(fixture.store.writes, writes);
        QCOMPARE(fixture.notified(), 0);
        QCOMPARE(service.state(), AppLockState::locked);

        // At the end of the pause the next wrong PIN starts the next, longer one at once.
        fixture.advance(1);
        // The end itself no longer belongs to the pause: at exactly 30 s the service accepts PINs
        // again.
        QVERIFY(!service.lockedUntil());
        QCOMPARE(describe(runTask(service.unlockWithPin(wrongPin))), u"locked out"_s);
        // Counted from the new attempt and not from the end of the earlier pause. The count was
        // kept, so there are no fresh four attempts in between.
        QCOMPARE(service.lockedUntil(), fixture.now.addSeconds(60));
        QCOMPARE(service.failureCount(), 6);
    }

    void rightPinAfterPauseClearsFailures() {
        Fixture fixture;
        // Nine failures go with a pause of 480 s, and the clock is then moved exactly to its end,
        // where the right PIN must work.
        fixture.store.entries.insert(StoreKeys::lockFailures,
                                     failuresEntry(9, startTime().addSeconds(480)));
        AppLockService &service = fixture.start();
        fixture.advance(480);
        QCOMPARE(describe(runTask(service.unlockWithPin(rightPin))), u"ok"_s);
        QCOMPARE(service.state(), AppLockState::unlocked);
        QCOMPARE(service.failureCount(), 0);
        QVERIFY(!service.failureUntil());
        // The entry is removed and not written back with a count of zero.
        QVERIFY(!fixture.entry(StoreKeys::lockFailures));
        QCOMPARE(fixture.notified(), 1);
    }

    void restartDuringPauseKeepsIt() {
        Fixture fixture;
        // Four earlier failures, so that a single wrong PIN starts the first pause.
        fixture.store.entries.insert(StoreKeys::lockFailures, failuresEntry(4, std::nullopt));
        fixture.start();
        QCOMPARE(describe(runTask(fixture.service->unlockWithPin(wrongPin))), u"locked out"_s);
        const std::optional<QString> stored = fixture.entry(StoreKeys::lockFailures);

        fixture.advance(10);
        AppLockService &restarted = fixture.start();
        QCOMPARE(restarted.failureCount(), 5);
        // The end is stored as a point in time and not as a remaining length. After 10 s and a
        // restart it is still 30 s from the start, so 20 s are left; restarting gains nothing.
        QCOMPARE(restarted.lockedUntil(), startTime().addSeconds(30));
        QCOMPARE(describe(runTask(restarted.unlockWithPin(rightPin))), u"locked out"_s);
        QCOMPARE(restarted.state(), AppLockState::locked);
        QCOMPARE(fixture.entry(StoreKeys::lockFailures), stored);
    }

    // A broken entry must not open a way around the pause, not even after a restart.
    void damagedFailuresStillRefuseTheRightPin() {
        Fixture fixture;
        // JSON cut off in the middle. The count of 5 in it cannot be used, so the service goes on
        // from 12 failures and a full hour.
        fixture.store.entries.insert(StoreKeys::lockFailures, u"{\"count\":5,\"until\":"_s);
        AppLockService &service = fixture.start();
        QVERIFY(service.failuresDamaged());
        QCOMPARE(describe(runTask(service.unlockWithPin(rightPin))), u"locked out"_s);

        // The hour has passed, so this wrong PIN is checked again and counted as 12 + 1 = 13, with
        // another full hour after it.
        fixture.advance(3600);
        QCOMPARE(describe(runTask(service.unlockWithPin(wrongPin))), u"locked out"_s);
        QCOMPARE(service.failureCount(), 13);
        QCOMPARE(service.lockedUntil(), fixture.now.addSeconds(3600));
        // The new failure replaced the broken entry with a proper one, so the mark is gone.
        QVERIFY(!service.failuresDamaged());
    }

    void failedFailureWriteStillCounts() {
        Fixture fixture;
        fixture.store.entries.insert(StoreKeys::lockFailures, failuresEntry(4, std::nullopt));
        const auto before = fixture.store.entries;
        AppLockService &service = fixture.start();
        // The write that fails is the one that would store the fifth failure.
        fixture.store.failNext(Operation::write);
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(service.unlockWithPin(wrongPin)));
        // The failure counts in memory although the store refused it; otherwise a store that
        // cannot write would allow endless attempts. The store still holds the old entry, and the
        // caller gets the error instead of a result.
        QCOMPARE(service.failureCount(), 5);
        QCOMPARE(service.lockedUntil(), startTime().addSeconds(30));
        QCOMPARE(fixture.notified(), 0);
        QCOMPARE(fixture.store.entries, before);
        QCOMPARE(describe(runTask(service.unlockWithPin(rightPin))), u"locked out"_s);
    }

    void changePin_data() {
        QTest::addColumn<bool>("withPin");
        QTest::addColumn<qint64>("lockedFor");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("changed");
        QTest::newRow("no PIN stored") << false << qint64(0) << rightPin << u"654321"_s << false;
        QTest::newRow("next too short") << true << qint64(0) << rightPin << u"65432"_s << false;
        QTest::newRow("next with a letter")
            << true << qint64(0) << rightPin << u"65432x"_s << false;
        // The right current PIN is refused as well while a pause runs, so changing the PIN is no
        // way around it.
        QTest::newRow("lock-out running, right current")
            << true << qint64(30) << rightPin << u"654321"_s << false;
        QTest::newRow("wrong current") << true << qint64(0) << wrongPin << u"654321"_s << false;
        QTest::newRow("right current") << true << qint64(0) << rightPin << u"654321"_s << true;
        QTest::newRow("same PIN again") << true << qint64(0) << rightPin << rightPin << true;
    }
    void changePin() {
        QFETCH(bool, withPin);
        QFETCH(qint64, lockedFor);
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(bool, changed);
        Fixture fixture(withPin);
        // Earlier wrong PINs; changing the PIN neither counts nor clears them.
        // Without a PIN they would be an erase's leftovers.
        std::optional<QString> failures;
        // Two failures without an end or five with a running one, so the checks below can tell
        // that the entry was neither cleared nor increased, whatever the outcome.
        if (withPin)
            failures = lockedFor > 0 ? failuresEntry(5, startTime().addSeconds(lockedFor))
                                     : failuresEntry(2, std::nullopt);
        if (failures) fixture.store.entries.insert(StoreKeys::lockFailures, *failures);
        AppLockService &service = fixture.start();
        const AppLockState state = service.state();
        const std::optional<QString> pinBefore = fixture.entry(StoreKeys::lockPin);
        const qint64 countBefore = service.failureCount();

        QCOMPARE(runTask(service.changePin(current, next)), changed);

        // Changing the PIN needs the current one but does not unlock: the service stays locked
        // here even after success.
        QCOMPARE(service.state(), state);
        QCOMPARE(service.failureCount(), countBefore);
        QCOMPARE(fixture.entry(StoreKeys::lockFailures), failures);
        QCOMPARE(fixture.notified(), changed ? 1 : 0);
        if (changed) {
            // Holds even when the same PIN is set again, because the new record has the default
            // iteration count instead of the fixture's 1000.
            QVERIFY(fixture.entry(StoreKeys::lockPin) != pinBefore);
            QVERIFY(storedPinVerifies(fixture, next));
            QCOMPARE(service.pinHash()->iterations(), PinHasher::defaultIterations);
            // With the same PIN on both sides the old one naturally still matches, so that row is
            // left out.
            if (next != current) QVERIFY(!storedPinVerifies(fixture, current));
        } else {
            QCOMPARE(fixture.entry(StoreKeys::lockPin), pinBefore);
        }
    }

    void failedWriteKeepsOldPin_data() {
        QTest::addColumn<bool>("viaChangePin");
        QTest::newRow("setPin") << false;
        QTest::newRow("changePin") << true;
    }
    void failedWriteKeepsOldPin() {
        QFETCH(bool, viaChangePin);
        Fixture fixture;
        AppLockService &service = fixture.start();
        const PinHash pinBefore = *service.pinHash();
        // Set after init, so the next write is that of the new PIN record.
        fixture.store.failNext(Operation::write);
        if (viaChangePin)
            QVERIFY_THROWS_EXCEPTION(quenvo::StateError,
                                     runTask(service.changePin(rightPin, u"654321"_s)));
        else
            QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(service.setPin(u"654321"_s)));

        // The new record becomes current only once it is stored. If memory changed first, the new
        // PIN would work until the next start and the old one after it.
        QCOMPARE(*service.pinHash(), pinBefore);
        QCOMPARE(fixture.entry(StoreKeys::lockPin), storedRightPin());
        QCOMPARE(service.state(), AppLockState::locked);
        QCOMPARE(fixture.notified(), 0);
        // Behaviour has to agree with the record: the new PIN is a first wrong attempt, leaving 5
        // - 1 = 4, and the old one still unlocks.
        QCOMPARE(describe(runTask(service.unlockWithPin(u"654321"_s))), u"wrong, 4 remaining"_s);
        QCOMPARE(describe(runTask(service.unlockWithPin(rightPin))), u"ok"_s);
    }

    void setBiometricsEnabled_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("verifies");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<QStringList>("prompts");
        const QStringList prompt{u"Włącz odblokowanie biometrią"_s};
        // When no authenticator is available the call returns false before asking, so the list of
        // prompts stays empty and nothing is stored.
        QTest::newRow("on, not available")
            << QString() << true << false << true << false << QString() << QStringList();
        QTest::newRow("on, user cancels")
            << u"false"_s << true << true << false << false << u"false"_s << prompt;
        QTest::newRow("on, verified")
            << u"false"_s << true << true << true << true << u"true"_s << prompt;
        // Switching off works without an authenticator, or a user whose sensor is gone could not
        // get rid of the setting.
        QTest::newRow("off needs no verification")
            << u"true"_s << false << false << false << true << u"false"_s << QStringList();
    }
    void setBiometricsEnabled() {
        QFETCH(QString, stored);
        QFETCH(bool, enabled);
        QFETCH(bool, available);
        QFETCH(bool, verifies);
        QFETCH(bool, result);
        QFETCH(QString, storedAfter);
        Fixture fixture;
        if (!stored.isNull()) fixture.store.entries.insert(StoreKeys::lockBiometrics, stored);
        fixture.biometrics.available = available;
        fixture.biometrics.verifies = verifies;
        AppLockService &service = fixture.startUnlocked();
        const bool before = service.biometricsEnabled();

        QCOMPARE(runTask(service.setBiometricsEnabled(enabled)), result);

        // A refusal leaves the earlier value, and only a success sends a signal.
        QCOMPARE(service.biometricsEnabled(), result ? enabled : before);
        // An absent entry counts as empty text here, which lets a row express that nothing was
        // stored.
        QCOMPARE(fixture.entry(StoreKeys::lockBiometrics).value_or(QString()), storedAfter);
        QTEST(fixture.biometrics.prompts, "prompts");
        QCOMPARE(fixture.notified(), result ? 1 : 0);
        QCOMPARE(service.state(), AppLockState::unlocked);
    }

    void failedBiometricsWriteChangesNothing() {
        Fixture fixture;
        AppLockService &service = fixture.startUnlocked();
        // The error can come only from storing the setting, so it also shows that the fake
        // authenticator confirms by default. The switch in memory must stay off when the store
        // refuses it.
        fixture.store.failNext(Operation::write);
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(service.setBiometricsEnabled(true)));
        QVERIFY(!service.biometricsEnabled());
        QVERIFY(!fixture.entry(StoreKeys::lockBiometrics));
        QCOMPARE(fixture.notified(), 0);
    }

    void unlockWithBiometrics_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("unlockedFirst");
        QTest::addColumn<qint64>("lockedFor");
        QTest::addColumn<bool>("verifies");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("prompts");
        const QStringList prompt{u"Odblokuj Quenvo Auth"_s};
        QTest::newRow("switched off")
            << false << false << qint64(0) << true << false << QStringList();
        // Nothing is left to unlock, so the user is not asked and the result is false; the state
        // stays unlocked.
        QTest::newRow("already unlocked")
            << true << true << qint64(0) << true << false << QStringList();
        QTest::newRow("user cancels") << true << false << qint64(0) << false << false << prompt;
        QTest::newRow("verified") << true << false << qint64(0) << true << true << prompt;
        // The pause applies to PINs only. Biometrics unlock in spite of it and then clear the
        // failures and the pause.
        QTest::newRow("verified during a lock-out")
            << true << false << qint64(600) << true << true << prompt;
    }
    void unlockWithBiometrics() {
        QFETCH(bool, enabled);
        QFETCH(bool, unlockedFirst);
        QFETCH(qint64, lockedFor);
        QFETCH(bool, verifies);
        QFETCH(bool, result);
        Fixture fixture;
        fixture.store.entries.insert(StoreKeys::lockBiometrics, enabled ? u"true"_s : u"false"_s);
        // The end 600 s ahead stays below the limit of 3600 s, so init leaves the entry as it is
        // and it can be compared unchanged after a refusal.
        const QString failures = lockedFor > 0 ? failuresEntry(8, startTime().addSeconds(lockedFor))
                                               : failuresEntry(3, std::nullopt);
        // With a running pause startUnlocked could not enter its PIN, so that case begins without
        // failures.
        if (!unlockedFirst) fixture.store.entries.insert(StoreKeys::lockFailures, failures);
        fixture.biometrics.verifies = verifies;
        AppLockService &service = unlockedFirst ? fixture.startUnlocked() : fixture.start();
        const AppLockState before = service.state();

        QCOMPARE(runTask(service.unlockWithBiometrics()), result);

        QTEST(fixture.biometrics.prompts, "prompts");
        QCOMPARE(fixture.notified(), result ? 1 : 0);
        if (result) {
            QCOMPARE(service.state(), AppLockState::unlocked);
            QCOMPARE(service.failureCount(), 0);
            QVERIFY(!service.lockedUntil());
            QVERIFY(!fixture.entry(StoreKeys::lockFailures));
        } else {
            QCOMPARE(service.state(), before);
            if (!unlockedFirst) QCOMPARE(fixture.entry(StoreKeys::lockFailures), failures);
        }
    }

    void autoLockDelayIsStoredAndReadBack() {
        Fixture fixture;
        AppLockService &service = fixture.startUnlocked();
        runTask(service.setAutoLockSeconds(300));
        QCOMPARE(service.autoLockSeconds(), 300);
        // Kept as plain decimal text, the form that init reads back; 1.5 or a word would count as
        // 0 there.
        QCOMPARE(fixture.entry(StoreKeys::lockAutolock), u"300"_s);
        QCOMPARE(fixture.notified(), 1);
        QCOMPARE(service.state(), AppLockState::unlocked);
        // This start replaces the service, so the reference taken above is dangling from here on
        // and the rest goes through fixture.service.
        QCOMPARE(fixture.start().autoLockSeconds(), 300);

        fixture.store.failNext(Operation::write);
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError,
                                 runTask(fixture.service->setAutoLockSeconds(60)));
        QCOMPARE(fixture.service->autoLockSeconds(), 300);
    }

    void lockNotifiesOnlyWhenUnlocked() {
        Fixture fixture(false);
        AppLockService &service = fixture.start();
        // Locking without a PIN would leave a state that no PIN could end, so the service stays in
        // needsSetup.
        service.lock();
        QCOMPARE(service.state(), AppLockState::needsSetup);
        QCOMPARE(fixture.notified(), 0);

        Fixture withPin;
        AppLockService &locked = withPin.start();
        locked.lock();
        QCOMPARE(withPin.notified(), 0);
        QCOMPARE(describe(runTask(locked.unlockWithPin(rightPin))), u"ok"_s);
        withPin.notifications->clear();
        locked.lock();
        QCOMPARE(locked.state(), AppLockState::locked);
        QCOMPARE(withPin.notified(), 1);
        // A second lock changes nothing and therefore sends no second signal.
        locked.lock();
        QCOMPARE(withPin.notified(), 1);
    }

    // Erasing everything while a PIN is being checked must not leave the application unlocked
    // without a PIN.
    void erasingDuringAPinCheckDoesNotUnlock() {
        Fixture fixture(false);
        // The full-strength record keeps the check running on its worker long enough for the erase
        // to overtake it; the quick record could be finished too early.
        fixture.store.entries.insert(StoreKeys::lockPin, storedStrongPin());
        AppLockService &service = fixture.start();
        QCoro::Task<PinResult> checking = service.unlockWithPin(rightPin);
        QVERIFY(!checking.isReady());
        runTask(service.resetEverything());
        // The check finds that its PIN is no longer current and throws, although the PIN was right
        // when it was entered.
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(std::move(checking)));
        QCOMPARE(service.state(), AppLockState::needsSetup);
        QVERIFY(fixture.store.entries.isEmpty());
    }

    // The check finishes while the store is still being emptied: it must not unlock then.
    void aPinCheckFinishingDuringAnEraseDoesNotUnlock() {
        Fixture fixture(false);
        fixture.store.entries.insert(StoreKeys::lockPin, storedStrongPin());
        AppLockService &service = fixture.start();
        // Holds the final emptying of the store, so the erase has begun but cannot end before
        // release.
        fixture.store.hold(quenvo::test::MemoryKeyValueStore::Operation::deleteAll);
        QCoro::Task<PinResult> checking = service.unlockWithPin(rightPin);
        QVERIFY(!checking.isReady());
        QCoro::Task<> erasing = service.resetEverything();
        // QTRY_VERIFY runs the event loop while it waits, and the check needs that loop to get its
        // answer back from the worker.
        QTRY_VERIFY(checking.isReady());
        // The erase is not finished, so the state is still locked, and the finished check must not
        // have changed it to unlocked.
        QCOMPARE(service.state(), AppLockState::locked);
        fixture.store.release();
        runTask(std::move(erasing));
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(std::move(checking)));
        QCOMPARE(service.state(), AppLockState::needsSetup);
        QVERIFY(fixture.store.entries.isEmpty());
    }

    // The PIN matched and its failures are being cleared when the erase runs to its end.
    void anEraseWhileAMatchedPinClearsItsFailuresWins() {
        Fixture fixture;
        AppLockService &service = fixture.start();
        fixture.store.hold(quenvo::test::MemoryKeyValueStore::Operation::remove);
        QCoro::Task<PinResult> checking = service.unlockWithPin(rightPin);
        // A held removal shows that the PIN has been compared and matched, since failures are
        // cleared only after that. The removal is asked for even though this store has no failure
        // entry.
        QTRY_COMPARE(fixture.store.heldCount(), 1);
        QCoro::Task<> erasing = service.resetEverything();
        // Now the unlock and the erase can both go on. Whichever continues first, the erase has to
        // decide the final state.
        fixture.store.release();
        runTask(std::move(erasing));
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(std::move(checking)));
        QCOMPARE(service.state(), AppLockState::needsSetup);
    }

    void resetEverythingEmptiesTheStore() {
        Fixture fixture;
        fixture.store.entries.insert(StoreKeys::accounts, u"[]"_s);
        fixture.store.entries.insert(StoreKeys::lockBiometrics, u"true"_s);
        fixture.store.entries.insert(StoreKeys::lockAutolock, u"60"_s);
        fixture.store.entries.insert(StoreKeys::lockFailures,
                                     failuresEntry(7, startTime().addSeconds(100)));
        // A key that the service does not know is erased too, so nothing depends on a complete
        // list of known keys.
        fixture.store.entries.insert(u"other.v1"_s, u"x"_s);
        AppLockService &service = fixture.start();

        // Needs no PIN and is not held up by the running pause.
        runTask(service.resetEverything());

        QVERIFY(fixture.store.entries.isEmpty());
        QCOMPARE(service.state(), AppLockState::needsSetup);
        QVERIFY(!service.pinHash());
        QVERIFY(!service.biometricsEnabled());
        QCOMPARE(service.failureCount(), 0);
        QVERIFY(!service.failureUntil());
        QCOMPARE(service.autoLockSeconds(), 0);
        QCOMPARE(fixture.notified(), 1);
        // A fresh service over the emptied store comes to the same state, so the result does not
        // live in memory only.
        QCOMPARE(fixture.start().state(), AppLockState::needsSetup);
    }

    // Only a dead process stops an erase; whichever deletion it stops at, no account is left
    // behind a PIN, and the next start finds either the old PIN or nothing of the old data.
    void anEraseCutShortLeavesNoAccountsBehindANewPin_data() {
        QTest::addColumn<int>("deletions");
        // The keyring's own order would take the PIN first.
        for (int deletions = 0; deletions <= 6; ++deletions)
            QTest::newRow(qPrintable(u"killed after %1 deletions"_s.arg(deletions))) << deletions;
    }
    void anEraseCutShortLeavesNoAccountsBehindANewPin() {
        QFETCH(int, deletions);
        Fixture fixture;
        fixture.store.entries.insert(StoreKeys::accounts, u"[\"konta\"]"_s);
        fixture.store.entries.insert(StoreKeys::lockBiometrics, u"true"_s);
        fixture.store.entries.insert(StoreKeys::lockAutolock, u"60"_s);
        fixture.store.entries.insert(StoreKeys::lockFailures, failuresEntry(2, std::nullopt));
        AppLockService &service = fixture.start();
        // The second argument puts the PIN first in the store's own deletion order. The service
        // therefore cannot rely on deleteAll alone to take it last.
        fixture.store.dieAfterDeletions(deletions, {StoreKeys::lockPin});
        try {
            runTask(service.resetEverything());
        } catch (const quenvo::StateError &) {
            // An erase may fail only because the store has died; any other error is a failure of
            // the test. The largest counts may let it finish without an error.
            QVERIFY(fixture.store.dead());
        }
        const auto left = fixture.store.entries;
        // The rule under test: the PIN is the last entry to go, so once it is missing nothing else
        // may remain. Were accounts left without it, the next user could set a new PIN and open
        // them.
        if (!left.contains(StoreKeys::lockPin))
            QVERIFY2(left.isEmpty(), qPrintable(QStringList(left.keys()).join(u", "_s)));

        // Together with the new service this plays the next start of the application over whatever
        // was left.
        fixture.store.revive();
        AppLockService &restarted = fixture.start();
        if (left.contains(StoreKeys::lockPin)) {
            QCOMPARE(restarted.state(), AppLockState::locked);
        } else {
            QCOMPARE(restarted.state(), AppLockState::needsSetup);
            QVERIFY(!restarted.biometricsEnabled());
        }
    }

    // What an erase of an earlier version, or one in another order, may have left without a
    // PIN is erased before a new PIN can be set.
    void aStartWithoutAPinErasesWhatIsLeft_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("unreadable");
        // Each row leaves a single entry, because one known key is enough to trigger the erase.
        QTest::newRow("accounts") << StoreKeys::accounts << false;
        QTest::newRow("accounts unreadable") << StoreKeys::accounts << true;
        QTest::newRow("biometrics on") << StoreKeys::lockBiometrics << false;
        QTest::newRow("auto-lock") << StoreKeys::lockAutolock << false;
        QTest::newRow("failures") << StoreKeys::lockFailures << false;
        QTest::newRow("failures unreadable") << StoreKeys::lockFailures << true;
    }
    void aStartWithoutAPinErasesWhatIsLeft() {
        QFETCH(QString, key);
        QFETCH(bool, unreadable);
        Fixture fixture(false);
        // Only the presence of the key matters, so the text need not be valid for it; 60 is no
        // list of accounts and no failure entry.
        fixture.store.entries.insert(key, key == StoreKeys::lockBiometrics ? u"true"_s : u"60"_s);
        fixture.store.entries.insert(u"other.v1"_s, u"x"_s);
        // An unreadable leftover must not stop the start: its being there is reason enough to
        // erase it.
        if (unreadable) fixture.store.failReadsOf(key, unreadableValue(key));
        AppLockService &service = fixture.start();
        QCOMPARE(service.state(), AppLockState::needsSetup);
        QVERIFY(!service.biometricsEnabled());
        QCOMPARE(service.autoLockSeconds(), 0);
        QCOMPARE(service.failureCount(), 0);
        QVERIFY(!service.lockedUntil());
        // The unknown entry goes as well, since the erase empties the whole store. Alone it would
        // not have started one, as the next test shows.
        QVERIFY(fixture.store.entries.isEmpty());
    }

    // A first start leaves an unknown entry alone and writes nothing.
    void aStartWithNothingOfOursErasesNothing() {
        Fixture fixture(false);
        fixture.store.entries.insert(u"other.v1"_s, u"x"_s);
        QCOMPARE(fixture.start().state(), AppLockState::needsSetup);
        // Without a known key there is no sign of an interrupted erase, so foreign data is kept.
        QCOMPARE(fixture.store.entries.keys(), QStringList{u"other.v1"_s});
        QCOMPARE(fixture.store.writes, 0);
    }

    // A lock-out can never run longer than the longest pause from now, and a restart does not
    // start that hour again.
    void farFutureLockOutIsCapped_data() {
        QTest::addColumn<QString>("until");
        QTest::addColumn<qint64>("lockedFor");
        QTest::addColumn<bool>("rewritten");
        const DateTime now = startTime();
        QTest::newRow("2099") << u"2099-01-01T00:00:00.000"_s << qint64(3600) << true;
        // The limit itself is allowed: 3601 s ahead is cut to 3600 and written back, while exactly
        // 3600 is kept without a write.
        QTest::newRow("one second beyond the longest pause")
            << now.addSeconds(3601).toIso8601() << qint64(3600) << true;
        QTest::newRow("the longest pause")
            << now.addSeconds(3600).toIso8601() << qint64(3600) << false;
        QTest::newRow("shorter") << now.addSeconds(3599).toIso8601() << qint64(3599) << false;
        QTest::newRow("year 275760, in UTC")
            << u"+275760-09-13T00:00:00.000Z"_s << qint64(3600) << true;
    }
    void farFutureLockOutIsCapped() {
        QFETCH(QString, until);
        QFETCH(qint64, lockedFor);
        QFETCH(bool, rewritten);
        // A date that cannot be parsed would count as a damaged entry, which is a different case
        // with its own expectations.
        if (!DateTime::parseIso8601(until)) QSKIP("this date cannot be represented here");
        Fixture fixture;
        // Put together by hand, so that the original spelling of the date is stored and an entry
        // that needs no cut can be compared to it unchanged.
        const QString stored = u"{\"count\":12,\"until\":\""_s + until + u"\"}"_s;
        fixture.store.entries.insert(StoreKeys::lockFailures, stored);
        AppLockService &service = fixture.start();
        QCOMPARE(lockedForSeconds(fixture), lockedFor);
        QCOMPARE(service.failureCount(), 12);
        // A far end is readable, so it is shortened and the count of 12 stays; it is not handled
        // as damage.
        QVERIFY(!service.failuresDamaged());
        // The shortened end has to be stored. If it were cut only in memory, each restart would
        // find the far date again and begin another hour.
        if (rewritten)
            QCOMPARE(fixture.entry(StoreKeys::lockFailures),
                     failuresEntry(12, fixture.now.addSeconds(3600)));
        else
            QCOMPARE(fixture.entry(StoreKeys::lockFailures), stored);

        // Half an hour later a restart keeps the end it found.
        fixture.advance(1800);
        fixture.start();
        // For the year 2099 this is 3600 - 1800 = 1800 s, and for the row with 3599 s it is 1799
        // s.
        QCOMPARE(lockedForSeconds(fixture), lockedFor - 1800);
    }

    void aCapThatCannotBeWrittenStillHolds() {
        Fixture fixture;
        fixture.store.entries.insert(StoreKeys::lockFailures,
                                     failuresEntry(12, startTime().addSeconds(86400)));
        // An end one day ahead makes init write the shortened one, and that write is the one that
        // fails. Init must neither fail for it nor fall back to the day found in the store.
        fixture.store.failNext(Operation::write);
        AppLockService &service = fixture.start();
        QCOMPARE(service.state(), AppLockState::locked);
        QCOMPARE(lockedForSeconds(fixture), 3600);
    }

    // The protected store holds a value it cannot give as text (invalid UTF-8).
    void unreadableEntriesAtStart_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("lockedFor");
        QTest::newRow("biometrics: off") << StoreKeys::lockBiometrics << qint64(-1);
        QTest::newRow("auto-lock: at once") << StoreKeys::lockAutolock << qint64(-1);
        QTest::newRow("failures: the longest pause") << StoreKeys::lockFailures << qint64(3600);
    }
    void unreadableEntriesAtStart() {
        QFETCH(QString, key);
        QFETCH(qint64, lockedFor);
        Fixture fixture;
        fixture.store.entries.insert(StoreKeys::lockBiometrics, u"true"_s);
        fixture.store.entries.insert(StoreKeys::lockAutolock, u"300"_s);
        // The other settings stay readable, so the checks below also show that one bad value does
        // not spoil its neighbours.
        fixture.store.failReadsOf(key, unreadableValue(key));
        AppLockService &service = fixture.create();
        runTask(service.init());
        QCOMPARE(service.state(), AppLockState::locked);
        // Each unreadable value falls to its stricter side: biometrics off, a delay of 0, and for
        // failures the longest pause together with the damaged mark.
        QCOMPARE(service.biometricsEnabled(), key != StoreKeys::lockBiometrics);
        QCOMPARE(service.autoLockSeconds(), key == StoreKeys::lockAutolock ? 0 : 300);
        QCOMPARE(lockedForSeconds(fixture), lockedFor);
        QCOMPARE(service.failuresDamaged(), key == StoreKeys::lockFailures);
    }

    // Only an unreadable value counts as unset: a store that fails still stops the start.
    void otherStoreFailuresOfOptionalSettingsStillFailInit() {
        Fixture fixture;
        // The same error type as for an unreadable value, but with the reason locked. The service
        // has to look at the reason, since taking a locked store for unset settings would hide the
        // failure.
        fixture.store.failReadsOf(
            StoreKeys::lockBiometrics,
            std::make_exception_ptr(quenvo::StorageError(
                quenvo::platform::ProtectedStorageFailure::locked, u"Zablokowany."_s)));
        AppLockService &service = fixture.create();
        QVERIFY_THROWS_EXCEPTION(quenvo::StorageError, runTask(service.init()));
        QCOMPARE(service.state(), AppLockState::loading);
    }

    // The service's own PIN check runs at full strength on a worker while this thread's
    // event loop goes on: the task is still pending after the call, and a 10 ms timer fires.
    void eventLoopKeepsTurningWhilePinIsChecked() {
        Fixture fixture(false);
        fixture.store.entries.insert(StoreKeys::lockPin, storedStrongPin());
        AppLockService &service = fixture.start();
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();

        QCoro::Task<PinResult> check = service.unlockWithPin(rightPin);
        // Had the hash been computed on this thread, the task would already be finished here and
        // the window would freeze for that time.
        QVERIFY(!check.isReady());
        // Runs the event loop until the check is done, which gives the timer its chance to fire.
        // The full-strength record matters again, since a check shorter than 10 ms could end
        // before the first tick.
        QCOMPARE(describe(runTask(std::move(check))), u"ok"_s);
        QVERIFY2(ticks > 0, "the timer on this thread never fired while the PIN was checked");
    }
};

// Creates a QCoreApplication without a GUI, whose event loop the timer and the awaited tasks
// depend on. The include after it is needed because the class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(TestAppLockService)
#include "test_app_lock_service.moc"

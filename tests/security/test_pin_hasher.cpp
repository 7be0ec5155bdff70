/*
 * Checks that a PIN is turned into a storable record and that a record verifies against its own
 * PIN and no near miss. Records come from PinHasher::hash, from hand-built PinHash values, from
 * JSON text, or from a reference script run in Python; verify then answers for them, with runTask
 * carrying each coroutine to its result. The salt and the iteration count travel inside the
 * record, so a hasher built with one count can verify a record made with another. Several
 * data-driven tests keep one stored hash in a static local, so their rows share a single
 * derivation.
 */
#include "core/errors.h"
#include "security/pin_hasher.h"
#include "support/run_task.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace Qt::StringLiterals;
using quenvo::Json;
using quenvo::PinHash;
using quenvo::PinHasher;
using quenvo::test::runTask;

namespace {

// Runs the reference script and returns what it printed. A missing interpreter or a failed run
// ends the whole test program through qFatal, so a caller never compares against an empty or
// partial answer.
QString runPython(const QStringList &arguments) {
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty()) qFatal("python3 is not installed (scripts/deps/security.txt)");
    QProcess process;
    // A PBKDF2 written out in Python over its built-in SHA-256: it shares no code with ours.
    process.start(python, QStringList{QStringLiteral(QUENVO_PBKDF2_REFERENCE)} + arguments);
    // The wait comes first: exit status and exit code mean something only once the process has
    // ended. The wait also returns false when the process could not be started, so that case needs
    // no check of its own.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qFatal("python3 failed: %s", process.readAllStandardError().constData());
    // Trimming removes the newline a printed line ends with; the Base64 comparison in
    // ourRecordVerifiesInPython is exact and would fail on it.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

Json parsed(const char *text) {
    return Json::parse(text);
}

// What PinHash::fromJson is expected to do with a row's text: succeed, throw TypeError for a
// member that is absent or of the wrong JSON type, or throw FormatError for a string that is not
// strict Base64.
enum class Failure { none, type, format };

} // namespace

// Needed for Failure to be a column type in fromJson_data. The macro specialises a Qt template, so
// it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Failure)

class TestPinHasher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The text lengths follow from the byte lengths: 16 bytes are five groups of three and one
    // byte over, giving 24 characters with two padding signs; 32 bytes are ten groups and two
    // over, giving 44 characters with one.
    void freshHashHasTheStoredForm() {
        const PinHash hash = runTask(PinHasher().hash(u"123456"_s));
        QCOMPARE(hash.salt().size(), 16);
        QCOMPARE(hash.hash().size(), 32);
        QCOMPARE(hash.iterations(), 150000);

        const Json json = hash.toJson();
        const std::string salt = json.at("salt").get<std::string>();
        const std::string digest = json.at("hash").get<std::string>();
        QCOMPARE(salt.size(), 24u);
        QVERIFY(salt.ends_with("==") && !salt.ends_with("==="));
        QCOMPARE(digest.size(), 44u);
        QVERIFY(digest.ends_with("=") && !digest.ends_with("=="));
        // The dump is compared as text, so the order of the members and the absence of spaces are
        // part of the stored form. A JSON type that sorted its keys would put hash first and fail
        // here.
        const std::string expected = "{\"v\":1,\"kdf\":\"pbkdf2-sha256\",\"salt\":\"" + salt +
                                     "\",\"hash\":\"" + digest + "\",\"iterations\":150000}";
        QCOMPARE(json.dump(), expected);
        QCOMPARE(PinHash::fromJson(json), hash);
    }

    // Each call to hash takes a new salt, so equal PINs cannot be recognised by comparing records.
    // Verification still works for both because it derives again with the salt found in the
    // record.
    void samePinTwiceGivesTwoRecordsThatBothVerify() {
        const PinHasher hasher;
        const PinHash first = runTask(hasher.hash(u"246810"_s));
        const PinHash second = runTask(hasher.hash(u"246810"_s));
        QVERIFY(first.salt() != second.salt());
        QVERIFY(first.hash() != second.hash());
        QVERIFY(runTask(hasher.verify(u"246810"_s, first)));
        QVERIFY(runTask(hasher.verify(u"246810"_s, second)));
    }

    void otherPinsDoNotVerify_data() {
        QTest::addColumn<QString>("pin");
        QTest::newRow("last digit differs") << u"123457"_s;
        QTest::newRow("first digit differs") << u"023456"_s;
        QTest::newRow("digits swapped") << u"123465"_s;
        QTest::newRow("one digit more") << u"1234567"_s;
        QTest::newRow("one digit less") << u"12345"_s;
        // An empty PIN has to give a plain false as well, not an exception.
        QTest::newRow("empty") << QString();
    }
    void otherPinsDoNotVerify() {
        QFETCH(QString, pin);
        // Static, so the costly default derivation for the stored PIN runs once and not again for
        // each of the six rows.
        static const PinHash stored = runTask(PinHasher().hash(u"123456"_s));
        QVERIFY(!runTask(PinHasher().verify(pin, stored)));
    }

    // Published PBKDF2-HMAC-SHA256 vectors (RFC 7914, section 11, first 32 bytes), checked
    // through records that carry their own iteration count.
    void publishedVectorsVerify_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<qint64>("iterations");
        QTest::addColumn<QByteArray>("derived");
        // Both vectors use four-byte salts, so verify has to accept a salt of another length than
        // the 16 bytes that hash produces.
        QTest::newRow("passwd/salt, 1 iteration")
            << u"passwd"_s << "salt"_ba << qint64(1)
            << QByteArray::fromHex(
                   "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
        QTest::newRow("Password/NaCl, 80000 iterations")
            << u"Password"_s << "NaCl"_ba << qint64(80000)
            << QByteArray::fromHex(
                   "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
    }
    void publishedVectorsVerify() {
        QFETCH(QString, password);
        QFETCH(QByteArray, salt);
        QFETCH(qint64, iterations);
        QFETCH(QByteArray, derived);
        const PinHasher hasher;
        // The hasher has the default count, yet the vectors were derived with 1 and 80000
        // iterations; this passes only if verify takes the count from the record.
        QVERIFY(runTask(hasher.verify(password, PinHash(salt, derived, iterations))));
        // The counter-check: with one character added to the password the same record must fail,
        // which a verify that always said yes would not manage.
        QVERIFY(!runTask(hasher.verify(password + u'x', PinHash(salt, derived, iterations))));
    }

    void recordWithItsOwnIterationCountVerifies() {
        const PinHash thousand = runTask(PinHasher(1000).hash(u"555555"_s));
        QCOMPARE(thousand.iterations(), 1000);
        QVERIFY(runTask(PinHasher().verify(u"555555"_s, thousand)));
        QVERIFY(!runTask(PinHasher().verify(u"555556"_s, thousand)));
        // The count is part of what was derived: the same bytes under another count fail.
        QVERIFY(!runTask(
            PinHasher().verify(u"555555"_s, PinHash(thousand.salt(), thousand.hash(), 1001))));
    }

    // The right 32 bytes are inside or at the start of each of these hashes; only an exact
    // match of the whole length may verify. Run under ASan this also shows that no byte
    // outside either array is read.
    void hashOfAnotherLengthNeverVerifies_data() {
        // The tested hash is the first "keep" bytes of the right one followed by "extra": 32 kept
        // and one zero byte make 33, for example. The added bytes are zeros, so a comparison that
        // filled up the shorter side with zeros would wrongly find them equal.
        QTest::addColumn<int>("keep");
        QTest::addColumn<QByteArray>("extra");
        // With no bytes to compare, a loop that looks for differences finds none, so the length
        // itself has to be checked.
        QTest::newRow("empty") << 0 << QByteArray();
        QTest::newRow("first byte only") << 1 << QByteArray();
        QTest::newRow("31 bytes") << 31 << QByteArray();
        QTest::newRow("33 bytes") << 32 << "\x00"_ba;
        QTest::newRow("64 bytes") << 32 << QByteArray(32, '\0');
    }
    void hashOfAnotherLengthNeverVerifies() {
        QFETCH(int, keep);
        QFETCH(QByteArray, extra);
        static const PinHash stored = runTask(PinHasher(1000).hash(u"123456"_s));
        // Salt and count stay those of the stored record, which leaves the length of the hash as
        // the one possible reason for a refusal.
        const PinHash changed(stored.salt(), stored.hash().left(keep) + extra, 1000);
        QVERIFY(!runTask(PinHasher().verify(u"123456"_s, changed)));
    }

    void unusableIterationCountNeverVerifies_data() {
        QTest::addColumn<qint64>("iterations");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-150000);
        // The value is widened before the addition, since adding 1 to the greatest int would
        // overflow. The result, 2147483648, would turn negative if it were narrowed to a signed
        // 32-bit number.
        QTest::newRow("beyond 32 bits") << qint64(std::numeric_limits<int>::max()) + 1;
    }
    void unusableIterationCountNeverVerifies() {
        QFETCH(qint64, iterations);
        const PinHash stored = runTask(PinHasher(1000).hash(u"123456"_s));
        // The same count is refused in two ways: inside a record it makes verify answer false,
        // while a hasher constructed with it throws ArgumentError.
        QVERIFY(!runTask(
            PinHasher().verify(u"123456"_s, PinHash(stored.salt(), stored.hash(), iterations))));
        QVERIFY_THROWS_EXCEPTION(quenvo::ArgumentError, PinHasher{iterations});
    }

    void fromJson_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Failure>("failure");
        // The two texts encode the bytes 0 to 15 and 0 to 31, which is what fromJson compares the
        // decoded members with.
        const QByteArray salt = "\"salt\":\"AAECAwQFBgcICQoLDA0ODw==\"";
        const QByteArray hash = "\"hash\":\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\"";
        const QByteArray iterations = "\"iterations\":150000";
        auto object = [](const QList<QByteArray> &members) {
            return '{' + members.join(',') + '}';
        };
        QTest::newRow("written form")
            << object({"\"v\":1,\"kdf\":\"pbkdf2-sha256\"", salt, hash, iterations})
            << Failure::none;
        QTest::newRow("without v and kdf") << object({salt, hash, iterations}) << Failure::none;
        // Neither the kdf name nor an unknown member influences the reading; salt, hash and
        // iterations decide.
        QTest::newRow("unknown keys and another kdf name")
            << object({"\"kdf\":\"scrypt\",\"x\":[1]", salt, hash, iterations}) << Failure::none;
        QTest::newRow("without salt") << object({hash, iterations}) << Failure::type;
        QTest::newRow("without hash") << object({salt, iterations}) << Failure::type;
        QTest::newRow("without iterations") << object({salt, hash}) << Failure::type;
        QTest::newRow("null salt") << object({"\"salt\":null", hash, iterations}) << Failure::type;
        QTest::newRow("null iterations")
            << object({salt, hash, "\"iterations\":null"}) << Failure::type;
        QTest::newRow("hash as number")
            << object({salt, "\"hash\":7", iterations}) << Failure::type;
        QTest::newRow("iterations as text")
            << object({salt, hash, "\"iterations\":\"150000\""}) << Failure::type;
        // A fractional count is an error of type and is not rounded to 150000.
        QTest::newRow("iterations with fraction")
            << object({salt, hash, "\"iterations\":150000.5"}) << Failure::type;
        QTest::newRow("not an object") << "[1,2,3]"_ba << Failure::type;
        // Without its padding the salt has 22 characters, which is not a multiple of four.
        QTest::newRow("salt without padding")
            << object({"\"salt\":\"AAECAwQFBgcICQoLDA0ODw\"", hash, iterations}) << Failure::format;
        QTest::newRow("salt with URL alphabet")
            << object({"\"salt\":\"-_ECAwQFBgcICQoLDA0ODw==\"", hash, iterations})
            << Failure::format;
        // The length is still 24, a multiple of four, so this row is caught only by looking at
        // where the padding stands.
        QTest::newRow("padding inside")
            << object({"\"salt\":\"AA==AwQFBgcICQoLDA0ODw==\"", hash, iterations})
            << Failure::format;
        QTest::newRow("three padding characters")
            << object({"\"salt\":\"AAECAwQFBgcICQoLDA0O===\"", hash, iterations})
            << Failure::format;
        // The doubled backslash leaves an escape for the JSON parser to resolve. The document is
        // therefore valid and the decoded string ends in a real line break, which the Base64 check
        // must refuse.
        QTest::newRow("line break")
            << object({"\"hash\":\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\\n\"", salt,
                       iterations})
            << Failure::format;
    }
    void fromJson() {
        QFETCH(QByteArray, text);
        QFETCH(Failure, failure);
        // Parsing happens before the expected exception is awaited, so each row has to be
        // well-formed JSON; a syntax error would escape from the test here.
        const Json json = parsed(text.constData());
        switch (failure) {
        case Failure::none: {
            const PinHash hash = PinHash::fromJson(json);
            QCOMPARE(hash.salt(), QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
            QCOMPARE(hash.hash(), QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"
                                                      "101112131415161718191a1b1c1d1e1f"));
            QCOMPARE(hash.iterations(), 150000);
            break;
        }
        case Failure::type:
            QVERIFY_THROWS_EXCEPTION(quenvo::TypeError, PinHash::fromJson(json));
            break;
        case Failure::format:
            QVERIFY_THROWS_EXCEPTION(quenvo::FormatError, PinHash::fromJson(json));
            break;
        }
    }

    void ourRecordVerifiesInPython() {
        const PinHash hash = runTask(PinHasher().hash(u"908172"_s));
        // The script gets the PIN, our salt and our count and derives the hash itself; equal
        // Base64 means that both implementations agree on all 32 bytes.
        const QString theirs =
            runPython({u"derive"_s, u"908172"_s, QString::fromLatin1(hash.salt().toBase64()),
                       QString::number(hash.iterations())});
        QCOMPARE(theirs, QString::fromLatin1(hash.hash().toBase64()));
    }

    // The opposite direction: the script chooses the salt and writes the whole record, so this
    // covers the JSON form as well as the derivation.
    void pythonRecordVerifiesHere() {
        const QString record = runPython({u"record"_s, u"736251"_s});
        const PinHash hash = PinHash::fromJson(Json::parse(record.toStdString()));
        QCOMPARE(hash.iterations(), 150000);
        QVERIFY(runTask(PinHasher().verify(u"736251"_s, hash)));
        QVERIFY(!runTask(PinHasher().verify(u"736252"_s, hash)));
    }

    // The derivation takes tens of milliseconds; done on this thread it would finish before
    // the event loop ever ran, so neither would the task be pending nor the timer fire.
    void eventLoopKeepsTurningDuringDerivation_data() {
        QTest::addColumn<bool>("verifying");
        QTest::newRow("hash") << false;
        QTest::newRow("verify") << true;
    }
    void eventLoopKeepsTurningDuringDerivation() {
        QFETCH(bool, verifying);
        // Derived before the timer starts, so the event loop turns of this preparation are not
        // counted as ticks.
        static const PinHash stored = runTask(PinHasher().hash(u"123456"_s));
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();
        // A named object, because the task is stored and awaited in a later statement; a temporary
        // hasher would be gone by then.
        const PinHasher hasher;
        if (verifying) {
            QCoro::Task<bool> task = hasher.verify(u"123456"_s, stored);
            // The check comes right after the call, before the event loop has had a turn: a
            // derivation done on this thread would already have completed the task.
            QVERIFY(!task.isReady());
            QVERIFY(runTask(std::move(task)));
        } else {
            QCoro::Task<PinHash> task = hasher.hash(u"123456"_s);
            QVERIFY(!task.isReady());
            runTask(std::move(task));
        }
        // With an interval of 10 ms, one tick during the wait in runTask is enough to show that
        // this thread stayed free.
        QVERIFY2(ticks > 0, "the timer on this thread never fired while the PIN was derived");
    }
};

QTEST_GUILESS_MAIN(TestPinHasher)
#include "test_pin_hasher.moc"

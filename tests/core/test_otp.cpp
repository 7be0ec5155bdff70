/*
 * Checks one-time codes against the published RFC 4226 and RFC 6238 values, then the rules around
 * them. hotp makes a code from a secret and a counter; totp takes a moment and a period, which
 * timeStep turns into a counter. The two tables therefore agree: t=59 with a period of 30 is
 * counter 1, and its code 94287082 ends in 287082, the code of counter 1. Later slots cover
 * refused arguments, the time left in a step and the grouping of digits.
 */
#include "core/date_time.h"
#include "core/errors.h"
#include "core/otp.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::DateTime;
using quenvo::Otp;
using quenvo::OtpAlgorithm;

namespace {

// The same ten digits repeated and cut to 20, 32 and 64 bytes, the output lengths of SHA-1,
// SHA-256 and SHA-512.
const QByteArray seed20 = "12345678901234567890"_ba;
const QByteArray seed32 = "12345678901234567890123456789012"_ba;
const QByteArray seed64 = "1234567890123456789012345678901234567890123456789012345678901234"_ba;

DateTime utcSeconds(qint64 seconds, qint64 micros = 0) {
    return DateTime::fromMicrosecondsSinceEpoch(seconds * 1'000'000 + micros, true);
}

// If nothing is thrown, the returned marker matches no expected message and the comparison fails.
// name is written on an ArgumentError alone, and an exception of another type passes through to Qt
// Test.
template<typename F> QString argumentErrorOf(F &&call, QString *name = nullptr) {
    try {
        call();
    } catch (const quenvo::ArgumentError &e) {
        if (name) *name = e.name();
        return e.message();
    }
    return u"(no error)"_s;
}

} // namespace

Q_DECLARE_METATYPE(OtpAlgorithm)

class TestOtp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rfc4226_data() {
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<QString>("code");
        const char *codes[] = {"755224", "287082", "359152", "969429", "338314",
                               "254676", "287922", "162583", "399871", "520489"};
        // The counter is also the index into codes. It is a qint64 because the row value must
        // match the column's type.
        for (qint64 c = 0; c < 10; ++c)
            QTest::addRow("counter %lld", c) << c << QString::fromLatin1(codes[c]);
    }
    void rfc4226() {
        QFETCH(qint64, counter);
        QFETCH(QString, code);
        QCOMPARE(Otp::hotp(seed20, counter, 6, OtpAlgorithm::sha1), code);
    }

    void rfc6238_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<OtpAlgorithm>("algorithm");
        QTest::addColumn<QString>("code");
        struct Row {
            qint64 seconds;
            const char *sha1, *sha256, *sha512;
        };
        // The times 1111111109 and 1111111111 lie on either side of a step boundary, 37037037 * 30
        // = 1111111110, so their codes differ although they are two seconds apart.
        const Row rows[] = {
            {59, "94287082", "46119246", "90693936"},
            {1111111109, "07081804", "68084774", "25091201"},
            {1111111111, "14050471", "67062674", "99943326"},
            {1234567890, "89005924", "91819424", "93441116"},
            {2000000000, "69279037", "90698825", "38618901"},  // below 2^31
            {20000000000, "65353130", "77737706", "47863826"}, // above 2^31
        };
        for (const Row &r : rows) {
            QTest::addRow("sha1 t=%lld", r.seconds)
                << r.seconds << OtpAlgorithm::sha1 << QString::fromLatin1(r.sha1);
            QTest::addRow("sha256 t=%lld", r.seconds)
                << r.seconds << OtpAlgorithm::sha256 << QString::fromLatin1(r.sha256);
            QTest::addRow("sha512 t=%lld", r.seconds)
                << r.seconds << OtpAlgorithm::sha512 << QString::fromLatin1(r.sha512);
        }
    }
    void rfc6238() {
        QFETCH(qint64, seconds);
        QFETCH(OtpAlgorithm, algorithm);
        QFETCH(QString, code);
        // The published values use a different seed for each algorithm; with seed20 throughout,
        // the SHA-256 and SHA-512 rows would fail.
        const QByteArray seed = algorithm == OtpAlgorithm::sha1     ? seed20
                                : algorithm == OtpAlgorithm::sha256 ? seed32
                                                                    : seed64;
        QCOMPARE(Otp::totp(seed, utcSeconds(seconds), 30, 8, algorithm), code);
        // Only the instant matters, not the zone it is marked with.
        QCOMPARE(Otp::totp(seed, utcSeconds(seconds).toLocal(), 30, 8, algorithm), code);
    }

    // A code is the truncated value modulo a power of ten, so asking for fewer digits drops digits
    // from the front. The size is compared first because last(6) needs at least six characters.
    void shortCodeIsTheTailOfTheLongOne() {
        for (qint64 counter : {0, 1, 7, 123456}) {
            const QString ten = Otp::hotp(seed20, counter, 10, OtpAlgorithm::sha256);
            QCOMPARE(ten.size(), 10);
            QCOMPARE(Otp::hotp(seed20, counter, 6, OtpAlgorithm::sha256), ten.last(6));
        }
    }

    void leadingZerosAreKept() {
        // RFC 6238, SHA1 at t=1111111109: the 8-digit code starts with a zero.
        const DateTime t = utcSeconds(1111111109);
        QCOMPARE(Otp::totp(seed20, t, 30, 8, OtpAlgorithm::sha1), u"07081804"_s);
        const QString ten = Otp::totp(seed20, t, 30, 10, OtpAlgorithm::sha1);
        QCOMPARE(ten.size(), 10);
        QVERIFY(ten.endsWith(u"07081804"));
        // Counter 2011430 truncates to the value 835.
        QCOMPARE(Otp::hotp(seed20, 2011430, 6, OtpAlgorithm::sha1), u"000835"_s);
        // Ten digits can hold the whole 31-bit value, at most 2147483647, so the zeros before 835
        // are pure padding.
        QCOMPARE(Otp::hotp(seed20, 2011430, 10, OtpAlgorithm::sha1), u"0000000835"_s);
    }

    // The 6 to 10 digits allowed here are a wider range than the 6 to 8 an OtpAccount takes. In
    // the third row both arguments are wrong, which pins down the order of the checks.
    void argumentErrors_data() {
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("5 digits") << qint64(0) << qint64(5) << u"digits"_s
                                  << u"Dozwolone 6–10 cyfr"_s;
        QTest::newRow("11 digits")
            << qint64(0) << qint64(11) << u"digits"_s << u"Dozwolone 6–10 cyfr"_s;
        QTest::newRow("digits checked before counter")
            << qint64(-1) << qint64(11) << u"digits"_s << u"Dozwolone 6–10 cyfr"_s;
        QTest::newRow("negative counter")
            << qint64(-1) << qint64(6) << u"counter"_s << u"Licznik nie może być ujemny"_s;
    }
    void argumentErrors() {
        QFETCH(qint64, counter);
        QFETCH(qint64, digits);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QString actualName;
        // actualName is filled while this comparison runs, so its own check has to come
        // afterwards.
        QCOMPARE(argumentErrorOf([&] { Otp::hotp(seed20, counter, digits, OtpAlgorithm::sha1); },
                                 &actualName),
                 message);
        QCOMPARE(actualName, name);
    }

    void timeStep() {
        // 2024-05-14T12:00:00Z
        const qint64 noon = 1715688000;
        QCOMPARE(Otp::timeStep(utcSeconds(noon), 30), noon / 30);
        // At 29.999 s the step has not changed yet: noon is step 57189600, and 57189601 starts at
        // 30 s sharp.
        QCOMPARE(Otp::timeStep(utcSeconds(noon + 29, 999'000), 30), noon / 30);
        QCOMPARE(Otp::timeStep(utcSeconds(noon + 30), 30), noon / 30 + 1);
        // Before the epoch the division truncates toward zero.
        QCOMPARE(Otp::timeStep(DateTime::fromMicrosecondsSinceEpoch(-500000, true), 30), 0);
        // -31 / 30 truncates to -1, where flooring would give -2.
        QCOMPARE(Otp::timeStep(utcSeconds(-31), 30), -1);
        for (qint64 period : {0, -30}) {
            QString name;
            QCOMPARE(argumentErrorOf([&] { Otp::timeStep(utcSeconds(noon), period); }, &name),
                     u"Okres musi być dodatni"_s);
            QCOMPARE(name, u"period"_s);
            // 99 digits are wrong too, so getting the message about the period shows that totp
            // checks the period before the digits.
            QCOMPARE(argumentErrorOf([&] {
                         Otp::totp(seed20, utcSeconds(noon), period, 99, OtpAlgorithm::sha1);
                     }),
                     u"Okres musi być dodatni"_s);
        }
    }

    // At the start of a step the whole period remains, not 0. In mid step, 10 s of 30 are gone and
    // 20 remain. Before the epoch the count still runs forward: -1 s is second 29 of its step,
    // which leaves 1.
    void secondsRemaining_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<qint64>("remaining");
        QTest::newRow("start of a step") << qint64(1715688000'000000) << qint64(30);
        QTest::newRow("one second before the next") << qint64(1715688029'000000) << qint64(1);
        QTest::newRow("fractions ignored") << qint64(1715688029'900000) << qint64(1);
        QTest::newRow("mid step") << qint64(1715688010'500000) << qint64(20);
        QTest::newRow("epoch") << qint64(0) << qint64(30);
        QTest::newRow("before the epoch") << qint64(-1'000000) << qint64(1);
        // Milliseconds are floored but seconds truncated, so the last second before the
        // epoch counts as second 0.
        QTest::newRow("half a second before the epoch") << qint64(-500000) << qint64(30);
        QTest::newRow("1.5 s before the epoch") << qint64(-1'500000) << qint64(1);
    }
    void secondsRemaining() {
        QFETCH(qint64, micros);
        QFETCH(qint64, remaining);
        QCOMPARE(Otp::secondsRemaining(DateTime::fromMicrosecondsSinceEpoch(micros, true), 30),
                 remaining);
    }

    void secondsRemainingRefusesZeroPeriod() {
        QCOMPARE(argumentErrorOf([] { Otp::secondsRemaining(utcSeconds(100), 0); }),
                 u"Okres musi być dodatni"_s);
    }

    // From six digits up the code is cut at half its length, rounded down: 7 / 2 = 3 gives groups
    // of 3 and 4, 9 / 2 = 4 gives 4 and 5. Five digits stay in one piece.
    void formatCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("5 unchanged") << u"12345"_s << u"12345"_s;
        QTest::newRow("6") << u"123456"_s << u"123 456"_s;
        QTest::newRow("7") << u"1234567"_s << u"123 4567"_s;
        QTest::newRow("8") << u"12345678"_s << u"1234 5678"_s;
        QTest::newRow("9") << u"123456789"_s << u"1234 56789"_s;
        QTest::newRow("10") << u"1234567890"_s << u"12345 67890"_s;
    }
    void formatCode() {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(quenvo::formatCode(code), shown);
    }
};

QTEST_GUILESS_MAIN(TestOtp)
#include "test_otp.moc"

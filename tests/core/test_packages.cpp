/*
 * Checks the sealing and opening of backup and transfer packages and the codes that unlock
 * transfers. Asynchronous calls are either run to their result by runTask or reduced by outcomeOf
 * to a kind and a message, which are compared literally. One transfer package and its code are
 * made before the tests and shared by the transfer tests, which move an injected clock instead of
 * waiting for expiry. To see or forge the content of a package, tests go one level lower and call
 * openWithPassword or sealWithPassword with the package's format string. The last tests check the
 * shape, spread and normalization of transfer codes.
 */
#include "core/json.h"
#include "core/packages.h"
#include "core/sealed_box.h"
#include "support/run_task.h"
#include "support/sealed_outcome.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::DateTime;
using quenvo::OtpAccount;
using quenvo::OtpAlgorithm;
using quenvo::OtpType;
using quenvo::test::runTask;
using Accounts = QList<OtpAccount>;

namespace {

// Fourteen characters long, so it passes the ten-character minimum of sealBackup, and the ł keeps
// a non-ASCII letter in play.
const QString backupPassword = u"hasło do kopii"_s;
// These two strings must equal the purposes that sealTransfer and sealBackup write into the box.
// If they drifted apart, the direct openWithPassword calls below would be refused as the wrong
// kind of file.
const QString transferFormat = u"quenvo-auth/transfer/v1"_s;
const QString backupFormat = u"quenvo-auth/backup/v1"_s;
// Six fraction digits, so that rounding to milliseconds on the way into a package would show in
// the content tests. The dereference relies on this literal being parseable.
const DateTime sealedAt = *DateTime::parseIso8601(u"2026-03-01T10:15:30.123456Z");

// The clock of the sealing device runs on local time; packages must still say UTC.
quenvo::Clock clockAt(qint64 microsecondsAfterSealing) {
    // The returned clock stands still: it holds one instant by value, so repeated readings within
    // a call agree. A negative offset gives a device whose clock is behind the sealing one.
    const DateTime time = sealedAt.addMicroseconds(microsecondsAfterSealing).toLocal();
    return [time] { return time; };
}

// The three accounts differ in type, algorithm, digits (6, 8, 7), period and secret length (20, 32
// and 64 bytes). One has no issuer, one an empty field after the issuer, and one time is written
// without a zone. A field lost or defaulted in a round trip therefore makes the comparison fail.
Accounts sampleAccounts() {
    return {
        OtpAccount(u"0f3a9c1d2e4b5a69788776655443322a"_s, u"GitHub"_s, u"jan@example.com"_s,
                   "12345678901234567890"_ba, OtpType::totp, OtpAlgorithm::sha1, 6, 30, 0,
                   DateTime::parseIso8601(u"2025-01-02T03:04:05.000006Z")),
        OtpAccount(u"id-hotp"_s, u"Zażółć gęślą jaźń"_s, QString(), QByteArray(32, '\x5a'),
                   OtpType::hotp, OtpAlgorithm::sha256, 8, 60, 42,
                   DateTime::parseIso8601(u"2025-06-30T23:59:59.999")),
        OtpAccount(u"id-no-issuer"_s, QString(), u"bez wydawcy"_s, QByteArray(64, '\xa5'),
                   OtpType::totp, OtpAlgorithm::sha512, 7, 300, 0,
                   DateTime::parseIso8601(u"2026-02-28T12:00:00Z")),
    };
}

using quenvo::test::Outcome;
using quenvo::test::outcomeOf;

// Takes the text of a single account from toJson itself, so the content tests pin what surrounds
// it: member names, their order and the separators. An empty list gives [].
QByteArray accountsJson(const Accounts &accounts) {
    QByteArrayList items;
    for (const OtpAccount &account : accounts)
        items << quenvo::json::dump(account.toJson());
    return '[' + items.join(',') + ']';
}

} // namespace

// Qt Test calls initTestCase ahead of the other slots and runs a slot that has a _data partner
// once per row.
class TestPackages : public QObject {
    Q_OBJECT

    QString _code;
    // Sealed at sealedAt and therefore expiring 600 seconds later. Tests must leave it unchanged,
    // since later slots open the same package.
    QString _transfer;

private Q_SLOTS:
    // Sealing includes a slow key derivation. Doing it once here spares the expiry and typing rows
    // a sealing of their own, though they still pay for opening.
    void initTestCase() {
        _code = quenvo::generateTransferCode();
        _transfer = runTask(quenvo::sealTransfer(sampleAccounts(), _code, clockAt(0)));
    }

    void backupRoundTrip() {
        // A backup without accounts is legal: it has to open as an empty list, not be refused.
        for (const Accounts &accounts : {sampleAccounts(), Accounts()}) {
            const QString box = runTask(quenvo::sealBackup(accounts, backupPassword));
            QCOMPARE(runTask(quenvo::openBackup(box, backupPassword)), accounts);
        }
    }

    void backupContent() {
        const Accounts accounts = sampleAccounts();
        const QString box = runTask(quenvo::sealBackup(accounts, backupPassword, clockAt(0)));
        // Opening one level lower gives the decrypted bytes themselves, so member order, spacing
        // and the text of the timestamp are compared exactly. openBackup would return just the
        // parsed accounts.
        const QByteArray content =
            runTask(quenvo::openWithPassword(box, backupPassword, backupFormat));
        QCOMPARE(content, "{\"created\":\"2026-03-01T10:15:30.123456Z\",\"accounts\":"_ba +
                              accountsJson(accounts) + '}');
    }

    void transferContent() {
        // The package is sealed under the normalized code, and openWithPassword uses a password as
        // given, so the code has to be normalized here. openTransfer does that itself.
        const QString code = quenvo::normalizeTransferCode(_code);
        const QByteArray content =
            runTask(quenvo::openWithPassword(_transfer, code, transferFormat));
        // The expiry is the creation time plus ten minutes with the microseconds kept:
        // 10:15:30.123456 becomes 10:25:30.123456.
        QCOMPARE(content, "{\"created\":\"2026-03-01T10:15:30.123456Z\","
                          "\"expires\":\"2026-03-01T10:25:30.123456Z\",\"accounts\":"_ba +
                              accountsJson(sampleAccounts()) + '}');
        // The hyphen is not part of the password.
        QCOMPARE(code.size(), 10);
    }

    // The minimum is ten UTF-16 code units, not ten visible characters. In the emoji row eight
    // digits and one character outside the basic plane make 9 code points but 8 + 2 = 10 units,
    // which is enough.
    void backupPasswordLength_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("9 characters") << u"123456789"_s << false;
        QTest::newRow("10 characters") << u"1234567890"_s << true;
        QTest::newRow("9 code points, 10 code units") << u"12345678😀"_s << true;
        QTest::newRow("10 spaces, not trimmed") << QString(10, u' ') << true;
        // Eleven units with the spaces and nine without them; trimming before the count would
        // refuse this password.
        QTest::newRow("counted before trimming") << u" 123456789 "_s << true;
        QTest::newRow("empty") << QString() << false;
    }
    void backupPasswordLength() {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // Compared with its earlier value and not with zero, because the counter has already moved
        // for packages sealed before.
        const quint64 before = quenvo::sealedBox::derivationsStarted();
        const Outcome sealed = outcomeOf(quenvo::sealBackup(sampleAccounts(), password));
        if (accepted) {
            QCOMPARE(sealed.kind, u"ok"_s);
        } else {
            // A short password is the caller's mistake, hence an argument error, and it has to be
            // noticed before the slow derivation starts.
            QCOMPARE(sealed.kind, u"argument"_s);
            QCOMPARE(sealed.message, u"Hasło musi mieć co najmniej 10 znaków"_s);
            QCOMPARE(quenvo::sealedBox::derivationsStarted(), before);
        }
    }

    void expiry_data() {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("opens");
        // Offsets are in microseconds so that a row can step one unit past the limit: 600,000,000
        // still opens, 600,000,001 does not.
        const qint64 second = 1'000'000;
        QTest::newRow("at once") << qint64(0) << true;
        // The receiving clock may lag behind the sender's. A package that seems to come from a
        // minute in the future still opens.
        QTest::newRow("clock a minute behind") << -60 * second << true;
        QTest::newRow("599 s") << 599 * second << true;
        QTest::newRow("600 s, the instant of expiry") << 600 * second << true;
        QTest::newRow("600 s and 1 us") << 600 * second + 1 << false;
        QTest::newRow("601 s") << 601 * second << false;
        QTest::newRow("a day") << 86400 * second << false;
    }
    void expiry() {
        QFETCH(qint64, elapsed);
        QFETCH(bool, opens);
        if (opens) {
            QCOMPARE(runTask(quenvo::openTransfer(_transfer, _code, clockAt(elapsed))),
                     sampleAccounts());
        } else {
            // With the right code, lateness has a kind of its own, distinct from the decryption
            // error that wrongCode expects.
            const Outcome opened =
                outcomeOf(quenvo::openTransfer(_transfer, _code, clockAt(elapsed)));
            QCOMPARE(opened.kind, u"expired"_s);
            QCOMPARE(opened.message, u"Paczka transferowa wygasła. Wygeneruj nową."_s);
        }
    }

    void transferRoundTrip() {
        const Accounts accounts = sampleAccounts();
        const QString code = quenvo::generateTransferCode();
        // Neither call is given a clock, so the defaults for sealing and opening are exercised
        // together, with a fresh code.
        const QString box = runTask(quenvo::sealTransfer(accounts, code));
        QCOMPARE(runTask(quenvo::openTransfer(box, code)), accounts);
    }

    void codeAsTyped_data() {
        QTest::addColumn<QString>("typed");
        // Reading the generated code in a data slot works because initTestCase has run by then.
        // The typed forms thus change from run to run.
        const QString code = _code;
        QTest::newRow("as shown") << code;
        QTest::newRow("lower case") << code.toLower();
        QTest::newRow("space for the hyphen") << QString(code).replace(u'-', u' ');
        QTest::newRow("without the hyphen") << QString(code).remove(u'-');
        QTest::newRow("pasted with a line break") << u"  "_s + code.toLower() + u"\n"_s;
    }
    void codeAsTyped() {
        QFETCH(QString, typed);
        // One microsecond after sealing, well within the lifetime. Comparing the number of
        // accounts is enough, since a code normalized wrongly would end in a decryption error.
        QCOMPARE(runTask(quenvo::openTransfer(_transfer, typed, clockAt(1))).size(),
                 sampleAccounts().size());
    }

    void wrongCode() {
        QString wrong = quenvo::normalizeTransferCode(_code);
        // Turns a leading A into B and another leading character into A, so the code surely
        // differs yet stays within the generator's alphabet.
        wrong[0] = wrong[0] == u'A' ? u'B' : u'A';
        // 3600 s is past the ten-minute lifetime. The expiry lies inside the encrypted content and
        // cannot be read without the right code, so both rounds end in the same decryption error.
        for (const qint64 elapsed : {qint64(0), qint64(3600) * 1'000'000}) {
            // Expired or not, a wrong code never gets as far as the expiry.
            const Outcome opened =
                outcomeOf(quenvo::openTransfer(_transfer, wrong, clockAt(elapsed)));
            QCOMPARE(opened.kind, u"decryption"_s);
            QCOMPARE(opened.message, u"Nieprawidłowe hasło lub uszkodzone dane"_s);
        }
    }

    void wrongKind() {
        const QString backup = runTask(quenvo::sealBackup({}, backupPassword));
        // Read after the backup is sealed, because sealing derives a key and moves the counter.
        // From here on both calls must be refused by purpose alone, even though each is given the
        // right password.
        const quint64 before = quenvo::sealedBox::derivationsStarted();
        const Outcome asTransfer = outcomeOf(quenvo::openTransfer(backup, backupPassword));
        const Outcome asBackup = outcomeOf(quenvo::openBackup(_transfer, _code));
        for (const Outcome &outcome : {asTransfer, asBackup}) {
            QCOMPARE(outcome.kind, u"format"_s);
            QCOMPARE(outcome.message, u"To nie jest plik tego typu"_s);
        }
        QCOMPARE(quenvo::sealedBox::derivationsStarted(), before);
    }

    // Content that this system never writes, sealed under the right password.
    void foreignContent_data() {
        // An empty message leaves the text unchecked and compares the kind alone. The rows of kind
        // type and ok use that; the format rows name their exact message.
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Far in the future, so that expiry cannot mask the missing accounts member.
        const QByteArray expires = "\"expires\":\"2999-01-01T00:00:00Z\"";
        QTest::newRow("not JSON") << false << "created: today"_ba << u"format"_s
                                  << u"Nieprawidłowy format danych"_s;
        // The byte FF cannot occur in UTF-8, so the content is refused although its JSON
        // punctuation is well formed.
        QTest::newRow("not UTF-8") << false << "{\"accounts\":[\"\xff\"]}"_ba << u"format"_s
                                   << u"Nieprawidłowy format danych"_s;
        QTest::newRow("an array") << false << "[]"_ba << u"type"_s << QString();
        QTest::newRow("no accounts") << false << "{\"created\":\"x\"}"_ba << u"type"_s << QString();
        QTest::newRow("accounts an object")
            << false << "{\"accounts\":{}}"_ba << u"type"_s << QString();
        QTest::newRow("an account that is a number")
            << false << "{\"accounts\":[1]}"_ba << u"type"_s << QString();
        QTest::newRow("an account without secret")
            << false << "{\"accounts\":[{\"id\":\"a\"}]}"_ba << u"type"_s << QString();
        // A bad value inside an account keeps its own message and is not replaced by the general
        // format text.
        QTest::newRow("an account with 9 digits")
            << false << "{\"accounts\":[{\"id\":\"a\",\"secret\":\"JBSWY3DP\",\"digits\":9}]}"_ba
            << u"format"_s << u"Liczba cyfr musi wynosić od 6 do 8"_s;
        // An id and a secret are enough. The other account fields and the package's creation time
        // may be missing.
        QTest::newRow("minimal account, nothing else read")
            << false << "{\"accounts\":[{\"id\":\"a\",\"secret\":\"JBSWY3DP\"}]}"_ba << u"ok"_s
            << QString();
        QTest::newRow("transfer without expires")
            << true << "{\"accounts\":[]}"_ba << u"type"_s << QString();
        QTest::newRow("transfer with unreadable expires")
            << true << "{\"expires\":\"soon\",\"accounts\":[]}"_ba << u"format"_s
            << u"Nieprawidłowy format danych"_s;
        // 11:25:31+01:00 is 10:25:31 UTC. The opening clock, 600 s after sealing, reads
        // 10:25:30.123456, which leaves 0.876544 s.
        QTest::newRow("transfer expiring in another zone")
            << true << "{\"expires\":\"2026-03-01T11:25:31+01:00\",\"accounts\":[]}"_ba << u"ok"_s
            << QString();
        QTest::newRow("transfer without accounts")
            << true << "{" + expires + "}" << u"type"_s << QString();
    }
    void foreignContent() {
        QFETCH(bool, transfer);
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // The transfer is sealed under the normalized form ABCDE23456 and later opened with
        // abcde-23456, so openTransfer must normalize the code before use.
        const QString box =
            runTask(quenvo::sealWithPassword(content, transfer ? u"ABCDE23456"_s : backupPassword,
                                             transfer ? transferFormat : backupFormat));
        const Outcome opened =
            transfer ? outcomeOf(quenvo::openTransfer(box, u"abcde-23456"_s, clockAt(600'000'000)))
                     : outcomeOf(quenvo::openBackup(box, backupPassword));
        QCOMPARE(opened.kind, kind);
        if (!message.isEmpty()) QCOMPARE(opened.message, message);
    }

    void generatedCodes() {
        // The alphabet leaves out I, L, O, 0 and 1: 23 letters and 8 digits make 31 characters.
        static const QRegularExpression shape(
            u"^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{5}-[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{5}$"_s);
        QSet<QChar> seen;
        QSet<QString> codes;
        for (int i = 0; i < 2000; ++i) {
            const QString code = quenvo::generateTransferCode();
            QVERIFY2(shape.match(code).hasMatch(), qPrintable(code));
            for (const QChar c : code)
                if (c != u'-') seen.insert(c);
            codes.insert(code);
        }
        // 20,000 draws: every one of the 31 characters turns up, and codes do not repeat.
        QCOMPARE(seen.size(), 31);
        // There are 31^10, about 8.2e14, possible codes. Among the 1,999,000 pairs a chance repeat
        // has a probability of about 2.4e-9.
        QCOMPARE(codes.size(), 2000);
    }

    // Taking a byte mod 31 would draw A to H with 9/256 each, 28.1% together instead of the
    // fair 8/31 = 25.8%. Over 200,000 characters one standard deviation is 0.1%, so the
    // midway mark lies more than ten of them from either.
    void generatedCharactersAreUniform() {
        qsizetype early = 0;
        qsizetype total = 0;
        for (int i = 0; i < 20'000; ++i) {
            for (const QChar c : quenvo::generateTransferCode()) {
                if (c == u'-') continue;
                ++total;
                // A to H have no gap in the alphabet, so this range covers exactly eight of the 31
                // characters.
                if (c >= u'A' && c <= u'H') ++early;
            }
        }
        const double share = double(early) / double(total);
        // The upper limit lies about midway between the fair 0.258 and the biased 0.281. The lower
        // one mirrors it, so a lean the other way is noticed too.
        QVERIFY2(share < 0.2695, qPrintable(QString::number(share)));
        QVERIFY2(share > 0.2465, qPrintable(QString::number(share)));
    }

    void normalize_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("as generated") << u"ABCDE-FGH23"_s << u"ABCDEFGH23"_s;
        QTest::newRow("lower case and spaces") << u" abcde fgh23 "_s << u"ABCDEFGH23"_s;
        // Characters that a generated code cannot contain are neither dropped nor mapped to
        // similar ones. A misread code therefore stays wrong and fails on opening.
        QTest::newRow("look-alikes kept") << u"il0o1-IL0O1"_s << u"IL0O1IL0O1"_s;
        QTest::newRow("punctuation and tabs") << u"ab.c\tde_f,g"_s << u"ABCDEFG"_s;
        // Upper-casing has to come before the filter to A-Z and 0-9. Filtering first would lose
        // the ß and give STRAE.
        QTest::newRow("full upper-casing") << u"straße"_s << u"STRASSE"_s;
        QTest::newRow("ligature") << u"ﬁ"_s << u"FI"_s;
        // Accents are not stripped to the base letter: ą and ć vanish and b alone remains.
        QTest::newRow("letters outside A-Z dropped") << u"ąbć-ÄÉ"_s << u"B"_s;
        QTest::newRow("full-width digits dropped") << u"１２3"_s << u"3"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void normalize() {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        QCOMPARE(quenvo::normalizeTransferCode(typed), normalized);
    }
};

// The main without a GUI needs no display. The moc file has to be included after it because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPackages)
#include "test_packages.moc"

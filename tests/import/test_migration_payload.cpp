#include "core/date_time.h"
#include "core/errors.h"
#include "core/otp_account.h"
#include "core/otp_auth_uri.h"
#include "import/migration_payload.h"
#include "support/migration_fixtures.h"

#include <QMessageAuthenticationCode>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using quenvo::FormatError;
using quenvo::MigrationBatch;
using quenvo::OtpAccount;
using quenvo::OtpAlgorithm;
using quenvo::OtpType;
using quenvo::SkippedEntry;
namespace migration = quenvo::migration;
namespace fixture = quenvo::test::migration;

// Lets fixture::Entry be a column type that QFETCH can read back; the macro has to stand outside
// the namespaces.
Q_DECLARE_METATYPE(fixture::Entry)

namespace {

const QByteArray rfcKey = QByteArrayLiteral("12345678901234567890");
const QString damaged = u"Kod eksportu kont jest uszkodzony."_s;

// RFC 4226's truncation over Qt's own HMAC, apart from the application's code generator.
QString referenceCode(const fixture::Entry &entry, qint64 step) {
    // These are the numbers written into the export, not values of OtpAlgorithm. Anything but 2
    // and 3 falls back to SHA-1, as the row with algorithm 0 needs.
    const auto hash = entry.algorithm == 2   ? QCryptographicHash::Sha256
                      : entry.algorithm == 3 ? QCryptographicHash::Sha512
                                             : QCryptographicHash::Sha1;
    QByteArray moving(8, '\0');
    // Fills the counter from its last byte backwards to get big-endian order: step 5 becomes seven
    // zero bytes and then 05.
    for (int i = 7; i >= 0; --i, step >>= 8)
        moving[i] = char(step & 0xff);
    const QByteArray mac = QMessageAuthenticationCode::hash(moving, entry.secret, hash);
    // The offset is 0 to 15, so the four bytes read end at index 18 at most, inside even a 20-byte
    // SHA-1 result. The casts to quint8 stop a negative char from spreading its sign, and the 0x7f
    // mask keeps the number within 31 bits.
    const int offset = mac.back() & 0x0f;
    const quint32 binary =
        (quint32(quint8(mac[offset]) & 0x7f) << 24) | (quint32(quint8(mac[offset + 1])) << 16) |
        (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    // Digits is a code, not a count: 2 means eight and other values six. The largest modulus,
    // 100000000, fits in 32 bits, and a remainder of 42 is padded to 000042.
    const int digits = entry.digits == 2 ? 8 : 6;
    quint32 modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    return u"%1"_s.arg(binary % modulus, digits, 10, QChar(u'0'));
}

// The braces fill Entry as secret, name, issuer, unlike the parameter order; swapping the two
// strings would still compile. Fields not given keep the defaults of Entry, which the first row of
// entries_data expects to mean TOTP, SHA-1 and six digits.
fixture::Entry entry(QString issuer, QString name, QByteArray secret = rfcKey) {
    return {std::move(secret), std::move(name), std::move(issuer)};
}

// A FormatError from either half reaches the caller, and a link that fails to parse does not touch
// the batch.
MigrationBatch::Added addLink(MigrationBatch &batch, const QString &link) {
    return batch.add(migration::parseLink(link));
}

} // namespace

// Qt Test runs a slot that has a _data partner once per row of that table. The class has no data
// members, so no test depends on another having run.
class TestMigrationPayload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each entry imports to exactly the account it describes, whose codes are those of its
    // secret.
    void entries_data() {
        QTest::addColumn<fixture::Entry>("written");
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<OtpType>("type");
        QTest::addColumn<OtpAlgorithm>("algorithm");
        QTest::addColumn<qint64>("digits");

        fixture::Entry plain = entry(u"Bank"_s, u"jan@example.com"_s);
        QTest::newRow("totp sha1 6") << plain << u"Bank"_s << u"jan@example.com"_s << OtpType::totp
                                     << OtpAlgorithm::sha1 << qint64(6);
        fixture::Entry sha256 = entry(u"Sklep"_s, u"ola"_s, QByteArray(32, '\x5a'));
        sha256.algorithm = 2;
        sha256.digits = 2;
        QTest::newRow("totp sha256 8") << sha256 << u"Sklep"_s << u"ola"_s << OtpType::totp
                                       << OtpAlgorithm::sha256 << qint64(8);
        fixture::Entry sha512 = entry(u"Poczta"_s, u"ewa"_s, QByteArray(64, '\x33'));
        sha512.algorithm = 3;
        QTest::newRow("totp sha512 6") << sha512 << u"Poczta"_s << u"ewa"_s << OtpType::totp
                                       << OtpAlgorithm::sha512 << qint64(6);
        fixture::Entry hotp = entry(u"VPN"_s, u"admin"_s);
        hotp.type = 1;
        hotp.counter = 5;
        QTest::newRow("hotp counter 5")
            << hotp << u"VPN"_s << u"admin"_s << OtpType::hotp << OtpAlgorithm::sha1 << qint64(6);
        fixture::Entry polish = entry(u"Zażółć gęślą"_s, u"jaźń 🔐"_s);
        QTest::newRow("polish and emoji") << polish << u"Zażółć gęślą"_s << u"jaźń 🔐"_s
                                          << OtpType::totp << OtpAlgorithm::sha1 << qint64(6);
        // With no issuer field, the part before the colon becomes the issuer and the space after
        // it is dropped.
        QTest::newRow("issuer in the name only")
            << entry(QString(), u"Bank: jan"_s) << u"Bank"_s << u"jan"_s << OtpType::totp
            << OtpAlgorithm::sha1 << qint64(6);
        QTest::newRow("issuer before the name")
            << entry(u"Bank"_s, u"Bank:jan"_s) << u"Bank"_s << u"jan"_s << OtpType::totp
            << OtpAlgorithm::sha1 << qint64(6);
        // Only a prefix equal to the issuer is cut from the name; praca differs from Bank, so the
        // name stays whole.
        QTest::newRow("another prefix stays")
            << entry(u"Bank"_s, u"praca:jan"_s) << u"Bank"_s << u"praca:jan"_s << OtpType::totp
            << OtpAlgorithm::sha1 << qint64(6);
        fixture::Entry unspecified = entry(u"Gra"_s, u"kuba"_s);
        unspecified.algorithm = 0;
        unspecified.digits = 0;
        QTest::newRow("unspecified algorithm and digits")
            << unspecified << u"Gra"_s << u"kuba"_s << OtpType::totp << OtpAlgorithm::sha1
            << qint64(6);
    }
    void entries() {
        QFETCH(fixture::Entry, written);
        QFETCH(QString, issuer);
        QFETCH(QString, name);
        QFETCH(OtpType, type);
        QFETCH(OtpAlgorithm, algorithm);
        QFETCH(qint64, digits);
        // The numbers after the list are batch size, index and batch id: a single code, at place
        // 0, of set 42.
        const quenvo::MigrationPayload payload =
            migration::parseLink(fixture::link(QList{written}, 1, 0, 42));
        QVERIFY(payload.entries.skipped.isEmpty());
        QCOMPARE(payload.entries.accounts.size(), 1);
        const OtpAccount &account = payload.entries.accounts.first();
        QCOMPARE(account.issuer(), issuer);
        QCOMPARE(account.name(), name);
        QCOMPARE(account.secret(), written.secret);
        QCOMPARE(account.type(), type);
        QCOMPARE(account.algorithm(), algorithm);
        QCOMPARE(account.digits(), digits);
        QCOMPARE(account.period(), qint64(30));
        QCOMPARE(account.counter(), written.counter);
        // An HOTP code comes from the stored counter, so an empty time is enough.
        if (type == OtpType::hotp) {
            QCOMPARE(account.codeAt({}), referenceCode(written, written.counter));
        } else {
            // 59 / 30 is 1 and 1111111109 / 30 is 37037036, each the last second of its step, so
            // rounding up instead of down would give a different code.
            for (const qint64 seconds : {qint64(59), qint64(1111111109), qint64(2000000000)}) {
                const auto time =
                    quenvo::DateTime::fromMicrosecondsSinceEpoch(seconds * 1000000, true);
                QCOMPARE(account.codeAt(time), referenceCode(written, seconds / 30));
            }
        }
        QCOMPARE(payload.batchSize, qint64(1));
        QCOMPARE(payload.batchId, qint64(42));
    }

    // What this application cannot show is listed with its reason, beside what it can.
    void unsupportedEntriesAreSkipped_data() {
        QTest::addColumn<fixture::Entry>("written");
        QTest::addColumn<QString>("reason");
        fixture::Entry md5 = entry(u"Stary"_s, u"jan"_s);
        md5.algorithm = 4;
        QTest::newRow("md5") << md5 << u"Algorytm MD5 nie jest obsługiwany."_s;
        fixture::Entry algorithm = entry(u"Stary"_s, u"jan"_s);
        algorithm.algorithm = 9;
        QTest::newRow("unknown algorithm") << algorithm << u"Nieobsługiwany algorytm."_s;
        fixture::Entry digits = entry(u"Stary"_s, u"jan"_s);
        digits.digits = 3;
        QTest::newRow("unknown digits") << digits << u"Nieobsługiwana liczba cyfr."_s;
        // Type 0 gets no default, unlike algorithm 0 and digits 0, which are accepted in
        // entries_data.
        for (const quint64 type : {quint64(0), quint64(3)}) {
            fixture::Entry unknown = entry(u"Stary"_s, u"jan"_s);
            unknown.type = type;
            QTest::addRow("type %llu", type)
                << unknown << u"Nieobsługiwany typ kodu (tylko TOTP i HOTP)."_s;
        }
        fixture::Entry negative = entry(u"Stary"_s, u"jan"_s);
        negative.type = 1;
        negative.counter = -1;
        QTest::newRow("negative counter") << negative << u"Licznik nie może być ujemny"_s;
        fixture::Entry longName = entry(u"Stary"_s, QString(257, u'a'));
        QTest::newRow("name too long") << longName << u"Nazwa jest za długa (ponad 256 znaków)."_s;
    }
    void unsupportedEntriesAreSkipped() {
        QFETCH(fixture::Entry, written);
        QFETCH(QString, reason);
        const fixture::Entry good = entry(u"Bank"_s, u"jan"_s);
        // Good entries stand on both sides of the bad one, so parsing has to carry on after a
        // skipped entry and keep what it read before.
        const quenvo::MigrationPayload payload =
            migration::parseLink(fixture::link(QList{good, written, good}));
        QCOMPARE(payload.entries.accounts.size(), 2);
        QCOMPARE(payload.entries.skipped.size(), 1);
        QCOMPARE(payload.entries.skipped.first().reason, reason);
        // Only the start is compared because the name in brackets differs between rows, being 257
        // letters long in one.
        QVERIFY(payload.entries.skipped.first().name.startsWith(u"Stary ("_s));
    }

    // Damaged codes are refused as a whole, with a sentence.
    void damagedInput_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        const QByteArray good = fixture::message(QList{entry(u"Bank"_s, u"jan"_s)});
        // Appends one faulty field to an otherwise valid entry, so that this field alone causes
        // the refusal.
        const auto withField = [&](const QByteArray &field) {
            return fixture::link(
                fixture::bytesField(1, fixture::parameters(entry(u"A"_s, u"b"_s)) + field));
        };
        QTest::newRow("truncated") << fixture::link(good.first(good.size() - 12)) << damaged;
        // Hex 18 opens field 3 as a varint, and 80 promises another byte that does not come.
        QTest::newRow("truncated varint") << fixture::link(good + "\x18\x80") << damaged;
        QTest::newRow("length past the end") << fixture::link("\x0a\x7f" + good) << damaged;
        QTest::newRow("secret as a number") << withField(fixture::varintField(1, 5)) << damaged;
        QTest::newRow("name as a number") << withField(fixture::varintField(2, 5)) << damaged;
        QTest::newRow("digits as bytes") << withField(fixture::bytesField(5, "6")) << damaged;
        QTest::newRow("entry as a number")
            << fixture::link(fixture::varintField(1, 1) + good) << damaged;
        QTest::newRow("batch size as bytes")
            << fixture::link(good + fixture::bytesField(3, "x")) << damaged;
        // Wire type 3, the start of a group, is refused rather than passed over like the unknown
        // fields in toleratedForms.
        QTest::newRow("group") << fixture::link(good + fixture::key(9, 3)) << damaged;
        QTest::newRow("field zero") << fixture::link(fixture::varintField(0, 1) + good) << damaged;
        // A 64-bit varint takes at most ten bytes; here ten bytes of ff each announce another, and
        // 01 is the eleventh.
        QTest::newRow("eleven-byte varint")
            << fixture::link(good + "\x10" + QByteArray(10, '\xff') + "\x01") << damaged;
        // Hex c3 starts a two-byte character, but 28 cannot continue it; the name is refused, not
        // repaired with replacement characters.
        QTest::newRow("name not utf-8") << withField(fixture::bytesField(2, "\xc3\x28")) << damaged;
        // Places count from zero, so a set of 2 has places 0 and 1.
        QTest::newRow("index past the size")
            << fixture::link(QList{entry(u"Bank"_s, u"jan"_s)}, 2, 2, 1) << damaged;
        QTest::newRow("negative size")
            << fixture::link(QList{entry(u"Bank"_s, u"jan"_s)}, -3, 0, 1) << damaged;
        // A missing key refuses the whole link, where an unsupported entry is merely skipped. The
        // isolates U+2068 and U+2069 around the name keep a right-to-left name from reordering the
        // sentence.
        QTest::newRow("empty secret")
            << fixture::link(QList{entry(u"Bank"_s, u"jan"_s, QByteArray())})
            << u"Konto „\u2068Bank (jan)\u2069” w eksporcie nie ma klucza."_s;
        QTest::newRow("empty secret, no names")
            << fixture::link(QList{entry(QString(), QString(), QByteArray())})
            << u"Jedno z kont w eksporcie nie ma klucza."_s;
        QTest::newRow("not base64") << u"otpauth-migration://offline?data=ab*cd"_s << damaged;
        QTest::newRow("broken escape") << u"otpauth-migration://offline?data=ab%zz"_s << damaged;
        QTest::newRow("no data") << u"otpauth-migration://offline?x=1"_s
                                 << u"W linku eksportu brakuje danych (data)."_s;
        QTest::newRow("empty data") << u"otpauth-migration://offline?data="_s
                                    << u"W linku eksportu brakuje danych (data)."_s;
        QTest::newRow("other host") << u"otpauth-migration://online?data=AA"_s
                                    << u"To nie jest link eksportu kont (otpauth-migration://)."_s;
        QTest::newRow("account link")
            << u"otpauth://totp/a?secret=JBSWY3DP"_s
            << u"To nie jest link eksportu kont (otpauth-migration://)."_s;
        // The letter A is valid Base64, so the length is what gets refused, with its own sentence
        // instead of the one for damage.
        QTest::newRow("too long") << u"otpauth-migration://offline?data="_s + QString(9000, u'A')
                                  << u"Link eksportu jest za długi."_s;
    }
    void damagedInput() {
        QFETCH(QString, link);
        QFETCH(QString, message);
        try {
            migration::parseLink(link);
            QFAIL("accepted");
        } catch (const FormatError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    // Fields the description does not name are passed over, of every wire type; letter case
    // of the scheme, white space around the link and URL-safe Base64 are accepted.
    void toleratedForms() {
        // The fields use wire types 0, 2, 1 and 5. The last two carry no length, so the reader
        // must step over exactly 8 and 4 bytes to find the next key.
        const QByteArray extra = fixture::varintField(20, 3) + fixture::bytesField(21, "x") +
                                 fixture::key(22, 1) + QByteArray(8, 'a') + fixture::key(23, 5) +
                                 QByteArray(4, 'b');
        // The extra fields go inside the entry and after it, so both levels have to pass over
        // them. The outer message has no batch size, index or id and is still accepted.
        QByteArray inner = fixture::parameters(entry(u"Bank"_s, u"jan"_s)) + extra;
        const QByteArray message = fixture::bytesField(1, inner) + extra;
        QCOMPARE(migration::parseLink(fixture::link(message)).entries.accounts.size(), 1);
        QByteArray safe =
            message.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const QString link =
            u"  OTPAUTH-MIGRATION://offline?data="_s + QString::fromLatin1(safe) + u"\n"_s;
        QVERIFY(migration::isMigrationLink(link));
        QCOMPARE(migration::parseLink(link).entries.accounts.first().issuer(), u"Bank"_s);
    }

    // The single-account parser keeps its own answer to these links.
    void recognisedBeforeTheLinkParser() {
        const QString link = fixture::link(QList{entry(u"a"_s, u"b"_s)});
        QVERIFY(migration::isMigrationLink(link));
        // The scheme alone decides, as there is no host or data here; a true answer does not mean
        // that parseLink will accept the link.
        QVERIFY(migration::isMigrationLink(u"\tOtpAuth-Migration:whatever"_s));
        QVERIFY(!migration::isMigrationLink(u"otpauth://totp/x?secret=A"_s));
        QVERIFY(!migration::isMigrationLink(u"https://example.com"_s));
        try {
            // The single-account parser throws on such links, so code that takes both kinds has to
            // ask isMigrationLink first.
            quenvo::OtpAuthUri::parse(link);
            QFAIL("accepted");
        } catch (const FormatError &error) {
            QCOMPARE(error.message(),
                     u"Eksport z Google Authenticator nie jest jeszcze obsługiwany"_s);
        }
    }

    // A set of three codes, read in any order, is complete after its third.
    void batchInAnyOrder_data() {
        QTest::addColumn<QList<int>>("order");
        // next_permutation stops after the last ordering, so the list must start sorted for the
        // loop to visit all six.
        QList<int> order{0, 1, 2};
        do {
            QTest::addRow("%d%d%d", order[0], order[1], order[2]) << order;
        } while (std::next_permutation(order.begin(), order.end()));
    }
    void batchInAnyOrder() {
        QFETCH(QList<int>, order);
        QList<QString> codes;
        // One account per code, at place i of a set of three; the id -17 checks that negative ids
        // work.
        for (int i = 0; i < 3; ++i)
            codes.append(fixture::link(QList{entry(u"Serwis %1"_s.arg(i), u"jan"_s)}, 3, i, -17));
        MigrationBatch batch;
        QStringList issuers;
        const QStringList missing{u"Brakuje jeszcze 2 z 3 kodów eksportu."_s,
                                  u"Brakuje jeszcze 1 z 3 kodów eksportu."_s, QString()};
        for (int step = 0; step < 3; ++step) {
            const MigrationBatch::Added added = addLink(batch, codes[order[step]]);
            QVERIFY(!added.repeated);
            // add() returns the accounts of the code just read, not of the whole set, so the
            // caller has to gather them.
            for (const OtpAccount &account : added.entries.accounts)
                issuers.append(account.issuer());
            QCOMPARE(batch.missingText(), missing[step]);
            QCOMPARE(batch.isComplete(), step == 2);
        }
        // Accounts arrive in reading order, which differs from row to row.
        issuers.sort();
        QCOMPARE(issuers, (QStringList{u"Serwis 0"_s, u"Serwis 1"_s, u"Serwis 2"_s}));
        QCOMPARE(batch.received(), qint64(3));
    }

    // A code read again brings nothing; a code of another export is refused while the set is
    // incomplete, and starts a new set once it is complete.
    void repeatedAndForeignCodes() {
        const QString first = fixture::link(QList{entry(u"A"_s, u"a"_s)}, 3, 0, 5);
        const QString second = fixture::link(QList{entry(u"B"_s, u"b"_s)}, 3, 1, 5);
        const QString third = fixture::link(QList{entry(u"C"_s, u"c"_s)}, 3, 2, 5);
        const QString foreign = fixture::link(QList{entry(u"X"_s, u"x"_s)}, 2, 0, 6);
        // Same set and place, other content: a second export that happens to share its number.
        const QString impostor = fixture::link(QList{entry(u"Y"_s, u"y"_s)}, 3, 0, 5);
        MigrationBatch batch;
        QCOMPARE(addLink(batch, first).entries.accounts.size(), 1);
        const MigrationBatch::Added again = addLink(batch, first);
        QVERIFY(again.repeated);
        QVERIFY(again.entries.accounts.isEmpty());
        QCOMPARE(batch.received(), qint64(1));
        // foreign has another id and size. impostor shares id 5, size 3 and place 0 with first, so
        // only its content tells it from a repeat.
        for (const QString &other : {foreign, impostor}) {
            try {
                addLink(batch, other);
                QFAIL("a code of another export was taken");
            } catch (const FormatError &error) {
                QCOMPARE(error.message(), u"Ten kod pochodzi z innego eksportu. Brakuje jeszcze "
                                          u"2 z 3 kodów eksportu."_s);
            }
            // A refused code must leave the batch as it was, so that the missing codes can still
            // be added.
            QCOMPARE(batch.received(), qint64(1));
            QCOMPARE(batch.total(), qint64(3));
        }
        addLink(batch, second);
        addLink(batch, third);
        QVERIFY(batch.isComplete());
        // A repeat is recognised after completion too; taken for a new export, it would replace
        // the finished set.
        QVERIFY(addLink(batch, second).repeated);
        const MigrationBatch::Added next = addLink(batch, foreign);
        QVERIFY(!next.repeated);
        QCOMPARE(next.entries.accounts.first().issuer(), u"X"_s);
        // The new set takes its size, 2, from the foreign code and has one code received.
        QCOMPARE(batch.missingText(), u"Brakuje jeszcze 1 z 2 kodów eksportu."_s);
    }
};

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestMigrationPayload)
#include "test_migration_payload.moc"

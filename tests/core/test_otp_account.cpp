/*
 * Checks how an OtpAccount is built, stored as JSON, copied, compared and shown. The constructor
 * refuses values out of range with a FormatError, and fromJson and copyWith answer such values in
 * the same way. errorOf turns what a call throws into a Kind and a message, so that tables can
 * list the expected failure. codeAt works from the stored counter or from the given moment,
 * depending on the account's type, and the RFC seed makes its codes known in advance.
 */
#include "core/base32.h"
#include "core/errors.h"
#include "core/otp.h"
#include "core/otp_account.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::DateTime;
using quenvo::Json;
using quenvo::OtpAccount;
using quenvo::OtpAlgorithm;
using quenvo::OtpType;

namespace {

const QByteArray rfcSeed = "12345678901234567890"_ba;

// The defaults make a valid account, so a test names just the values it is about. No creation time
// is passed; the constructor supplies one.
OtpAccount makeAccount(qint64 digits = 6, qint64 period = 30, qint64 counter = 0,
                       OtpType type = OtpType::totp, const QByteArray &secret = rfcSeed) {
    return OtpAccount(u"id-1"_s, u"GitHub"_s, u"jan"_s, secret, type, OtpAlgorithm::sha1, digits,
                      period, counter);
}

// at throws on a missing key and get on a value that is not a string, so a wrong document fails
// the test and does not pass as empty text.
QString text(const Json &json, const char *key) {
    return QString::fromStdString(json.at(key).get<std::string>());
}

enum class Kind { none, format, type, argument };

// Without an exception the message is a null QString, which compares equal to an empty one.
// Exceptions of other types are not caught and fail the test.
template<typename F> std::pair<Kind, QString> errorOf(F &&call) {
    try {
        call();
    } catch (const quenvo::FormatError &e) {
        return {Kind::format, e.message()};
    } catch (const quenvo::TypeError &e) {
        return {Kind::type, e.message()};
    } catch (const quenvo::ArgumentError &e) {
        return {Kind::argument, e.message()};
    }
    return {Kind::none, {}};
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestOtpAccount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first row is wrong in all four values and expects the complaint about the secret; the
    // second shows that digits are checked before the period. An empty message marks values to be
    // accepted, here the limits: 6 and 8 digits, periods of 1 and 300.
    void validate_data() {
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<qint64>("period");
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty secret")
            << QByteArray() << qint64(5) << qint64(0) << qint64(-1) << u"Brak klucza"_s;
        QTest::newRow("5 digits and period 0: digits first")
            << rfcSeed << qint64(5) << qint64(0) << qint64(0)
            << u"Liczba cyfr musi wynosić od 6 do 8"_s;
        QTest::newRow("9 digits") << rfcSeed << qint64(9) << qint64(30) << qint64(0)
                                  << u"Liczba cyfr musi wynosić od 6 do 8"_s;
        QTest::newRow("period 0") << rfcSeed << qint64(6) << qint64(0) << qint64(0)
                                  << u"Okres musi wynosić od 1 do 300 sekund"_s;
        QTest::newRow("period 301") << rfcSeed << qint64(6) << qint64(301) << qint64(0)
                                    << u"Okres musi wynosić od 1 do 300 sekund"_s;
        QTest::newRow("negative counter")
            << rfcSeed << qint64(6) << qint64(30) << qint64(-1) << u"Licznik nie może być ujemny"_s;
        QTest::newRow("8 digits, period 300")
            << rfcSeed << qint64(8) << qint64(300) << qint64(0) << QString();
        QTest::newRow("6 digits, period 1")
            << rfcSeed << qint64(6) << qint64(1) << qint64(0) << QString();
    }
    void validate() {
        QFETCH(QByteArray, secret);
        QFETCH(qint64, digits);
        QFETCH(qint64, period);
        QFETCH(qint64, counter);
        QFETCH(QString, message);
        // Both types obey the same rules: a counter account with period 0 is refused although its
        // codes do not depend on time, and a time-based one is refused for a negative counter.
        for (OtpType type : {OtpType::totp, OtpType::hotp}) {
            const auto [kind, text] =
                errorOf([&] { makeAccount(digits, period, counter, type, secret); });
            QCOMPARE(kind, message.isEmpty() ? Kind::none : Kind::format);
            QCOMPARE(text, message);
        }
    }

    void ownsItsSecret() {
        QByteArray secret = "abc"_ba;
        const OtpAccount account = makeAccount(6, 30, 0, OtpType::totp, secret);
        // Copies of a QByteArray share their data until one is written to. This write detaches
        // secret, so an account holding a copy keeps abc, while one holding a reference would now
        // show xbc.
        secret[0] = 'x';
        QCOMPARE(account.secret(), "abc"_ba);
    }

    void toJsonKeysInOrder() {
        const OtpAccount account(OtpAccount::newId(), u"GitHub"_s, u"jan"_s, "foo"_ba,
                                 OtpType::totp, OtpAlgorithm::sha1, 6, 30, 0);
        const Json json = account.toJson();
        QStringList keys;
        for (const auto &item : json.items())
            keys << QString::fromStdString(item.key());
        // This order is not alphabetical, so Json has to keep the order of insertion; a sorted map
        // would put algorithm first.
        QCOMPARE(keys, QStringList({u"id"_s, u"issuer"_s, u"name"_s, u"secret"_s, u"type"_s,
                                    u"algorithm"_s, u"digits"_s, u"period"_s, u"counter"_s,
                                    u"createdAt"_s}));
        // Base32 of foo without its === padding.
        QCOMPARE(text(json, "secret"), u"MZXW6"_s);
        QCOMPARE(text(json, "type"), u"totp"_s);
        QCOMPARE(text(json, "algorithm"), u"SHA1"_s);
        QVERIFY(json["digits"].is_number_integer());
        QVERIFY(text(json, "createdAt").endsWith(u'Z'));
    }

    void fromJsonDefaults() {
        const DateTime before = DateTime::nowUtc();
        const OtpAccount account = OtpAccount::fromJson(Json{{"id", "x"}, {"secret", "MZXW6"}});
        const DateTime after = DateTime::nowUtc();
        QCOMPARE(account.id(), u"x"_s);
        QCOMPARE(account.issuer(), QString());
        QCOMPARE(account.name(), QString());
        QCOMPARE(account.secret(), "foo"_ba);
        QCOMPARE(account.type(), OtpType::totp);
        QCOMPARE(account.algorithm(), OtpAlgorithm::sha1);
        QCOMPARE(account.digits(), 6);
        QCOMPARE(account.period(), 30);
        QCOMPARE(account.counter(), 0);
        QVERIFY(account.createdAt().isUtc());
        // The creation time is taken during the call, so the test can do no more than bracket it
        // between two readings of the clock.
        QVERIFY(!account.createdAt().isBefore(before) && !account.createdAt().isAfter(after));
    }

    // For an optional field null means the same as a missing key; for id it is an error, as
    // fromJsonErrors shows. The fields not compared here must at least be read without an
    // exception.
    void fromJsonNullsAreDefaults() {
        const Json json = Json::parse(R"({"id":"x","issuer":null,"name":null,"secret":"MZXW6",
            "type":null,"algorithm":null,"digits":null,"period":null,"counter":null,"createdAt":null})");
        const OtpAccount account = OtpAccount::fromJson(json);
        QCOMPARE(account.issuer(), QString());
        QCOMPARE(account.digits(), 6);
    }

    // Case and hyphens do not matter, but spaces do. An unknown name turns into SHA1 without an
    // error, so the account loads and its codes are computed with SHA1.
    void fromJsonAlgorithm_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<OtpAlgorithm>("algorithm");
        QTest::newRow("md5 falls back to sha1") << u"md5"_s << OtpAlgorithm::sha1;
        QTest::newRow("sha-512") << u"sha-512"_s << OtpAlgorithm::sha512;
        QTest::newRow("Sha256") << u"Sha256"_s << OtpAlgorithm::sha256;
        QTest::newRow("leading space falls back") << u" SHA256"_s << OtpAlgorithm::sha1;
    }
    void fromJsonAlgorithm() {
        QFETCH(QString, name);
        QFETCH(OtpAlgorithm, algorithm);
        const Json json{{"id", "x"}, {"secret", "MZXW6"}, {"algorithm", name.toStdString()}};
        QCOMPARE(OtpAccount::fromJson(json).algorithm(), algorithm);
    }

    // The lookup reports an unknown name as nullopt; the fallback to sha1 belongs to fromJson. A
    // caller that must not guess can therefore use the lookup directly.
    void algorithmFromName() {
        QCOMPARE(quenvo::otpAlgorithmFromName(u"sha-256"), OtpAlgorithm::sha256);
        QCOMPARE(quenvo::otpAlgorithmFromName(u" SHA1"), std::nullopt);
        QCOMPARE(quenvo::otpAlgorithmFromName(u"SHA_1"), std::nullopt);
        QCOMPARE(quenvo::otpAlgorithmFromName(u""), std::nullopt);
    }

    // Kind::type covers a wrong JSON type or a missing required key, Kind::argument an unknown
    // type name, and Kind::format a value of the right JSON type that breaks a rule. Unlike the
    // algorithm, the type has no fallback: capitals are enough to have it refused.
    void fromJsonErrors_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("not an object") << u"[1]"_s << Kind::type;
        QTest::newRow("no id") << uR"({"secret":"MZXW6"})"_s << Kind::type;
        QTest::newRow("null id") << uR"({"id":null,"secret":"MZXW6"})"_s << Kind::type;
        QTest::newRow("numeric id") << uR"({"id":7,"secret":"MZXW6"})"_s << Kind::type;
        QTest::newRow("no secret") << uR"({"id":"x"})"_s << Kind::type;
        QTest::newRow("issuer not a string")
            << uR"({"id":"x","secret":"MZXW6","issuer":1})"_s << Kind::type;
        QTest::newRow("digits 6.0")
            << uR"({"id":"x","secret":"MZXW6","digits":6.0})"_s << Kind::type;
        QTest::newRow("digits as text")
            << uR"({"id":"x","secret":"MZXW6","digits":"6"})"_s << Kind::type;
        // 2^63 is one more than the largest qint64 and would turn negative in a cast. It is
        // refused for its type, not for being outside 1 to 300.
        QTest::newRow("period 2^63")
            << uR"({"id":"x","secret":"MZXW6","period":9223372036854775808})"_s << Kind::type;
        QTest::newRow("createdAt not a string")
            << uR"({"id":"x","secret":"MZXW6","createdAt":5})"_s << Kind::type;
        QTest::newRow("type in capitals")
            << uR"({"id":"x","secret":"MZXW6","type":"TOTP"})"_s << Kind::argument;
        QTest::newRow("bad secret") << uR"({"id":"x","secret":"MZXW0"})"_s << Kind::format;
        QTest::newRow("digits 9") << uR"({"id":"x","secret":"MZXW6","digits":9})"_s << Kind::format;
    }
    void fromJsonErrors() {
        QFETCH(QString, json);
        QFETCH(Kind, kind);
        // Parsed outside errorOf, so a slip in a row's JSON cannot pass for an error raised by
        // fromJson.
        const Json value = Json::parse(json.toStdString());
        QCOMPARE(errorOf([&] { OtpAccount::fromJson(value); }).first, kind);
    }

    // Spaces and lower case are accepted on reading but not kept: the decoded bytes are encoded
    // afresh, in capitals and without gaps.
    void fromJsonLenientSecret() {
        const Json json{{"id", "x"}, {"secret", "mzxw 6ytb oi"}};
        const OtpAccount account = OtpAccount::fromJson(json);
        QCOMPARE(account.secret(), "foobar"_ba);
        QCOMPARE(text(account.toJson(), "secret"), u"MZXW6YTBOI"_s);
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("writtenBack");
        QTest::newRow("utc with microseconds")
            << u"2025-03-01T13:05:09.123456Z"_s << u"2025-03-01T13:05:09.123456Z"_s;
        QTest::newRow("local stays local")
            << u"2025-03-01T14:05:09.123"_s << u"2025-03-01T14:05:09.123"_s;
        // 15:05:09 at +02:00 is 13:05:09Z: the moment survives, the offset does not.
        QTest::newRow("offset becomes utc")
            << u"2025-03-01T15:05:09+02:00"_s << u"2025-03-01T13:05:09.000Z"_s;
    }
    void roundTrip() {
        QFETCH(QString, createdAt);
        QFETCH(QString, writtenBack);
        // The type, algorithm, digits, period and counter all differ from the defaults. A field
        // lost by toJson would come back as its default and make second differ from first.
        const Json json{{"id", "abc"},
                        {"issuer", "Bank ąę"},
                        {"name", "jan@example.pl"},
                        {"secret", "MZXW6"},
                        {"type", "hotp"},
                        {"algorithm", "SHA512"},
                        {"digits", 8},
                        {"period", 60},
                        {"counter", 42},
                        {"createdAt", createdAt.toStdString()}};
        const OtpAccount first = OtpAccount::fromJson(json);
        QCOMPARE(text(first.toJson(), "createdAt"), writtenBack);
        const OtpAccount second = OtpAccount::fromJson(first.toJson());
        QCOMPARE(second, first);
        QCOMPARE(second.createdAt().isUtc(), first.createdAt().isUtc());
        QCOMPARE(second.issuer(), u"Bank ąę"_s);
    }

    // Text that is not a date is replaced by the current UTC time, whereas a number in createdAt
    // is a type error.
    void unreadableCreatedAtIsNow() {
        const DateTime before = DateTime::nowUtc();
        for (const char *text : {"", "wczoraj"}) {
            const OtpAccount a =
                OtpAccount::fromJson(Json{{"id", "x"}, {"secret", "MZXW6"}, {"createdAt", text}});
            QVERIFY(a.createdAt().isUtc());
            QVERIFY(!a.createdAt().isBefore(before));
        }
    }

    void copyWith() {
        const OtpAccount original = makeAccount(6, 30, 3, OtpType::hotp);
        // The arguments are issuer, name and counter, and nullopt keeps the original's value. An
        // empty string is a value of its own: further down it blanks the issuer and the name.
        const OtpAccount next = original.copyWith(std::nullopt, std::nullopt, 4);
        QCOMPARE(next.counter(), 4);
        QCOMPARE(next.id(), original.id());
        QCOMPARE(next.secret(), original.secret());
        QCOMPARE(next.createdAt(), original.createdAt());
        QCOMPARE(next.issuer(), original.issuer());
        QCOMPARE(next.name(), original.name());
        QCOMPARE(original.counter(), 3);

        const OtpAccount blank = original.copyWith(QString(), QString());
        QCOMPARE(blank.displayTitle(), QString());
        QCOMPARE(blank.counter(), 3);
        QCOMPARE(errorOf([&] { original.copyWith(std::nullopt, std::nullopt, -1); }),
                 std::pair(Kind::format, u"Licznik nie może być ujemny"_s));
    }

    // A different secret, or an issuer that differs just in case, makes another account. The id,
    // type, algorithm, digits, period and counter do not count: b differs from a in all six. The
    // secret with an added x guards against comparing no more than a common beginning.
    void isSameAs() {
        const OtpAccount a = makeAccount();
        QVERIFY(!a.isSameAs(a.copyWith(u"github"_s)));
        QVERIFY(!a.isSameAs(makeAccount(6, 30, 0, OtpType::totp, "other"_ba)));
        QVERIFY(!a.isSameAs(makeAccount(6, 30, 0, OtpType::totp, rfcSeed + "x")));
        const OtpAccount b(u"id-2"_s, u"GitHub"_s, u"jan"_s, rfcSeed, OtpType::hotp,
                           OtpAlgorithm::sha512, 8, 60, 5);
        QVERIFY(a.isSameAs(b));
    }

    // The title is the issuer, or the name if the issuer is empty; the subtitle is then left empty
    // so that the name does not appear twice. Nothing is trimmed, so two spaces count as an
    // issuer.
    void display() {
        QCOMPARE(makeAccount().displayTitle(), u"GitHub"_s);
        QCOMPARE(makeAccount().displaySubtitle(), u"jan"_s);
        const OtpAccount noIssuer = makeAccount().copyWith(QString());
        QCOMPARE(noIssuer.displayTitle(), u"jan"_s);
        QCOMPARE(noIssuer.displaySubtitle(), QString());
        const OtpAccount spaces = makeAccount().copyWith(u"  "_s);
        QCOMPARE(spaces.displayTitle(), u"  "_s);
        QCOMPARE(spaces.displaySubtitle(), u"jan"_s);
    }

    void newId() {
        const QString a = OtpAccount::newId();
        QCOMPARE(a.size(), 32);
        for (const QChar c : a)
            QVERIFY((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
        QVERIFY(a != OtpAccount::newId());
    }

    // A counter account gives the code of its stored counter at both times, and asking does not
    // move it on: the next code takes a copy with a higher counter. For the time-based account 59
    // s is step 1, so its eight digits end in 287082, the code of counter 1.
    void codeAt() {
        const DateTime t1 = DateTime::fromMicrosecondsSinceEpoch(59'000000, true);
        const DateTime t2 = DateTime::fromMicrosecondsSinceEpoch(1111111109'000000, true);
        const OtpAccount hotp = makeAccount(6, 30, 1, OtpType::hotp);
        QCOMPARE(hotp.codeAt(t1), u"287082"_s);
        QCOMPARE(hotp.codeAt(t2), u"287082"_s);
        QCOMPARE(hotp.copyWith(std::nullopt, std::nullopt, 2).codeAt(t1), u"359152"_s);
        const OtpAccount totp = makeAccount(8);
        QCOMPARE(totp.codeAt(t1), u"94287082"_s);
        QCOMPARE(totp.codeAt(t2), u"07081804"_s);
    }

    void debugOutputHasNoSecret() {
        QString out;
        // The temporary QDebug is destroyed at the end of this statement, which flushes its text
        // into out before the checks. The Base32 form is looked for as well, since it gives the
        // secret away just as the raw bytes do.
        QDebug(&out) << makeAccount(6, 30, 0, OtpType::totp, "topsecret"_ba);
        QVERIFY(out.contains(u"GitHub"));
        QVERIFY(!out.contains(u"topsecret"));
        QVERIFY(!out.contains(quenvo::Base32::encode("topsecret"_ba)));
    }
};

QTEST_GUILESS_MAIN(TestOtpAccount)
#include "test_otp_account.moc"

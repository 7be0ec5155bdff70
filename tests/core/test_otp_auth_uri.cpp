#include "core/errors.h"
#include "core/otp_auth_uri.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::OtpAccount;
using quenvo::OtpAlgorithm;
using quenvo::OtpAuthUri;
using quenvo::OtpType;

namespace {

// "" when the link is accepted, else the message of the format error.
QString errorOf(const QString &link) {
    try {
        // The account is dropped, since acceptance is all that matters here. Exceptions other than
        // FormatError pass through and fail the calling test, so a message returned from here also
        // proves the exception's type.
        OtpAuthUri::parse(link);
    } catch (const quenvo::FormatError &e) {
        return e.message();
    }
    // Success and an empty message look alike to callers, so the invalid UTF-8 test asks for a
    // non-empty text as its proof of refusal.
    return {};
}

// Sixteen Base32 characters of 5 bits make 80 bits, that is 10 bytes: "Hello!" and then DE AD BE
// EF. Two full groups of 8 characters need no padding.
const QString secret = u"JBFHX9CSUMMI2IFV"_s;

} // namespace

// QTest finds the tests through the meta-object, so a new case has to stand under Q_SLOTS or it is
// silently not run.
class TestOtpAuthUri : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typicalLink() {
        // Algorithm, digits and period all differ from their defaults (SHA256, 8 and 60 against
        // sha1, 6 and 30), so a value that was read but not passed on would show.
        const OtpAccount a = OtpAuthUri::parse(
            u"otpauth://totp/ACME%20Co:john.doe@email.com?secret=HXDMVJECJJWSRB3HWIZR4IFUGFTMXBOZ"
            u"&issuer=ACME%20Co&algorithm=SHA256&digits=8&period=60"_s);
        QCOMPARE(a.type(), OtpType::totp);
        QCOMPARE(a.issuer(), u"ACME Co"_s);
        QCOMPARE(a.name(), u"john.doe@email.com"_s);
        QCOMPARE(a.algorithm(), OtpAlgorithm::sha256);
        QCOMPARE(a.digits(), 8);
        QCOMPARE(a.period(), 60);
        // The link gives no counter, id or creation time: the counter is 0 for TOTP, and parsing
        // adds a 32-character id and a time in UTC.
        QCOMPARE(a.counter(), 0);
        QCOMPARE(a.id().size(), 32);
        QVERIFY(a.createdAt().isUtc());
    }

    void defaults() {
        const OtpAccount a = OtpAuthUri::parse(u"otpauth://totp/x?secret="_s + secret);
        QCOMPARE(a.algorithm(), OtpAlgorithm::sha1);
        QCOMPARE(a.digits(), 6);
        QCOMPARE(a.period(), 30);
        // These bytes are not valid UTF-8, so the key has to stay a byte array and must not pass
        // through text.
        QCOMPARE(a.secret(), "Hello!\xDE\xAD\xBE\xEF"_ba);
    }

    void capitals() {
        // Scheme, type and parameter names match in any case, while values such as Alice keep
        // theirs. The issuer comes twice, as the prefix Bank and the parameter MyBank, and the
        // parameter wins.
        const OtpAccount a = OtpAuthUri::parse(u"OTPAUTH://TOTP/Bank:Alice?SECRET="_s + secret +
                                               u"&ISSUER=MyBank&Digits=7"_s);
        QCOMPARE(a.issuer(), u"MyBank"_s);
        QCOMPARE(a.name(), u"Alice"_s);
        QCOMPARE(a.digits(), 7);
    }

    void errors_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        // Appended so that the key is present and valid, and the expected message comes from the
        // part under test.
        const QString s = u"secret="_s + secret;
        QTest::newRow("broken escape")
            << u"otpauth://totp/a%zz?"_s + s << u"To nie jest poprawny link otpauth://"_s;
        // x is no account parameter, yet its broken escape refuses the whole link.
        QTest::newRow("truncated escape")
            << u"otpauth://totp/a?"_s + s + u"&x=%4"_s << u"To nie jest poprawny link otpauth://"_s;
        // A numeric port is ignored (the label rows accept totp:80), but a port still has to be
        // well formed.
        QTest::newRow("port not a number")
            << u"otpauth://totp:abc/a?"_s + s << u"To nie jest poprawny link otpauth://"_s;
        QTest::newRow("unclosed ip literal")
            << u"otpauth://[::1/a?"_s + s << u"To nie jest poprawny link otpauth://"_s;
        QTest::newRow("migration")
            << u"otpauth-migration://offline?data=CjEKCkhlbGxvId6tvu8"_s
            << u"Eksport z Google Authenticator nie jest jeszcze obsługiwany"_s;
        // The scheme alone decides this message: there is neither // nor a data parameter here.
        QTest::newRow("migration in capitals")
            << u"OTPAUTH-MIGRATION:whatever"_s
            << u"Eksport z Google Authenticator nie jest jeszcze obsługiwany"_s;
        QTest::newRow("web address") << u"https://example.com/?secret=ABCD"_s
                                     << u"To nie jest kod QR uwierzytelniania (otpauth://)"_s;
        QTest::newRow("plain word")
            << u"hello"_s << u"To nie jest kod QR uwierzytelniania (otpauth://)"_s;
        QTest::newRow("empty") << u"   "_s << u"To nie jest kod QR uwierzytelniania (otpauth://)"_s;
        // The type is read from the host. Without // there is no host and totp belongs to the
        // path, so the type counts as unsupported rather than the link as malformed.
        QTest::newRow("no authority")
            << u"otpauth:totp/a?"_s + s << u"Nieobsługiwany typ kodu (tylko TOTP i HOTP)"_s;
        QTest::newRow("empty host")
            << u"otpauth:///a?"_s + s << u"Nieobsługiwany typ kodu (tylko TOTP i HOTP)"_s;
        QTest::newRow("other type")
            << u"otpauth://steam/a?"_s + s << u"Nieobsługiwany typ kodu (tylko TOTP i HOTP)"_s;
        QTest::newRow("no secret")
            << u"otpauth://totp/a?issuer=x"_s << u"W kodzie brakuje klucza (secret)"_s;
        // Both %20 and + decode to a space in a query, so the key is blank and is reported as
        // missing, not as incorrect.
        QTest::newRow("blank secret")
            << u"otpauth://totp/a?secret=%20+"_s << u"W kodzie brakuje klucza (secret)"_s;
        // The first = ends the name and the other four are the value. That is not blank, so the
        // key counts as present, but without the padding nothing is left to decode.
        QTest::newRow("secret only =")
            << u"otpauth://totp/a?secret====="_s << u"Klucz w kodzie jest niepoprawny"_s;
        // The Base32 alphabet is A to Z and 2 to 7, so the digit 1 is refused.
        QTest::newRow("secret with 1")
            << u"otpauth://totp/a?secret=ABC1"_s << u"Klucz w kodzie jest niepoprawny"_s;
        QTest::newRow("md5") << u"otpauth://totp/a?algorithm=MD5&"_s + s
                             << u"Nieobsługiwany algorytm"_s;
        // Present but empty is an error for the algorithm, unlike empty digits, which fall back to
        // 6 in the values table.
        QTest::newRow("empty algorithm")
            << u"otpauth://totp/a?algorithm=&"_s + s << u"Nieobsługiwany algorytm"_s;
        QTest::newRow("digits text")
            << u"otpauth://totp/a?digits=six&"_s + s << u"Niepoprawna liczba cyfr"_s;
        // Spaces around a number are accepted, but "1 6" must not be read as 16 or as 1.
        QTest::newRow("digits inner space")
            << u"otpauth://totp/a?digits=1%206&"_s + s << u"Niepoprawna liczba cyfr"_s;
        QTest::newRow("digits 10")
            << u"otpauth://totp/a?digits=10&"_s + s << u"Liczba cyfr musi wynosić od 6 do 8"_s;
        // 2^63 is one more than the signed 64-bit maximum, so reading the number fails. The 10 in
        // the row above can be read and fails the range check instead, hence the other message.
        QTest::newRow("digits beyond 64 bits")
            << u"otpauth://totp/a?digits=9223372036854775808&"_s + s
            << u"Niepoprawna liczba cyfr"_s;
        QTest::newRow("period text")
            << u"otpauth://totp/a?period=30s&"_s + s << u"Niepoprawny okres"_s;
        QTest::newRow("period 0") << u"otpauth://totp/a?period=0&"_s + s
                                  << u"Okres musi wynosić od 1 do 300 sekund"_s;
        // The period is checked for HOTP as well, although the account counts by its counter.
        QTest::newRow("period 0 on hotp") << u"otpauth://hotp/a?counter=1&period=0&"_s + s
                                          << u"Okres musi wynosić od 1 do 300 sekund"_s;
        // Sixteen F digits are 2^64 - 1. Taken as a bit pattern they would be -1 and give the
        // range message; they have to be refused as a number.
        QTest::newRow("period hex out of range")
            << u"otpauth://totp/a?period=0xFFFFFFFFFFFFFFFF&"_s + s << u"Niepoprawny okres"_s;
        // A missing counter is an error, while counter= without a value is read as 0 (see
        // integerRange_data).
        QTest::newRow("hotp without counter")
            << u"otpauth://hotp/a?"_s + s << u"Kod HOTP wymaga licznika (counter)"_s;
        QTest::newRow("hotp counter text")
            << u"otpauth://hotp/a?counter=x&"_s + s << u"Niepoprawny licznik"_s;
        QTest::newRow("hotp counter negative")
            << u"otpauth://hotp/a?counter=-1&"_s + s << u"Licznik nie może być ujemny"_s;
        // At least one digit has to follow 0x; otherwise the prefix would pass for a counter of 0.
        QTest::newRow("hotp counter bare 0x")
            << u"otpauth://hotp/a?counter=0x&"_s + s << u"Niepoprawny licznik"_s;
        // Earlier steps decide: the secret is checked before the algorithm.
        QTest::newRow("first failing step wins") << u"otpauth://totp/a?algorithm=MD5&digits=x"_s
                                                 << u"W kodzie brakuje klucza (secret)"_s;
    }
    void errors() {
        QFETCH(QString, link);
        QFETCH(QString, message);
        QCOMPARE(errorOf(link), message);
    }

    void invalidUtf8IsAFormatError_data() {
        QTest::addColumn<QString>("link");
        // 80 is a continuation byte, which is valid only after a lead byte.
        QTest::newRow("lone continuation in label") << u"otpauth://totp/%80?secret="_s + secret;
        // C0 AF spells U+002F, the slash, in two bytes where one is enough; UTF-8 forbids such
        // longer forms.
        QTest::newRow("overlong slash in label") << u"otpauth://totp/%C0%AF?secret="_s + secret;
        // ED A0 80 would be U+D800, a surrogate, which UTF-8 may not encode.
        QTest::newRow("surrogate in issuer")
            << u"otpauth://totp/a?issuer=%ED%A0%80&secret="_s + secret;
        // E2 82 opens a three-byte sequence that lacks its last byte. It stands in a parameter
        // name, so names are checked as well as values.
        QTest::newRow("truncated sequence in name")
            << u"otpauth://totp/a?secret="_s + secret + u"&%E2%82=1"_s;
    }
    void invalidUtf8IsAFormatError() {
        QFETCH(QString, link);
        const QString message = errorOf(link);
        // The wording is left open. It must exist and differ from the message for a malformed
        // link, because the escapes are correct and just the bytes they stand for are not.
        QVERIFY(!message.isEmpty());
        QVERIFY(message != u"To nie jest poprawny link otpauth://"_s);
    }

    void label_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("name");
        const QString s = u"secret="_s + secret;
        // The label is split at the first colon: Bank before it, alice:work after it.
        QTest::newRow("further colons stay in the name")
            << u"otpauth://totp/Bank:alice:work?"_s + s << u"Bank"_s << u"alice:work"_s;
        QTest::newRow("spaces around colon and ends")
            << u"otpauth://totp/%20Bank%20:%20alice%20?"_s + s << u"Bank"_s << u"alice"_s;
        QTest::newRow("issuer wins over prefix")
            << u"otpauth://totp/Bank:alice?issuer=Other&"_s + s << u"Other"_s << u"alice"_s;
        // Blankness is judged after decoding: %20 is a space, so the parameter counts as not given
        // and the prefix is used.
        QTest::newRow("blank issuer falls back")
            << u"otpauth://totp/Bank:alice?issuer=%20&"_s + s << u"Bank"_s << u"alice"_s;
        // QString() compares equal to an empty string, so these rows do not tell a null issuer
        // from an empty one.
        QTest::newRow("neither") << u"otpauth://totp/alice?"_s + s << QString() << u"alice"_s;
        QTest::newRow("no label") << u"otpauth://totp?"_s + s << QString() << QString();
        QTest::newRow("empty path") << u"otpauth://totp/?"_s + s << QString() << QString();
        QTest::newRow("plus and %20 in issuer are spaces")
            << u"otpauth://totp/a?issuer=My+Big%20Bank&"_s + s << u"My Big Bank"_s << u"a"_s;
        // A plus sign means a space in a query but stands for itself in a path.
        QTest::newRow("plus stays in the label")
            << u"otpauth://totp/Big+Bank:jan+1%20x?"_s + s << u"Big+Bank"_s << u"jan+1 x"_s;
        // The label is the whole path after its first slash, so a plain slash and %2F both end up
        // in the name. Without a colon there is no issuer.
        QTest::newRow("slashes in the label")
            << u"otpauth://totp/a/b%2Fc?"_s + s << QString() << u"a/b/c"_s;
        QTest::newRow("polish letters")
            << u"otpauth://totp/%C5%81%C3%B3d%C5%BA:Zo%C5%9Bka?"_s + s << u"Łódź"_s << u"Zośka"_s;
        QTest::newRow("unescaped unicode")
            << u"otpauth://totp/Łódź:jan?"_s + s << u"Łódź"_s << u"jan"_s;
        QTest::newRow("user info and port ignored")
            << u"otpauth://u@totp:80/a?"_s + s << QString() << u"a"_s;
        // The text after # is not part of the query, so issuer=X sets nothing.
        QTest::newRow("fragment ignored")
            << u"otpauth://totp/a?"_s + s + u"#issuer=X"_s << QString() << u"a"_s;
        // The no-break space U+00A0 is trimmed along with ordinary white space.
        QTest::newRow("surrounding white space")
            << u"\n\t otpauth://totp/a?"_s + s + u" \u00A0"_s << QString() << u"a"_s;
        // Right-to-left overrides and zero-width characters could make a row read as another
        // service; none of them reaches the account.
        QTest::newRow("override in the issuer")
            << u"otpauth://totp/a?issuer=%E2%80%AEknaB&"_s + s << u"knaB"_s << u"a"_s;
        // U+200B and U+2060 are dropped from inside words too, not just at the ends.
        QTest::newRow("zero-width space and word joiner in the label")
            << u"otpauth://totp/Ba%E2%80%8Bnk:j%E2%81%A0an?"_s + s << u"Bank"_s << u"jan"_s;
        // Emoji sequences and several scripts need the joiners.
        QTest::newRow("joiners stay")
            << u"otpauth://totp/%F0%9F%91%A8%E2%80%8D%F0%9F%92%BB:j%E2%80%8Can?"_s + s
            << u"\U0001F468\u200D\U0001F4BB"_s << u"j\u200Can"_s;
        QTest::newRow("isolate and mark unescaped")
            << u"otpauth://totp/\u2067Bank\u2069:\u200Fjan?"_s + s << u"Bank"_s << u"jan"_s;
        // U+202E and U+FEFF have to be removed before the issuer is tested for being empty; in the
        // other order an empty issuer would win over Bank.
        QTest::newRow("issuer of controls only falls back to the prefix")
            << u"otpauth://totp/Bank:jan?issuer=%E2%80%AE%EF%BB%BF&"_s + s << u"Bank"_s << u"jan"_s;
        QTest::newRow("arabic text stays") << u"otpauth://totp/\u0628\u0646\u0643:jan?"_s + s
                                           << u"\u0628\u0646\u0643"_s << u"jan"_s;
    }
    void label() {
        QFETCH(QString, link);
        QFETCH(QString, issuer);
        QFETCH(QString, name);
        const OtpAccount a = OtpAuthUri::parse(link);
        QCOMPARE(a.issuer(), issuer);
        QCOMPARE(a.name(), name);
    }

    // Pairs are collected by exact name in order of first appearance, the last value
    // winning; then names are lower-cased and later entries override earlier ones.
    void parameterOrder_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("issuer");
        // Issuer comes first with its last value, C, then issuer with B. Lower-cased they are one
        // name, and the later entry gives B. Taking the last pair of the text would give C.
        QTest::newRow("repeat keeps first position") << u"Issuer=A&issuer=B&Issuer=C"_s << u"B"_s;
        QTest::newRow("exact repeat") << u"issuer=A&issuer=B"_s << u"B"_s;
        QTest::newRow("case variants") << u"issuer=A&ISSUER=B"_s << u"B"_s;
        QTest::newRow("empty name ignored") << u"=X&issuer=A&&"_s << u"A"_s;
        QTest::newRow("no value") << u"issuer"_s << QString();
        // A pair is split at its first equals sign, so the second one belongs to the value.
        QTest::newRow("value with =") << u"issuer=a=b"_s << u"a=b"_s;
        // %69 is the letter i: names are decoded before they are compared.
        QTest::newRow("escaped name") << u"%69ssuer=A"_s << u"A"_s;
    }
    void parameterOrder() {
        QFETCH(QString, query);
        QFETCH(QString, issuer);
        const OtpAccount a =
            OtpAuthUri::parse(u"otpauth://totp/x?secret="_s + secret + u"&"_s + query);
        QCOMPARE(a.issuer(), issuer);
    }

    void values_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<OtpAlgorithm>("algorithm");
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<qint64>("period");
        QTest::newRow("sha-256") << u"algorithm=sha-256"_s << OtpAlgorithm::sha256 << qint64(6)
                                 << qint64(30);
        QTest::newRow("sha512") << u"algorithm=SHA512"_s << OtpAlgorithm::sha512 << qint64(6)
                                << qint64(30);
        QTest::newRow("empty digits")
            << u"digits="_s << OtpAlgorithm::sha1 << qint64(6) << qint64(30);
        // The plus sign decodes to a space, and a blank number counts as not given.
        QTest::newRow("blank digits")
            << u"digits=+"_s << OtpAlgorithm::sha1 << qint64(6) << qint64(30);
        QTest::newRow("hex digits")
            << u"digits=0x8"_s << OtpAlgorithm::sha1 << qint64(8) << qint64(30);
        // 3C is 3 * 16 + 12 = 60.
        QTest::newRow("hex capital X")
            << u"period=0X3C"_s << OtpAlgorithm::sha1 << qint64(6) << qint64(60);
        // %2B is a real plus sign, so the text is +7; a bare + would have become a space.
        QTest::newRow("plus sign")
            << u"digits=%2B7"_s << OtpAlgorithm::sha1 << qint64(7) << qint64(30);
        QTest::newRow("padded number")
            << u"period=%2060%20"_s << OtpAlgorithm::sha1 << qint64(6) << qint64(60);
        QTest::newRow("leading zeros")
            << u"digits=007"_s << OtpAlgorithm::sha1 << qint64(7) << qint64(30);
        QTest::newRow("unknown parameters ignored")
            << u"image=x&color=red"_s << OtpAlgorithm::sha1 << qint64(6) << qint64(30);
    }
    void values() {
        QFETCH(QString, query);
        QFETCH(OtpAlgorithm, algorithm);
        QFETCH(qint64, digits);
        QFETCH(qint64, period);
        const OtpAccount a =
            OtpAuthUri::parse(u"otpauth://totp/x?secret="_s + secret + u"&"_s + query);
        QCOMPARE(a.algorithm(), algorithm);
        QCOMPARE(a.digits(), digits);
        QCOMPARE(a.period(), period);
    }

    // The 64-bit range is read in full; the account constructor then judges the value.
    void integerRange_data() {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<qint64>("value");
        // The counter serves here because digits end at 8 and the period at 300, so neither could
        // show the 64-bit limit.
        QTest::newRow("max") << u"9223372036854775807"_s << std::numeric_limits<qint64>::max();
        QTest::newRow("max hex") << u"0x7FFFFFFFFFFFFFFF"_s << std::numeric_limits<qint64>::max();
        QTest::newRow("empty is 0") << QString() << qint64(0);
        QTest::newRow("hex lower case") << u"0xff"_s << qint64(255);
    }
    void integerRange() {
        QFETCH(QString, counter);
        QFETCH(qint64, value);
        const OtpAccount a =
            OtpAuthUri::parse(u"otpauth://hotp/x?secret="_s + secret + u"&counter="_s + counter);
        QCOMPARE(a.type(), OtpType::hotp);
        QCOMPARE(a.counter(), value);
    }

    void integerLimits() {
        const QString base = u"otpauth://hotp/x?secret="_s + secret + u"&counter="_s;
        // The minimum parses (the constructor then refuses a negative counter) ...
        QCOMPARE(errorOf(base + u"-9223372036854775808"_s), u"Licznik nie może być ujemny"_s);
        // The sign stands before 0x. The magnitude 2^63 fits in 64 bits only as a negative number.
        QCOMPARE(errorOf(base + u"-0x8000000000000000"_s), u"Licznik nie może być ujemny"_s);
        // ... one past either end does not.
        QCOMPARE(errorOf(base + u"9223372036854775808"_s), u"Niepoprawny licznik"_s);
        QCOMPARE(errorOf(base + u"-9223372036854775809"_s), u"Niepoprawny licznik"_s);
        // This is 2^63 as a positive number. Taking the digits as a bit pattern would give the
        // minimum, and with it the message about a negative counter.
        QCOMPARE(errorOf(base + u"0x8000000000000000"_s), u"Niepoprawny licznik"_s);
        QCOMPARE(errorOf(base + u"99999999999999999999999"_s), u"Niepoprawny licznik"_s);
    }

    void totpIgnoresCounter() {
        const OtpAccount a = OtpAuthUri::parse(u"otpauth://totp/x?counter=5&secret="_s + secret);
        QCOMPARE(a.counter(), 0);
        // For TOTP the counter is not even read as a number, so abc is no error, whereas a HOTP
        // link with counter=x is refused.
        QCOMPARE(errorOf(u"otpauth://totp/x?counter=abc&secret="_s + secret), QString());
    }

    void hotpKeepsPeriod() {
        const OtpAccount a =
            OtpAuthUri::parse(u"otpauth://hotp/x?counter=3&period=45&secret="_s + secret);
        QCOMPARE(a.type(), OtpType::hotp);
        QCOMPARE(a.counter(), 3);
        QCOMPARE(a.period(), 45);
    }

    // Each value is the constant key in another spelling, so the rows share one expected result.
    // Case, spaces, hyphens and trailing padding make no difference.
    void lenientSecrets_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("lower case") << u"jbswy3dpehpk3pxp"_s;
        QTest::newRow("groups with spaces") << u"JBSW%20Y3DP%20EHPK%203PXP"_s;
        QTest::newRow("groups with plus") << u"JBSW+Y3DP+EHPK+3PXP"_s;
        QTest::newRow("groups with hyphens") << u"JBSW-Y3DP-EHPK-3PXP"_s;
        QTest::newRow("trailing padding") << u"JBFHX9CSUMMI2IFV%3D%3D"_s;
    }
    void lenientSecrets() {
        QFETCH(QString, value);
        const OtpAccount a = OtpAuthUri::parse(u"otpauth://totp/x?secret="_s + value);
        QCOMPARE(a.secret(), "Hello!\xDE\xAD\xBE\xEF"_ba);
    }

    void freshIdentifiers() {
        const QString link = u"otpauth://totp/x?secret="_s + secret;
        const OtpAccount a = OtpAuthUri::parse(link);
        const OtpAccount b = OtpAuthUri::parse(link);
        QVERIFY(a.id() != b.id());
        // isSameAs has to leave the id out of account, since the two ids have just been shown to
        // differ.
        QVERIFY(a.isSameAs(b));
    }

    // Pasted or scanned text of any size is refused before it is read.
    void megabyteInputs_data() {
        QTest::addColumn<QString>("link");
        // 1 << 20 is 1,048,576 characters, 128 times the limit of 8192 bytes.
        const QString mb = QString(1 << 20, u'A');
        QTest::newRow("long label") << u"otpauth://totp/"_s + mb + u"?secret="_s + secret;
        QTest::newRow("long secret") << u"otpauth://totp/x?secret="_s + QString(1 << 20, u'B');
        QTest::newRow("many parameters")
            << u"otpauth://totp/x?secret="_s + secret + u"&a=1"_s.repeated(1 << 18);
        // The lone % at the end is a broken escape, yet the length message is expected: the length
        // is checked before the escapes.
        QTest::newRow("many percent signs")
            << u"otpauth://totp/"_s + u"%41"_s.repeated(1 << 18) + u"%"_s;
        QTest::newRow("all colons")
            << u"otpauth://totp/"_s + QString(1 << 20, u':') + u"?secret="_s + secret;
        // Trimmed, this link would be short and valid, so the row fails if trimming comes before
        // the length check.
        QTest::newRow("white space around a short link")
            << QString(1 << 20, u' ') + u"otpauth://totp/x?secret="_s + secret;
    }
    void megabyteInputs() {
        QFETCH(QString, link);
        QCOMPARE(errorOf(link), u"Link jest za długi."_s);
    }

    // 8192 bytes of UTF-8 at most, counted before trimming; names of 256 UTF-16 units at most.
    void lengthLimits_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        const QString head = u"otpauth://totp/x?secret="_s + secret + u"&pad=x"_s;
        // Pads head, which is 46 ASCII characters and so 46 bytes, to an exact byte count: 8192
        // with ż takes (8192 - 46) / 2 = 4073 letters. The difference must divide evenly by
        // bytesPerChar, or the link comes out short.
        const auto padded = [&](qsizetype bytes, QChar fill, qsizetype bytesPerChar) {
            return head + QString((bytes - head.size()) / bytesPerChar, fill);
        };
        QTest::newRow("8192 bytes") << padded(8192, u'a', 1) << QString();
        QTest::newRow("8193 bytes") << padded(8193, u'a', 1) << u"Link jest za długi."_s;
        // Two bytes each: some 4100 units, fewer than 8192, and their bytes counted.
        QTest::newRow("8192 bytes of ż") << padded(8192, u'ż', 2) << QString();
        // 46 characters and 4074 letters are 4120 units but 8194 bytes, so a limit on units would
        // let this link through.
        QTest::newRow("8194 bytes of ż") << padded(8194, u'ż', 2) << u"Link jest za długi."_s;
        QTest::newRow("issuer of 256")
            << u"otpauth://totp/a?issuer="_s + QString(256, u'I') + u"&secret="_s + secret
            << QString();
        QTest::newRow("issuer of 257")
            << u"otpauth://totp/a?issuer="_s + QString(257, u'I') + u"&secret="_s + secret
            << u"Nazwa serwisu w linku jest za długa (ponad 256 znaków)."_s;
        // The limit holds for the issuer that is used, whether it comes from the parameter or from
        // the label.
        QTest::newRow("label prefix of 257")
            << u"otpauth://totp/"_s + QString(257, u'I') + u":a?secret="_s + secret
            << u"Nazwa serwisu w linku jest za długa (ponad 256 znaków)."_s;
        QTest::newRow("name of 257")
            << u"otpauth://totp/I:"_s + QString(257, u'n') + u"?secret="_s + secret
            << u"Nazwa konta w linku jest za długa (ponad 256 znaków)."_s;
        // The invisible controls dropped do not count.
        QTest::newRow("name of 256 and zero-width spaces")
            << u"otpauth://totp/I:"_s + QString(256, u'n') + u"%E2%80%8B"_s.repeated(20) +
                   u"?secret="_s + secret
            << QString();
        // A long label prefix loses to a short issuer parameter.
        QTest::newRow("long prefix, short issuer")
            << u"otpauth://totp/"_s + QString(300, u'I') + u":a?issuer=B&secret="_s + secret
            << QString();
    }
    void lengthLimits() {
        QFETCH(QString, link);
        QFETCH(QString, message);
        QCOMPARE(errorOf(link), message);
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_GUILESS_MAIN(TestOtpAuthUri)
#include "test_otp_auth_uri.moc"

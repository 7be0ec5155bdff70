/*
 * Feeds package texts, good and broken, to two readers and requires the same result from both:
 * kind of outcome, error message, expiry and accounts. readerOutcome runs the reader under test
 * and referenceOutcome the one it has to match, while the kind column fixes which outcome both
 * must reach. Helpers wrap account members in a package, so that a row can show just the members
 * it is about. Two further tests run the reader alone, on nesting too deep for the reference and
 * on the bytes of an escaped key.
 */
#include "support/package_reference.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::DateTime;
using quenvo::OtpAccount;
using quenvo::OtpAlgorithm;
using quenvo::OtpType;
using quenvo::test::ContentOutcome;
using quenvo::test::readerOutcome;
using quenvo::test::referenceOutcome;

namespace {

// One account in the form of the rows below: `members` go inside its braces.
QByteArray package(const QByteArray &members) {
    // The members are pasted in unchecked, so a row can also break the JSON here. Rows about the
    // list or the outer object write out their whole text instead.
    return "{\"created\":\"2026-03-01T10:15:30.123Z\",\"accounts\":[{" + members + "}]}";
}

// An id and a secret are enough for an account. Rows append further members with a leading comma.
// The 8 Base32 characters are 40 bits, the 5 bytes of "Hello".
const QByteArray minimal = "\"id\":\"a\",\"secret\":\"JBSWY3DP\"";

// Puts inner between equal numbers of opening and closing brackets: nested(2, "1") is [[1]].
// Without inner the innermost array is empty.
QByteArray nested(int depth, const QByteArray &inner = {}) {
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

} // namespace

// The one-pass reader of opened packages must accept, refuse and build exactly what reading
// through the JSON library's tree did.
class TestPackageContent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void asTheJsonLibrary_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        // In the rows below, format stands for text that is not JSON or a value that is not
        // acceptable, type for sound JSON with the wrong type of value. A fourth kind, argument,
        // is written out in its one row.
        const QString ok = u"ok"_s;
        const QString format = u"format"_s;
        const QString type = u"type"_s;

        QByteArray written = "{\"created\":\"2026-03-01T10:15:30.123Z\",\"accounts\":[";
        // The three accounts cover digits 6 to 8, both types and counters 0, 1000 and 2000. Keys
        // of 20, 21 and 22 bytes leave 0, 1 and 2 bytes over the 5-byte groups of Base32. Quotes
        // and backslashes in the names have to be escaped by dump.
        for (int i = 0; i < 3; ++i) {
            const OtpAccount account(OtpAccount::newId(), u"Zażółć \"%1\""_s.arg(i),
                                     u"jan\\%1@example.com"_s.arg(i), QByteArray(20 + i, 'k'),
                                     i == 1 ? OtpType::hotp : OtpType::totp, OtpAlgorithm::sha256,
                                     6 + i, 30, qint64(i) * 1000, DateTime::nowUtc());
            written += (i ? "," : "") + quenvo::json::dump(account.toJson());
        }
        QTest::newRow("as written") << written + "]}" << ok;

        // Structure.
        QTest::newRow("empty") << QByteArray() << format;
        QTest::newRow("only white space") << " \n\t\r"_ba << format;
        QTest::newRow("white space everywhere")
            << " {\t\"accounts\" :\r\n[ { \"id\" : \"a\" , \"secret\" : \"JBSWY3DP\" } ] }\n"_ba
            << ok;
        // JSON knows four white-space characters: space, tab, line feed and carriage return.
        QTest::newRow("form feed is not JSON white space") << "{\"accounts\":[]}\f"_ba << format;
        QTest::newRow("no-break space outside a string")
            << "{\"accounts\":[]}\xc2\xa0"_ba << format;
        // The mark is skipped only when complete and at the very start; the next two rows each
        // break one of these conditions.
        QTest::newRow("byte-order mark") << "\xef\xbb\xbf{\"accounts\":[]}"_ba << ok;
        QTest::newRow("broken byte-order mark") << "\xef\xbb{\"accounts\":[]}"_ba << format;
        QTest::newRow("byte-order mark after white space")
            << " \xef\xbb\xbf{\"accounts\":[]}"_ba << format;
        // The sequence }] occurs once in this package, at the end of the list, so the comma lands
        // just there.
        QTest::newRow("trailing comma in the list")
            << package(minimal).replace("}]", "},]") << format;
        QTest::newRow("trailing comma in an account") << package(minimal + ",") << format;
        QTest::newRow("text after the object") << "{\"accounts\":[]} x"_ba << format;
        QTest::newRow("two objects") << "{\"accounts\":[]}{}"_ba << format;
        // The size is passed because a plain C string would end at the NUL: 15 characters of
        // object, a space, the NUL and x make 18. The NUL ends the text, so x is not seen.
        QTest::newRow("NUL byte after the object ends the text")
            << QByteArray("{\"accounts\":[]} \0x", 18) << ok;
        // Here the text ends after the colon, before any value, so the object is incomplete.
        QTest::newRow("NUL byte in its place") << QByteArray("{\"accounts\":\0[]}", 16) << format;
        QTest::newRow("NUL byte only") << QByteArray(1, '\0') << format;
        QTest::newRow("key without quotes") << "{accounts:[]}"_ba << format;
        QTest::newRow("missing colon") << "{\"accounts\" []}"_ba << format;
        QTest::newRow("empty key") << "{\"\":1,\"accounts\":[]}"_ba << ok;
        // Sound JSON of the wrong shape is a type error, not a format error.
        QTest::newRow("an array") << "[]"_ba << type;
        QTest::newRow("a string") << "\"accounts\""_ba << type;
        QTest::newRow("accounts null") << "{\"accounts\":null}"_ba << type;
        QTest::newRow("an account null") << "{\"accounts\":[null]}"_ba << type;
        QTest::newRow("literals") << package(minimal + ",\"x\":[true,false,null]") << ok;
        QTest::newRow("cut literal") << package(minimal + ",\"x\":tru") << format;
        QTest::newRow("literal in capitals") << package(minimal + ",\"x\":True") << format;
        QTest::newRow("nested members not read")
            << package(minimal + ",\"x\":{\"a\":{\"b\":[1,{\"c\":null},[]]},\"d\":{}}") << ok;
        QTest::newRow("an array where a text is read")
            << package(minimal + ",\"name\":[\"x\"]") << type;

        // Repeated keys: the last one counts.
        QTest::newRow("accounts twice, the last one good")
            << "{\"accounts\":[1],\"accounts\":[{" + minimal + "}]}" << ok;
        QTest::newRow("accounts twice, the last one not a list")
            << "{\"accounts\":[{" + minimal + "}],\"accounts\":{}}" << type;
        // The text !! is not Base32, but the later secret replaces it. A reader may therefore not
        // refuse a value before the account's object has ended.
        QTest::newRow("secret twice, the last one good")
            << package("\"id\":\"a\",\"secret\":\"!!\",\"secret\":\"JBSWY3DP\"") << ok;
        QTest::newRow("digits twice, the last one out of range")
            << package(minimal + ",\"digits\":6,\"digits\":9") << format;
        // A null is accepted for digits and replaces the 9, which would be out of range.
        QTest::newRow("digits twice, the last one null")
            << package(minimal + ",\"digits\":9,\"digits\":null") << ok;

        // Escapes.
        QTest::newRow("escaped keys")
            << "{\"acc\\u006funts\":[{\"id\":\"a\",\"s\\u0065cret\":\"JBSWY3DP\"}]}"_ba << ok;
        // The escapes stand for Y and 3, so the key reads JBSWY3DP.
        QTest::newRow("escaped secret")
            << package("\"id\":\"a\",\"secret\":\"JBSW\\u0059\\u0033DP\"") << ok;
        // The pair d83d de00 is a single character, U+1F600. A high surrogate must be followed at
        // once by the escape of a low one, and the surrogate rows below break that rule in
        // different ways.
        QTest::newRow("every escape")
            << package(minimal +
                       ",\"issuer\":\"Za\\u017c\\u00F3\\u0142\\u0107 \\ud83d\\ude00 \\\" \\\\ \\/ "
                       "\\b\\f\\n\\r\\t\"")
            << ok;
        // Escaped, a NUL is an ordinary character of the text; as a raw byte it would end the
        // input.
        QTest::newRow("escaped NUL") << package(minimal + ",\"name\":\"a\\u0000b\"") << ok;
        QTest::newRow("lone high surrogate")
            << package(minimal + ",\"name\":\"\\ud83d\"") << format;
        QTest::newRow("lone low surrogate") << package(minimal + ",\"name\":\"\\ude00\"") << format;
        QTest::newRow("high surrogate before another escape")
            << package(minimal + ",\"name\":\"\\ud83d\\n\"") << format;
        QTest::newRow("two high surrogates")
            << package(minimal + ",\"name\":\"\\ud83d\\ud83d\"") << format;
        QTest::newRow("unknown escape") << package(minimal + ",\"name\":\"\\x\"") << format;
        QTest::newRow("short escape") << package(minimal + ",\"name\":\"\\u12\"") << format;
        QTest::newRow("escape not hexadecimal")
            << package(minimal + ",\"name\":\"\\u12g4\"") << format;
        // Control characters below U+0020 have to be escaped inside a JSON string.
        QTest::newRow("raw tab in a text") << package(minimal + ",\"name\":\"a\tb\"") << format;
        QTest::newRow("unterminated text") << "{\"accounts\":[],\"x\":\"abc"_ba << format;

        // UTF-8.
        QTest::newRow("four-byte sequence")
            << package(minimal + ",\"name\":\"\xf0\x9f\x98\x80\"") << ok;
        // Nothing uses x, but skipping a member does not skip the check of its bytes.
        QTest::newRow("invalid byte in a member not read")
            << "{\"x\":\"\xff\",\"accounts\":[]}"_ba << format;
        QTest::newRow("overlong form") << package(minimal + ",\"name\":\"\xc0\xaf\"") << format;
        QTest::newRow("overlong three bytes")
            << package(minimal + ",\"name\":\"\xe0\x80\xaf\"") << format;
        QTest::newRow("encoded surrogate")
            << package(minimal + ",\"name\":\"\xed\xa0\x80\"") << format;
        // F4 90 80 80 would decode to 0x110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF")
            << package(minimal + ",\"name\":\"\xf4\x90\x80\x80\"") << format;
        QTest::newRow("cut sequence") << package(minimal + ",\"name\":\"\xe2\x82\"") << format;
        QTest::newRow("stray continuation byte")
            << package(minimal + ",\"name\":\"\x80\"") << format;

        // Numbers.
        QTest::newRow("digits 6.0") << package(minimal + ",\"digits\":6.0") << type;
        // An exponent or a fraction makes the number a floating-point one, even when its value is
        // whole.
        QTest::newRow("digits 6e0") << package(minimal + ",\"digits\":6e0") << type;
        QTest::newRow("digits as a text") << package(minimal + ",\"digits\":\"6\"") << type;
        // -0 is an integer and reads as 0, which is out of range for digits but good for a
        // counter.
        QTest::newRow("digits -0") << package(minimal + ",\"digits\":-0") << format;
        QTest::newRow("counter -0") << package(minimal + ",\"counter\":-0") << ok;
        QTest::newRow("counter at the 64-bit limit")
            << package(minimal + ",\"counter\":9223372036854775807") << ok;
        // 2^63 would fit an unsigned integer, but the counter is signed, so the type is wrong. The
        // -1 below does fit and is refused for its value, as a format error.
        QTest::newRow("counter one beyond")
            << package(minimal + ",\"counter\":9223372036854775808") << type;
        QTest::newRow("counter beyond unsigned 64 bits")
            << package(minimal + ",\"counter\":18446744073709551616") << type;
        QTest::newRow("counter below the 64-bit limit")
            << package(minimal + ",\"counter\":-9223372036854775809") << type;
        QTest::newRow("counter negative") << package(minimal + ",\"counter\":-1") << format;
        QTest::newRow("too large to be finite") << package(minimal + ",\"x\":1e400") << format;
        QTest::newRow("too large, negative") << package(minimal + ",\"x\":-1E+400") << format;
        QTest::newRow("too small, reads as zero") << package(minimal + ",\"x\":1e-400") << ok;
        // The value is 1e396, still too large for a double. The value as a whole decides, not the
        // exponent or the mantissa alone.
        QTest::newRow("small mantissa, large exponent")
            << package(minimal + ",\"x\":0.0001e400") << format;
        // The value is 1e-401, which reads as zero: underflow is accepted where overflow is
        // refused.
        QTest::newRow("large mantissa, small exponent")
            << package(minimal + ",\"x\":1000e-404") << ok;
        // The exponent exceeds 32 bits, but zero times any power of ten is still zero.
        QTest::newRow("zero with a huge exponent")
            << package(minimal + ",\"x\":0e99999999999") << ok;
        QTest::newRow("largest finite double")
            << package(minimal + ",\"x\":1.7976931348623157e308") << ok;
        // This rounds to infinity, since it lies beyond the halfway point above the largest
        // double, about 1.79769313486231581e308.
        QTest::newRow("just beyond it")
            << package(minimal + ",\"x\":1.7976931348623159e308") << format;
        // An integer too long for 64 bits is read as a double: 1e299 is finite, while the 1e309 of
        // the 310-digit row is not.
        QTest::newRow("300-digit integer")
            << package(minimal + ",\"x\":1" + QByteArray(299, '0')) << ok;
        QTest::newRow("310-digit integer")
            << package(minimal + ",\"x\":1" + QByteArray(309, '0')) << format;
        // The number is finite and so valid JSON, but it is no 64-bit integer, hence a type error.
        QTest::newRow("300-digit counter")
            << package(minimal + ",\"counter\":1" + QByteArray(299, '0')) << type;
        QTest::newRow("leading zero") << package(minimal + ",\"x\":01") << format;
        QTest::newRow("plus sign") << package(minimal + ",\"x\":+1") << format;
        QTest::newRow("lone minus") << package(minimal + ",\"x\":-") << format;
        QTest::newRow("fraction without digits") << package(minimal + ",\"x\":1.") << format;
        QTest::newRow("exponent without digits") << package(minimal + ",\"x\":1e+") << format;
        QTest::newRow("two points") << package(minimal + ",\"x\":1.5.3") << format;

        // Nesting in members that are not read (as deep as the library's recursion survives).
        QTest::newRow("deep nesting") << package(minimal + ",\"x\":" + nested(1000)) << ok;
        QTest::newRow("deep nesting in the package")
            << "{\"x\":" + nested(1000, "{\"a\":[]}") + ",\"accounts\":[]}" << ok;
        QTest::newRow("deep nesting, one bracket short")
            << package(minimal + ",\"x\":" + nested(1000).chopped(1)) << format;
        // Of the 2000 brackets the closing ones begin at index 1000, so index 1500 replaces one of
        // them. To notice it, a reader must know for each open level whether it is an array or an
        // object.
        QTest::newRow("deep nesting, wrong closer")
            << package(minimal + ",\"x\":" + nested(1000).replace(1500, 1, "}")) << format;

        // Accounts: the first error decides, once the whole text is JSON.
        QTest::newRow("a bad account, then broken JSON")
            << "{\"accounts\":[{" + minimal + ",\"digits\":9},{]}" << format;
        // Nine digits are a format error and a numeric id is a type error; the expected kind shows
        // that the first account decides.
        QTest::newRow("two bad accounts")
            << "{\"accounts\":[{" + minimal + ",\"digits\":9},{\"id\":1}]}" << format;
        QTest::newRow("a good account, then a bad one")
            << "{\"accounts\":[{" + minimal + "},{\"id\":1,\"secret\":\"JBSWY3DP\"}]}" << type;
        QTest::newRow("a bad account, then a number")
            << "{\"accounts\":[{\"id\":\"a\"},1]}"_ba << type;
        QTest::newRow("not Base32") << package("\"id\":\"a\",\"secret\":\"JBSWY3D1\"") << format;
        // Six characters are 30 bits: three bytes and 6 bits over. No whole number of bytes
        // encodes to that length.
        QTest::newRow("Base32 of a bad length")
            << package("\"id\":\"a\",\"secret\":\"JBSWY3\"") << format;
        QTest::newRow("Base32 in lower case with spaces")
            << package("\"id\":\"a\",\"secret\":\"jbsw y3dp-==\"") << ok;
        QTest::newRow("Base32 with a no-break space")
            << package("\"id\":\"a\",\"secret\":\"JBSW\xc2\xa0Y3DP\"") << ok;
        // C5 BF is U+017F, whose upper case is a plain S, so the key is JBSWY3DP once more.
        QTest::newRow("Base32 with a long s, upper-cased to S")
            << package("\"id\":\"a\",\"secret\":\"JB\xc5\xbfWY3DP\"") << ok;
        QTest::newRow("Base32 only spaces") << package("\"id\":\"a\",\"secret\":\"  \"") << format;
        // The type has to match exactly, whereas the algorithm rows below accept sha-512 and even
        // a long s.
        QTest::newRow("type in capitals")
            << package(minimal + ",\"type\":\"TOTP\"") << u"argument"_s;
        QTest::newRow("algorithm sha-512") << package(minimal + ",\"algorithm\":\"sha-512\"") << ok;
        QTest::newRow("algorithm with a long s")
            << package(minimal + ",\"algorithm\":\"\xc5\xbfha256\"") << ok;
        // An unknown algorithm does not refuse a package, although OtpAuthUri::parse refuses one
        // in a link.
        QTest::newRow("algorithm md5") << package(minimal + ",\"algorithm\":\"md5\"") << ok;
        QTest::newRow("algorithm a number") << package(minimal + ",\"algorithm\":1") << type;
        QTest::newRow("created in another zone")
            << package(minimal + ",\"createdAt\":\"2026-03-01T11:15:30.5+01:00\"") << ok;
        // A text that is no date is accepted, but a number in its place is a type error.
        QTest::newRow("created unreadable") << package(minimal + ",\"createdAt\":\"soon\"") << ok;
        QTest::newRow("created a number") << package(minimal + ",\"createdAt\":1") << type;

        // "expires", read for transfers.
        QTest::newRow("expires escaped")
            << "{\"expires\":\"2026\\u002d03-01T10:25:30Z\",\"accounts\":[]}"_ba << ok;
        // A number here does not refuse the package; what each reader makes of it is compared
        // through the expires field.
        QTest::newRow("expires twice, the last one a number")
            << "{\"expires\":\"2026-03-01T10:25:30Z\",\"expires\":1,\"accounts\":[]}"_ba << ok;
    }
    void asTheJsonLibrary() {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        const ContentOutcome reader = readerOutcome(content);
        const ContentOutcome reference = referenceOutcome(content);
        // The parts are compared one by one before sameOutcome, because QCOMPARE prints both
        // values when it fails and QVERIFY does not.
        QCOMPARE(reader.kind, reference.kind);
        QCOMPARE(reader.message, reference.message);
        QCOMPARE(reader.expires, reference.expires);
        QVERIFY(quenvo::test::sameOutcome(reader, reference));
        // Both readers could agree on a wrong outcome, so the kind is also held against the table.
        QCOMPARE(reader.kind, kind);
    }

    // The library recursed over nesting and overflowed the stack somewhere below 100,000
    // levels; the reader keeps its place on the heap and reads any depth.
    void nestingOfAnyDepth() {
        // A million arrays hold an object with ten more arrays, so both sorts of level occur. The
        // reference is left out, as its recursion would overflow the stack.
        const ContentOutcome read = readerOutcome(
            package(minimal + ",\"x\":" + nested(1'000'000, "{\"a\":" + nested(10) + "}")));
        QCOMPARE(read.kind, u"ok"_s);
        QCOMPARE(read.accounts.size(), 1);
        // One missing bracket in a million has to be noticed as well.
        QCOMPARE(readerOutcome(package(minimal + ",\"x\":" + nested(1'000'000).chopped(1))).kind,
                 u"format"_s);
    }

    // A secret that comes escaped still reads as the same bytes.
    void escapedSecretBytes() {
        const ContentOutcome read =
            readerOutcome(package("\"id\":\"a\",\"secret\":\"\\u004aBSWY3DP\""));
        QCOMPARE(read.kind, u"ok"_s);
        QCOMPARE(read.accounts.size(), 1);
        QCOMPARE(read.accounts.first().secret(), "Hello"_ba);
    }
};

// As Q_OBJECT is used in a source file, the generated moc code is included at the end, after the
// class.
QTEST_GUILESS_MAIN(TestPackageContent)
#include "test_package_content.moc"

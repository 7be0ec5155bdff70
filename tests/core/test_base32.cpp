/*
 * Pins down the Base32 codec: encoding writes upper case without padding, while decoding forgives
 * case, separators and padding but refuses other stray characters and impossible lengths with a
 * FormatError. Each slot ending in _data supplies the rows for the slot it is named after, which
 * QTest runs once per row. The QString and UTF-8 decoders must give the same results, and isValid
 * must agree with both.
 */
#include "core/base32.h"
#include "core/errors.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::Base32;

class TestBase32 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rfc4648_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("padded");
        QTest::newRow("empty") << QByteArray() << QString();
        // Each character carries 5 bits: the 8 bits of "f" (01100110) split into 01100 = M and
        // 11000 = Y, and six = fill the group of eight.
        QTest::newRow("f") << "f"_ba << u"MY======"_s;
        QTest::newRow("fo") << "fo"_ba << u"MZXQ===="_s;
        QTest::newRow("foo") << "foo"_ba << u"MZXW6==="_s;
        QTest::newRow("foob") << "foob"_ba << u"MZXW6YQ="_s;
        QTest::newRow("fooba") << "fooba"_ba << u"MZXW6YTB"_s;
        QTest::newRow("foobar") << "foobar"_ba << u"MZXW6YTBOI======"_s;
    }
    void rfc4648() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, padded);
        const QString unpadded = QString(padded).remove(u'=');
        QCOMPARE(Base32::encode(bytes), unpadded);
        // Empty bytes encode to an empty text, but an empty text is not a valid key, so there is
        // no way back to test.
        if (bytes.isEmpty()) return;
        QCOMPARE(Base32::decode(padded), bytes);
        QCOMPARE(Base32::decode(unpadded), bytes);
    }

    // 0xFF gives 11111 = 31 = "7", then 111 filled up with zeros to 11100 = 28 = "4".
    void encodeSingleHighByte() { QCOMPARE(Base32::encode("\xFF"_ba), u"74"_s); }

    // The expected size is 8n/5 rounded up: 1 byte gives 12/5 = 2 characters, 5 bytes give 44/5 =
    // 8.
    void encodeLength() {
        for (int n = 0; n <= 40; ++n)
            QCOMPARE(Base32::encode(QByteArray(n, 'x')).size(), (8 * n + 4) / 5);
    }

    void lenientInput_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lower case, padding") << u"mzxw6==="_s << "foo"_ba;
        QTest::newRow("space") << u"MZXW 6"_s << "foo"_ba;
        QTest::newRow("hyphen") << u"mz-xw6"_s << "foo"_ba;
        // An = is dropped wherever it stands; it does not end the text.
        QTest::newRow("inner =") << u"MZ=XW6"_s << "foo"_ba;
        QTest::newRow("tab and newlines") << u"MZX\tW6Y\r\nTBOI"_s << "foobar"_ba;
        QTest::newRow("no-break space") << u"MZX\u00A0W6"_s << "foo"_ba;
        QTest::newRow("byte-order mark") << u"\uFEFFMZXW6"_s << "foo"_ba;
        QTest::newRow("ideographic space, line separator") << u"MZ\u3000XW\u20286"_s << "foo"_ba;
        QTest::newRow("foob") << u"MZXW6YQ"_s << "foob"_ba;
        // Two characters hold 10 bits: 00000 00001 yields one zero byte, and the last two bits,
        // 01, are ignored.
        QTest::newRow("leftover bits dropped") << u"AB"_s << "\x00"_ba;
        // The encoder would write "MY" for this byte. "MZ" differs only in the two leftover bits,
        // so it decodes the same.
        QTest::newRow("non-zero filler bits") << u"MZ"_s << "f"_ba;
    }
    void lenientInput() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QVERIFY(Base32::isValid(text));
        QCOMPARE(Base32::decode(text), bytes);
        QCOMPARE(Base32::decodeUtf8(text.toStdString()), bytes);
    }

    void validity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("only =") << u"===="_s << false;
        QTest::newRow("only spaces and hyphens") << u" - -  "_s << false;
        // Whole bytes never leave 1, 3 or 6 characters in the last group of eight: one holds only
        // 5 bits, and three or six would include a character that adds no byte. Length 9 fails as
        // 8 + 1.
        QTest::newRow("length 1") << u"A"_s << false;
        QTest::newRow("length 2") << u"AB"_s << true;
        QTest::newRow("length 3") << u"ABC"_s << false;
        QTest::newRow("length 4") << u"ABCD"_s << true;
        QTest::newRow("length 5") << u"ABCDE"_s << true;
        QTest::newRow("length 6") << u"ABCDEF"_s << false;
        QTest::newRow("length 7") << u"ABCDEFG"_s << true;
        QTest::newRow("length 8") << u"ABCDEFGH"_s << true;
        QTest::newRow("length 9") << u"ABCDEFGHI"_s << false;
        // The alphabet is A-Z and 2-7, so 0, 1 and 8 are refused rather than read as similar
        // letters.
        QTest::newRow("digit 0") << u"MZXW0"_s << false;
        QTest::newRow("digit 1") << u"MZXW1"_s << false;
        QTest::newRow("digit 8") << u"MZXW8"_s << false;
        QTest::newRow("punctuation") << u"MZ.XW6"_s << false;
        // NEL is white space to Unicode but not to ECMAScript's \s.
        QTest::newRow("next line U+0085 is kept") << u"MZ\u0085XW6"_s << false;
        QTest::newRow("zero-width space is kept") << u"MZ\u200BXW6"_s << false;
    }
    void validity() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Base32::isValid(text), valid);
        if (!valid) {
            try {
                Base32::decode(text);
                QFAIL("decode accepted an invalid text");
            } catch (const quenvo::FormatError &e) {
                QCOMPARE(e.message(), u"Niepoprawny klucz (Base32)"_s);
            }
            // Both decoders must fail with the same message, whichever one a caller uses.
            try {
                Base32::decodeUtf8(text.toStdString());
                QFAIL("decodeUtf8 accepted an invalid text");
            } catch (const quenvo::FormatError &e) {
                QCOMPARE(e.message(), u"Niepoprawny klucz (Base32)"_s);
            }
        }
    }

    void normalize() {
        QCOMPARE(Base32::normalize(u" ab-c=d\te\n"_s), u"ABCDE"_s);
        // A character that is not stripped stays in the text, which is what lets validation refuse
        // it.
        QCOMPARE(Base32::normalize(u"\u0085"_s), u"\u0085"_s);
    }

    void roundTripOfEveryLength() {
        QByteArray bytes;
        for (int n = 1; n < 70; ++n) {
            // The buffer grows by one byte per pass, up to 69. The values pass 127 from n = 4 on
            // (4 * 37 + 11 = 159), so bytes with the high bit set are covered too.
            bytes.append(static_cast<char>(n * 37 + 11));
            QCOMPARE(Base32::decode(Base32::encode(bytes)), bytes);
        }
    }

    // A pasted megabyte must not stall the screen: the work is linear.
    void largeInput() {
        const QString key = QString(u"MZXW6YTB"_s).repeated(1 << 17);
        // 131072 groups of 8 characters make 1048576 characters, and each group decodes to 5
        // bytes, 655360 in all.
        QCOMPARE(Base32::decode(key).size(), (1 << 17) * 5);
    }
};

QTEST_GUILESS_MAIN(TestBase32)
#include "test_base32.moc"

/*
 * Checks how DateTime is written as ISO 8601 text, read back and compared. The value under test is
 * a count of microseconds since the epoch plus a mark for UTC or local time. Qt Test runs a slot
 * such as write once for each row added by write_data, and QFETCH picks the row's values by column
 * name. Good text is checked for its moment and its zone mark, bad text has to give nullopt, and
 * the later slots cover zone changes, fields and arithmetic.
 */
#include "core/date_time.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::DateTime;

// CTest runs this with TZ=Europe/Warsaw, so local time is an hour (winter) or two (summer)
// ahead of UTC and every local/UTC mix-up shows.
class TestDateTime : public QObject {
    Q_OBJECT

    static DateTime utc(qint64 micros) {
        return DateTime::fromMicrosecondsSinceEpoch(micros, true);
    }

    // 2025-03-01T13:05:09Z
    static constexpr qint64 march1 = 1740834309'000000;

private Q_SLOTS:
    // Qt Test calls this before the other slots and skips them if it fails, so a wrong zone shows
    // up once, here, and not as a spread of wrong hours.
    void initTestCase() { QCOMPARE(qgetenv("TZ"), "Europe/Warsaw"_ba); }

    // The fraction has three digits when the moment is a whole number of milliseconds, zeros
    // included, and six otherwise: 7 µs gives .000007. Years outside 0 to 9999 get a sign and six
    // digits.
    void write_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("isUtc");
        QTest::addColumn<QString>("text");
        QTest::newRow("utc, milliseconds")
            << march1 + 123000 << true << u"2025-03-01T13:05:09.123Z"_s;
        QTest::newRow("utc, microseconds")
            << march1 + 123456 << true << u"2025-03-01T13:05:09.123456Z"_s;
        QTest::newRow("utc, whole second") << march1 << true << u"2025-03-01T13:05:09.000Z"_s;
        QTest::newRow("utc, microseconds only")
            << march1 + 7 << true << u"2025-03-01T13:05:09.000007Z"_s;
        QTest::newRow("local winter") << march1 + 123000 << false << u"2025-03-01T14:05:09.123"_s;
        QTest::newRow("local summer")
            << qint64(1751375109'000000) << false << u"2025-07-01T15:05:09.000"_s;
        // The cast is needed because a row value must have exactly its column's type, and a plain
        // -1 is an int.
        QTest::newRow("before the epoch") << qint64(-1) << true << u"1969-12-31T23:59:59.999999Z"_s;
        QTest::newRow("year 0") << qint64(-62167219200'000000) << true
                                << u"0000-01-01T00:00:00.000Z"_s;
        QTest::newRow("year -1") << qint64(-62198755200'000000) << true
                                 << u"-000001-01-01T00:00:00.000Z"_s;
        QTest::newRow("year 10000")
            << qint64(253402300800'000000) << true << u"+010000-01-01T00:00:00.000Z"_s;
    }
    void write() {
        QFETCH(qint64, micros);
        QFETCH(bool, isUtc);
        QFETCH(QString, text);
        const DateTime time = DateTime::fromMicrosecondsSinceEpoch(micros, isUtc);
        QCOMPARE(time.toIso8601(), text);
        // What we write we read back, zone mark included.
        QCOMPARE(DateTime::parseIso8601(text), std::optional(time));
    }

    void read_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("isUtc");
        QTest::newRow("local with fraction")
            << u"2025-03-01T14:05:09.123"_s << march1 + 123000 << false;
        QTest::newRow("space instead of T") << u"2025-03-01 13:05:09Z"_s << march1 << true;
        QTest::newRow("lower-case z") << u"2025-03-01T13:05:09z"_s << march1 << true;
        QTest::newRow("offset") << u"2025-03-01T15:05:09.123456+02:00"_s << march1 + 123456 << true;
        // The offset is subtracted from the written time: 11:35:09 minus -01:30 is 13:05:09Z. The
        // offset itself is not kept; the result is marked as UTC.
        QTest::newRow("negative offset without colon")
            << u"2025-03-01T11:35:09-0130"_s << march1 << true;
        QTest::newRow("offset hours only") << u"2025-03-01T14:05:09+01"_s << march1 << true;
        QTest::newRow("basic format") << u"20250301T130509Z"_s << march1 << true;
        // Takes off the 9 missing seconds; the next row loses the minutes too, 5 * 60 + 9 = 309 s.
        QTest::newRow("no seconds") << u"2025-03-01T13:05Z"_s << march1 - 9'000000 << true;
        QTest::newRow("hours only") << u"2025-03-01T13Z"_s << march1 - 309'000000 << true;
        // Text without a zone mark is local. Midnight in Warsaw in winter is 23:00Z of the day
        // before, 14 h 5 min 9 s before march1.
        QTest::newRow("date only is local midnight")
            << u"2025-03-01"_s << qint64(1740783600'000000) << false;
        QTest::newRow("comma fraction") << u"2025-03-01T13:05:09,5Z"_s << march1 + 500000 << true;
        // Digits past the sixth are dropped, not rounded: rounding .1234569 would give 123457 µs.
        QTest::newRow("fraction cut after microseconds")
            << u"2025-03-01T13:05:09.1234569Z"_s << march1 + 123456 << true;
        QTest::newRow("fraction of many digits")
            << u"2025-03-01T13:05:09.123456789012345678901234567890Z"_s << march1 + 123456 << true;
        QTest::newRow("six-digit year") << u"+002025-03-01T13:05:09Z"_s << march1 << true;
        QTest::newRow("leap day") << u"2024-02-29T00:00:00Z"_s << qint64(1709164800'000000) << true;
        QTest::newRow("common form, no fraction") << u"2025-03-01T13:05:09Z"_s << march1 << true;
        QTest::newRow("common form, one fraction digit")
            << u"2025-03-01T13:05:09.5Z"_s << march1 + 500000 << true;
    }
    void read() {
        QFETCH(QString, text);
        QFETCH(qint64, micros);
        QFETCH(bool, isUtc);
        const std::optional<DateTime> time = DateTime::parseIso8601(text);
        QVERIFY(time);
        QCOMPARE(time->microsecondsSinceEpoch(), micros);
        QCOMPARE(time->isUtc(), isUtc);
    }

    // A field out of range is refused, not carried over: 24:00 does not become the next day. Space
    // around the text is refused as well, not trimmed.
    void unreadable_data() {
        QTest::addColumn<QString>("text");
        for (const char *text :
             {"", "abc", "2025-3-1", "2025-13-01", "2025-00-10", "2025-02-29", "2024-02-30",
              "2025-03-01T24:00", "2025-03-01T13:60", "2025-03-01T13:05:60",
              "2025-03-01T13:05:09+24:00", "2025-03-01T13:05:09.Z", "2025-03-01X13:05",
              " 2025-03-01", "2025-03-01T13:05:09Z ", "+9999999-01-01", "+275761-01-01T00:00:00Z"})
            QTest::newRow(text) << QString::fromLatin1(text);
        QTest::newRow("trailing line break") << u"2025-03-01T13:05:09Z\n"_s;
        QTest::newRow("common form, no leap day") << u"2025-02-29T00:00:00.000Z"_s;
        QTest::newRow("common form, hour 24") << u"2025-03-01T24:00:00.000Z"_s;
        QTest::newRow("common form, second 60") << u"2025-03-01T13:05:60.5Z"_s;
        QTest::newRow("common form, letter in the fraction") << u"2025-03-01T13:05:09.1a3Z"_s;
        QTest::newRow("date, trailing line break") << u"2025-03-01\n"_s;
        // The year 2025 in the digits of another script. A check by Unicode class, such as
        // QChar::isDigit, would let them through.
        QTest::newRow("arabic-indic digits") << u"\u0662\u0660\u0662\u0665-03-01"_s;
        // Over a million digits, where read_data accepts thirty: here the length alone makes the
        // text unreadable.
        QTest::newRow("a megabyte of fraction")
            << u"2025-03-01T13:05:09."_s + QString(1 << 20, u'1');
    }
    void unreadable() {
        QFETCH(QString, text);
        QCOMPARE(DateTime::parseIso8601(text), std::nullopt);
    }

    // The two values differ in their mark but not in their moment, so code that asks whether two
    // times coincide must use isAtSameMomentAs and not ==.
    void zoneMarkMattersForEquality() {
        const DateTime a = utc(march1);
        QVERIFY(a != a.toLocal());
        QVERIFY(a.isAtSameMomentAs(a.toLocal()));
        QCOMPARE(a.toLocal().toUtc(), a);
    }

    // Fields follow the zone mark, hence hour 14 for 13:05:09Z. The fraction is split in two:
    // 123456 µs give millisecond 123 and microsecond 456.
    void fields() {
        const DateTime::Fields f = utc(march1 + 123456).toLocal().fields();
        QCOMPARE(f.year, 2025);
        QCOMPARE(f.month, 3);
        QCOMPARE(f.day, 1);
        QCOMPARE(f.hour, 14);
        QCOMPARE(f.minute, 5);
        QCOMPARE(f.second, 9);
        QCOMPARE(f.millisecond, 123);
        QCOMPARE(f.microsecond, 456);
    }

    void arithmetic() {
        const DateTime a = utc(march1);
        QCOMPARE(a.addSeconds(30).microsecondsSinceEpoch(), march1 + 30'000000);
        // The sign runs from the object to the argument, so an earlier argument gives a negative
        // count.
        QCOMPARE(a.microsecondsTo(a.addMicroseconds(-5)), -5);
        QVERIFY(a.isBefore(a.addMicroseconds(1)));
        QVERIFY(a.addMicroseconds(1).isAfter(a));
    }

    void nowIsMarked() {
        QVERIFY(DateTime::nowUtc().isUtc());
        QVERIFY(!DateTime::now().isUtc());
        QVERIFY(DateTime::nowUtc().toIso8601().endsWith(u'Z'));
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "test_date_time.moc"

/*
 * Checks how a sealed text is cut into QR frames and rebuilt from frames that arrive in mixed
 * order. A frame reads KRW1|set|index|count|chunk, with a four-character set id, an index counted
 * from 1 and up to 800 characters of text. toQrFrames makes the frames; QrFrameCollector takes
 * them one at a time through add and joins them in assemble once isComplete holds. Some collector
 * tests feed it real frames, others hand-written ones, to reach repeats, changed counts and
 * damaged fields.
 */
#include "core/errors.h"
#include "core/qr_frames.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;
using quenvo::QrFrameCollector;

namespace {

// Base64url-like text of the given length, different at every position.
QString sealedText(qsizetype length) {
    static const QString alphabet =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"_s;
    QString text;
    // The step 7 shares no factor with 64, so 64 positions use each character once; i / 64 then
    // shifts the next block by one. Positions 0 and 64 give A and B, so swapped or repeated chunks
    // change the joined text.
    for (qsizetype i = 0; i < length; ++i)
        text += alphabet[(i * 7 + i / 64) % 64];
    return text;
}

// Gives the message of a FormatError, or a null string if add accepted the frame. An exception of
// another type passes through.
QString addError(QrFrameCollector &collector, const QString &frame) {
    try {
        collector.add(frame);
    } catch (const quenvo::FormatError &e) {
        return e.message();
    }
    return {};
}

} // namespace

// The class has no fields. Tests that need a collector make their own, so no slot depends on
// another having run.
class TestQrFrames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Chunks are filled to 800 characters and the rest goes into the last: 2500 = 3 * 800 + 100
    // makes four frames. Empty text gives no frame at all, not one with an empty chunk.
    void split_data() {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QList<qsizetype>>("chunkLengths");
        QTest::newRow("empty") << qsizetype(0) << QList<qsizetype>{};
        QTest::newRow("one character") << qsizetype(1) << QList<qsizetype>{1};
        QTest::newRow("800") << qsizetype(800) << QList<qsizetype>{800};
        QTest::newRow("801") << qsizetype(801) << QList<qsizetype>{800, 1};
        QTest::newRow("2500") << qsizetype(2500) << QList<qsizetype>{800, 800, 800, 100};
    }
    void split() {
        QFETCH(qsizetype, length);
        QFETCH(QList<qsizetype>, chunkLengths);
        const QString sealed = sealedText(length);
        const QStringList frames = quenvo::toQrFrames(sealed);
        QCOMPARE(frames.size(), chunkLengths.size());

        // \d+ alone would accept a padded 01; the comparisons with QString::number below are what
        // require plain decimal numbers.
        static const QRegularExpression shape(
            u"^KRW1\\|([A-Za-z0-9_-]{4})\\|(\\d+)\\|(\\d+)\\|(.*)$"_s);
        QString joined;
        std::optional<QString> setId;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QRegularExpressionMatch match = shape.match(frames[i]);
            QVERIFY2(match.hasMatch(), qPrintable(frames[i].left(40)));
            // The first frame sets the id and the others must repeat it, since the collector
            // starts over when the id changes.
            if (!setId) setId = match.captured(1);
            QCOMPARE(match.captured(1), *setId);
            QCOMPARE(match.captured(2), QString::number(i + 1));
            QCOMPARE(match.captured(3), QString::number(frames.size()));
            QCOMPARE(match.captured(4).size(), chunkLengths[i]);
            QVERIFY(quenvo::isTransferFrame(frames[i]));
            joined += match.captured(4);
        }
        QCOMPARE(joined, sealed);
    }

    void newSetEveryCall() {
        // Even the same text gets a new id per call, so that a collector does not mix frames of
        // two splits. Four characters out of 64 allow 64^4 = 16,777,216 ids.
        const QString sealed = sealedText(10);
        QVERIFY(quenvo::toQrFrames(sealed).first().section(u'|', 1, 1) !=
                quenvo::toQrFrames(sealed).first().section(u'|', 1, 1));
    }

    void anyOrderWithRepeats() {
        const QString sealed = sealedText(4321);
        QStringList frames = quenvo::toQrFrames(sealed);
        QCOMPARE(frames.size(), 6);
        // 4321 = 5 * 800 + 321 gives six frames, and repeating the second to fourth makes nine.
        frames += frames.mid(1, 3);
        // A fixed seed, so a failing order comes back when the test is run again with the same
        // standard library.
        std::mt19937 shuffle(20260301);
        for (int round = 0; round < 20; ++round) {
            std::shuffle(frames.begin(), frames.end(), shuffle);
            QrFrameCollector collector;
            qsizetype fresh = 0;
            for (const QString &frame : frames) {
                // add returns true for an index not held yet. The collector must turn complete at
                // the sixth such frame, not earlier, and stay complete through repeats.
                fresh += collector.add(frame) ? 1 : 0;
                QCOMPARE(collector.isComplete(), fresh == 6);
            }
            QCOMPARE(fresh, 6);
            QCOMPARE(collector.received(), 6);
            QVERIFY(collector.isComplete());
            QCOMPARE(collector.assemble(), sealed);
        }
    }

    void repeatCountsOnce() {
        QrFrameCollector collector;
        QVERIFY(collector.add(u"KRW1|abcd|1|2|xy"_s));
        // False means nothing new, not refused: below, a frame that returns false still replaces
        // xy by XY.
        QVERIFY(!collector.add(u"KRW1|abcd|1|2|xy"_s));
        QCOMPARE(collector.received(), 1);
        // A repeat overwrites the chunk it repeats.
        QVERIFY(!collector.add(u"KRW1|abcd|1|2|XY"_s));
        QVERIFY(collector.add(u"KRW1|abcd|2|2|z"_s));
        QCOMPARE(collector.assemble(), u"XYz"_s);
    }

    void newSetStartsOver() {
        QrFrameCollector collector;
        collector.add(u"KRW1|aaaa|1|3|a"_s);
        collector.add(u"KRW1|aaaa|2|3|b"_s);
        // Another set id drops the held frames without an error, and the count goes from 3 to 2.
        // Index 2 arrives before index 1 here, yet the text is joined by index.
        QVERIFY(collector.add(u"KRW1|bbbb|2|2|Q"_s));
        QCOMPARE(collector.received(), 1);
        QCOMPARE(collector.total(), 2);
        QCOMPARE(collector.setId(), u"bbbb"_s);
        QVERIFY(!collector.isComplete());
        QVERIFY(collector.add(u"KRW1|bbbb|1|2|P"_s));
        QCOMPARE(collector.assemble(), u"PQ"_s);
    }

    void singleFrameSet() {
        // The = padding does not occur in sealedText, so this also shows that it passes through
        // the frames unchanged.
        const QStringList frames = quenvo::toQrFrames(u"eyJ2IjoxfQ=="_s);
        QCOMPARE(frames.size(), 1);
        QrFrameCollector collector;
        QVERIFY(collector.add(frames.first()));
        QVERIFY(collector.isComplete());
        QCOMPARE(collector.assemble(), u"eyJ2IjoxfQ=="_s);
    }

    // A count that changes within one set can make the number held equal the count while
    // an index is missing; joining then would corrupt the text.
    void changedCountLeavesNoGap() {
        QrFrameCollector collector;
        collector.add(u"KRW1|abcd|1|3|a"_s);
        collector.add(u"KRW1|abcd|3|3|c"_s);
        // Same id, so nothing is dropped, but the newest count replaces the old one. Indexes 1 and
        // 3 are now held with a total of 2, and index 2 is missing.
        collector.add(u"KRW1|abcd|1|2|a"_s);
        QCOMPARE(collector.received(), 2);
        QCOMPARE(collector.total(), 2);
        QVERIFY(!collector.isComplete());
        // Incomplete sets must throw; returning the chunks at hand would pass off a partial text
        // as the whole.
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, collector.assemble());

        // Holding 1..3 while the latest frame announces 2 is no complete set either.
        collector.add(u"KRW1|abcd|2|2|b"_s);
        QCOMPARE(collector.received(), 3);
        QVERIFY(!collector.isComplete());

        // A repeated index brings no new chunk but still updates the count. The total is 3 again,
        // and 1 to 3 make a full set.
        collector.add(u"KRW1|abcd|2|3|b"_s);
        QVERIFY(collector.isComplete());
        QCOMPARE(collector.assemble(), u"abc"_s);
    }

    void refusedFrames_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("message");
        // Two messages for two causes: a wrong number of fields or another magic means a foreign
        // code, while a bad index or count in a frame of the right form means damage.
        const QString notOurs = u"To nie jest kod QR przenoszenia Quenvo Auth"_s;
        const QString damaged = u"Uszkodzony kod QR"_s;
        QTest::newRow("four fields") << u"KRW1|abcd|1|1"_s << notOurs;
        // A bar within the chunk would make a sixth field. The Base64url text of a box contains
        // none.
        QTest::newRow("six fields") << u"KRW1|abcd|1|1|x|y"_s << notOurs;
        QTest::newRow("other magic") << u"KRW2|abcd|1|1|x"_s << notOurs;
        QTest::newRow("magic in lower case") << u"krw1|abcd|1|1|x"_s << notOurs;
        QTest::newRow("an otpauth link") << u"otpauth://totp/a?secret=JBSWY3DP"_s << notOurs;
        QTest::newRow("empty") << QString() << notOurs;
        QTest::newRow("index 0") << u"KRW1|abcd|0|1|x"_s << damaged;
        QTest::newRow("index above count") << u"KRW1|abcd|3|2|x"_s << damaged;
        QTest::newRow("index not a number") << u"KRW1|abcd|one|2|x"_s << damaged;
        QTest::newRow("count not a number") << u"KRW1|abcd|1|2x|x"_s << damaged;
        QTest::newRow("negative index") << u"KRW1|abcd|-1|2|x"_s << damaged;
        // Signs are refused even where the value fits: +1 of 2 would otherwise be a usable index.
        QTest::newRow("index with a sign") << u"KRW1|abcd|+1|2|x"_s << damaged;
        QTest::newRow("empty index") << u"KRW1|abcd||2|x"_s << damaged;
        // The count exceeds 2^64 - 1, about 1.8e19. It must be reported as damage, not wrapped to
        // a smaller number.
        QTest::newRow("count beyond 64 bits") << u"KRW1|abcd|1|99999999999999999999|x"_s << damaged;
    }
    void refusedFrames() {
        QFETCH(QString, frame);
        QFETCH(QString, message);
        QrFrameCollector collector;
        // Starts from a half-filled collector, because an empty one could not show a refused frame
        // altering the held chunk, id or count.
        collector.add(u"KRW1|abcd|2|2|b"_s);
        QCOMPARE(addError(collector, frame), message);
        // Nothing changed: the held set completes as before.
        QCOMPARE(collector.received(), 1);
        QCOMPARE(collector.setId(), u"abcd"_s);
        QCOMPARE(collector.total(), 2);
        collector.add(u"KRW1|abcd|1|2|a"_s);
        QCOMPARE(collector.assemble(), u"ab"_s);
    }

    // The function looks at the prefix KRW1| alone, with case and without trimming. True therefore
    // does not promise that add accepts the text, as the row with index 0 and six fields shows.
    void isTransferFrame_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("a frame") << u"KRW1|abcd|1|1|x"_s << true;
        QTest::newRow("magic and bar only") << u"KRW1|"_s << true;
        QTest::newRow("refused by add") << u"KRW1|abcd|0|0|x|y"_s << true;
        QTest::newRow("magic without bar") << u"KRW1"_s << false;
        QTest::newRow("other separator") << u"KRW1:abcd"_s << false;
        QTest::newRow("lower case") << u"krw1|abcd|1|1|x"_s << false;
        QTest::newRow("leading space") << u" KRW1|abcd|1|1|x"_s << false;
        QTest::newRow("otpauth link") << u"otpauth://totp/x"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void isTransferFrame() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(quenvo::isTransferFrame(text), expected);
    }

    void assembleBeforeAnything() {
        // With nothing received there is no count either. This state must not pass as complete, or
        // assemble would return an empty text.
        const QrFrameCollector collector;
        QVERIFY(!collector.isComplete());
        QCOMPARE(collector.received(), 0);
        try {
            collector.assemble();
            // Reached if assemble does not throw; QFAIL then fails the test. Writing out the try
            // lets the message be checked as well.
            QFAIL("assembled nothing");
        } catch (const quenvo::StateError &e) {
            QCOMPARE(e.message(), u"Brakuje kodów QR"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestQrFrames)
#include "test_qr_frames.moc"

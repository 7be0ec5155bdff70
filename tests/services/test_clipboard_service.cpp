/*
 * Checks that a copied code leaves the clipboard after thirty seconds unless something else has
 * taken its place. Most tests build a Rig, copy through the service, move virtual time by hand and
 * then look at the clipboard's text, the list of writes and clearAt. Advancing the time runs
 * timers that fall due, while suspending moves the clock and holds them back, which is the
 * situation onResume has to settle. The last test puts the service over the system clipboard,
 * still on virtual time, so it does not wait thirty real seconds.
 */
#include "core/errors.h"
#include "services/clipboard_service.h"
#include "support/fake_clipboard.h"
#include "support/run_task.h"
#include "support/virtual_time.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::ClipboardService;
using quenvo::test::FakeClipboard;
using quenvo::test::runTask;
using quenvo::test::VirtualTime;

namespace {

// One service over a fake clipboard on virtual time.
struct Rig {
    // The order of the members matters: the service is built from the time and the clipboard, so
    // it has to come after them, and it is then also destroyed before them.
    VirtualTime time;
    FakeClipboard clipboard;
    ClipboardService service{clipboard, time, time.clock()};
};

} // namespace

class TestClipboardService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copyHoldsTheCodeForThirtySeconds() {
        Rig rig;
        const auto copiedAt = rig.time.now();
        runTask(rig.service.copy(u"123456"_s));
        QCOMPARE(rig.clipboard.text, u"123456"_s);
        QCOMPARE(rig.service.clearAt(), copiedAt.addSeconds(30));

        // One millisecond short of the limit the code must still be there; the next step of 1 ms
        // completes 30,000 ms and clears it.
        rig.time.advance(29'999ms);
        QCOMPARE(rig.clipboard.text, u"123456"_s);
        rig.time.advance(1ms);
        QCOMPARE(rig.clipboard.text, QString());
        // The list shows that clearing is a single write of an empty text, not repeated.
        QCOMPARE(rig.clipboard.writes, (QStringList{u"123456"_s, QString()}));
        QCOMPARE(rig.service.clearAt(), std::nullopt);
        QCOMPARE(rig.time.pendingTimers(), 0);
    }

    void everyCopyRestartsTheThirtySeconds() {
        Rig rig;
        runTask(rig.service.copy(u"111111"_s));
        rig.time.advance(20s);
        runTask(rig.service.copy(u"222222"_s));
        QCOMPARE(rig.service.clearAt(), rig.time.now().addSeconds(30));

        // The first copy was at 0 s and the second at 20 s, so this reaches 30 s, and the
        // following step reaches the new limit of 50 s.
        rig.time.advance(10s); // where the first clearing would have been
        QCOMPARE(rig.clipboard.text, u"222222"_s);
        rig.time.advance(20s);
        QCOMPARE(rig.clipboard.text, QString());
        QCOMPARE(rig.clipboard.writes, (QStringList{u"111111"_s, u"222222"_s, QString()}));
    }

    // What the user copied after the code is theirs: neither the clearing nor a resume
    // touches it, and nothing stays pending.
    void clearingLeavesWhatTheUserCopiedMeanwhile_data() {
        QTest::addColumn<bool>("byResume");
        QTest::newRow("timer") << false;
        QTest::newRow("resume after a suspension") << true;
    }
    void clearingLeavesWhatTheUserCopiedMeanwhile() {
        QFETCH(bool, byResume);
        Rig rig;
        runTask(rig.service.copy(u"123456"_s));
        rig.time.advance(10s);
        rig.clipboard.userCopies(u"list zakupów"_s);
        if (byResume) {
            // 10 s have passed since the copy, so the clock now stands at 35 s, past the limit,
            // with the timer not yet run; onResume has to decide by itself.
            rig.time.suspend(25s);
            rig.service.onResume();
        } else {
            rig.time.advance(20s);
        }
        QCOMPARE(rig.clipboard.text, u"list zakupów"_s);
        // The list holds what the service wrote, not what the user copied, so the code as its one
        // entry means that no clearing was written.
        QCOMPARE(rig.clipboard.writes, QStringList{u"123456"_s});
        QCOMPARE(rig.service.clearAt(), std::nullopt);
        rig.time.advance(60s);
        QCOMPARE(rig.clipboard.text, u"list zakupów"_s);
    }

    // Only the last code copied counts: an earlier one put back by the user is left there.
    void anEarlierCodeIsNotTheOneCleared() {
        // Both copies happen at the same virtual moment, so the step of 30 s below reaches the
        // second one's limit. The clipboard then holds the first code, which is no longer the
        // remembered one, and is left alone.
        Rig rig;
        runTask(rig.service.copy(u"111111"_s));
        runTask(rig.service.copy(u"222222"_s));
        rig.clipboard.userCopies(u"111111"_s);
        rig.time.advance(30s);
        QCOMPARE(rig.clipboard.text, u"111111"_s);
    }

    // The columns say whether a code is copied, whether its thirty seconds run out before the
    // suspension, how long that lasts, and whether onResume must clear. At exactly 30 s it must:
    // the limit itself counts as passed.
    void onResume_data() {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("clearedBefore");
        QTest::addColumn<int>("suspendedSeconds");
        QTest::addColumn<bool>("clearsNow");
        QTest::newRow("31 s after a copy, timer held back") << true << false << 31 << true;
        QTest::newRow("exactly 30 s after a copy") << true << false << 30 << true;
        QTest::newRow("5 s after a copy") << true << false << 5 << false;
        QTest::newRow("no copy since start") << false << false << 60 << false;
        QTest::newRow("after a clearing") << true << true << 60 << false;
    }
    void onResume() {
        QFETCH(bool, copy);
        QFETCH(bool, clearedBefore);
        QFETCH(int, suspendedSeconds);
        QFETCH(bool, clearsNow);
        Rig rig;
        if (copy) runTask(rig.service.copy(u"123456"_s));
        if (clearedBefore) rig.time.advance(30s);
        // Taken after the preparation, so the checks below measure only what the resume adds. In
        // the row with an earlier clearing the list already holds two writes.
        const QStringList writesBefore = rig.clipboard.writes;
        const auto clearAtBefore = rig.service.clearAt();

        rig.time.suspend(std::chrono::seconds(suspendedSeconds));
        rig.service.onResume();
        if (clearsNow) {
            QCOMPARE(rig.clipboard.writes, writesBefore + QStringList{QString()});
            QCOMPARE(rig.service.clearAt(), std::nullopt);
            // The timer that was held back was cancelled by the clearing and writes nothing.
            rig.time.advance(0ms);
            QCOMPARE(rig.clipboard.writes, writesBefore + QStringList{QString()});
        } else {
            QCOMPARE(rig.clipboard.writes, writesBefore);
            QCOMPARE(rig.service.clearAt(), clearAtBefore);
            // Only the row with 5 s gets here with a limit set: 25 s remain, and the original
            // timer has to do the clearing.
            if (clearAtBefore) {
                // The pending timer keeps running and fires on its own.
                rig.time.advance(std::chrono::seconds(30 - suspendedSeconds));
                QCOMPARE(rig.clipboard.text, QString());
            }
        }
    }

    void failedCopySchedulesNothing() {
        Rig rig;
        rig.clipboard.failNextWrite();
        // The clipboard's error reaches the caller, and the limit is set only for a code that was
        // really written.
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(rig.service.copy(u"123456"_s)));
        QCOMPARE(rig.service.clearAt(), std::nullopt);
        QCOMPARE(rig.time.pendingTimers(), 0);
    }

    void failedCopyKeepsTheEarlierClearing() {
        Rig rig;
        runTask(rig.service.copy(u"111111"_s));
        const auto clearAt = rig.service.clearAt();
        rig.time.advance(20s);
        rig.clipboard.failNextWrite();
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(rig.service.copy(u"222222"_s)));
        // The failed copy at 20 s changes nothing: the limit stays at 30 s and the first code
        // stays the remembered one. If the failed code had replaced it, the clearing would not
        // recognise the text and would leave it there.
        QCOMPARE(rig.service.clearAt(), clearAt);
        QCOMPARE(rig.clipboard.text, u"111111"_s);
        rig.time.advance(10s);
        QCOMPARE(rig.clipboard.text, QString());
    }

    void clearEmptiesAtOnceAndCancelsTheTimer() {
        Rig rig;
        runTask(rig.service.copy(u"123456"_s));
        rig.time.advance(3s);
        runTask(rig.service.clear());
        QCOMPARE(rig.clipboard.text, QString());
        QCOMPARE(rig.service.clearAt(), std::nullopt);
        QCOMPARE(rig.time.pendingTimers(), 0);
        // Text copied after an explicit clear has to survive, which it would not if the old timer
        // were still running.
        rig.clipboard.userCopies(u"inny tekst"_s);
        rig.time.advance(60s);
        QCOMPARE(rig.clipboard.text, u"inny tekst"_s);
    }

    void failingClearingIsNotRetried() {
        Rig rig;
        runTask(rig.service.copy(u"123456"_s));
        // The next write is the clearing at 30 s, so that is the one that fails.
        rig.clipboard.failNextWrite();
        rig.time.advance(30s);
        QCOMPARE(rig.clipboard.text, u"123456"_s);
        // The limit is dropped even though the clearing failed, so neither the resume nor a
        // further minute leads to a second attempt.
        QCOMPARE(rig.service.clearAt(), std::nullopt);
        rig.service.onResume();
        rig.time.advance(60s);
        QCOMPARE(rig.clipboard.writes, QStringList{u"123456"_s});

        // Called directly, the clearing passes the platform's error on.
        runTask(rig.service.copy(u"654321"_s));
        rig.clipboard.failNextWrite();
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(rig.service.clear()));
    }

    // The real clipboard of the platform the test runs on, with the production adapter; under
    // xvfb also with another program (xclip) taking the clipboard over.
    void systemClipboard_data() {
        QTest::addColumn<QString>("copiedMeanwhile");
        QTest::addColumn<bool>("byAnotherProgram");
        QTest::newRow("nothing copied meanwhile") << QString() << false;
        QTest::newRow("copied in this application") << u"notatka"_s << false;
        if (QGuiApplication::platformName() == u"xcb")
            QTest::newRow("copied in another program") << u"z innego programu"_s << true;
    }
    void systemClipboard() {
        QFETCH(QString, copiedMeanwhile);
        QFETCH(bool, byAnotherProgram);
        QClipboard *system = QGuiApplication::clipboard();
        QVERIFY(system);
        // Known text from before, so that finding the code afterwards proves the service wrote it.
        system->setText(u"poprzedni"_s);
        VirtualTime time;
        quenvo::GuiClipboard clipboard;
        ClipboardService service(clipboard, time, time.clock());
        runTask(service.copy(u"654321"_s));
        QCOMPARE(system->text(), u"654321"_s);

        QProcess other;
        if (byAnotherProgram) {
            // With -quiet xclip stays in the foreground; otherwise it would carry on in a
            // background process that kill below could not reach.
            other.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-quiet"_s});
            QVERIFY2(other.waitForStarted(), "xclip is missing; run scripts/install-deps");
            other.write(copiedMeanwhile.toUtf8());
            // xclip reads its input to the end before it offers the text, so the channel has to be
            // closed.
            other.closeWriteChannel();
            // First wait until this application has lost the clipboard, then until the new text
            // can be read; both changes arrive through the event loop.
            QTRY_VERIFY(!system->ownsClipboard());
            QTRY_COMPARE(system->text(), copiedMeanwhile);
        } else if (!copiedMeanwhile.isNull()) {
            system->setText(copiedMeanwhile);
        }
        time.advance(30s);
        // In the first row copiedMeanwhile is a null string, which compares equal to an empty one,
        // so there this line checks that the clipboard was emptied.
        QCOMPARE(system->text(), copiedMeanwhile);
        if (byAnotherProgram) {
            other.kill();
            other.waitForFinished();
        }
    }
};

// The full QTEST_MAIN is needed, since QClipboard works only with a QGuiApplication.
QTEST_MAIN(TestClipboardService)
#include "test_clipboard_service.moc"

/*
 * Drives PinPadState through presses, key events, backspaces and resets, with a fake owner that
 * receives the finished PIN. Digits go in one at a time; the sixth hands the whole PIN to the
 * owner's coroutine, and the pad stays busy until that coroutine ends. Tests that look at the busy
 * phase hold the coroutine at a gate, then finish the gate and run the event loop before checking
 * the result. The others count on the submission ending within the sixth press itself.
 */
#include "core/errors.h"
#include "framework/pending_result.h"
#include "support/run_task.h"
#include "widgets/pin_pad_state.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::PendingResult;
using quenvo::PinPadOwner;
using quenvo::PinPadState;
using quenvo::test::runTask;

namespace {

// Records every PIN; can keep a submission running until the test lets it finish, and fail.
class RecordingOwner : public PinPadOwner {
public:
    QStringList pins;
    bool hold = false;
    bool fail = false;
    PendingResult gate;

    // The PIN is recorded before any suspension, so a test can count submissions while one is
    // still held. With both flags set the error would come after the gate, not before it.
    QCoro::Task<> onPinCompleted(QString pin) override {
        pins.append(pin);
        if (hold) co_await gate;
        if (fail) throw quenvo::StateError(u"Zapis się nie powiódł"_s);
    }
};

void type(PinPadState &pad, const QString &digits) {
    for (const QChar digit : digits)
        pad.press(QString(digit));
}

// Two passes, so that work queued while the first one runs also gets its turn.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestPinPadState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sixthDigitSubmitsOnceAndClears() {
        RecordingOwner owner;
        PinPadState pad;
        pad.setOwner(&owner);
        type(pad, u"12345"_s);
        QCOMPARE(pad.enteredCount(), 5);
        QVERIFY(owner.pins.isEmpty());
        type(pad, u"6"_s);
        QCOMPARE(owner.pins, QStringList{u"123456"_s});
        // An owner that does not hold never suspends, so the submission has already ended inside
        // the sixth press: the count goes from 5 straight to 0, with no settle().
        QCOMPARE(pad.enteredCount(), 0);
        QVERIFY(!pad.busy());
    }

    void inputDuringSubmissionIsIgnored() {
        RecordingOwner owner;
        owner.hold = true;
        PinPadState pad;
        pad.setOwner(&owner);
        type(pad, u"123456"_s);
        QVERIFY(pad.busy());
        // The digits are cleared at the end of the submission, not at its start, so all six still
        // show here.
        QCOMPARE(pad.enteredCount(), 6);
        type(pad, u"789"_s);
        pad.backspace();
        // A digit key is reported as handled although it changes nothing.
        QVERIFY(pad.handleKey(Qt::Key_7, u"7"_s, false));
        QCOMPARE(pad.enteredCount(), 6);
        QCOMPARE(owner.pins.size(), 1);

        owner.gate.finish(std::nullopt);
        settle();
        QVERIFY(!pad.busy());
        QCOMPARE(pad.enteredCount(), 0);
        QCOMPARE(owner.pins.size(), 1);
    }

    void ownerErrorClearsThenPassesOn() {
        RecordingOwner owner;
        owner.fail = true;
        PinPadState pad;
        pad.setOwner(&owner);
        type(pad, u"12345"_s);
        // add() returns the task that press() does not hand out, so the test can run it and catch
        // what the owner throws.
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(pad.add(u"6"_s)));
        QCOMPARE(pad.enteredCount(), 0);
        QVERIFY(!pad.busy());
    }

    void disabledPadKeepsBackspace() {
        RecordingOwner owner;
        PinPadState pad;
        pad.setOwner(&owner);
        type(pad, u"12"_s);
        pad.setEnabled(false);
        type(pad, u"3456"_s);
        // While disabled, too, the digit is claimed but dropped: 2 digits before, 2 after.
        QVERIFY(pad.handleKey(Qt::Key_3, u"3"_s, false));
        QCOMPARE(pad.enteredCount(), 2);
        pad.backspace();
        QCOMPARE(pad.enteredCount(), 1);
        QVERIFY(pad.handleKey(Qt::Key_Backspace, QString(), false));
        QCOMPARE(pad.enteredCount(), 0);
        // Backspace on an empty pad does nothing; the count must not go below 0.
        pad.backspace();
        QCOMPARE(pad.enteredCount(), 0);
        QVERIFY(owner.pins.isEmpty());
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("entered");
        QTest::newRow("digit key") << int(Qt::Key_4) << u"4"_s << false << true << 1;
        // The same key and text as the row above; auto-repeat alone makes the pad refuse it, so a
        // held key cannot fill in a PIN.
        QTest::newRow("held digit repeats") << int(Qt::Key_4) << u"4"_s << true << false << 0;
        QTest::newRow("letter") << int(Qt::Key_A) << u"a"_s << false << false << 0;
        QTest::newRow("enter") << int(Qt::Key_Return) << u"\r"_s << false << false << 0;
        QTest::newRow("escape") << int(Qt::Key_Escape) << u"\x1b"_s << false << false << 0;
        // QChar::isDigit() is true for U+0664, so that test alone would let this row through.
        QTest::newRow("arabic-indic digit") << 0 << u"\u0664"_s << false << false << 0;
        QTest::newRow("two characters") << 0 << u"44"_s << false << false << 0;
        // Handled even with nothing to delete.
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << u"\b"_s << false << true << 0;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, handled);
        QFETCH(int, entered);
        // No owner is needed, as no row gets further than one digit.
        PinPadState pad;
        QCOMPARE(pad.handleKey(key, text, autoRepeat), handled);
        QCOMPARE(pad.enteredCount(), entered);
    }

    void dotsLabelFollowsCount() {
        PinPadState pad;
        QCOMPARE(pad.dotsLabel(), u"Wpisano 0 z 6 cyfr"_s);
        type(pad, u"12"_s);
        QCOMPARE(pad.dotsLabel(), u"Wpisano 2 z 6 cyfr"_s);
        pad.backspace();
        QCOMPARE(pad.dotsLabel(), u"Wpisano 1 z 6 cyfr"_s);
    }

    // A new stage of the owner during a running submission: the new pad is empty and ready,
    // and the late end of the old submission leaves it alone.
    void resetGivesFreshPad() {
        RecordingOwner owner;
        owner.hold = true;
        PinPadState pad;
        pad.setOwner(&owner);
        type(pad, u"123456"_s);
        pad.reset();
        QVERIFY(!pad.busy());
        QCOMPARE(pad.enteredCount(), 0);
        // Typed before the gate opens, so a late clearing by the old submission would show as 0
        // instead of 2.
        type(pad, u"98"_s);
        owner.gate.finish(std::nullopt);
        settle();
        QCOMPARE(pad.enteredCount(), 2);
    }

    void padGoneDuringSubmission() {
        RecordingOwner owner;
        owner.hold = true;
        auto pad = std::make_unique<PinPadState>();
        pad->setOwner(&owner);
        type(*pad, u"123456"_s);
        // This destroys the pad through the unique_ptr; it is not PinPadState::reset(). The
        // owner's coroutine is still waiting at the gate, and finishing it must not reach into the
        // destroyed pad.
        pad.reset();
        owner.gate.finish(std::nullopt);
        settle();
        QCOMPARE(owner.pins.size(), 1);
    }
};

// A QCoreApplication without a GUI is enough: settle() needs an event loop, not a display.
QTEST_GUILESS_MAIN(TestPinPadState)
#include "test_pin_pad_state.moc"

/*
 * Drives the PIN set-up and PIN change screen states without a window: each test hands whole PINs
 * to onPinCompleted and reads back the stage, the pad title and the message. The fixture of each
 * test supplies the store, the lock service, the biometrics and the host, so a test can check what
 * the screen says against what reached the store. runTask carries a flow to its end. Two tests
 * instead keep the task, destroy the screen while the flow is suspended and only then let it
 * finish.
 */
#include "lock/change_pin_screen_state.h"
#include "lock/pin_setup_screen_state.h"
#include "screen_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::AppLockState;
using quenvo::ChangePinScreenState;
using quenvo::PinOk;
using quenvo::PinSetupScreenState;
using quenvo::test::MemoryKeyValueStore;
using Operation = MemoryKeyValueStore::Operation;
using quenvo::test::rightPin;
using quenvo::test::runTask;
using quenvo::test::ScreenFixture;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

// Two tests compare against this wording, so a change of the text on the screen has one place to
// follow here.
const QString tooSimple = u"Ten PIN jest zbyt prosty. Wybierz inny."_s;

} // namespace

// Keeps no state of its own: a test that needs a store or a service builds a fresh ScreenFixture,
// so the tests can run alone or in another order.
class TestPinScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once after the last test, not after each one, so threads started by the flows may live
    // across tests until here.
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // Ten rows of one repeated digit, twelve straight runs and six near misses that must be
    // accepted.
    void trivialPins_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("trivial");
        for (char d = '0'; d <= '9'; ++d)
            QTest::addRow("one digit %c", d) << QString(6, QLatin1Char(d)) << true;
        // Both strings hold eleven digits, which gives six windows, i = 0 to 5. The second 0 lets
        // a run pass between 9 and 0: up at i = 5 is 567890 and down at i = 0 is 098765, and both
        // count as trivial.
        const QString up = u"01234567890"_s;
        const QString down = u"09876543210"_s;
        for (int i = 0; i + 6 <= up.size(); ++i) {
            QTest::addRow("ascending %d", i) << up.mid(i, 6) << true;
            QTest::addRow("descending %d", i) << down.mid(i, 6) << true;
        }
        QTest::newRow("repeated pairs") << u"121212"_s << false;
        QTest::newRow("ascending with a gap") << u"123457"_s << false;
        // A run may end at 0 after 9 but not go on from there, so 901234 is accepted although each
        // digit follows the one before it modulo ten. The next row is the same case downwards.
        QTest::newRow("ascending through 0 to 1") << u"901234"_s << false;
        QTest::newRow("descending through 0 to 9") << u"210987"_s << false;
        QTest::newRow("no run") << u"135790"_s << false;
        QTest::newRow("five equal, one different") << u"111112"_s << false;
    }
    void trivialPins() {
        QFETCH(QString, pin);
        QFETCH(bool, trivial);
        QCOMPARE(PinSetupScreenState::isTrivial(pin), trivial);

        // An accepted PIN would move the screen on to the repetition, which setupStages covers;
        // only the refused ones are also tried through the screen.
        if (!trivial) return;
        ScreenFixture f(/*withPin=*/false);
        auto screen = f.open<PinSetupScreenState>();
        runTask(screen->onPinCompleted(pin));
        QCOMPARE(screen->stage(), 0);
        QCOMPARE(screen->padTitle(), u"Ustaw PIN"_s);
        QCOMPARE(screen->message(), tooSimple);
        QVERIFY(screen->messageIsError());
    }

    void setupStages() {
        ScreenFixture f(/*withPin=*/false);
        // Without verification on the device the flow asks nothing, so runTask can reach the end
        // with no answer prepared.
        f.biometrics.available = false;
        auto screen = f.open<PinSetupScreenState>();
        QCOMPARE(screen->padTitle(), u"Ustaw PIN"_s);
        runTask(screen->onPinCompleted(u"111111"_s));
        QCOMPARE(screen->message(), tooSimple);

        // The accepted PIN must also clear the refusal left by 111111, hence the check for an
        // absent message below.
        runTask(screen->onPinCompleted(u"246810"_s));
        QCOMPARE(screen->stage(), 1);
        QCOMPARE(screen->padTitle(), u"Powtórz PIN"_s);
        QCOMPARE(screen->message(), std::nullopt);
        QVERIFY(!screen->messageIsError());

        // One digit off. The mismatch drops the first PIN as well, so the screen returns to stage
        // 0 and the PIN has to be entered twice again.
        runTask(screen->onPinCompleted(u"246811"_s));
        QCOMPARE(screen->stage(), 0);
        QCOMPARE(screen->padTitle(), u"Ustaw PIN"_s);
        QCOMPARE(screen->message(), u"PIN-y się różnią. Spróbuj jeszcze raz."_s);
        QVERIFY(screen->messageIsError());

        runTask(screen->onPinCompleted(u"246810"_s));
        runTask(screen->onPinCompleted(u"246810"_s));
        // No verification on this device: no dialog, unlocked at once.
        QVERIFY(f.host.requests.isEmpty());
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
        QVERIFY(!f.lockService->biometricsEnabled());
        // The unlocked state alone would not show which PIN was stored. Locking and unlocking with
        // the typed PIN does.
        f.lockService->lock();
        QCOMPARE(runTask(f.lockService->unlockWithPin(u"246810"_s)), quenvo::PinResult(PinOk{}));
    }

    // The switch ends up on only when the offer is accepted and the verification succeeds. In the
    // first row the value of verifies plays no part, since no prompt is shown.
    void biometricOffer_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("verifies");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Nie teraz") << QVariant(false) << true << false;
        QTest::newRow("Włącz, verified") << QVariant(true) << true << true;
        QTest::newRow("Włącz, verification cancelled") << QVariant(true) << false << false;
    }
    void biometricOffer() {
        QFETCH(QVariant, answer);
        QFETCH(bool, verifies);
        QFETCH(bool, enabled);
        ScreenFixture f(/*withPin=*/false);
        f.biometrics.verifies = verifies;
        // Queued before the flow starts, because the dialog opens inside the second onPinCompleted
        // call below.
        f.host.answers.push_back(answer);
        auto screen = f.open<PinSetupScreenState>();
        runTask(screen->onPinCompleted(u"246810"_s));
        runTask(screen->onPinCompleted(u"246810"_s));

        QCOMPARE(f.host.requests.size(), 1);
        const auto &dialog = f.host.requests.first();
        QCOMPARE(dialog.properties.value(u"title"_s).toString(), u"Włączyć Windows Hello?"_s);
        QCOMPARE(dialog.properties.value(u"text"_s).toString(),
                 u"Aplikację odblokujesz przez Windows Hello. PIN nadal będzie działał jako "
                 u"zapasowy."_s);
        QCOMPARE(dialog.properties.value(u"cancelText"_s).toString(), u"Nie teraz"_s);
        QCOMPARE(dialog.properties.value(u"confirmText"_s).toString(), u"Włącz"_s);
        QVERIFY(dialog.properties.value(u"filled"_s).toBool());
        QVERIFY(!dialog.dismissible);

        // The system prompt belongs to the accepted offer only: a refusal must leave the list
        // empty.
        QCOMPARE(f.biometrics.prompts,
                 answer.toBool() ? QStringList{u"Włącz odblokowanie biometrią"_s} : QStringList{});
        QCOMPARE(f.lockService->biometricsEnabled(), enabled);
        // Holds for all three rows: refusing the offer or cancelling the verification does not
        // cost the user the new PIN.
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
    }

    // A store that fails the write keeps the second stage and says why; the same PIN again
    // tries once more.
    void setupStoreFails_data() {
        QTest::addColumn<bool>("biometrics");
        QTest::newRow("the PIN's write") << false;
        QTest::newRow("the biometric switch's write") << true;
    }
    void setupStoreFails() {
        QFETCH(bool, biometrics);
        ScreenFixture f(/*withPin=*/false);
        f.biometrics.available = biometrics;
        // One answer for each attempt: the offer is made again when the PIN is repeated after the
        // failed write.
        f.host.answers = {QVariant(true), QVariant(true)};
        auto screen = f.open<PinSetupScreenState>();
        runTask(screen->onPinCompleted(u"246810"_s));
        // Armed only after the first PIN, so the failure falls on the first write that the
        // repetition causes. With biometrics that is the switch's write, and the PIN must then not
        // be in the store either.
        f.store.failNext(Operation::write);
        runTask(screen->onPinCompleted(u"246810"_s));
        QCOMPARE(screen->stage(), 1);
        QCOMPARE(screen->padTitle(), u"Powtórz PIN"_s);
        QCOMPARE(screen->message(),
                 u"Nie udało się zapisać PIN-u. "_s + MemoryKeyValueStore::failure);
        QVERIFY(screen->messageIsError());
        QCOMPARE(f.lockService->state(), AppLockState::needsSetup);
        QVERIFY(!f.store.entries.contains(StoreKeys::lockPin));

        // A single entry is enough here, because the first PIN was kept along with stage 1.
        runTask(screen->onPinCompleted(u"246810"_s));
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
        QCOMPARE(f.lockService->biometricsEnabled(), biometrics);
    }

    void setupScreenGoneDuringOffer() {
        ScreenFixture f(/*withPin=*/false);
        auto screen = f.open<PinSetupScreenState>();
        runTask(screen->onPinCompleted(u"246810"_s));
        // No answer is queued, so the flow stops at the open dialog; the waiting count proves that
        // it got that far before the screen is destroyed.
        auto flow = screen->onPinCompleted(u"246810"_s);
        QCOMPARE(f.host.waitingCount(), 1);
        screen.reset();
        f.host.answer(QVariant(true));
        runTask(std::move(flow));
        // A flow whose screen is gone ends without setting anything.
        QCOMPARE(f.lockService->state(), AppLockState::needsSetup);
        QVERIFY(f.store.entries.isEmpty());
        QVERIFY(f.biometrics.prompts.isEmpty());
    }

    // The current PIN is not judged when it is entered: 999999 passes on to stages 1 and 2, and
    // only the last entry brings the refusal and the return to stage 0.
    void changeWithWrongCurrentPin() {
        ScreenFixture f;
        runTask(f.lockService->unlockWithPin(rightPin));
        auto screen = f.open<ChangePinScreenState>();
        QCOMPARE(screen->padTitle(), u"Wpisz obecny PIN"_s);
        runTask(screen->onPinCompleted(u"999999"_s));
        QCOMPARE(screen->stage(), 1);
        QCOMPARE(screen->padTitle(), u"Wpisz nowy PIN"_s);
        runTask(screen->onPinCompleted(u"246810"_s));
        QCOMPARE(screen->stage(), 2);
        QCOMPARE(screen->padTitle(), u"Powtórz nowy PIN"_s);
        runTask(screen->onPinCompleted(u"246810"_s));
        QCOMPARE(screen->stage(), 0);
        QCOMPARE(screen->padTitle(), u"Wpisz obecny PIN"_s);
        QCOMPARE(screen->message(), u"Obecny PIN jest błędny."_s);
        QVERIFY(screen->messageIsError());
        // A wrong current PIN on this screen does not count towards the pause of the lock screen.
        QCOMPARE(f.lockService->failureCount(), 0);
        QVERIFY(f.host.closedScreens.isEmpty());

        // The next current PIN clears the message.
        runTask(screen->onPinCompleted(rightPin));
        QCOMPARE(screen->message(), std::nullopt);
        QVERIFY(!screen->messageIsError());
    }

    void changeWithMismatchingRepetition() {
        ScreenFixture f;
        runTask(f.lockService->unlockWithPin(rightPin));
        auto screen = f.open<ChangePinScreenState>();
        const QString mismatch = u"PIN-y się różnią. Wpisz nowy PIN jeszcze raz."_s;
        runTask(screen->onPinCompleted(rightPin));
        runTask(screen->onPinCompleted(u"246810"_s));
        runTask(screen->onPinCompleted(u"246811"_s));
        // Back to stage 1, not 0: the current PIN is kept and only the new one is asked for again.
        QCOMPARE(screen->stage(), 1);
        QCOMPARE(screen->padTitle(), u"Wpisz nowy PIN"_s);
        QCOMPARE(screen->message(), mismatch);
        QVERIFY(screen->messageIsError());
        runTask(screen->onPinCompleted(u"111111"_s));
        QCOMPARE(screen->stage(), 2);
        // Unlike in set-up, the message stays while the new PIN is being repeated.
        QCOMPARE(screen->message(), mismatch);

        // A PIN that set-up would refuse is fine here.
        runTask(screen->onPinCompleted(u"111111"_s));
        QCOMPARE(f.host.closedScreens, QList<QObject *>{screen.get()});
        QCOMPARE(f.host.notices.size(), 1);
        QCOMPARE(f.host.notices.first().message, u"PIN zmieniony"_s);
        QCOMPARE(f.host.notices.first().duration, quenvo::noticeDuration);

        f.lockService->lock();
        // The old PIN must now fail, and this first failure leaves four tries.
        QCOMPARE(runTask(f.lockService->unlockWithPin(rightPin)),
                 quenvo::PinResult(quenvo::PinWrong{4}));
        QCOMPARE(runTask(f.lockService->unlockWithPin(u"111111"_s)), quenvo::PinResult(PinOk{}));
    }

    void changeStoreFails() {
        ScreenFixture f;
        runTask(f.lockService->unlockWithPin(rightPin));
        // The stored record is compared as a whole later on, to show that the failed write left
        // the old PIN in place.
        const QString before = f.store.entries.value(StoreKeys::lockPin);
        auto screen = f.open<ChangePinScreenState>();
        runTask(screen->onPinCompleted(rightPin));
        runTask(screen->onPinCompleted(u"246810"_s));
        f.store.failNext(Operation::write);
        runTask(screen->onPinCompleted(u"246810"_s));
        // Staying at stage 2 means that repeating the new PIN once more is enough to retry.
        QCOMPARE(screen->stage(), 2);
        QCOMPARE(screen->padTitle(), u"Powtórz nowy PIN"_s);
        QCOMPARE(screen->message(),
                 u"Nie udało się zapisać nowego PIN-u. "_s + MemoryKeyValueStore::failure);
        QVERIFY(screen->messageIsError());
        QVERIFY(f.host.closedScreens.isEmpty());
        QCOMPARE(f.store.entries.value(StoreKeys::lockPin), before);

        runTask(screen->onPinCompleted(u"246810"_s));
        QCOMPARE(f.host.closedScreens, QList<QObject *>{screen.get()});
        QCOMPARE(f.host.notices.first().message, u"PIN zmieniony"_s);
    }

    void changeScreenGoneDuringCheck() {
        ScreenFixture f;
        runTask(f.lockService->unlockWithPin(rightPin));
        auto screen = f.open<ChangePinScreenState>();
        runTask(screen->onPinCompleted(rightPin));
        runTask(screen->onPinCompleted(u"246810"_s));
        // The task is held rather than run, so the screen goes away while the change is still
        // under way. The flow must then neither show a notice nor close a screen.
        auto flow = screen->onPinCompleted(u"246810"_s);
        screen.reset();
        runTask(std::move(flow));
        QVERIFY(f.host.notices.isEmpty());
        QVERIFY(f.host.closedScreens.isEmpty());
    }
};

// A core application is enough, as no window is opened.
QTEST_GUILESS_MAIN(TestPinScreens)
#include "test_pin_screens.moc"

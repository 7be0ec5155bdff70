/*
 * Checks the lock screen's state object without any window: the messages for wrong PINs, the
 * lock-out countdown, store failures, the erase after a forgotten PIN, and biometric unlocking.
 * Each test builds its own fixture with a fake clock, an in-memory store, a host that answers
 * dialogs and fake biometrics. A test that needs a stored record writes it first, then restarts
 * the fixture and opens the screen. Screen calls that return a task are run to the end with
 * runTask, while time passes only when a test advances the clock. Results are read from the pad
 * message, its detail line and the lock service's state.
 */
#include "lock/lock_screen_state.h"
#include "screen_fixture.h"

#include <QTest>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::AppLockState;
using quenvo::LockScreenState;
using Operation = quenvo::test::MemoryKeyValueStore::Operation;
using quenvo::test::rightPin;
using quenvo::test::runTask;
using quenvo::test::ScreenFixture;
using quenvo::test::wrongPin;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

// Stands in for an erase supplied by the screen's owner. The run is counted before the reset is
// awaited, so it counts even when the reset throws. Both references must outlive the task.
QCoro::Task<> countAndReset(int &runs, quenvo::AppLockService &service) {
    ++runs;
    co_await service.resetEverything();
}

const QString lockoutPrefix = u"Zbyt wiele błędnych prób. Spróbuj ponownie za "_s;
// Expected in the detail line under the countdown, not in the pad message itself.
const QString damagedLine = u"Zapisany licznik prób był uszkodzony, dlatego blokada trwa dłużej."_s;
// The store's own sentence, as the real one words a keyring locked while in use.
const QString lockedStore =
    u"Magazyn haseł systemu jest zablokowany i nie udało się go odblokować. Odblokuj go i "
    u"spróbuj ponownie."_s;

// Wrapped as an exception pointer because the store is told in advance what to throw. The screen
// is expected to append this error's sentence to its own opening words.
std::exception_ptr lockedStoreError() {
    return std::make_exception_ptr(quenvo::StateError(lockedStore));
}

// The screen is a member of the derived struct, so it is destroyed before the services in the
// base. Opening is separate from construction, which lets a test change the store first.
struct LockScreenFixture : ScreenFixture {
    std::unique_ptr<LockScreenState> screen;

    explicit LockScreenFixture(bool biometricsOn = false)
        : ScreenFixture(true, biometricsOn) {}

    LockScreenState &open() {
        // The base's open has to be named in full, since the member declared here hides it.
        screen = ScreenFixture::open<LockScreenState>();
        return *screen;
    }
};

} // namespace

class TestLockScreenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    void wrongPinMessages() {
        LockScreenFixture f;
        LockScreenState &screen = f.open();
        QCOMPARE(screen.padMessage(), QString());
        QVERIFY(!screen.padMessageIsError());
        // The fifth wrong PIN in a row begins the pause, so the first leaves 4 attempts. The last
        // of the four has its own sentence, as Polish needs another form for one.
        const QStringList expected{
            u"Błędny PIN. Pozostało prób przed przerwą: 4."_s,
            u"Błędny PIN. Pozostało prób przed przerwą: 3."_s,
            u"Błędny PIN. Pozostało prób przed przerwą: 2."_s,
            u"Błędny PIN. Jeszcze 1 próba przed przerwą."_s,
        };
        for (const QString &message : expected) {
            runTask(screen.onPinCompleted(wrongPin));
            QCOMPARE(screen.padMessage(), message);
            QVERIFY(screen.padMessageIsError());
            QVERIFY(screen.padEnabled());
        }
        // The ticker belongs to the countdown: it must not run while attempts are merely being
        // counted.
        QVERIFY(!screen.isTickerRunning());

        runTask(screen.onPinCompleted(wrongPin));
        // The countdown is the whole message here, so no separate error text may be left to show
        // up once it ends.
        QVERIFY(!screen.errorText());
        QVERIFY(screen.padMessageIsError());
        QVERIFY(!screen.padEnabled());
        QVERIFY(screen.isTickerRunning());
        // Reading a moment after the lock-out began, as a real screen does.
        f.time.advance(1ms);
        // 29.999 s are left, shown as 30. Read at exactly 30 s, the rounding checked below would
        // give 31.
        QCOMPARE(screen.padMessage(), lockoutPrefix + u"30\u00a0s."_s);
        // A lock-out from wrong PINs needs no explanation.
        QCOMPARE(screen.padDetail(), QString());

        f.time.advance(10s);
        QCOMPARE(screen.padMessage(), lockoutPrefix + u"20\u00a0s."_s);
        // The clock is now 30.001 s past the start, so the pause is over: the message clears, the
        // pad works and the ticker stops without a new attempt.
        f.time.advance(20s);
        QCOMPARE(screen.padMessage(), QString());
        QVERIFY(!screen.padMessageIsError());
        QVERIFY(screen.padEnabled());
        QVERIFY(!screen.isTickerRunning());

        runTask(screen.onPinCompleted(rightPin));
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
    }

    // The rows fit one rule: whole seconds left plus one, and from 60 up that number is rounded up
    // to minutes. So 58.9 s gives 59 s, 59.4 s gives 60 and thus 1 min, and exactly 60 s gives 61
    // and thus 2 min.
    void lockoutRoundsAsTheCountdownShows_data() {
        QTest::addColumn<qint64>("millisecondsLeft");
        QTest::addColumn<QString>("remaining");
        // The number and its unit are joined by a non-breaking space, so they never part.
        QTest::newRow("119.9 s") << qint64(119'900) << u"2\u00a0min"_s;
        QTest::newRow("90 s") << qint64(90'000) << u"2\u00a0min"_s;
        QTest::newRow("60 s") << qint64(60'000) << u"2\u00a0min"_s;
        QTest::newRow("59.4 s") << qint64(59'400) << u"1\u00a0min"_s;
        QTest::newRow("58.9 s") << qint64(58'900) << u"59\u00a0s"_s;
        QTest::newRow("0.2 s") << qint64(200) << u"1\u00a0s"_s;
    }
    void lockoutRoundsAsTheCountdownShows() {
        QFETCH(qint64, millisecondsLeft);
        QFETCH(QString, remaining);
        LockScreenFixture f;
        // The record holds a failure count and the moment the pause ends, so the time left is set
        // exactly. It must be in the store before the restart for the lock-out to be running when
        // the screen opens.
        f.store.entries.insert(
            StoreKeys::lockFailures,
            quenvo::test::failuresEntry(7, f.time.now().addMicroseconds(millisecondsLeft * 1000)));
        f.restart();
        LockScreenState &screen = f.open();
        QCOMPARE(screen.lockoutMessage(), lockoutPrefix + remaining + u"."_s);
    }

    // A lock-out already running at start: shown at once, counting down every second.
    void countdownOfATwoMinuteLockout() {
        // Biometrics are switched on so that the empty prompt list proves the lock-out held the
        // prompt back; with them off it would be empty anyway.
        LockScreenFixture f(/*biometricsOn=*/true);
        f.store.entries.insert(
            StoreKeys::lockFailures,
            quenvo::test::failuresEntry(7, f.time.now().addMicroseconds(119'500'000)));
        f.restart();
        LockScreenState &screen = f.open();
        screen.firstFrameDrawn();
        QVERIFY(f.biometrics.prompts.isEmpty());

        QStringList shown{screen.padMessage()};
        // Starts with 119.5 s left and steps past the end, to 121 s. Only changed texts are kept,
        // so a skipped, repeated or out-of-order second makes the lists differ.
        for (int second = 1; second <= 121; ++second) {
            f.time.advance(1s);
            if (screen.padMessage() != shown.last()) shown.append(screen.padMessage());
        }
        QStringList expected{lockoutPrefix + u"2\u00a0min."_s, lockoutPrefix + u"1\u00a0min."_s};
        // One minute shows for a single step: 59.5 s left counts as 60, and a second later 58.5 s
        // is already 59 s. With the two minute texts and the final empty one, the list has 62
        // entries.
        for (int s = 59; s >= 1; --s)
            expected.append(lockoutPrefix + QString::number(s) + u"\u00a0s."_s);
        expected.append(QString());
        QCOMPARE(shown, expected);
        QVERIFY(screen.padEnabled());
        QVERIFY(!screen.isTickerRunning());
        // The end of a lock-out brings no automatic biometric attempt.
        QVERIFY(f.biometrics.prompts.isEmpty());
    }

    // A failure count that could not be read locks for the longest pause, and says so under
    // the countdown for as long as it runs.
    void damagedRecordExplainsTheLongLockout() {
        LockScreenFixture f;
        // Well-formed JSON whose count is text instead of a number, so the entry exists but gives
        // no usable count.
        f.store.entries.insert(StoreKeys::lockFailures, u"{\"count\":\"five\"}"_s);
        f.restart();
        LockScreenState &screen = f.open();
        QVERIFY(!screen.padEnabled());
        f.time.advance(1ms);
        QCOMPARE(screen.padMessage(), lockoutPrefix + u"60\u00a0min."_s);
        QCOMPARE(screen.padDetail(), damagedLine);

        // Together with the millisecond above, this goes just past the longest pause. The
        // explanation must vanish with the countdown, not stay under a working pad.
        f.time.advance(std::chrono::seconds(quenvo::AppLockService::maxPauseSeconds));
        QVERIFY(screen.padEnabled());
        QCOMPARE(screen.padMessage(), QString());
        QCOMPARE(screen.padDetail(), QString());
    }

    // The keyring locked while the screen is shown: the attempt says why it went nowhere, the
    // pad stays ready, and the next attempt's result replaces the message.
    void storeFailsDuringAnAttempt_data() {
        // Each PIN is paired with the store operation its attempt depends on: a right one removes
        // the failure record, a wrong one writes it.
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("failing");
        QTest::newRow("right PIN, its failures not cleared") << rightPin << int(Operation::remove);
        QTest::newRow("wrong PIN, not counted in the store") << wrongPin << int(Operation::write);
    }
    void storeFailsDuringAnAttempt() {
        QFETCH(QString, pin);
        QFETCH(int, failing);
        LockScreenFixture f;
        LockScreenState &screen = f.open();
        // Armed after the screen is open, so the failure hits the attempt and not the opening.
        f.store.failNext(Operation(failing), lockedStoreError());
        runTask(screen.onPinCompleted(pin));
        // Even the right PIN leaves the app locked when its failures could not be cleared.
        QCOMPARE(f.lockService->state(), AppLockState::locked);
        QCOMPARE(screen.padMessage(), u"Nie udało się sprawdzić PIN-u. "_s + lockedStore);
        QVERIFY(screen.padMessageIsError());
        QVERIFY(screen.padEnabled());

        runTask(screen.onPinCompleted(wrongPin));
        QVERIFY(screen.padMessage().startsWith(u"Błędny PIN."_s));
        runTask(screen.onPinCompleted(rightPin));
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
    }

    // The wrong PIN that begins a lock-out is counted even though the store failed: the
    // countdown shows, and the failure under it.
    void storeFailsOnTheWrongPinThatBeginsALockout() {
        LockScreenFixture f;
        LockScreenState &screen = f.open();
        // Four wrong PINs with a working store, so that the failing write falls on the fifth, the
        // one that begins the pause.
        for (int i = 1; i < 5; ++i)
            runTask(screen.onPinCompleted(wrongPin));
        f.store.failNext(Operation::write, lockedStoreError());
        runTask(screen.onPinCompleted(wrongPin));
        QVERIFY(!screen.padEnabled());
        QVERIFY(screen.isTickerRunning());
        f.time.advance(1ms);
        QCOMPARE(screen.padMessage(), lockoutPrefix + u"30\u00a0s."_s);
        // The countdown holds the main message, so the failure moves to the detail line. It goes
        // away when the pause ends, as the checks below show.
        QCOMPARE(screen.padDetail(), u"Nie udało się sprawdzić PIN-u. "_s + lockedStore);
        f.time.advance(30s);
        QCOMPARE(screen.padMessage(), QString());
        QCOMPARE(screen.padDetail(), QString());
    }

    // A biometric unlock clears the failure record too, so a failing remove keeps the app locked
    // although the user was verified. The call returns no task to run, hence the polling; the
    // button then succeeds because the store works again.
    void storeFailsDuringBiometricUnlock() {
        LockScreenFixture f(/*biometricsOn=*/true);
        LockScreenState &screen = f.open();
        f.store.failNext(Operation::remove, lockedStoreError());
        screen.firstFrameDrawn();
        QTRY_COMPARE(screen.padMessage(), u"Nie udało się odblokować aplikacji. "_s + lockedStore);
        QVERIFY(screen.padMessageIsError());
        QCOMPARE(f.lockService->state(), AppLockState::locked);
        screen.biometricsClicked();
        QTRY_COMPARE(f.lockService->state(), AppLockState::unlocked);
    }

    // "Usuń wszystko" with a store that cannot erase: nothing is lost, and the screen says so,
    // also under a running countdown.
    void forgottenPinStoreFails_data() {
        // The two flags choose who erases and whether a countdown already occupies the pad
        // message, which decides where the failure is shown.
        QTest::addColumn<bool>("lockedOut");
        QTest::addColumn<bool>("ownersAction");
        QTest::newRow("lock service erases") << false << false;
        QTest::newRow("the shell's action erases") << false << true;
        QTest::newRow("during a lock-out") << true << false;
    }
    void forgottenPinStoreFails() {
        QFETCH(bool, lockedOut);
        QFETCH(bool, ownersAction);
        LockScreenFixture f;
        if (lockedOut) {
            f.store.entries.insert(StoreKeys::lockFailures,
                                   quenvo::test::failuresEntry(5, f.time.now().addSeconds(30)));
            f.restart();
        }
        f.store.entries.insert(StoreKeys::accounts, u"[]"_s);
        int runs = 0;
        // The action captures the counter and the fixture by reference and the screen is given its
        // address, so all three must stay alive until forgotPin has finished.
        quenvo::FunctionCallback action(
            [&runs, &f] { return countAndReset(runs, *f.lockService); });
        LockScreenState &screen = f.open();
        if (ownersAction) screen.setForgotPinAction(&action);
        // The confirmation is queued before forgotPin asks, so the flow runs through without
        // waiting for an answer.
        f.host.answers.push_back(QVariant(true));
        f.store.failNext(Operation::deleteAll, lockedStoreError());
        runTask(screen.forgotPin());

        // The owner's action ran once even though its reset threw; in the other rows the lock
        // service erased and the counter stayed at 0.
        QCOMPARE(runs, ownersAction ? 1 : 0);
        QCOMPARE(f.lockService->state(), AppLockState::locked);
        // The erase got as far as the PIN, which goes last: the old PIN still guards the rest.
        QVERIFY(f.store.entries.contains(StoreKeys::lockPin));
        QVERIFY(!f.store.entries.contains(StoreKeys::accounts));
        const QString failure = u"Nie udało się usunąć danych. "_s + lockedStore;
        QVERIFY(screen.padMessageIsError());
        // Same rule as for a failed attempt: a running countdown keeps the main line and the
        // failure goes under it; otherwise the failure is the main line.
        if (lockedOut) {
            QVERIFY(screen.padMessage().startsWith(lockoutPrefix));
            QCOMPARE(screen.padDetail(), failure);
        } else {
            QCOMPARE(screen.padMessage(), failure);
        }
    }

    void forgottenPinErasesEverything() {
        LockScreenFixture f;
        f.store.entries.insert(StoreKeys::accounts, u"[]"_s);
        f.host.answers.push_back(QVariant(true));
        LockScreenState &screen = f.open();
        runTask(screen.forgotPin());

        // One confirmation is asked before anything is erased. The host keeps the request, so its
        // wording and flags can be checked after the flow has ended.
        QCOMPARE(f.host.requests.size(), 1);
        const auto &dialog = f.host.requests.first();
        QCOMPARE(dialog.properties.value(u"title"_s).toString(), u"Nie pamiętasz PIN-u?"_s);
        QCOMPARE(dialog.properties.value(u"text"_s).toString(),
                 u"PIN-u nie da się odzyskać. Możesz usunąć wszystkie dane aplikacji i zacząć od "
                 u"nowa.\n\nStracisz wszystkie zapisane konta. Aby znowu logować się do serwisów, "
                 u"trzeba będzie dodać je ponownie (np. przez kody zapasowe serwisu)."_s);
        QCOMPARE(dialog.properties.value(u"cancelText"_s).toString(), u"Anuluj"_s);
        QCOMPARE(dialog.properties.value(u"confirmText"_s).toString(), u"Usuń wszystko"_s);
        QVERIFY(dialog.properties.value(u"destructive"_s).toBool());
        // Dismissing is allowed because it counts as a refusal, which the next test checks.
        QVERIFY(dialog.dismissible);

        // With the PIN erased there is nothing left to unlock, so the service goes back to its
        // setup state instead of becoming unlocked.
        QCOMPARE(f.lockService->state(), AppLockState::needsSetup);
        QVERIFY(f.store.entries.isEmpty());
    }

    void forgottenPinKeptOnCancelOrDismissal_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("Anuluj") << QVariant(false);
        QTest::newRow("click outside or Escape") << QVariant();
    }
    void forgottenPinKeptOnCancelOrDismissal() {
        QFETCH(QVariant, answer);
        LockScreenFixture f;
        // An invalid variant in the data row becomes an empty optional, the host's form of a
        // closed dialog; a valid false is the cancel button. Neither may erase anything.
        f.host.answers.push_back(answer.isValid() ? std::optional(answer) : std::nullopt);
        const auto before = f.store.entries;
        runTask(f.open().forgotPin());
        QCOMPARE(f.lockService->state(), AppLockState::locked);
        QCOMPARE(f.store.entries, before);
    }

    void forgottenPinRunsTheOwnersAction() {
        LockScreenFixture f;
        f.host.answers.push_back(QVariant(true));
        int runs = 0;
        // The lambda only starts the coroutine; the coroutine itself takes no captures.
        quenvo::FunctionCallback action(
            [&runs, &f] { return countAndReset(runs, *f.lockService); });
        LockScreenState &screen = f.open();
        // With an action set, the screen hands the erase over to it. The reset reached through
        // that action brings the service to setup, and the counter shows that it ran once.
        screen.setForgotPinAction(&action);
        runTask(screen.forgotPin());
        QCOMPARE(runs, 1);
        QCOMPARE(f.lockService->state(), AppLockState::needsSetup);
    }

    void screenGoneWhileDialogOpen() {
        LockScreenFixture f;
        // The task is kept unfinished: it has stopped at the dialog, as the waiting count
        // confirms, so the screen can be destroyed in the middle of the flow.
        auto flow = f.open().forgotPin();
        QCOMPARE(f.host.waitingCount(), 1);
        f.screen.reset();
        // Even a yes must erase nothing once the screen is gone. The resumed coroutine has to
        // notice that its screen no longer exists before it goes on.
        f.host.answer(QVariant(true));
        runTask(std::move(flow));
        QCOMPARE(f.lockService->state(), AppLockState::locked);
        QVERIFY(f.store.entries.contains(StoreKeys::lockPin));
    }

    void screenGoneDuringPinCheck() {
        LockScreenFixture f;
        auto attempt = f.open().onPinCompleted(wrongPin);
        // The screen is destroyed before the attempt has been run to its end. The wrong PIN must
        // still count, since the failure count lives in the lock service; otherwise closing the
        // screen would give free attempts.
        f.screen.reset();
        runTask(std::move(attempt));
        QCOMPARE(f.lockService->failureCount(), 1);
    }

    void biometricsOncePerAppearance() {
        LockScreenFixture f(/*biometricsOn=*/true);
        f.biometrics.verifies = false;
        LockScreenState &screen = f.open();
        QVERIFY(screen.biometricsEnabled());
        QCOMPARE(screen.biometricTooltip(), u"Odblokuj: Windows Hello"_s);
        // Nothing before the first frame.
        QVERIFY(f.biometrics.prompts.isEmpty());
        screen.firstFrameDrawn();
        // A second frame must not ask again: the automatic prompt comes once per opened screen.
        screen.firstFrameDrawn();
        QCOMPARE(f.biometrics.prompts.size(), 1);
        QCOMPARE(f.lockService->state(), AppLockState::locked);
        QVERIFY(screen.padEnabled());
        // A refused biometric check is not an error: the pad stays ready and shows no message.
        QCOMPARE(screen.padMessage(), QString());

        // The fingerprint button asks again.
        f.biometrics.verifies = true;
        screen.biometricsClicked();
        QCOMPARE(f.biometrics.prompts.size(), 2);
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
    }

    void biometricLabelBeforeItIsKnown() {
        LockScreenFixture f(/*biometricsOn=*/true);
        // Built directly, without the fixture's open, so it has not learned the label and falls
        // back to a general word.
        LockScreenState screen;
        QCOMPARE(screen.biometricTooltip(), u"Odblokuj: biometria"_s);
    }

    void noBiometricsWhenSwitchedOff() {
        LockScreenFixture f;
        LockScreenState &screen = f.open();
        QVERIFY(!screen.biometricsEnabled());
        // Both ways to a prompt, the first frame and the button, must do nothing while biometrics
        // are off.
        screen.firstFrameDrawn();
        screen.biometricsClicked();
        QVERIFY(f.biometrics.prompts.isEmpty());
    }
};

// No window is created, so a core application is enough; it still supplies the event loop that the
// polling checks need.
QTEST_GUILESS_MAIN(TestLockScreenState)
#include "test_lock_screen_state.moc"

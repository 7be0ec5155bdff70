#include "lock/lock_screen_state.h"
#include "screen_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::AppLockState;
using quenvo::LockScreenState;
using quenvo::test::rightPin;
using quenvo::test::runTask;
using quenvo::test::ScreenFixture;
using quenvo::test::wrongPin;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

QCoro::Task<> countAndReset(int &runs, quenvo::AppLockService &service) {
    ++runs;
    co_await service.resetEverything();
}

const QString lockoutPrefix = u"Zbyt wiele błędnych prób. Spróbuj ponownie za "_s;

struct LockScreenFixture : ScreenFixture {
    std::unique_ptr<LockScreenState> screen;

    explicit LockScreenFixture(bool biometricsOn = false)
        : ScreenFixture(true, biometricsOn) {}

    LockScreenState &open() {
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
        QVERIFY(!screen.isTickerRunning());

        runTask(screen.onPinCompleted(wrongPin));
        QVERIFY(!screen.errorText());
        QVERIFY(screen.padMessageIsError());
        QVERIFY(!screen.padEnabled());
        QVERIFY(screen.isTickerRunning());
        // Reading a moment after the lock-out began, as a real screen does.
        f.time.advance(1ms);
        QCOMPARE(screen.padMessage(), lockoutPrefix + u"30 s."_s);

        f.time.advance(10s);
        QCOMPARE(screen.padMessage(), lockoutPrefix + u"20 s."_s);
        f.time.advance(20s);
        QCOMPARE(screen.padMessage(), QString());
        QVERIFY(!screen.padMessageIsError());
        QVERIFY(screen.padEnabled());
        QVERIFY(!screen.isTickerRunning());

        runTask(screen.onPinCompleted(rightPin));
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
    }

    void lockoutRoundsAsTheCountdownShows_data() {
        QTest::addColumn<qint64>("millisecondsLeft");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("119.9 s") << qint64(119'900) << u"2 min"_s;
        QTest::newRow("90 s") << qint64(90'000) << u"2 min"_s;
        QTest::newRow("60 s") << qint64(60'000) << u"2 min"_s;
        QTest::newRow("59.4 s") << qint64(59'400) << u"1 min"_s;
        QTest::newRow("58.9 s") << qint64(58'900) << u"59 s"_s;
        QTest::newRow("0.2 s") << qint64(200) << u"1 s"_s;
    }
    void lockoutRoundsAsTheCountdownShows() {
        QFETCH(qint64, millisecondsLeft);
        QFETCH(QString, remaining);
        LockScreenFixture f;
        f.store.entries.insert(
            StoreKeys::lockFailures,
            quenvo::test::failuresEntry(7, f.time.now().addMicroseconds(millisecondsLeft * 1000)));
        f.restart();
        LockScreenState &screen = f.open();
        QCOMPARE(screen.lockoutMessage(), lockoutPrefix + remaining + u"."_s);
    }

    // A lock-out already running at start: shown at once, counting down every second.
    void countdownOfATwoMinuteLockout() {
        LockScreenFixture f(/*biometricsOn=*/true);
        f.store.entries.insert(
            StoreKeys::lockFailures,
            quenvo::test::failuresEntry(7, f.time.now().addMicroseconds(119'500'000)));
        f.restart();
        LockScreenState &screen = f.open();
        screen.firstFrameDrawn();
        QVERIFY(f.biometrics.prompts.isEmpty());

        QStringList shown{screen.padMessage()};
        for (int second = 1; second <= 121; ++second) {
            f.time.advance(1s);
            if (screen.padMessage() != shown.last()) shown.append(screen.padMessage());
        }
        QStringList expected{lockoutPrefix + u"2 min."_s, lockoutPrefix + u"1 min."_s};
        for (int s = 59; s >= 1; --s)
            expected.append(lockoutPrefix + QString::number(s) + u" s."_s);
        expected.append(QString());
        QCOMPARE(shown, expected);
        QVERIFY(screen.padEnabled());
        QVERIFY(!screen.isTickerRunning());
        // The end of a lock-out brings no automatic biometric attempt.
        QVERIFY(f.biometrics.prompts.isEmpty());
    }

    void forgottenPinErasesEverything() {
        LockScreenFixture f;
        f.store.entries.insert(StoreKeys::accounts, u"[]"_s);
        f.host.answers.push_back(QVariant(true));
        LockScreenState &screen = f.open();
        runTask(screen.forgotPin());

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
        QVERIFY(dialog.dismissible);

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
        screen.setForgotPinAction(&action);
        runTask(screen.forgotPin());
        QCOMPARE(runs, 1);
        QCOMPARE(f.lockService->state(), AppLockState::needsSetup);
    }

    void screenGoneWhileDialogOpen() {
        LockScreenFixture f;
        auto flow = f.open().forgotPin();
        QCOMPARE(f.host.waitingCount(), 1);
        f.screen.reset();
        f.host.answer(QVariant(true));
        runTask(std::move(flow));
        QCOMPARE(f.lockService->state(), AppLockState::locked);
        QVERIFY(f.store.entries.contains(StoreKeys::lockPin));
    }

    void screenGoneDuringPinCheck() {
        LockScreenFixture f;
        auto attempt = f.open().onPinCompleted(wrongPin);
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
        screen.firstFrameDrawn();
        QCOMPARE(f.biometrics.prompts.size(), 1);
        QCOMPARE(f.lockService->state(), AppLockState::locked);
        QVERIFY(screen.padEnabled());
        QCOMPARE(screen.padMessage(), QString());

        // The fingerprint button asks again.
        f.biometrics.verifies = true;
        screen.biometricsClicked();
        QCOMPARE(f.biometrics.prompts.size(), 2);
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
    }

    void biometricLabelBeforeItIsKnown() {
        LockScreenFixture f(/*biometricsOn=*/true);
        LockScreenState screen;
        QCOMPARE(screen.biometricTooltip(), u"Odblokuj: biometria"_s);
    }

    void noBiometricsWhenSwitchedOff() {
        LockScreenFixture f;
        LockScreenState &screen = f.open();
        QVERIFY(!screen.biometricsEnabled());
        screen.firstFrameDrawn();
        screen.biometricsClicked();
        QVERIFY(f.biometrics.prompts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLockScreenState)
#include "test_lock_screen_state.moc"

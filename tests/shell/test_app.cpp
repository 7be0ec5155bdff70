// The shell over fakes and virtual time: routing by lock state, loading and dropping the
// account list, the idle and background locks, the cover, and what a failed start or load
// leaves on screen.
#include "app.h"
#include "core/json.h"
#include "data/account_repository.h"
#include "data/secure_key_value_store.h"
#include "framework/ui_host.h"
#include "framework/ui_setup.h"
#include "lifecycle_monitor.h"
#include "security/system_biometric_auth.h"
#include "security/verification_prompt.h"
#include "services/clipboard_service.h"
#include "support/fake_biometric_auth.h"
#include "support/fake_clipboard.h"
#include "support/fake_services.h"
#include "support/fake_session_lock_watch.h"
#include "support/fake_ui_host.h"
#include "support/memory_key_value_store.h"
#include "support/prompting_user_verification.h"
#include "support/run_task.h"
#include "support/virtual_time.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::AccountRepository;
using quenvo::AppLockService;
using quenvo::AppLockState;
using quenvo::ClipboardService;
using quenvo::LifecycleMonitor;
using quenvo::OtpAccount;
using quenvo::QuenvoAuthApp;
using quenvo::StorageError;
using quenvo::test::FakeBiometricAuth;
using quenvo::test::FakeClipboard;
using quenvo::test::FakeSessionLockWatch;
using quenvo::test::FakeUiHost;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::PromptingUserVerification;
using quenvo::test::rightPin;
using quenvo::test::runTask;
using quenvo::test::storedRightPin;
using quenvo::test::VirtualTime;
using quenvo::test::wrongPin;
using Failure = quenvo::platform::ProtectedStorageFailure;
using Route = QuenvoAuthApp::Route;
using Lifecycle = QuenvoAuthApp::Lifecycle;
namespace StoreKeys = quenvo::StoreKeys;

// Generated with the modules; referencing them keeps the linker from dropping the registrations.
void qml_register_types_Quenvo_App();
void qml_register_types_Quenvo_Ui();

namespace {

// Builds the text the repository reads under the accounts key. Entries differ by their fresh id
// and by name, so a count of 2 gives "Bank 0" and "Bank 1", and a count of 0 gives an empty array
// rather than an empty string.
QString storedAccounts(int count) {
    quenvo::Json array = quenvo::Json::array();
    for (int i = 0; i < count; ++i)
        array.push_back(OtpAccount(OtpAccount::newId(), u"Bank %1"_s.arg(i), u"jan"_s,
                                   "12345678901234567890", quenvo::OtpType::totp,
                                   quenvo::OtpAlgorithm::sha1, 6, 30, 0)
                            .toJson());
    return QString::fromUtf8(quenvo::json::dump(array));
}

// A flow waiting on a dialog of its screen, as the screens' flows do.
QCoro::Task<> confirmRename(quenvo::ScreenContext ctx, bool &done, std::optional<bool> &out) {
    quenvo::ConfirmOptions options;
    options.title = u"Zmienić nazwę?"_s;
    // The coroutine stops here until the dialog is answered or closed, then writes through the
    // references it was given. The caller's variables must therefore outlive the wait, while the
    // context is held by value in the coroutine itself.
    out = co_await quenvo::confirm(ctx, options);
    // Set last, so a true value means the answer has already been assigned.
    done = true;
}

// A store whose next read fails the way the protected store does.
class RefusingStore final : public MemoryKeyValueStore {
public:
    // Armed by a test to make exactly one read throw. Whichever key is read next takes the error,
    // so it has to be set right before the step under test.
    std::optional<StorageError> nextReadError;
    // Every key asked for, in order and with repeats, which lets a test count how often the
    // account list was fetched.
    QStringList readKeys;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        // Recorded before the error check, so a refused read counts as a read too.
        readKeys.append(key);
        if (nextReadError) {
            const StorageError error = *nextReadError;
            // Cleared before throwing, so the following read goes through to the memory store. The
            // retry tests depend on this. The error is copied out first because the reset destroys
            // the stored one.
            nextReadError.reset();
            throw error;
        }
        co_return co_await MemoryKeyValueStore::read(std::move(key));
    }
};

// The services over fakes on virtual time, and the application over them. Nothing starts
// until start().
struct Shell {
    // Members are destroyed in reverse order of declaration. The clock, store and fakes stand
    // above the services that are built on them, and the services above the application, so
    // nothing outlives what it refers to. Keep that order when adding a member.
    VirtualTime time;
    RefusingStore store;
    FakeBiometricAuth biometrics;
    // What the lock service verifies with; the fake unless a test gives another.
    quenvo::BiometricAuth *biometricAuth = &biometrics;
    FakeClipboard systemClipboard;
    FakeUiHost host;
    // Shared with the application, so a test can report a session lock here after the application
    // has been built.
    std::shared_ptr<FakeSessionLockWatch> sessionLock = std::make_shared<FakeSessionLockWatch>();
    std::unique_ptr<AppLockService> lock;
    std::unique_ptr<AccountRepository> repository;
    std::unique_ptr<ClipboardService> clipboard;
    std::unique_ptr<quenvo::AppServices> services;
    std::unique_ptr<QuenvoAuthApp> app;

    // Fills the store directly, without going through a service. Since nothing has read it yet, a
    // test can still add settings or damage a record between this constructor and start().
    explicit Shell(bool withPin = true, int accounts = 1) {
        if (withPin) store.entries.insert(StoreKeys::lockPin, storedRightPin());
        if (accounts > 0) store.entries.insert(StoreKeys::accounts, storedAccounts(accounts));
    }
    // The application goes first, while its services still exist. The join runs in the
    // destructor's body, so the store, the clock and the services are still alive while worker
    // threads are waited for.
    ~Shell() {
        app.reset();
        quenvo::test::joinWorkerThreads();
    }

    void create() {
        // The biometrics pointer is followed here, once. A test that wants another implementation
        // has to set it before create() or start(); changing it later has no effect on the lock
        // service.
        lock = std::make_unique<AppLockService>(store, *biometricAuth, time.clock());
        repository = std::make_unique<AccountRepository>(store);
        clipboard = std::make_unique<ClipboardService>(systemClipboard, time, time.clock());
        // Takes the three services by dereferencing their pointers, so they have to be built
        // before this line.
        services = std::make_unique<quenvo::AppServices>(*repository, *lock, *clipboard, time,
                                                         time.clock());
        app = std::make_unique<QuenvoAuthApp>(*services, sessionLock);
    }
    // Created and started, with the fake host for the shell's own dialogs.
    void start() {
        create();
        // Set before start(), so the host is in place for any dialog the application asks for from
        // its first step on.
        app->setHost(&host);
        app->start();
        // The in-memory store answers at once; one turn lets every continuation run.
        QCoreApplication::processEvents();
    }
    void unlock() {
        // The result is a variant whose first alternative means success; a wrong PIN gives index
        // 1. A failing QCOMPARE leaves only this helper, so the calling test goes on and usually
        // fails at its next check as well.
        QCOMPARE(runTask(lock->unlockWithPin(rightPin)).index(), 0u);
        // Unlocking sets off the loading of the account list. This turn of the event loop lets it
        // finish, so callers can look at the repository straight away.
        QCoreApplication::processEvents();
    }
    int accountReads() const { return readsOf(StoreKeys::accounts); }
    int readsOf(const QString &key) const { return int(store.readKeys.count(key)); }
};

} // namespace

// Qt Test runs each private slot as a test, apart from initTestCase, which runs once before them,
// and the slots ending in _data, which supply the rows for the slot of the same name. The helpers
// at the end are plain private functions, so they are not run as tests.
class TestApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qml_register_types_Quenvo_App();
        qml_register_types_Quenvo_Ui();
        quenvo::ui::prepareApplication(*qGuiApp);
    }

    void firstStartShowsSetupAndLoadsNothingUntilThePinIsSet() {
        Shell shell(/*withPin=*/false, /*accounts=*/0);
        // Only created, not started, so that the splash route can be seen before start() replaces
        // it.
        shell.create();
        QCOMPARE(shell.app->route(), Route::splash);
        shell.app->setHost(&shell.host);
        shell.app->start();
        QCoreApplication::processEvents();
        QCOMPARE(shell.app->route(), Route::setup);
        // While no PIN is set the account list must not even be asked for, and with nothing to
        // lock the idle timer stays off.
        QCOMPARE(shell.accountReads(), 0);
        QVERIFY(!shell.app->idleTimerPending());

        // Setting the first PIN also unlocks: the route goes straight to the main screens without
        // a separate unlock, and the list is read exactly once.
        runTask(shell.lock->setPin(rightPin));
        QCoreApplication::processEvents();
        QCOMPARE(shell.app->route(), Route::main);
        QVERIFY(shell.repository->loaded());
        QCOMPARE(shell.accountReads(), 1);
        QVERIFY(shell.app->idleTimerPending());
    }

    void startWithPinShowsLockThenLoadsOnUnlock() {
        Shell shell;
        shell.start();
        QCOMPARE(shell.app->route(), Route::lock);
        QVERIFY(!shell.repository->loaded());
        shell.unlock();
        QCOMPARE(shell.app->route(), Route::main);
        QCOMPARE(shell.repository->accounts().size(), 1);
    }

    // Presses after `pressAt` (none when negative); whether the application is locked at 120 s
    // and at 120 s after the press.
    void idleLock_data() {
        QTest::addColumn<int>("pressAt");
        QTest::addColumn<bool>("lockedAt120");
        QTest::newRow("no press locks at 120 s") << -1 << true;
        QTest::newRow("a press at 119 s restarts the 120 s") << 119 << false;
    }
    void idleLock() {
        QFETCH(int, pressAt);
        QFETCH(bool, lockedAt120);
        Shell shell;
        shell.start();
        shell.unlock();
        // With -1 there is no press and the clock simply runs for 120 s. With 119 the press comes
        // at 119 s and one more second follows, so both rows reach the next check at 120 s after
        // the unlock.
        if (pressAt >= 0) {
            shell.time.advance(std::chrono::seconds(pressAt));
            shell.app->onPointerPress();
            shell.time.advance(std::chrono::seconds(120 - pressAt));
        } else {
            shell.time.advance(120s);
        }
        QCOMPARE(shell.lock->state() == AppLockState::locked, lockedAt120);
        if (!lockedAt120) {
            // One second has passed since the press at 119 s. Another 119 s less 1 ms makes
            // 119.999 s, still unlocked, and the last millisecond completes the 120 s. This pins
            // the limit exactly, not just roughly.
            shell.time.advance(std::chrono::seconds(pressAt) - 1ms);
            QCOMPARE(shell.lock->state(), AppLockState::unlocked);
            shell.time.advance(1ms);
        }
        QCOMPARE(shell.lock->state(), AppLockState::locked);
        QCOMPARE(shell.app->route(), Route::lock);
        // Locking has to drop the decoded accounts from memory and stop the idle timer, not just
        // change the screen.
        QVERIFY(!shell.repository->loaded());
        QVERIFY(shell.repository->accounts().isEmpty());
        QVERIFY(!shell.app->idleTimerPending());
    }

    // Which events of the window restart the 120 s.
    void pointerPressesRestartTheIdleTimer_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("mouse press") << u"mouse"_s << true;
        QTest::newRow("touch") << u"touch"_s << true;
        QTest::newRow("pen") << u"pen"_s << true;
        QTest::newRow("typing") << u"key"_s << false;
        QTest::newRow("wheel") << u"wheel"_s << false;
        QTest::newRow("mouse movement") << u"move"_s << false;
    }
    void pointerPressesRestartTheIdleTimer() {
        QFETCH(QString, input);
        QFETCH(bool, restarts);
        Shell shell;
        shell.start();
        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The application sees the window's input only after this call, so it comes before any
        // event is sent.
        shell.app->setWindow(&window);
        shell.unlock();
        // Leaves 20 s of the 120 s. An event that restarts the timer is followed by only 20 s of
        // quiet and the application stays unlocked; any other event lets the full 120 s run out.
        shell.time.advance(100s);

        const QPointF at(50, 50);
        if (input == u"mouse"_s) {
            QTest::mousePress(&window, Qt::LeftButton, {}, at.toPoint());
            QTest::mouseRelease(&window, Qt::LeftButton, {}, at.toPoint());
        } else if (input == u"touch"_s) {
            // The caller owns the device, hence the smart pointer. Each touchEvent() call below
            // returns a temporary sequence that is delivered when it is destroyed at the end of
            // its statement, so press and release arrive as two separate events.
            std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
            QTest::touchEvent(&window, device.get()).press(0, at.toPoint());
            QTest::touchEvent(&window, device.get()).release(0, at.toPoint());
        } else if (input == u"pen"_s) {
            QPointingDevice pen(u"pen"_s, 1, QInputDevice::DeviceType::Stylus,
                                QPointingDevice::PointerType::Pen,
                                QInputDevice::Capability::Position, 1, 3);
            // Built by hand with both window and global positions. sendEvent() delivers it before
            // returning, so an event on the stack is fine here and for the wheel below.
            QTabletEvent press(QEvent::TabletPress, &pen, at, window.mapToGlobal(at), 0.5, 0, 0, 0,
                               0, 0, {}, Qt::LeftButton, Qt::LeftButton);
            QCoreApplication::sendEvent(&window, &press);
        } else if (input == u"key"_s) {
            QTest::keyClick(&window, Qt::Key_5);
        } else if (input == u"wheel"_s) {
            QWheelEvent wheel(at, window.mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&window, &wheel);
        } else {
            QTest::mouseMove(&window, QPoint(60, 60));
            QTest::mouseMove(&window, QPoint(80, 90));
        }

        shell.time.advance(20s);
        QCOMPARE(shell.lock->state() == AppLockState::unlocked, restarts);
        // The window is declared after the shell and so is destroyed before it. Detaching here
        // keeps the application from holding on to a window that is gone.
        shell.app->setWindow(nullptr);
    }

    // The auto-lock delay, how long the application stayed paused, and whether it locks.
    void backgroundLock_data() {
        // The delay is in seconds, as it is stored, and the pause in milliseconds, so that a row
        // can stop just short of the limit. Reaching the limit counts as over it: with a delay of
        // 60, a pause of 60'000 ms locks and 59'900 ms does not.
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("pausedMs");
        QTest::addColumn<bool>("locks");
        QTest::newRow("delay 0, at once") << 0 << 0 << true;
        QTest::newRow("delay 0, a while") << 0 << 5'000 << true;
        QTest::newRow("delay 60, 59.9 s") << 60 << 59'900 << false;
        QTest::newRow("delay 60, 60 s") << 60 << 60'000 << true;
    }
    void backgroundLock() {
        QFETCH(int, delay);
        QFETCH(int, pausedMs);
        QFETCH(bool, locks);
        Shell shell;
        // Put in the store before start(), so the lock service finds the delay as a saved setting
        // instead of being told through its setter.
        shell.store.entries.insert(StoreKeys::lockAutolock, QString::number(delay));
        shell.start();
        shell.unlock();
        shell.app->onLifecycle(Lifecycle::inactive);
        shell.app->onLifecycle(Lifecycle::hidden);
        shell.app->onLifecycle(Lifecycle::paused);
        QVERIFY(shell.app->obscured());
        // Lets time pass without running timers, like a process that is suspended; the clipboard
        // test below relies on the same thing. The decision to lock therefore has to come from
        // comparing times on resume, not from a timer that fired meanwhile.
        shell.time.suspend(std::chrono::milliseconds(pausedMs));
        shell.app->onLifecycle(Lifecycle::resumed);
        QCOMPARE(shell.lock->state() == AppLockState::locked, locks);
        // The list follows the lock state: kept through a short pause and dropped when the return
        // locks. The cover is lifted in both cases, since the lock screen has nothing to hide.
        QCOMPARE(shell.repository->loaded(), !locks);
        QVERIFY(!shell.app->obscured());
        QCOMPARE(shell.app->idleTimerPending(), !locks);
    }

    void theDelayCountsFromTheFirstPause() {
        Shell shell;
        shell.store.entries.insert(StoreKeys::lockAutolock, u"60"_s);
        shell.start();
        shell.unlock();
        shell.app->onLifecycle(Lifecycle::paused);
        shell.time.suspend(40s);
        // A second pause without a resume must not move the starting point. Counted from the first
        // pause, 40 s and 20 s make 60 s and lock; counted from this one, only 20 s would have
        // passed and the application would stay open.
        shell.app->onLifecycle(Lifecycle::paused);
        shell.time.suspend(20s);
        shell.app->onLifecycle(Lifecycle::resumed);
        QCOMPARE(shell.lock->state(), AppLockState::locked);
    }

    // The window's and the session's events as the application's life-cycle steps.
    void lifecycleOfTheWindowAndTheSession() {
        using Level = LifecycleMonitor::Level;
        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto sessionLock = std::make_shared<FakeSessionLockWatch>();
        LifecycleMonitor monitor(window, sessionLock);
        // The monitor hands its window to the session-lock watch as soon as it is constructed.
        QCOMPARE(sessionLock->window, &window);
        QList<Level> steps;
        connect(&monitor, &LifecycleMonitor::stepped, this,
                [&steps](Level level) { steps.append(level); });

        window.showMinimized();
        // Minimizing is one event of the window, yet each level in between is announced, in order,
        // so listeners never see a jump. The way back passes the same levels in reverse. The
        // window system answers in its own time, hence the retrying comparison.
        QTRY_COMPARE(steps, (QList<Level>{Level::inactive, Level::hidden, Level::paused}));
        steps.clear();
        window.showNormal();
        // Restoring alone need not give the window the focus, and the last step to resumed needs
        // an active window.
        window.requestActivate();
        QTRY_COMPARE(steps, (QList<Level>{Level::hidden, Level::inactive, Level::resumed}));
        steps.clear();

        // A lock as logind reports it: the unlock at the locker is never announced, the next
        // input in the window is the sign that the session is open again.
        sessionLock->report(true);
        // The report comes through the fake within the call, so a plain comparison is enough here,
        // unlike for the window's own changes.
        QCOMPARE(steps, (QList<Level>{Level::inactive, Level::hidden, Level::paused}));
        steps.clear();
        QTest::mouseMove(&window, QPoint(20, 20));
        // Movement alone does not count as the reader's return: the pointer may pass over the
        // window while the session is still locked. The key press after it does count and leads
        // back through all the levels.
        QCOMPARE(monitor.level(), Level::paused);
        QTest::keyClick(&window, Qt::Key_5);
        QCOMPARE(steps, (QList<Level>{Level::hidden, Level::inactive, Level::resumed}));
        steps.clear();

        // A screen locker that announces both; a repeated report changes nothing.
        sessionLock->report(true);
        sessionLock->report(true);
        QCOMPARE(steps, (QList<Level>{Level::inactive, Level::hidden, Level::paused}));
        steps.clear();
        sessionLock->report(false);
        QCOMPARE(steps, (QList<Level>{Level::hidden, Level::inactive, Level::resumed}));
    }

    // The session's lock through the application: covered and paused while locked, and with
    // the auto-lock delay 0 the unlock of the session locks the application.
    void aLockedSessionSendsTheApplicationToTheBackground() {
        Shell shell;
        // With a delay of 0 any completed pause locks, so the checks below show at which moment it
        // happens.
        shell.store.entries.insert(StoreKeys::lockAutolock, u"0"_s);
        shell.start();
        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        shell.app->setWindow(&window);
        QCOMPARE(shell.sessionLock->window, &window);
        shell.unlock();

        shell.sessionLock->report(true);
        QVERIFY(shell.app->obscured());
        // Going to the background only covers the content. The application stays unlocked until
        // the return, when the elapsed time is compared with the delay; that is why the lock
        // appears after report(false).
        QCOMPARE(shell.lock->state(), AppLockState::unlocked);
        shell.sessionLock->report(false);
        QVERIFY(!shell.app->obscured());
        QCOMPARE(shell.lock->state(), AppLockState::locked);

        // Without the window the session no longer counts.
        shell.app->setWindow(nullptr);
        QVERIFY(!shell.sessionLock->watching());
    }

    // Without a session-lock watch (none registered) the window alone counts.
    void withoutASessionLockWatchTheWindowAloneCounts() {
        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        LifecycleMonitor monitor(window);
        window.showMinimized();
        QTRY_COMPARE(monitor.level(), LifecycleMonitor::Level::paused);
        window.showNormal();
        window.requestActivate();
        QTRY_COMPARE(monitor.level(), LifecycleMonitor::Level::resumed);
    }

    void inactiveCoversWithoutLocking() {
        Shell shell;
        // The strictest delay, to show that merely losing the focus never starts the background
        // count: no pause is reached, so there is nothing to compare on return.
        shell.store.entries.insert(StoreKeys::lockAutolock, u"0"_s);
        shell.start();
        shell.unlock();
        shell.app->onLifecycle(Lifecycle::inactive);
        QVERIFY(shell.app->obscured());
        shell.time.advance(30s);
        shell.app->onLifecycle(Lifecycle::resumed);
        QVERIFY(!shell.app->obscured());
        QCOMPARE(shell.lock->state(), AppLockState::unlocked);
        // The return restarted the 120 s.
        shell.time.advance(119s);
        // 30 s before the return and 119 s after it make 149 s since the unlock. Without the
        // restart the idle lock would have come at 120 s.
        QCOMPARE(shell.lock->state(), AppLockState::unlocked);
    }

    void aClearingDueInTheBackgroundHappensOnResume() {
        Shell shell;
        // An hour, so that the 31 s in the background do not lock the application and the clearing
        // is the only effect left to see.
        shell.store.entries.insert(StoreKeys::lockAutolock, u"3600"_s);
        shell.start();
        shell.unlock();
        runTask(shell.clipboard->copy(u"123456"_s));
        shell.app->onLifecycle(Lifecycle::paused);
        shell.time.suspend(31s);
        // The clearing is already due, but no timer ran while time was suspended, so the code is
        // still there. Resuming has to make up for it.
        QCOMPARE(shell.systemClipboard.text, u"123456"_s);
        shell.app->onLifecycle(Lifecycle::resumed);
        QCoreApplication::processEvents();
        QCOMPARE(shell.systemClipboard.text, QString());
    }

    void notificationsWithoutAChangeNeitherLoadNorUnload() {
        Shell shell;
        shell.start();
        // A wrong PIN notifies, but the state stays locked.
        QCOMPARE(runTask(shell.lock->unlockWithPin(wrongPin)).index(), 1u);
        QCOMPARE(shell.accountReads(), 0);
        shell.unlock();
        QCOMPARE(shell.accountReads(), 1);
        // Taken after the unlock, because earlier steps may have closed dialogs too. Only what the
        // settings change causes is compared.
        const int closed = shell.host.closeAllCount;
        // So does a settings change while unlocked.
        runTask(shell.lock->setAutoLockSeconds(60));
        QCoreApplication::processEvents();
        QVERIFY(shell.repository->loaded());
        QCOMPARE(shell.accountReads(), 1);
        QCOMPARE(shell.host.closeAllCount, closed);
    }

    void lockingEndsTheFlowsWaitingOnDialogs() {
        Shell shell;
        shell.start();
        shell.unlock();
        QObject screen;
        bool answered = false;
        std::optional<bool> answer;
        // The coroutine runs at once up to its dialog, so the host already has one waiting request
        // on the next line.
        auto running = confirmRename(quenvo::ScreenContext(&screen, &shell.host), answered, answer);
        QCOMPARE(shell.host.waitingCount(), 1);
        const int closed = shell.host.closeAllCount;
        shell.lock->lock();
        QCoreApplication::processEvents();
        QVERIFY(answered);
        // The fallback is true on purpose: a flow that ended without any answer would fail here.
        // Locking has to end the wait with an actual no.
        QCOMPARE(answer.value_or(true), false);
        // One lock closes the dialogs once, however many steps locking takes.
        QCOMPARE(shell.host.closeAllCount, closed + 1);
    }

    // A verification whose platform shows no prompt gets the application's dialog, over
    // whatever is shown. However the dialog goes before the verification has ended (its
    // cancel button or Escape, or the application locking while the reader waits for a
    // finger that never comes), the verification is cancelled and answers no.
    void verificationPromptLivesAsLongAsTheVerification_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("verified");
        QTest::newRow("the finger matches") << u"match"_s << true;
        QTest::newRow("cancelled in the dialog") << u"dialog"_s << false;
        QTest::newRow("the application locks") << u"lock"_s << false;
        // The desktop's own lock screen may want the reader.
        QTest::newRow("the session locks") << u"pause"_s << false;
    }
    void verificationPromptLivesAsLongAsTheVerification() {
        QFETCH(QString, ending);
        QFETCH(bool, verified);
        auto platform = std::make_shared<PromptingUserVerification>();
        // Declared before the shell so that it outlives the lock service, which keeps using it
        // until the shell is destroyed.
        quenvo::SystemBiometricAuth auth(platform);
        Shell shell;
        shell.biometricAuth = &auth;
        shell.start();
        // Connected after start(), because the application does not exist before it. As it is the
        // receiver, the connection ends with it.
        connect(&auth, &quenvo::SystemBiometricAuth::promptStarted, shell.app.get(),
                &QuenvoAuthApp::showVerificationPrompt);
        shell.unlock();
        // As the settings switch biometric unlock on.
        auto outcome = std::make_shared<quenvo::test::Kept<bool>>();
        const QCoro::Task<> running =
            quenvo::test::keep(shell.lock->setBiometricsEnabled(true), outcome);
        QCoreApplication::processEvents();
        QVERIFY(platform->running());
        // Starting a verification opens nothing by itself. The dialog appears only once the
        // platform asks for one, so a platform with its own prompt never gets a second.
        QCOMPARE(shell.host.waitingCount(), 0);

        platform->report(quenvo::platform::UserVerificationPrompt::placeFinger);
        QCoreApplication::processEvents();
        QCOMPARE(shell.host.waitingCount(), 1);
        const FakeUiHost::Request &request = shell.host.requests.last();
        QCOMPARE(request.component, quenvo::Component::fingerprintDialog);
        QVERIFY(!request.dismissible);
        // The dialog gets its prompt as a plain QObject pointer among its properties. The cast
        // gives null for a missing property or another type, which the next check catches.
        auto *prompt = qobject_cast<quenvo::VerificationPrompt *>(
            request.properties.value(u"prompt"_s).value<QObject *>());
        QVERIFY(prompt);
        QCOMPARE(prompt->reason(), u"Włącz odblokowanie biometrią"_s);

        if (ending == u"match"_s) {
            platform->finish(true);
        } else {
            if (ending == u"dialog"_s) shell.host.answer(std::nullopt);
            // Waiting for a finger is not activity: the idle time runs on during the verification
            // and locks the application as usual.
            if (ending == u"lock"_s) shell.time.advance(QuenvoAuthApp::inactivityDelay);
            if (ending == u"pause"_s) shell.app->onLifecycle(Lifecycle::paused);
            QCoreApplication::processEvents();
            QVERIFY(platform->cancelled());
            // Cancelling is only a request. The caller's result stays open until the platform
            // answers, so that the reader is free before anything else starts using it.
            QVERIFY(!outcome->done);
            // The reader is released, then the platform answers.
            platform->finish(false);
        }
        QTRY_VERIFY(outcome->done);
        QVERIFY(!prompt->active());
        // The dialog closes itself once its prompt has ended.
        if (shell.host.waitingCount() > 0) shell.host.answer(std::nullopt);
        QCoreApplication::processEvents();
        // Cancelled exactly when not verified: a match must not be followed by a cancel call, and
        // each way of losing the dialog must lead to one.
        QCOMPARE(platform->cancelled(), !verified);
        QCOMPARE(*outcome->value, verified);
        QCOMPARE(shell.lock->biometricsEnabled(), verified);
        // The setting is saved only after a match. A cancelled attempt leaves no record, not even
        // one that says off.
        QCOMPARE(shell.store.entries.contains(StoreKeys::lockBiometrics), verified);
        QCOMPARE(shell.host.waitingCount(), 0);
        // Only the idle lock ends on the lock screen. The paused row never resumes, so its delay
        // is never evaluated and the route stays on the main screens.
        QCOMPARE(shell.app->route(), ending == u"lock"_s ? Route::lock : Route::main);
    }

    void forgottenPinEndsOnSetupWithNothingStored() {
        Shell shell;
        // An extra setting beside the PIN and the accounts, so that the empty store below proves
        // that everything is erased and not just those two records.
        shell.store.entries.insert(StoreKeys::lockAutolock, u"60"_s);
        shell.start();
        shell.unlock();
        shell.lock->lock();
        runTask(shell.app->forgotPinAction()->run());
        QCOMPARE(shell.app->route(), Route::setup);
        QVERIFY(shell.store.entries.isEmpty());
        QVERIFY(!shell.repository->loaded());
        QVERIFY(shell.repository->accounts().isEmpty());
    }

    // How init fails, what the screen then says and whether erasing is offered.
    void failedStart_data() {
        // 0 and 1 make the first read fail, while 2 leaves reading intact and damages the PIN
        // record itself. Erasing is offered only for 2: an unavailable or locked store may still
        // hold good data, so there the only way out is to try again.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("erasable");
        const QString unavailable = u"Magazyn haseł systemu jest niedostępny."_s;
        const QString locked = u"Magazyn haseł systemu jest zablokowany."_s;
        QTest::newRow("no Secret Service") << 0 << unavailable << false;
        QTest::newRow("locked keyring") << 1 << locked << false;
        QTest::newRow("unreadable PIN record")
            << 2 << u"Nie można odczytać zapisanego kodu PIN: dane są uszkodzone."_s << true;
    }
    void failedStart() {
        QFETCH(int, failure);
        QFETCH(QString, expected);
        QFETCH(bool, erasable);
        Shell shell;
        const QString goodPin = shell.store.entries.value(StoreKeys::lockPin);
        // Armed before start(), so the first thing read during the start fails. The sentence
        // carried by the error is expected on the screen unchanged.
        if (failure == 0) shell.store.nextReadError.emplace(Failure::unavailable, expected);
        if (failure == 1) shell.store.nextReadError.emplace(Failure::locked, expected);
        if (failure == 2) shell.store.entries.insert(StoreKeys::lockPin, u"{\"broken\""_s);
        shell.start();
        QCOMPARE(shell.app->route(), Route::startFailed);
        QCOMPARE(shell.app->startError(), expected);
        QCOMPARE(shell.app->startErrorErasable(), erasable);

        if (failure == 2) {
            // Declined first, then confirmed.
            shell.host.answers.push_back(QVariant(false));
            // The host's answer is queued before the click, so the question is answered as soon as
            // it is asked. After a no, both the screen and the stored data have to be as before.
            shell.app->eraseClicked();
            QCOMPARE(shell.app->route(), Route::startFailed);
            QVERIFY(!shell.store.entries.isEmpty());
            shell.host.answers.push_back(QVariant(true));
            shell.app->eraseClicked();
            QCoreApplication::processEvents();
            QCOMPARE(shell.app->route(), Route::setup);
            QVERIFY(shell.store.entries.isEmpty());
            QCOMPARE(shell.host.lastTitle(), u"Usunąć wszystkie dane?"_s);
        } else {
            // The error was used up by the first start, so this one reads normally and reaches the
            // lock screen.
            shell.app->retryStart();
            QCoreApplication::processEvents();
            QCOMPARE(shell.app->route(), Route::lock);
            QCOMPARE(shell.app->startError(), QString());
            // A start that failed on the store must not have rewritten or removed the PIN.
            QCOMPARE(shell.store.entries.value(StoreKeys::lockPin), goodPin);
        }
    }

    void failedLoadShowsASentenceAndRetries() {
        Shell shell;
        const QString good = shell.store.entries.value(StoreKeys::accounts);
        shell.store.entries.insert(StoreKeys::accounts, u"nie JSON"_s);
        shell.start();
        shell.unlock();
        // A damaged list does not undo the unlock; it only leaves the repository unloaded, with a
        // sentence to show.
        QVERIFY(!shell.repository->loaded());
        QCOMPARE(shell.app->loadError(),
                 u"Nie udało się wczytać kont: zapisane dane są uszkodzone."_s);
        // The damaged text is still there to retry from, untouched.
        QCOMPARE(shell.store.entries.value(StoreKeys::accounts), u"nie JSON"_s);

        // Good data is put back, but the next read is refused. The first retry therefore fails for
        // a different reason and must replace the old sentence, with the store's own words added;
        // the second finds the error used up, loads the list and clears the sentence.
        shell.store.nextReadError.emplace(Failure::locked, u"Magazyn jest zablokowany."_s);
        shell.store.entries.insert(StoreKeys::accounts, good);
        runTask(shell.app->retryLoad()->run());
        QCOMPARE(shell.app->loadError(),
                 u"Nie udało się wczytać kont. Magazyn jest zablokowany."_s);
        runTask(shell.app->retryLoad()->run());
        QVERIFY(shell.repository->loaded());
        QCOMPARE(shell.repository->accounts().size(), 1);
        QCOMPARE(shell.app->loadError(), QString());
    }

    // The real window over the same services: what each lock state shows, and that a dialog
    // or page open when the application locks is gone after the next unlock.
    void windowRoutesAndDiscardsOnLock() {
        Shell shell;
        shell.create();
        QQmlEngine engine;
        // Nothing here calls start(). Loading the window brings the application from the splash to
        // the lock screen, as the stack name below shows.
        std::unique_ptr<QObject> root = createWindow(engine, shell);
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        QCoreApplication::processEvents();
        QCOMPARE(stackName(*window), u"lockStack"_s);

        shell.unlock();
        QCOMPARE(stackName(*window), u"mainStack"_s);
        auto *host = qvariant_cast<quenvo::UiHost *>(window->property("host"));
        auto *accounts = currentPage(*window);
        QVERIFY(accounts);
        QVERIFY(accounts->findChild<QQuickItem *>(u"emptyState"_s));

        bool answered = false;
        std::optional<bool> answer;
        auto running = confirmRename(quenvo::ScreenContext(accounts, host), answered, answer);
        QVERIFY(window->findChild<QObject *>(u"confirmDialog"_s));
        auto pushed = quenvo::push(quenvo::ScreenContext(accounts, host),
                                   quenvo::Component::accountsScreen, {});
        // The first page and the pushed one. After the lock and the next unlock the depth is 1,
        // which shows that the pushed page was thrown away and not merely hidden.
        QCOMPARE(window->property("stack").value<QObject *>()->property("depth"), QVariant(2));

        shell.lock->lock();
        // The dialog and the pages are deleted later rather than at once, so the search for the
        // dialog below makes sense only after those deletions have run.
        settle();
        QVERIFY(answered);
        QCOMPARE(answer.value_or(true), false);
        QCOMPARE(stackName(*window), u"lockStack"_s);
        QVERIFY(!window->findChild<QObject *>(u"confirmDialog"_s));

        shell.unlock();
        settle();
        QCOMPARE(stackName(*window), u"mainStack"_s);
        QCOMPARE(window->property("stack").value<QObject *>()->property("depth"), QVariant(1));
        QVERIFY(currentPage(*window) != nullptr);
        QVERIFY(!window->findChild<QObject *>(u"confirmDialog"_s));

        shell.app->onLifecycle(Lifecycle::inactive);
        QVERIFY(window->findChild<QQuickItem *>(u"cover"_s)->isVisible());
        shell.app->onLifecycle(Lifecycle::resumed);
        QVERIFY(!window->findChild<QQuickItem *>(u"cover"_s)->isVisible());
        root.reset();
    }

    // The settings open from the accounts screen. A wipe that fails reads the list again
    // through the shell, which says so when that read fails too; one that succeeds ends on
    // the PIN set-up.
    void windowWipesFromTheSettings() {
        Shell shell(/*withPin=*/true, /*accounts=*/2);
        shell.create();
        QQmlEngine engine;
        std::unique_ptr<QObject> root = createWindow(engine, shell);
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        QCoreApplication::processEvents();
        shell.unlock();
        settle();
        QTRY_VERIFY(shell.repository->loaded());
        // A copy taken before the wipe, to compare the whole store after the failed attempt.
        const auto stored = shell.store.entries;

        QQuickItem *gear = currentPage(*window)->findChild<QQuickItem *>(u"settingsButton"_s);
        QVERIFY(gear && gear->isVisible());
        // Emits the button's signal directly, so the test does not depend on where the button is
        // laid out.
        QMetaObject::invokeMethod(gear, "clicked");
        QTRY_COMPARE(window->property("stack").value<QObject *>()->property("depth"), QVariant(2));
        QObject *settings = currentPage(*window)->property("screenState").value<QObject *>();
        QVERIFY(settings);
        // The settings hold the very same action object as the shell. That is why a reload after a
        // failed wipe reports its error through the application's loadError().
        QCOMPARE(settings->property("reloadAccounts").value<QObject *>(), shell.app->retryLoad());

        // Used for both attempts: asks for the wipe, waits for the confirmation to appear and
        // answers yes. The doubled parentheses let the macro contain an assignment. A timeout here
        // leaves only the lambda, not the test.
        const auto wipe = [&] {
            QMetaObject::invokeMethod(settings, "wipeClicked");
            QObject *dialog = nullptr;
            QTRY_VERIFY((dialog = window->findChild<QObject *>(u"confirmDialog"_s)) != nullptr);
            QMetaObject::invokeMethod(dialog, "closeWith", Q_ARG(QVariant, true));
        };
        // Two failures are armed together: deleting fails first, and the reload that follows it
        // meets the refused read. Each happens once, so the later retry and the second wipe
        // succeed.
        shell.store.failNext(MemoryKeyValueStore::Operation::deleteAll);
        shell.store.nextReadError.emplace(Failure::locked, u"Magazyn jest zablokowany."_s);
        wipe();
        QTRY_COMPARE(shell.app->loadError(),
                     u"Nie udało się wczytać kont. Magazyn jest zablokowany."_s);
        // A failed wipe changes nothing in the store, and the application stays unlocked on its
        // main screens, so the user can try again.
        QCOMPARE(shell.store.entries, stored);
        QCOMPARE(shell.lock->state(), AppLockState::unlocked);
        QCOMPARE(stackName(*window), u"mainStack"_s);
        runTask(shell.app->retryLoad()->run());
        QCOMPARE(shell.repository->accounts().size(), 2);

        wipe();
        QTRY_COMPARE(stackName(*window), u"setupStack"_s);
        QVERIFY(shell.store.entries.isEmpty());
        QVERIFY(!shell.repository->loaded());
        root.reset();
    }

    void windowShowsAFailedStartWithItsWayOut() {
        Shell shell;
        shell.store.entries.insert(StoreKeys::lockPin, u"{\"broken\""_s);
        shell.create();
        QQmlEngine engine;
        std::unique_ptr<QObject> root = createWindow(engine, shell);
        QVERIFY(root);
        QCoreApplication::processEvents();
        auto *reason = root->findChild<QQuickItem *>(u"reason"_s);
        QVERIFY(reason);
        QCOMPARE(reason->property("text").toString(),
                 u"Nie można odczytać zapisanego kodu PIN: dane są uszkodzone."_s);
        auto *retry = root->findChild<QQuickItem *>(u"retryButton"_s);
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->property("text").toString(), u"Spróbuj ponownie"_s);
        QVERIFY(root->findChild<QQuickItem *>(u"eraseButton"_s)->isVisible());

        // Retrying reads the store again; once the record is readable, the lock screen shows.
        shell.store.entries.insert(StoreKeys::lockPin, storedRightPin());
        QMetaObject::invokeMethod(retry, "clicked");
        QCoreApplication::processEvents();
        QCOMPARE(stackName(*qobject_cast<QQuickWindow *>(root.get())), u"lockStack"_s);
        root.reset();
    }

private:
    // The engine must outlive the returned object, so callers declare it first. The application is
    // passed as an initial property, so it is set before the window's bindings are first
    // evaluated. A load error gives a null pointer and its text in the log.
    static std::unique_ptr<QObject> createWindow(QQmlEngine &engine, Shell &shell) {
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Quenvo/App/Main.qml"_s));
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{u"app"_s, QVariant::fromValue(shell.app.get())}}));
        if (!root) qWarning().noquote() << component.errorString();
        return root;
    }
    // An ordinary pass of the event loop called from a test does not carry out deleteLater(), so
    // those events are sent explicitly. The last pass handles whatever the deletions posted in
    // turn.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The window's stack is looked up on every call, because it is replaced when the route
    // changes; a pointer kept across a lock could be stale. With no stack the name is empty, and
    // currentPage() gives null in the same case.
    static QString stackName(QQuickWindow &window) {
        const auto *stack = window.property("stack").value<QObject *>();
        return stack ? stack->objectName() : QString();
    }
    static QQuickItem *currentPage(QQuickWindow &window) {
        const auto *stack = window.property("stack").value<QObject *>();
        return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
    }
};

// Supplies main() with the application object that initTestCase() reaches through qGuiApp.
QTEST_MAIN(TestApp)
#include "test_app.moc"

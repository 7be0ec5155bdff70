/*
 * Tests the logic behind the settings screen without a window: a fixture supplies the store, lock
 * service, repository, biometrics and a fake host. A test opens the screen state, then either runs
 * a flow such as toggleBio, pickAutoLock or wipe to its end, or calls a click handler and lets the
 * event loop carry it on. Dialog answers and store failures are set up before the flow that meets
 * them. Outcomes are read from the store's entries, from the requests and notices the host
 * recorded, and from the screen's getters, while the changed signal shows that a redraw was asked
 * for.
 */
#include "framework/async_callback.h"
#include "settings/settings_screen_state.h"
#include "settings_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using quenvo::AppLockState;
using quenvo::Component;
using quenvo::SettingsScreenState;
using quenvo::UiHost;
using quenvo::test::runTask;
using quenvo::test::SettingsFixture;
using quenvo::test::threeAccounts;
using quenvo::test::WaitingSettingsFixture;
using Operation = quenvo::test::MemoryKeyValueStore::Operation;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

// Lets flows that resume from the event loop run to their end.
void settle() {
    // One event can queue another, hence several rounds. The number is bounded, so this suits
    // checks that nothing happened; for something that must happen, a QTRY check waits longer.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Keeps the order in which the notices were given, so comparing with a one-element list also
// proves that there was no second notice.
QStringList notices(const quenvo::test::FakeUiHost &host) {
    QStringList messages;
    for (const auto &notice : host.notices)
        messages.append(notice.message);
    return messages;
}

const QString wipeTitle = u"Usunąć wszystkie dane?"_s;
// Used both to raise the error and to build the expected notice, so the two cannot drift apart.
const QString storeReason = quenvo::test::MemoryKeyValueStore::failure;

// A store failure with its own sentence for the user, and one with none.
void storeFailures() {
    // Shared by the data slots of both tests for a setting that fails to save; the test runs once
    // per row.
    QTest::addColumn<bool>("withReason");
    QTest::newRow("the store says why") << true;
    QTest::newRow("no reason given") << false;
}

// A StateError carries text meant for the user. The runtime_error stands for any other failure:
// its "backend failed" must not show up in the notice.
std::exception_ptr storeError(bool withReason) {
    return withReason ? std::make_exception_ptr(quenvo::StateError(storeReason))
                      : std::make_exception_ptr(std::runtime_error("backend failed"));
}

// With a reason the general sentence comes first, then a space and the store's own sentence;
// without one it stands alone, with no trailing space.
QString settingSaveFailed(bool withReason) {
    return withReason ? u"Nie udało się zapisać ustawienia. "_s + storeReason
                      : u"Nie udało się zapisać ustawienia."_s;
}

} // namespace

// Has no members: a slot keeps its state in a local fixture. The screen is declared after the
// fixture and so is destroyed before the services it uses.
class TestSettingsScreenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // Just 0, 60 and 300 have wording of their own. Other numbers are shown in seconds, even 120,
    // which is two whole minutes, and a negative value is shown as it is, not raised to 0.
    void autoLockLabels_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << qint64(0) << u"Od razu"_s;
        QTest::newRow("60") << qint64(60) << u"Po 1 minucie"_s;
        QTest::newRow("300") << qint64(300) << u"Po 5 minutach"_s;
        QTest::newRow("another number") << qint64(120) << u"120 s"_s;
        QTest::newRow("negative, as stored") << qint64(-5) << u"-5 s"_s;
    }
    void autoLockLabels() {
        QFETCH(qint64, seconds);
        QFETCH(QString, label);
        QCOMPARE(SettingsScreenState::autoLockLabel(seconds), label);
    }

    void biometricRow_data() {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("available") << true << true << QString();
        QTest::newRow("no user verification")
            << false << false << u"Niedostępne na tym urządzeniu"_s;
    }
    void biometricRow() {
        QFETCH(bool, available);
        QFETCH(bool, enabled);
        QFETCH(QString, subtitle);
        SettingsFixture f;
        // Set before the screen opens, so that its question to the device gets this answer.
        f.biometrics.available = available;
        auto screen = f.open<SettingsScreenState>();
        // The answer on availability arrives through the event loop; before that the title and the
        // row still show their initial state.
        settle();
        QCOMPARE(screen->biometricTitle(), u"Odblokowanie: Windows Hello"_s);
        QCOMPARE(screen->biometricSubtitle(), subtitle);
        QCOMPARE(screen->biometricRowEnabled(), enabled);
        QVERIFY(!screen->biometricsEnabled());

        // A click on the disabled row asks nothing.
        screen->biometricToggled(true);
        settle();
        // The available row gives 1 prompt, which proves that the click works; the 0 on the other
        // row is thus due to its being disabled.
        QCOMPARE(f.biometrics.prompts.size(), enabled ? 1 : 0);
    }

    // Until the device has answered, the row is disabled under the initial label and does not
    // claim that verification is missing.
    void biometricRowBeforeTheAnswer() {
        // Keeps the question about availability open until finish is called below, so the state in
        // between can be looked at.
        WaitingSettingsFixture f(/*availabilityWaits=*/true);
        auto screen = f.open<SettingsScreenState>();
        QCOMPARE(screen->biometricTitle(), u"Odblokowanie: Biometria"_s);
        QVERIFY(!screen->biometricRowEnabled());
        QCOMPARE(screen->biometricSubtitle(), QString());
        // Attached only now, so that what it records comes from the answer and not from opening
        // the screen.
        QSignalSpy redrawn(screen.get(), &SettingsScreenState::changed);
        f.waiting.availability.finish(QVariant(true));
        QTRY_VERIFY(screen->biometricRowEnabled());
        QCOMPARE(screen->biometricTitle(), u"Odblokowanie: Windows Hello"_s);
        QVERIFY(!redrawn.isEmpty());
    }

    void switchOnAndOff_data() {
        QTest::addColumn<bool>("verifies");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("verified") << true << QStringList();
        QTest::newRow("prompt cancelled")
            << false << QStringList{u"Nie udało się włączyć: Windows Hello"_s};
    }
    void switchOnAndOff() {
        QFETCH(bool, verifies);
        QFETCH(QStringList, shown);
        SettingsFixture f;
        f.biometrics.verifies = verifies;
        auto screen = f.open<SettingsScreenState>();
        // Calls the flow itself, not the click handler, so that it has ended when runTask returns
        // and the checks need no waiting.
        runTask(screen->toggleBio(true));
        QCOMPARE(f.biometrics.prompts, QStringList{u"Włącz odblokowanie biometrią"_s});
        QCOMPARE(screen->biometricsEnabled(), verifies);
        // After a cancelled prompt the key is absent. value() then returns a null string, which
        // compares equal to QString().
        QCOMPARE(f.store.entries.value(StoreKeys::lockBiometrics),
                 verifies ? u"true"_s : QString());
        QCOMPARE(notices(f.host), shown);
        // Has to be cleared after a cancelled prompt as well, or the switch would stay blocked.
        QVERIFY(!screen->verifying());
        // After a cancelled prompt the switch is still off, so there is nothing to turn off.
        if (!verifies) return;

        // Off needs no verification.
        runTask(screen->toggleBio(false));
        QCOMPARE(f.biometrics.prompts.size(), 1);
        QVERIFY(!screen->biometricsEnabled());
        // Turning it off writes "false" and leaves the key in the store, unlike a switch that was
        // never turned on, which has no key.
        QCOMPARE(f.store.entries.value(StoreKeys::lockBiometrics), u"false"_s);
        QCOMPARE(notices(f.host), shown);
    }

    void switchIgnoredWhileVerifying() {
        // Without the argument availability is answered by itself, and just the verification
        // prompt waits.
        WaitingSettingsFixture f;
        auto screen = f.open<SettingsScreenState>();
        // Clicks on a disabled row are ignored, so the row must be enabled before the first one.
        QTRY_VERIFY(screen->biometricRowEnabled());
        screen->biometricToggled(true);
        QTRY_COMPARE(f.waiting.waitingCount(), 1);
        QVERIFY(screen->verifying());
        // The prompt is open: more clicks, on or off, start nothing.
        screen->biometricToggled(true);
        screen->biometricToggled(false);
        // Returns although the prompt is still open: a second call ends at once and does not wait
        // for the first one's answer.
        runTask(screen->toggleBio(true));
        settle();
        QCOMPARE(f.waiting.prompts.size(), 1);
        QVERIFY(!screen->biometricsEnabled());

        // Lets the first flow go on. The "off" click made in the meantime was dropped and not
        // queued, so the switch ends up on.
        f.waiting.verify(true);
        QTRY_VERIFY(screen->biometricsEnabled());
        QVERIFY(!screen->verifying());
        QVERIFY(f.host.notices.isEmpty());
        // The switch reacts again once verification is over.
        screen->biometricToggled(false);
        QTRY_VERIFY(!screen->biometricsEnabled());
    }

    // Verified, but the setting could not be written: it stays off, and the user is told.
    void switchThatFailsToSave_data() { storeFailures(); }
    void switchThatFailsToSave() {
        QFETCH(bool, withReason);
        SettingsFixture f;
        auto screen = f.open<SettingsScreenState>();
        // Armed after the fixture is set up, so that the write it hits is the one made by the
        // switch.
        f.store.failNext(Operation::write, storeError(withReason));
        runTask(screen->toggleBio(true));
        QVERIFY(!screen->biometricsEnabled());
        QVERIFY(!f.store.entries.contains(StoreKeys::lockBiometrics));
        QCOMPARE(notices(f.host), QStringList{settingSaveFailed(withReason)});
        // A failed save must release the switch too, so the user can try again.
        QVERIFY(!screen->verifying());
    }

    // An invalid QVariant stands for a dialog closed without an answer. The 7 is an answer that is
    // not among the choices; it is treated like no answer, and 60 stays.
    void autoLockChoice_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("Po 5 minutach") << QVariant(300) << qint64(300) << u"Po 5 minutach"_s;
        QTest::newRow("Od razu") << QVariant(0) << qint64(0) << u"Od razu"_s;
        QTest::newRow("dismissed") << QVariant() << qint64(60) << u"Po 1 minucie"_s;
        QTest::newRow("a delay not offered") << QVariant(7) << qint64(60) << u"Po 1 minucie"_s;
    }
    void autoLockChoice() {
        QFETCH(QVariant, answer);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        SettingsFixture f;
        // Starts from 60 and not from the initial 0, so that choosing "Od razu" is a real change.
        // The write count is taken after this, which leaves this write out of the comparison
        // below.
        runTask(f.lockService->setAutoLockSeconds(60));
        const int writes = f.store.writes;
        auto screen = f.open<SettingsScreenState>();
        QCOMPARE(screen->autoLockText(), u"Po 1 minucie"_s);
        QSignalSpy redrawn(screen.get(), &SettingsScreenState::changed);
        // Turns the invalid QVariant of the "dismissed" row into an empty optional. It has to be
        // queued before the flow runs, because runTask returns only when the dialog has been
        // answered.
        f.host.answers.push_back(answer.isValid() ? std::optional(answer) : std::nullopt);
        runTask(screen->pickAutoLock());

        QCOMPARE(f.host.requests.size(), 1);
        const UiHost::Request &dialog = f.host.requests.first();
        QCOMPARE(dialog.presentation, UiHost::Presentation::dialog);
        QCOMPARE(dialog.component, Component::autoLockDialog);
        // The dialog is told the delay now in force, so it can mark it.
        QCOMPARE(dialog.properties.value(u"current"_s).toLongLong(), 60);
        QStringList labels;
        QList<qint64> delays;
        for (const QVariant &choice : dialog.properties.value(u"choices"_s).toList()) {
            labels.append(choice.toMap().value(u"label"_s).toString());
            delays.append(choice.toMap().value(u"seconds"_s).toLongLong());
        }
        // Both lists are filled in the same pass, so equal positions belong together: the second
        // label, "Po 1 minucie", goes with 60. The order is part of the check.
        QCOMPARE(labels, (QStringList{u"Od razu"_s, u"Po 1 minucie"_s, u"Po 5 minutach"_s}));
        QCOMPARE(delays, (QList<qint64>{0, 60, 300}));

        QCOMPARE(f.lockService->autoLockSeconds(), seconds);
        QCOMPARE(f.store.entries.value(StoreKeys::lockAutolock), QString::number(seconds));
        QCOMPARE(screen->autoLockText(), text);
        // Works because no row chooses the 60 already set: 300 and 0 give one write and a redraw,
        // while the dismissed dialog and the 7 give neither.
        const bool stored = seconds != 60;
        QCOMPARE(f.store.writes, writes + (stored ? 1 : 0));
        QCOMPARE(redrawn.isEmpty(), !stored);
        QVERIFY(f.host.notices.isEmpty());
    }

    void autoLockThatFailsToSave_data() { storeFailures(); }
    void autoLockThatFailsToSave() {
        QFETCH(bool, withReason);
        SettingsFixture f;
        auto screen = f.open<SettingsScreenState>();
        f.host.answers.push_back(QVariant(300));
        f.store.failNext(Operation::write, storeError(withReason));
        runTask(screen->pickAutoLock());
        // The fixture starts at 0 with no stored key. After the failed write the service still
        // reports 0 and not the chosen 300, so memory and store agree.
        QCOMPARE(f.lockService->autoLockSeconds(), 0);
        QCOMPARE(screen->autoLockText(), u"Od razu"_s);
        QVERIFY(!f.store.entries.contains(StoreKeys::lockAutolock));
        QCOMPARE(notices(f.host), QStringList{settingSaveFailed(withReason)});
    }

    // Export and sending depend on the account list: both are off when it is empty, on after the
    // first account is added and off again when it is unloaded.
    void rowsFollowTheAccountCount() {
        SettingsFixture f;
        auto screen = f.open<SettingsScreenState>();
        QVERIFY(!screen->exportEnabled());
        QVERIFY(!screen->sendEnabled());

        QSignalSpy redrawn(screen.get(), &SettingsScreenState::changed);
        runTask(f.repository.add(quenvo::test::sampleAccount(u"GitHub"_s)));
        // Asks for at least one redraw, without fixing how many an added account causes.
        QVERIFY(!redrawn.isEmpty());
        QVERIFY(screen->exportEnabled());
        QVERIFY(screen->sendEnabled());

        // A list that is not loaded has nothing to export.
        f.repository.unload();
        QVERIFY(!screen->exportEnabled());
        QVERIFY(!screen->sendEnabled());
    }

    void followsTheLockService() {
        SettingsFixture f;
        auto screen = f.open<SettingsScreenState>();
        QSignalSpy redrawn(screen.get(), &SettingsScreenState::changed);
        // A delay set elsewhere need not be one of the dialog's choices: 45 is accepted and shown
        // as "45 s". The exact counts prove one redraw per setting.
        runTask(f.lockService->setAutoLockSeconds(45));
        QCOMPARE(redrawn.size(), 1);
        QCOMPARE(screen->autoLockText(), u"45 s"_s);
        runTask(f.lockService->setBiometricsEnabled(true));
        QCOMPARE(redrawn.size(), 2);
        QVERIFY(screen->biometricsEnabled());
    }

    void wipeDialog_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 accounts")
            << true << u"Usuniesz 3 kont(a), PIN i ustawienia. Tego nie da się cofnąć."_s;
        // Then how many are stored is unknown; "0" would be wrong.
        QTest::newRow("list not loaded")
            << false << u"Usuniesz wszystkie konta, PIN i ustawienia. Tego nie da się cofnąć."_s;
    }
    void wipeDialog() {
        QFETCH(bool, loaded);
        QFETCH(QString, text);
        SettingsFixture f(threeAccounts());
        // Unloading empties the list in memory but leaves the store as it was, so the accounts are
        // still there to be wiped.
        if (!loaded) f.repository.unload();
        // A copy of the entries to compare with after the dialog, taken once the fixture has
        // stored everything.
        const auto before = f.store.entries;
        auto screen = f.open<SettingsScreenState>();
        // An explicit false, which is an answer, unlike a dialog that was closed without one.
        f.host.answers.push_back(QVariant(false));
        runTask(screen->wipe());

        QCOMPARE(f.host.requests.size(), 1);
        const UiHost::Request &dialog = f.host.requests.first();
        QCOMPARE(dialog.component, Component::confirmDialog);
        QVERIFY(dialog.dismissible);
        QCOMPARE(dialog.properties.value(u"title"_s).toString(), wipeTitle);
        QCOMPARE(dialog.properties.value(u"text"_s).toString(), text);
        QCOMPARE(dialog.properties.value(u"cancelText"_s).toString(), u"Anuluj"_s);
        QCOMPARE(dialog.properties.value(u"confirmText"_s).toString(), u"Usuń wszystko"_s);
        QVERIFY(dialog.properties.value(u"destructive"_s).toBool());
        QVERIFY(!dialog.properties.value(u"filled"_s).toBool());

        // "Anuluj" changes nothing.
        QCOMPARE(f.store.entries, before);
        QCOMPARE(f.repository.loaded(), loaded);
        // An unloaded list also counts 0 accounts, so the wording has to depend on loaded() and
        // not on the number.
        QCOMPARE(f.repository.accounts().size(), loaded ? 3 : 0);
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
    }

    void wipeConfirmed_data() {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("list loaded") << true;
        QTest::newRow("list not loaded") << false;
    }
    void wipeConfirmed() {
        QFETCH(bool, loaded);
        // Biometrics on and a delay of 300 differ from the initial values, so finding them off and
        // 0 afterwards proves that the wipe reset them.
        SettingsFixture f(threeAccounts(), /*biometricsOn=*/true);
        runTask(f.lockService->setAutoLockSeconds(300));
        // The wipe has to clear the store even when the accounts were never read into memory.
        if (!loaded) f.repository.unload();
        auto screen = f.open<SettingsScreenState>();
        f.host.answers.push_back(QVariant(true));
        runTask(screen->wipe());
        QVERIFY(f.store.entries.isEmpty());
        // The PIN is gone with the rest, so the lock service asks for a new setup and does not
        // stay unlocked.
        QCOMPARE(f.lockService->state(), AppLockState::needsSetup);
        QVERIFY(!f.repository.loaded());
        QVERIFY(f.repository.accounts().isEmpty());
        QVERIFY(!f.lockService->biometricsEnabled());
        QCOMPARE(f.lockService->autoLockSeconds(), 0);
        QVERIFY(f.host.notices.isEmpty());
    }

    // The user must not believe that everything is gone: told so, and the list shows what
    // is still stored, read again through the owner's callback when there is one.
    void wipeThatFails_data() {
        QTest::addColumn<bool>("withCallback");
        QTest::addColumn<bool>("withReason");
        QTest::addColumn<QString>("notice");
        QTest::newRow("shell's reload, the store says why")
            << true << true << u"Nie udało się usunąć danych. "_s + storeReason;
        QTest::newRow("no reload given, no reason")
            << false << false << u"Nie udało się usunąć danych. Spróbuj ponownie."_s;
    }
    void wipeThatFails() {
        QFETCH(bool, withCallback);
        QFETCH(bool, withReason);
        QFETCH(QString, notice);
        SettingsFixture f(threeAccounts());
        int reloads = 0;
        // The lambda is not a coroutine itself: it counts the call and hands back the task of
        // load(). It refers to the fixture, and it is declared before the screen, so it outlives
        // the screen that holds a pointer to it.
        quenvo::FunctionCallback reload([&reloads, &f]() -> QCoro::Task<> {
            ++reloads;
            return f.repository.load();
        });
        const auto before = f.store.entries;
        auto screen = f.open<SettingsScreenState>();
        if (withCallback) screen->setReloadAccounts(&reload);
        f.host.answers.push_back(QVariant(true));
        // Makes the removal itself fail, so the entries must afterwards equal the copy taken
        // above.
        f.store.failNext(Operation::remove, storeError(withReason));
        runTask(screen->wipe());

        QCOMPARE(notices(f.host), QStringList{notice});
        QCOMPARE(f.store.entries, before);
        QCOMPARE(f.lockService->state(), AppLockState::unlocked);
        QVERIFY(f.repository.loaded());
        // The three accounts are back in memory whether or not a callback was given; without one
        // the screen reads them again on its own.
        QCOMPARE(f.repository.accounts().size(), 3);
        QCOMPARE(reloads, withCallback ? 1 : 0);
        // Cleared after a failure too, so the user can start the wipe once more.
        QVERIFY(!screen->wiping());
        QVERIFY(screen->exportEnabled());
    }

    // The accounts screen under settings shows the list again even when settings closed while
    // the wipe ran.
    void wipeThatFailsAfterTheScreenClosed() {
        SettingsFixture f(threeAccounts());
        auto screen = f.open<SettingsScreenState>();
        f.host.answers.push_back(QVariant(true));
        // Both are needed: the hold stops the removal midway, which leaves time to destroy the
        // screen, and the failure strikes when it is released.
        f.store.hold(Operation::remove);
        f.store.failNext(Operation::remove);
        // The click handler starts the flow and returns. Running wipe() through runTask would
        // block here, as the removal is held.
        screen->wipeClicked();
        QTRY_COMPARE(f.store.heldCount(), 1);
        QVERIFY(screen->wiping());
        // A second click while it runs asks nothing.
        screen->wipeClicked();
        settle();
        QCOMPARE(f.host.requests.size(), 1);

        // From here on the flow has to finish without the screen: it may use the repository, but
        // nothing that belonged to the destroyed object.
        screen.reset();
        f.store.release();
        QTRY_VERIFY(f.repository.loaded());
        QCOMPARE(f.repository.accounts().size(), 3);
        // With the screen gone the failure is not announced; the list is merely restored.
        QVERIFY(f.host.notices.isEmpty());
    }

    // The first column holds method names that are called by name. The compiler does not check
    // them, so a misspelt one shows up only as a request that never comes.
    void rowsOpenPages_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<Component>("page");
        QTest::newRow("Zmień PIN") << u"changePinClicked"_s << Component::changePinScreen;
        QTest::newRow("Informacje prawne") << u"legalClicked"_s << Component::legalScreen;
        QTest::newRow("Wyślij konta") << u"sendClicked"_s << Component::transferSendScreen;
        QTest::newRow("Odbierz konta") << u"receiveClicked"_s << Component::transferReceiveScreen;
    }
    void rowsOpenPages() {
        QFETCH(QString, row);
        QFETCH(Component, page);
        // Accounts are needed for the "Wyślij konta" row, which opens nothing when the list is
        // empty.
        SettingsFixture f(threeAccounts());
        auto screen = f.open<SettingsScreenState>();
        QMetaObject::invokeMethod(screen.get(), qPrintable(row));
        QTRY_COMPARE(f.host.requests.size(), 1);
        QCOMPARE(f.host.requests.first().presentation, UiHost::Presentation::page);
        QCOMPARE(f.host.requests.first().component, page);

        // While it is open, no other page opens over it.
        screen->changePinClicked();
        screen->legalClicked();
        settle();
        QCOMPARE(f.host.requests.size(), 1);
        f.host.answer(std::nullopt);
        // The flow must resume and notice that the page has closed before the next click, or that
        // click would be ignored as well.
        settle();
        // The same row opens its page a second time, which proves that closing the first one
        // lifted the block.
        QMetaObject::invokeMethod(screen.get(), qPrintable(row));
        QTRY_COMPARE(f.host.requests.size(), 2);
        // Closed, so that no flow is left waiting.
        f.host.answer(std::nullopt);
        settle();
    }

    void sendingWithoutAccountsOpensNothing() {
        SettingsFixture f;
        auto screen = f.open<SettingsScreenState>();
        // Calls the handler directly, past the disabled row, so the handler has to check for
        // accounts itself.
        screen->sendClicked();
        settle();
        QVERIFY(f.host.requests.isEmpty());
        QVERIFY(!screen->sendEnabled());
    }

    void backClosesTheScreen() {
        SettingsFixture f;
        auto screen = f.open<SettingsScreenState>();
        screen->back();
        QCOMPARE(f.host.closedScreens, QList<QObject *>{screen.get()});
        // Going back passes no value, so whoever opened the screen gets an empty optional.
        QVERIFY(!f.host.screenAnswers.first().has_value());
    }
};

// Creates the application object whose event loop settle() and the QTRY checks run.
QTEST_MAIN(TestSettingsScreenState)
#include "test_settings_screen_state.moc"

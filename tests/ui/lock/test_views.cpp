/*
 * Shows the PIN pad, the lock, set-up and change screens and their dialogs in a real window and
 * works them with clicks and keys. Each test gets a new harness from init(); those that need
 * services call start() before showing a screen, and the fakes behind it then tell what the input
 * caused. Results that arrive through the event loop are awaited with the QTRY macros, while
 * changes made within the key press are compared at once. cleanup() takes the window down before
 * the services its screens work with.
 */
#include "framework/ui_setup.h"
#include "screen_fixture.h"
#include "screen_harness.h"
#include "security/verification_prompt.h"
#include "view_helpers.h"
#include "widgets/pin_pad_state.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::AppLockState;
using quenvo::Component;
using quenvo::PinPadOwner;
using quenvo::test::click;
using quenvo::test::FakeServices;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::rightPin;
using quenvo::test::ScreenHarness;
using Start = FakeServices::Start;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

// Its coroutine never waits, so a PIN is in the list by the time the call returns, and a PIN
// delivered twice would show as a second entry.
class RecordingOwner : public PinPadOwner {
public:
    QStringList pins;
    QCoro::Task<> onPinCompleted(QString pin) override {
        pins.append(pin);
        co_return;
    }
};

// Wraps the pointer as a plain QObject pointer whatever the class of the argument, which is the
// form the QML properties are given here.
QVariant object(QObject *value) {
    return QVariant::fromValue(value);
}

// An absent item gives a text that names it, such as <missing padTitle>, so a comparison fails
// with a readable reason instead of a null pointer being followed.
QString text(QQuickWindow *window, const QString &name) {
    QQuickItem *item = findInWindow(window, name);
    return item ? item->property("text").toString() : u"<missing %1>"_s.arg(name);
}

// Sends one press and release per character to the window, so the digits land wherever the focus
// is. Characters outside Latin-1 would not survive the conversion.
void typeKeys(QQuickWindow *window, const QString &digits) {
    for (const QChar digit : digits)
        QTest::keyClick(window, digit.toLatin1());
}

} // namespace

class TestViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenHarness> _harness;
    // Outlives the screens shown over it.
    std::unique_ptr<FakeServices> _services;

    // Valid only between init() and cleanup(), as the harness exists only then.
    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    // The services of the screens this test shows.
    FakeServices &start(Start how, bool biometricsOn = false) {
        _services = std::make_unique<FakeServices>(how, biometricsOn);
        // The harness is given a reference into _services, which is why the set is kept in a
        // member instead of in the test's own scope.
        _harness->provide(*_services->services);
        return *_services;
    }

private Q_SLOTS:
    // Runs once, before init() makes the first harness, so the application is prepared before
    // anything is loaded for a window.
    void initTestCase() { quenvo::ui::prepareApplication(*qGuiApp); }

    void init() {
        _harness = std::make_unique<ScreenHarness>();
        // Key presses and focus checks depend on the window being active. If it does not become
        // active, the test itself is not run.
        QVERIFY(_harness->activate());
    }
    void cleanup() {
        // The order matters: the screens go first and the services after them. Left to the
        // members' destruction it would be the other way round, since _services is declared last.
        _harness.reset();
        _services.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    void padButtonsReachOwnerOnce() {
        RecordingOwner owner;
        _harness->showPad({{u"owner"_s, object(&owner)}});
        QCOMPARE(quenvo::test::accessibleName(item(u"dots"_s)), u"Wpisano 0 z 6 cyfr"_s);
        for (const QString &digit : {u"1"_s, u"2"_s})
            click(window(), item(u"digit"_s + digit));
        QCOMPARE(quenvo::test::accessibleName(item(u"dots"_s)), u"Wpisano 2 z 6 cyfr"_s);
        // Takes away the 2, so the digits that follow give 123450. Had the press done nothing, the
        // owner would get 122345.
        click(window(), item(u"backspaceButton"_s));
        for (const QString &digit : {u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"0"_s})
            click(window(), item(u"digit"_s + digit));
        QCOMPARE(owner.pins, QStringList{u"123450"_s});
        // The sixth digit hands the PIN over and empties the pad for the next one.
        QCOMPARE(quenvo::test::accessibleName(item(u"dots"_s)), u"Wpisano 0 z 6 cyfr"_s);
        QVERIFY(isShown(item(u"extraButton"_s)));
        QCOMPARE(quenvo::test::accessibleName(item(u"backspaceButton"_s)), u"Usuń cyfrę"_s);
    }

    // The pad has the focus as soon as it is shown; no click first.
    void padKeysReachOwnerOnce() {
        RecordingOwner owner;
        _harness->showPad({{u"owner"_s, object(&owner)}});
        typeKeys(window(), u"123"_s);
        // A digit from the number block counts like one from the top row, while the letter, Return
        // and Escape after it must leave the four digits alone.
        QTest::keyClick(window(), Qt::Key_4, Qt::KeypadModifier);
        QTest::keyClick(window(), Qt::Key_A);
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::keyClick(window(), Qt::Key_Escape);
        // Entered after 1234 and taken back again, so that 56 completes 123456.
        typeKeys(window(), u"9"_s);
        QTest::keyClick(window(), Qt::Key_Backspace);
        typeKeys(window(), u"56"_s);
        QCOMPARE(owner.pins, QStringList{u"123456"_s});
        // A seventh digit begins a new entry: one dot is filled and the owner still has a single
        // PIN.
        typeKeys(window(), u"7"_s);
        QCOMPARE(quenvo::test::accessibleName(item(u"dots"_s)), u"Wpisano 1 z 6 cyfr"_s);
        QCOMPARE(owner.pins.size(), 1);
    }

    void lockScreenUnlocksWithKeys() {
        FakeServices &services = start(Start::locked);
        _harness->show(Component::lockScreen);
        QCOMPARE(text(window(), u"padTitle"_s), u"Wpisz PIN"_s);
        QCOMPARE(text(window(), u"forgotPinButton"_s), u"Nie pamiętam PIN-u"_s);
        // Without biometrics the button does not exist at all, whereas the status message exists
        // but is hidden.
        QVERIFY(!item(u"biometricButton"_s));
        QVERIFY(!isShown(item(u"statusMessage"_s)));

        typeKeys(window(), u"000000"_s);
        // Awaited because the PIN check need not end within the key press.
        QTRY_COMPARE(text(window(), u"statusMessage"_s),
                     u"Błędny PIN. Pozostało prób przed przerwą: 4."_s);
        QVERIFY(isShown(item(u"statusMessage"_s)));
        QCOMPARE(item(u"statusMessage"_s)->property("color").value<QColor>(),
                 _harness->theme()->error());
        QCOMPARE(quenvo::test::accessibleName(item(u"dots"_s)), u"Wpisano 0 z 6 cyfr"_s);

        // Tab reaches "Nie pamiętam PIN-u" and comes back to the digits.
        QTest::keyClick(window(), Qt::Key_Tab);
        // The pad is a single tab stop, so one Tab leaves it and the next one returns. The PIN
        // below is then typed without a click.
        QVERIFY(item(u"forgotPinButton"_s)->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(u"pinPad"_s)->hasActiveFocus());
        typeKeys(window(), rightPin);
        QTRY_COMPARE(services.lockService->state(), AppLockState::unlocked);
    }

    void lockScreenDuringLockout() {
        FakeServices &services = start(Start::locked, /*biometricsOn=*/true);
        // The record goes in after the service has started, so init() has to run again to read it.
        services.store.entries.insert(
            StoreKeys::lockFailures,
            quenvo::test::failuresEntry(7, services.time.now().addSeconds(100)));
        quenvo::test::runTask(services.lockService->init());
        _harness->show(Component::lockScreen);

        // 100 seconds are announced as 2 min. The text may go on after that, so only its beginning
        // is compared.
        QVERIFY(text(window(), u"statusMessage"_s)
                    .startsWith(u"Zbyt wiele błędnych prób. Spróbuj ponownie za 2\u00a0min."_s));
        // The detail line is kept for a damaged record; an ordinary pause has none.
        QVERIFY(!isShown(item(u"statusDetail"_s)));
        QVERIFY(isShown(item(u"biometricButton"_s)));
        QVERIFY(!item(u"biometricButton"_s)->isEnabled());
        // The keys look disabled and do nothing.
        for (const QString &key : {u"digit1"_s, u"digit0"_s, u"backspaceButton"_s})
            QVERIFY2(!item(key)->isEnabled(), qPrintable(key));
        QVERIFY(item(u"digit1"_s)->opacity() < 1);
        // Neither a click nor a key may enter a digit during the pause, and the dots below still
        // count 0.
        click(window(), item(u"digit1"_s));
        typeKeys(window(), u"2"_s);
        QCOMPARE(quenvo::test::accessibleName(item(u"dots"_s)), u"Wpisano 0 z 6 cyfr"_s);
        // Biometrics are switched on here, yet the lock screen must not start its usual attempt
        // during the pause.
        QVERIFY(services.biometrics.prompts.isEmpty());
        // Giving up the PIN stays possible while entering it is blocked.
        QVERIFY(item(u"forgotPinButton"_s)->isEnabled());
    }

    void lockScreenExplainsADamagedRecord() {
        FakeServices &services = start(Start::locked);
        // Text that cannot be read as the failure record must lengthen the pause rather than lift
        // it.
        services.store.entries.insert(StoreKeys::lockFailures, u"not json"_s);
        quenvo::test::runTask(services.lockService->init());
        _harness->show(Component::lockScreen);
        // The hour-long pause, in whole minutes as the countdown rounds them.
        const QString countdown = text(window(), u"statusMessage"_s);
        // Only the first digit of the minutes is fixed, so 60 and 61 both pass.
        QVERIFY(countdown.startsWith(u"Zbyt wiele błędnych prób. Spróbuj ponownie za 6"_s));
        QVERIFY(countdown.endsWith(u"\u00a0min."_s));
        QVERIFY(isShown(item(u"statusDetail"_s)));
        QCOMPARE(text(window(), u"statusDetail"_s),
                 u"Zapisany licznik prób był uszkodzony, dlatego blokada trwa dłużej."_s);
        // Below the countdown, above the keys.
        QTRY_VERIFY(item(u"statusDetail"_s)->mapToScene({0, 0}).y() >
                    item(u"statusMessage"_s)->mapToScene({0, 0}).y());
        // Compares the lower edge of the detail with the upper edge of the key 1. No wait is
        // needed, as the check before it has already seen the layout in place.
        QVERIFY(item(u"statusDetail"_s)->mapToScene({0, item(u"statusDetail"_s)->height()}).y() <=
                item(u"digit1"_s)->mapToScene({0, 0}).y());
    }

    void lockScreenOffersBiometricsOnce() {
        FakeServices &services = start(Start::locked, /*biometricsOn=*/true);
        // The attempt that the screen starts by itself has to fail, or the screen would unlock
        // before the button can be tried.
        services.biometrics.verifies = false;
        _harness->show(Component::lockScreen);
        QTRY_COMPARE(services.biometrics.prompts.size(), 1);
        QTRY_COMPARE(quenvo::test::accessibleName(item(u"biometricButton"_s)),
                     u"Odblokuj: Windows Hello"_s);
        QVERIFY(item(u"biometricButton"_s)->isEnabled());
        // Later frames bring no further attempt; the button does.
        QSignalSpy frames(window(), &QQuickWindow::frameSwapped);
        // Asks for a frame, as an idle scene may not draw one and the wait would run out.
        window()->update();
        QVERIFY(frames.wait());
        QCOMPARE(services.biometrics.prompts.size(), 1);
        services.biometrics.verifies = true;
        click(window(), item(u"biometricButton"_s));
        QTRY_COMPARE(services.lockService->state(), AppLockState::unlocked);
    }

    void forgotPinDialog() {
        FakeServices &services = start(Start::locked);
        _harness->show(Component::lockScreen);
        click(window(), item(u"forgotPinButton"_s));
        QTRY_VERIFY(isShown(item(u"dialogTitle"_s)));
        QCOMPARE(text(window(), u"dialogTitle"_s), u"Nie pamiętasz PIN-u?"_s);
        QVERIFY(text(window(), u"dialogText"_s).startsWith(u"PIN-u nie da się odzyskać."_s));
        QCOMPARE(text(window(), u"cancelButton"_s), u"Anuluj"_s);
        QCOMPARE(text(window(), u"confirmButton"_s), u"Usuń wszystko"_s);

        // Escape must close the dialog without wiping anything, hence the check that the state is
        // still locked.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!item(u"dialogTitle"_s));
        QCOMPARE(services.lockService->state(), AppLockState::locked);

        click(window(), item(u"forgotPinButton"_s));
        QTRY_VERIFY(isShown(item(u"confirmButton"_s)));
        // A popup counts as opened only once its opening transition has ended, so the click below
        // meets the button at its final place.
        QTRY_VERIFY(_harness->host()
                        ->findChild<QObject *>(u"confirmDialog"_s)
                        ->property("opened")
                        .toBool());
        click(window(), item(u"confirmButton"_s));
        // Confirming wipes the store, PIN included, which takes the application back to set-up.
        QTRY_COMPARE(services.lockService->state(), AppLockState::needsSetup);
        QVERIFY(services.store.entries.isEmpty());
    }

    // Over the lock screen, as the shell shows it: the reason, what to do, the reader's latest
    // request and "Anuluj". A click beside it leaves it; its button, Escape and the end of the
    // verification close it.
    void fingerprintDialog_data() {
        QTest::addColumn<QString>("closing");
        QTest::newRow("Anuluj") << u"button"_s;
        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("the verification ends") << u"end"_s;
    }
    void fingerprintDialog() {
        QFETCH(QString, closing);
        start(Start::locked);
        _harness->show(Component::lockScreen);
        quenvo::VerificationPrompt prompt(u"Odblokuj Quenvo Auth"_s);
        // done tells whether the dialog has ended and value what it gave. The inner optional is
        // empty when it closed without a choice.
        auto answer = std::make_shared<quenvo::test::Kept<std::optional<QVariant>>>();
        const quenvo::ScreenContext context(window(), _harness->host());
        const QCoro::Task<> flow = quenvo::test::keep(
            quenvo::showDialog(context, Component::fingerprintDialog,
                               {{u"prompt"_s, object(&prompt)}}, /*dismissible=*/false),
            answer);
        QTRY_VERIFY(_harness->host()
                        ->findChild<QObject *>(u"fingerprintDialog"_s)
                        ->property("opened")
                        .toBool());
        QCOMPARE(text(window(), u"dialogTitle"_s), u"Odblokuj Quenvo Auth"_s);
        QCOMPARE(text(window(), u"fingerprintInstruction"_s), u"Przyłóż palec do czytnika"_s);
        QCOMPARE(text(window(), u"fingerprintMessage"_s), QString());
        QCOMPARE(quenvo::test::accessibleName(item(u"cancelButton"_s)), u"Anuluj"_s);
        prompt.report(quenvo::platform::UserVerificationPrompt::retryScan);
        QCOMPARE(text(window(), u"fingerprintMessage"_s), u"Przesuń palec jeszcze raz"_s);

        // A point near the window's corner, beside the dialog. Handling the events afterwards
        // gives a wrong closing the chance to show before done is checked.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(!answer->done);

        // Exactly one of the three branches applies per row, and each of them must end with the
        // same empty answer.
        if (closing == u"button"_s) click(window(), item(u"cancelButton"_s));
        if (closing == u"escape"_s) QTest::keyClick(window(), Qt::Key_Escape);
        if (closing == u"end"_s) prompt.end();
        QTRY_VERIFY(answer->done);
        QCOMPARE(*answer->value, std::nullopt);
        QTRY_VERIFY(!item(u"fingerprintInstruction"_s));
    }

    void setupScreen() {
        FakeServices &services = start(Start::firstStart);
        // Keeps the biometric offer away, so the second PIN entry leads straight to the unlocked
        // state.
        services.biometrics.available = false;
        _harness->show(Component::pinSetupScreen);
        QCOMPARE(text(window(), u"heading"_s), u"Witaj w Quenvo Auth"_s);
        QCOMPARE(text(window(), u"intro"_s), u"Ustaw 6-cyfrowy PIN, który chroni Twoje kody."_s);
        QCOMPARE(text(window(), u"padTitle"_s), u"Ustaw PIN"_s);
        // A descending run, so it is refused and the pad stays at the first stage.
        typeKeys(window(), u"654321"_s);
        QCOMPARE(text(window(), u"statusMessage"_s), u"Ten PIN jest zbyt prosty. Wybierz inny."_s);
        typeKeys(window(), u"246810"_s);
        QCOMPARE(text(window(), u"padTitle"_s), u"Powtórz PIN"_s);
        QVERIFY(!isShown(item(u"statusMessage"_s)));
        typeKeys(window(), u"246810"_s);
        QTRY_COMPARE(services.lockService->state(), AppLockState::unlocked);
    }

    void changeScreen() {
        start(Start::unlocked);
        // Owns the pad under the change screen. Its list must stay empty, which shows that digits
        // typed on top do not reach the covered page.
        RecordingOwner below;
        _harness->showPad({{u"owner"_s, object(&below)}});
        _harness->pushOnTop(Component::changePinScreen);
        auto *stack = qvariant_cast<QQuickItem *>(window()->property("stack"));
        QCOMPARE(stack->property("depth").toInt(), 2);
        QCOMPARE(text(window(), u"padTitle"_s), u"Wpisz obecny PIN"_s);
        QCOMPARE(quenvo::test::accessibleName(item(u"backButton"_s)), u"Wstecz"_s);

        typeKeys(window(), rightPin);
        QCOMPARE(text(window(), u"padTitle"_s), u"Wpisz nowy PIN"_s);
        typeKeys(window(), u"111111"_s);
        QCOMPARE(text(window(), u"padTitle"_s), u"Powtórz nowy PIN"_s);
        typeKeys(window(), u"111111"_s);
        // The screen takes itself off the stack after the change, and the notice is still shown
        // over the page below.
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QVERIFY(isShown(item(u"noticeText"_s)));
        QCOMPARE(text(window(), u"noticeText"_s), u"PIN zmieniony"_s);
        QVERIFY(below.pins.isEmpty());
    }

    void changeScreenBack() {
        start(Start::unlocked);
        _harness->showPad();
        _harness->pushOnTop(Component::changePinScreen);
        click(window(), item(u"backButton"_s));
        auto *stack = qvariant_cast<QQuickItem *>(window()->property("stack"));
        // Awaited, as the click need not have removed the page by the time it returns.
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
    }
};

// Real windows need a GUI application, unlike the tests of the screen states.
QTEST_MAIN(TestViews)
#include "test_views.moc"

#include "framework/ui_setup.h"
#include "screen_harness.h"
#include "settings/settings_screen_state.h"
#include "settings_fixture.h"
#include "view_helpers.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::AppLockState;
using quenvo::Component;
using quenvo::OtpAccount;
using quenvo::test::click;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::ScreenHarness;
using quenvo::test::SettingsFixture;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

// What one row should show. The name doubles as a prefix: the parts of autoLockRow are looked up
// as autoLockRowTitle, autoLockRowSubtitle and autoLockRowIcon. An empty subtitle means that the
// subtitle item must not be shown at all.
struct Row {
    QString name;
    QString icon;
    QString title;
    QString subtitle;
};

// Top to bottom, with the section titles between them.
const QList<Row> rows{
    {u"biometricRow"_s, u"face"_s, u"Odblokowanie: Windows Hello"_s, QString()},
    {u"autoLockRow"_s, u"timer"_s, u"Blokuj po wyjściu z aplikacji"_s, u"Od razu"_s},
    {u"changePinRow"_s, u"pin"_s, u"Zmień PIN"_s, QString()},
    {u"sendRow"_s, u"send_to_mobile"_s, u"Wyślij konta na inne urządzenie"_s, QString()},
    {u"receiveRow"_s, u"download"_s, u"Odbierz konta z innego urządzenia"_s, QString()},
    {u"importOtherAppRow"_s, u"input"_s, u"Importuj z innej aplikacji"_s, QString()},
    {u"exportRow"_s, u"upload_file"_s, u"Eksportuj zaszyfrowaną kopię"_s,
     u"Plik chroniony hasłem"_s},
    {u"importRow"_s, u"restore"_s, u"Przywróć z kopii"_s, QString()},
    {u"privacyRow"_s, u"privacy_tip"_s, u"Dane zostają na tym urządzeniu"_s,
     u"Klucze są w bezpiecznym magazynie systemu (iOS: Keychain bez kopii w iCloud, Windows: "
     u"DPAPI). Aplikacja nie wysyła żadnych danych i nie ma analityki."_s},
    {u"wipeRow"_s, u"delete_forever"_s, u"Usuń wszystkie dane"_s, QString()},
    {u"legalRow"_s, u"gavel"_s, u"Informacje prawne"_s,
     u"Wydawca, polityka prywatności, licencje, wersja 1.0.0"_s},
};

// Compared as one list, so a missing, extra or swapped heading fails the test.
const QStringList headers{u"Bezpieczeństwo"_s, u"Przenoszenie i kopia zapasowa"_s, u"Prywatność"_s,
                          u"Strefa niebezpieczna"_s, u"O aplikacji"_s};

// What a screen reader is told of `item`: its role and its state.
QAccessible::Role role(QQuickItem *item) {
    // An item without an accessible interface gives NoRole, so a role comparison fails with a
    // readable value instead of crashing on null.
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(item);
    return shown ? shown->role() : QAccessible::NoRole;
}
QAccessible::State state(QQuickItem *item) {
    // Without an interface every flag is clear, so an unchecked result alone does not prove that
    // the item is accessible; the callers also check the role or the checked state.
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(item);
    return shown ? shown->state() : QAccessible::State();
}

// A ligature the icon font knows draws one glyph; an unknown name draws its letters.
bool drawsOneGlyph(QQuickItem *icon) {
    // One glyph is at most as wide as the icon size. At size 24, a name drawn as ten separate
    // letters would come out far wider and fail. A missing icon counts as failing too.
    return icon && icon->property("contentWidth").toReal() <= icon->property("size").toReal();
}

} // namespace

// Everything below works on the window of the current test, so the helpers are usable only between
// init and cleanup.
class TestSettingsViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenHarness> _harness;
    // Made by the test itself or by showSettings, not by init, because tests need different
    // accounts and device answers.
    std::unique_ptr<SettingsFixture> _f;

    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    // A missing item yields a marker with its name, so the comparison reports which item was
    // absent rather than dereferencing null.
    QString text(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : u"<missing %1>"_s.arg(name);
    }

    // The short way for tests content with the default services. A test that must change them
    // before the screen opens fills _f itself and calls show.
    QQuickItem *showSettings(const QList<OtpAccount> &accounts = {}) {
        _f = std::make_unique<SettingsFixture>(accounts);
        return show();
    }
    // Needs _f to be set. When biometrics are unavailable the row stays disabled, so the wait runs
    // to its full timeout and the warning is left out as expected.
    QQuickItem *show() {
        _harness->provide(*_f->services);
        QQuickItem *screen = _harness->show(Component::settingsScreen);
        // Until the device has said whether it verifies users.
        if (!QTest::qWaitFor([this] { return item(u"biometricRow"_s)->isEnabled(); }) &&
            _f->biometrics.available)
            qWarning("the biometric row stayed disabled");
        return screen;
    }
    QQuickItem *focused() { return window()->activeFocusItem(); }
    bool inView(QQuickItem *row) {
        // Both areas are taken in scene coordinates, since scrolling moves a row within the window
        // but leaves its own coordinates unchanged.
        const QRectF area = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        const QRectF header = item(u"screenTitle"_s)->mapRectToScene(QRectF(0, 0, 1, 1));
        return area.top() > header.bottom() && area.bottom() <= window()->height();
    }
    bool dialogOpened(const QString &name) {
        // The dialog is searched for again on every poll, because it may not exist yet when the
        // key or click returns.
        return QTest::qWaitFor([&] {
            auto *dialog = _harness->host()->findChild<QObject *>(name);
            return dialog && dialog->property("opened").toBool();
        });
    }
    bool dialogGone(const QString &name) {
        // Waits for the object itself to leave the host; a dialog that is merely hidden still
        // counts as present.
        return QTest::qWaitFor([&] { return !_harness->host()->findChild<QObject *>(name); });
    }

private Q_SLOTS:
    void initTestCase() {
        quenvo::ui::prepareApplication(*qGuiApp);
        // As with a screen reader running: the controls then give their own roles.
        QAccessible::setActive(true);
    }

    void init() {
        _harness = std::make_unique<ScreenHarness>();
        // Key events and active focus need an active window, so a test stops here if activation
        // fails.
        QVERIFY(_harness->activate());
    }
    void cleanup() {
        // The harness goes first: its screen was given the services owned by the fixture, which
        // must outlive it.
        _harness.reset();
        _f.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // Runs without accounts at first, which is what makes the send and export rows disabled.
    void everyRowInOrder() {
        showSettings();
        QCOMPARE(text(u"screenTitle"_s), u"Ustawienia"_s);
        // Starts below zero so that a first row at the very top passes; after that each row must
        // start strictly lower than the one before.
        qreal above = -1;
        for (const Row &row : rows) {
            QQuickItem *shown = item(row.name);
            QVERIFY2(isShown(shown), qPrintable(row.name));
            const qreal y = shown->mapToScene(QPointF()).y();
            QVERIFY2(y > above, qPrintable(row.name));
            above = y;
            QCOMPARE(text(row.name + u"Title"_s), row.title);
            QCOMPARE(isShown(item(row.name + u"Subtitle"_s)), !row.subtitle.isEmpty());
            if (!row.subtitle.isEmpty()) QCOMPARE(text(row.name + u"Subtitle"_s), row.subtitle);
            // Title and subtitle are read as one name joined by a comma, for example "Blokuj po
            // wyjściu z aplikacji, Od razu".
            QCOMPARE(quenvo::test::accessibleName(shown),
                     row.subtitle.isEmpty() ? row.title : row.title + u", "_s + row.subtitle);
            QQuickItem *icon = item(row.name + u"Icon"_s);
            QCOMPARE(icon->property("text").toString(), row.icon);
            QVERIFY2(drawsOneGlyph(icon), qPrintable(row.icon));
        }
        QStringList shownHeaders;
        // Headings and rows share one parent, so the siblings of any row include the section
        // titles. Their child order has to match the expected list.
        for (QQuickItem *child : item(u"biometricRow"_s)->parentItem()->childItems())
            if (role(child) == QAccessible::Heading)
                shownHeaders.append(child->property("text").toString());
        QCOMPARE(shownHeaders, headers);
        QCOMPARE(role(item(u"privacyRow"_s)), QAccessible::StaticText);
        QCOMPARE(role(item(u"changePinRow"_s)), QAccessible::ListItem);

        // With no accounts, nothing to send or export.
        const QStringList disabled{u"sendRow"_s, u"exportRow"_s};
        for (const Row &row : rows) {
            // The privacy row is plain text with no action, so being enabled or unavailable says
            // nothing about it.
            if (row.name == u"privacyRow"_s) continue;
            QCOMPARE(item(row.name)->isEnabled(), !disabled.contains(row.name));
            // Accessible is an attached property, out of reach of a plain property() call.
            // QQmlProperty resolves it, and needs the row's QML context to know the type name.
            QCOMPARE(QQmlProperty(item(row.name), u"Accessible.description"_s,
                                  qmlContext(item(row.name)))
                         .read()
                         .toString(),
                     disabled.contains(row.name) ? u"Niedostępne"_s : QString());
        }
        QCOMPARE(item(u"wipeRowTitle"_s)->property("color").value<QColor>(),
                 _harness->theme()->error());
        QCOMPARE(item(u"wipeRowIcon"_s)->property("color").value<QColor>(),
                 _harness->theme()->error());
        QVERIFY(!isShown(item(u"autoLockRowSwitch"_s)));
        QVERIFY(isShown(item(u"biometricRowSwitch"_s)));

        // An account enables the export as soon as it is added.
        quenvo::test::runTask(_f->repository.add(quenvo::test::sampleAccount(u"GitHub"_s)));
        // Checked without waiting: the rows must already be enabled when the add task has
        // finished.
        QVERIFY(item(u"exportRow"_s)->isEnabled());
        QVERIFY(item(u"sendRow"_s)->isEnabled());
    }

    void withoutUserVerification() {
        _f = std::make_unique<SettingsFixture>();
        _f->biometrics.available = false;
        // Availability is set before this call because the screen asks the device as it opens.
        show();
        QTRY_COMPARE(text(u"biometricRowSubtitle"_s), u"Niedostępne na tym urządzeniu"_s);
        QVERIFY(!item(u"biometricRow"_s)->isEnabled());
        // Shown once the device has answered, below the title and within the row.
        QQuickItem *title = item(u"biometricRowTitle"_s);
        QQuickItem *subtitle = item(u"biometricRowSubtitle"_s);
        QQuickItem *row = item(u"biometricRow"_s);
        // The title's lower edge and the subtitle's upper edge are both mapped into the row, so
        // the comparison holds whatever items lie between them.
        QTRY_VERIFY(subtitle->mapToItem(row, QPointF()).y() >=
                    title->mapToItem(row, QPointF(0, title->height())).y());
        QVERIFY(subtitle->mapToItem(row, QPointF(0, subtitle->height())).y() <= row->height());
        // A click on the disabled row must not reach the device, so no prompt is recorded.
        click(window(), item(u"biometricRow"_s));
        QVERIFY(_f->biometrics.prompts.isEmpty());
    }

    // Tab visits every enabled row in order, each scrolled into view in a short window.
    void tabReachesEveryRow() {
        // Too short for all rows at once, so focus has to scroll. The one account enables the send
        // and export rows, which Tab would otherwise pass over.
        window()->resize(400, 480);
        showSettings({quenvo::test::sampleAccount(u"GitHub"_s)});
        const QStringList order{u"biometricRow"_s, u"autoLockRow"_s, u"changePinRow"_s,
                                u"sendRow"_s,      u"receiveRow"_s,  u"importOtherAppRow"_s,
                                u"exportRow"_s,    u"importRow"_s,   u"wipeRow"_s,
                                u"legalRow"_s};
        QTest::keyClick(window(), Qt::Key_Tab);
        // The back button may take the first Tab; one more then leads to the first row.
        if (focused() == item(u"backButton"_s)) QTest::keyClick(window(), Qt::Key_Tab);
        for (const QString &name : order) {
            QCOMPARE(focused(), item(name));
            QTRY_VERIFY2(inView(item(name)), qPrintable(name));
            QTest::keyClick(window(), Qt::Key_Tab);
        }
        // The loop's last Tab has already left legalRow. The first Backtab returns to it and the
        // second reaches wipeRow.
        QTest::keyClick(window(), Qt::Key_Backtab);
        QTest::keyClick(window(), Qt::Key_Backtab);
        QCOMPARE(focused(), item(u"wipeRow"_s));
    }

    void switchRowByKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    void switchRowByKeyboard() {
        QFETCH(int, key);
        showSettings();
        QQuickItem *row = item(u"biometricRow"_s);
        QCOMPARE(role(row), QAccessible::CheckBox);
        QVERIFY(!state(row).checked);
        row->forceActiveFocus(Qt::TabFocusReason);

        QTest::keyClick(window(), Qt::Key(key));
        // Turning on waits for the device's verification, so the service is awaited first and then
        // the row that follows it.
        QTRY_VERIFY(_f->lockService->biometricsEnabled());
        QTRY_VERIFY(row->property("checked").toBool());
        QVERIFY(item(u"biometricRowSwitch"_s)->property("checked").toBool());
        QVERIFY(state(row).checked);
        // Only the count after turning on is checked: one key press, one prompt.
        QCOMPARE(_f->biometrics.prompts.size(), 1);

        QTest::keyClick(window(), Qt::Key(key));
        QTRY_VERIFY(!_f->lockService->biometricsEnabled());
        QVERIFY(!row->property("checked").toBool());
        QVERIFY(!state(row).checked);

        // Refused: the switch shows the setting, which stayed off.
        _f->biometrics.verifies = false;
        QTest::keyClick(window(), Qt::Key(key));
        // The notice marks the end of the refused attempt. Without waiting for it, the checks
        // below could pass before the attempt had run.
        QTRY_COMPARE(text(u"noticeText"_s), u"Nie udało się włączyć: Windows Hello"_s);
        QVERIFY(!row->property("checked").toBool());
        QVERIFY(!item(u"biometricRowSwitch"_s)->property("checked").toBool());
    }

    // Choice items are named after their delay in seconds, so choice_300 is five minutes.
    void autoLockByKeyboard() {
        showSettings();
        QQuickItem *row = item(u"autoLockRow"_s);
        row->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Return);
        QVERIFY(dialogOpened(u"autoLockDialog"_s));
        QCOMPARE(text(u"dialogTitle"_s), u"Blokuj po wyjściu z aplikacji"_s);
        QCOMPARE(text(u"choice_0"_s), u"Od razu"_s);
        QCOMPARE(text(u"choice_60"_s), u"Po 1 minucie"_s);
        QCOMPARE(text(u"choice_300"_s), u"Po 5 minutach"_s);
        // The current delay is marked, and the keyboard starts there.
        QCOMPARE(text(u"choice_0Mark"_s), u"radio_button_checked"_s);
        QCOMPARE(text(u"choice_60Mark"_s), u"radio_button_unchecked"_s);
        QVERIFY(drawsOneGlyph(item(u"choice_0Mark"_s)));
        QVERIFY(drawsOneGlyph(item(u"choice_60Mark"_s)));
        QCOMPARE(role(item(u"choice_0"_s)), QAccessible::RadioButton);
        QVERIFY(state(item(u"choice_0"_s)).checked);
        QVERIFY(!state(item(u"choice_300"_s)).checked);
        QTRY_COMPARE(focused(), item(u"choice_0"_s));

        // From 0, the first Down moves to 60 and the second to 300. Moving alone chooses nothing;
        // Space does, and closes the dialog.
        QTest::keyClick(window(), Qt::Key_Down);
        QTest::keyClick(window(), Qt::Key_Down);
        QCOMPARE(focused(), item(u"choice_300"_s));
        QTest::keyClick(window(), Qt::Key_Space);
        QVERIFY(dialogGone(u"autoLockDialog"_s));
        QTRY_COMPARE(text(u"autoLockRowSubtitle"_s), u"Po 5 minutach"_s);
        // The store keeps the delay as text in seconds.
        QCOMPARE(_f->store.entries.value(StoreKeys::lockAutolock), u"300"_s);
        QCOMPARE(quenvo::test::accessibleName(row),
                 u"Blokuj po wyjściu z aplikacji, Po 5 minutach"_s);
    }

    // 45 seconds is not among the choices, so none is marked, the row shows the raw number, and
    // Escape must leave the value as it was.
    void autoLockDialogForAnotherDelay() {
        _f = std::make_unique<SettingsFixture>();
        quenvo::test::runTask(_f->lockService->setAutoLockSeconds(45));
        show();
        QCOMPARE(text(u"autoLockRowSubtitle"_s), u"45 s"_s);
        click(window(), item(u"autoLockRow"_s));
        QVERIFY(dialogOpened(u"autoLockDialog"_s));
        for (const QString &seconds : {u"0"_s, u"60"_s, u"300"_s})
            QCOMPARE(text(u"choice_"_s + seconds + u"Mark"_s), u"radio_button_unchecked"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(dialogGone(u"autoLockDialog"_s));
        QCOMPARE(_f->lockService->autoLockSeconds(), 45);
        QCOMPARE(text(u"autoLockRowSubtitle"_s), u"45 s"_s);
    }

    void wipeThroughTheDialog() {
        showSettings(quenvo::test::threeAccounts());
        item(u"wipeRow"_s)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        QVERIFY(dialogOpened(u"confirmDialog"_s));
        QCOMPARE(text(u"dialogTitle"_s), u"Usunąć wszystkie dane?"_s);
        // The count comes from the three accounts given to the fixture.
        QCOMPARE(text(u"dialogText"_s),
                 u"Usuniesz 3 kont(a), PIN i ustawienia. Tego nie da się cofnąć."_s);
        QCOMPARE(text(u"confirmButton"_s), u"Usuń wszystko"_s);
        QCOMPARE(item(u"confirmButton"_s)->property("contentColor").value<QColor>(),
                 _harness->theme()->error());
        click(window(), item(u"confirmButton"_s));
        // The wipe runs on after the click. Once the lock service asks for setup again, the store
        // and the account list must both be empty.
        QTRY_COMPARE(_f->lockService->state(), AppLockState::needsSetup);
        QVERIFY(_f->store.entries.isEmpty());
        QVERIFY(_f->repository.accounts().isEmpty());
    }

    // The gear of the accounts screen opens the settings; their back arrow returns.
    void gearOpensSettings() {
        // Starts on the accounts screen, so show, which opens the settings directly, cannot be
        // used.
        _f = std::make_unique<SettingsFixture>(quenvo::test::threeAccounts());
        _harness->provide(*_f->services);
        _harness->show(Component::accountsScreen);
        QCOMPARE(quenvo::test::accessibleName(item(u"settingsButton"_s)), u"Ustawienia"_s);
        click(window(), item(u"settingsButton"_s));
        QTRY_VERIFY(isShown(item(u"wipeRow"_s)));
        auto *stack = qvariant_cast<QObject *>(window()->property("stack"));
        // Both screens have an item called screenTitle, so the lookup waits until the transition
        // is over.
        QTRY_VERIFY(!stack->property("busy").toBool());
        QCOMPARE(text(u"screenTitle"_s), u"Ustawienia"_s);
        // Two means that the settings lie on top of the accounts screen instead of replacing it;
        // going back brings the depth to one.
        QCOMPARE(stack->property("depth").toInt(), 2);
        click(window(), item(u"backButton"_s));
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_COMPARE(text(u"screenTitle"_s), u"Quenvo Auth"_s);
    }
};

// Supplies main. The class is declared in a source file, so its generated moc code has to be
// included below it.
QTEST_MAIN(TestSettingsViews)
#include "test_settings_views.moc"

/*
 * Drives the import screen in a Quick window with key presses and checks what a user would see or
 * hear: texts, accessible names, focus and the final notice. For each test function, init builds
 * unlocked fake services with one listed account, then a harness that is given those services, and
 * showScreen pushes the screen over the pad. Tests find items by object name and read the screen's
 * state object for the count of ticked accounts. Focus and texts settle through the event loop, so
 * checks after a change often poll with QTRY macros.
 */
#include "framework/ui_setup.h"
#include "import/import_screen_state.h"
#include "screen_harness.h"
#include "support/migration_fixtures.h"
#include "view_helpers.h"

#include <QGuiApplication>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::Component;
using quenvo::ImportScreenState;
using quenvo::test::accessibleDescription;
using quenvo::test::accessibleName;
using quenvo::test::FakeServices;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::ScreenHarness;
namespace fixture = quenvo::test::migration;

namespace {

// Shared by the listed account and the export entries below, so the entry for jan at Bank repeats
// the listed account in key, name and issuer.
const QByteArray key("12345678901234567890");

} // namespace

class TestImportViews : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServices> _services;
    // Declared after the services it is given, so it is also destroyed before them if cleanup has
    // not run.
    std::unique_ptr<ScreenHarness> _harness;

    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    // A missing item yields a placeholder with its name, so a comparison fails with a readable
    // text instead of dereferencing null.
    QString text(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
    // The properties go in with the push, so a link given here is part of the screen's start. The
    // returned state is read from the screen's own property and belongs to the screen, not to the
    // caller.
    ImportScreenState *showScreen(const QVariantMap &properties = {}) {
        _harness->showPad();
        QQuickItem *screen = _harness->pushOnTop(Component::importScreen, properties);
        return qvariant_cast<ImportScreenState *>(screen->property("screenState"));
    }
    QQuickItem *focused() { return window()->activeFocusItem(); }

private Q_SLOTS:
    void initTestCase() { quenvo::ui::prepareApplication(*qGuiApp); }
    // Runs before each test function. The account is loaded before the harness gets the services,
    // and activation comes last; if it fails, Qt Test skips the test function.
    void init() {
        _services = std::make_unique<FakeServices>(FakeServices::Start::unlocked);
        _services->loadAccounts(
            {quenvo::OtpAccount(quenvo::OtpAccount::newId(), u"Bank"_s, u"jan"_s, key,
                                quenvo::OtpType::totp, quenvo::OtpAlgorithm::sha1, 6, 30, 0)});
        _harness = std::make_unique<ScreenHarness>();
        _harness->provide(*_services->services);
        QVERIFY(_harness->activate());
    }
    // The harness goes first because it was handed a reference into the services.
    void cleanup() {
        _harness.reset();
        _services.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // Before anything is read: the text and the two rows, the first with the keyboard.
    void sourceView() {
        showScreen();
        QCOMPARE(text(u"screenTitle"_s), u"Importuj z innej aplikacji"_s);
        QVERIFY(isShown(item(u"introText"_s)));
        QTRY_VERIFY(item(u"filesRow"_s)->hasActiveFocus());
        QCOMPARE(accessibleName(item(u"filesRow"_s)), u"Wybierz pliki"_s);
        QCOMPARE(accessibleName(item(u"pasteRow"_s)), u"Wklej link eksportu"_s);
        QTest::keyClick(window(), Qt::Key_Tab);
        QTRY_VERIFY(item(u"pasteRow"_s)->hasActiveFocus());
        QVERIFY(!isShown(item(u"importButton"_s)));
        QVERIFY(!isShown(item(u"missingText"_s)));
    }

    // An export code handed over by the add-account flow: its accounts with their boxes, the
    // listed one marked and out of reach, the skipped entry with its reason; Tab reaches each
    // box, Space unticks, and the button counts.
    void previewByKeyboard() {
        // Four entries give three account rows and one skipped row, numbered separately: jan is
        // account_0, ola account_1, ewa account_2, and Stary is skipped_0. With jan already
        // listed, two are left to import.
        const QList<fixture::Entry> entries{{key, u"jan"_s, u"Bank"_s},
                                            {key, u"ola"_s, u"Sklep"_s},
                                            {key, u"x"_s, u"Stary"_s, 4},
                                            {key, u"ewa"_s, u"Poczta"_s}};
        ImportScreenState *state = showScreen({{u"link"_s, fixture::link(entries, 2, 0, 9)}});
        QTRY_VERIFY(isShown(item(u"importButton"_s)));
        QCOMPARE(text(u"missingText"_s), u"Brakuje jeszcze 1 z 2 kodów eksportu. Wybierz "
                                         u"kolejne obrazy albo wklej kolejne linki."_s);
        QCOMPARE(accessibleName(item(u"missingText"_s)), text(u"missingText"_s));
        QQuickItem *present = item(u"account_0"_s);
        QVERIFY(!present->isEnabled());
        QVERIFY(!present->property("checked").toBool());
        // U+2068 and U+2069 isolate each name's text direction, so a right-to-left name cannot
        // reorder the separator or the words after it.
        QCOMPARE(accessibleName(present), u"\u2068Bank\u2069, \u2068jan\u2069 · już jest"_s);
        QCOMPARE(accessibleDescription(present), u"Konto już jest na liście"_s);
        QCOMPARE(accessibleName(item(u"skipped_0"_s)), u"\u2068Stary (x)\u2069"_s);
        QCOMPARE(accessibleDescription(item(u"skipped_0"_s)),
                 u"Algorytm MD5 nie jest obsługiwany."_s);
        QCOMPARE(accessibleName(item(u"importButton"_s)), u"Importuj (2)"_s);

        QTRY_VERIFY(item(u"filesRow"_s)->hasActiveFocus());
        QStringList reached;
        // Stops at the import button, or after eight Tabs so that a focus loop cannot hang the
        // test. The names passed on the way are kept for the checks and the failure text.
        for (int i = 0; i < 8 && focused() != item(u"importButton"_s); ++i) {
            QTest::keyClick(window(), Qt::Key_Tab);
            reached.append(focused() ? focused()->objectName() : QString());
        }
        QVERIFY2(reached.contains(u"account_1"_s), qPrintable(reached.join(u',')));
        QVERIFY(reached.contains(u"account_2"_s));
        QVERIFY(!reached.contains(u"account_0"_s));
        QCOMPARE(focused(), item(u"importButton"_s));
        // The Tab walk ended on the button, so focus is put back on a box before Space can toggle
        // it: the count goes from 2 to 1 and back to 2.
        item(u"account_2"_s)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(state->checkedCount(), 1);
        QVERIFY(!item(u"account_2"_s)->property("checked").toBool());
        QCOMPARE(text(u"importButton"_s), u"Importuj (1)"_s);
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(state->checkedCount(), 2);
        QVERIFY(item(u"account_2"_s)->property("checked").toBool());

        item(u"importButton"_s)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        // The one listed account is reported as left out, while the entry with the unsupported
        // algorithm is not in the notice. One account before plus two imported makes the three in
        // the repository.
        QTRY_COMPARE(_harness->host()->notice(),
                     u"Zaimportowano konta: 2 (pominięto 1, które już były)."_s);
        QCOMPARE(_services->repository.accounts().size(), 3);
    }
};

QTEST_MAIN(TestImportViews)
#include "test_import_views.moc"

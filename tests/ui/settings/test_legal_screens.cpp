// The legal screen, the privacy policy and the licence pages: their flows over the scripted
// host, then their views in a window like the shell's.
#include "framework/ui_setup.h"
#include "screen_fixture.h"
#include "screen_harness.h"
#include "settings/legal_screen_state.h"
#include "settings/licences_screen_state.h"
#include "view_helpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::Component;
using quenvo::LegalScreenState;
using quenvo::LicencesScreenState;
using quenvo::LicenceTextScreenState;
using quenvo::PrivacyPolicyScreenState;
using quenvo::UiHost;
using quenvo::test::accessibleName;
using quenvo::test::click;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::ScreenFixture;
using quenvo::test::ScreenHarness;

namespace {

// One constant serves the clipboard checks and the check of the address inside the policy text, so
// the copied and the printed address have to be identical.
const QString policyAddress = u"https://example.pl/quenvo-auth/polityka-prywatnosci"_s;

// The order counts: a heading's index here is also its index in the bullet counts of
// policyHasEverySection, and that test requires the headings to follow each other in this order.
const QStringList policyHeadings{
    u"1. Kto odpowiada za aplikację"_s,
    u"2. Najważniejsze w skrócie"_s,
    u"3. Jakie dane są przechowywane na urządzeniu"_s,
    u"4. Uprawnienia"_s,
    u"5. Przenoszenie kont i kopia zapasowa"_s,
    u"6. Podstawa prawna (RODO)"_s,
    u"7. Pobieranie aplikacji"_s,
    u"8. Dzieci"_s,
    u"9. Zmiany"_s,
};

// Full texts of the licences, by a line only the full text has.
const QString apacheText = u"TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION"_s;
// GPL 3 carries the same version line as LGPL 3, so this fragment alone does not tell them apart.
// Qt Base therefore also lists the GPL title in capitals, which the LGPL title, with LESSER in it,
// does not contain.
const QString lgpl3Text = u"Version 3, 29 June 2007"_s;
const QString lgpl21Text = u"Version 2.1, February 1999"_s;
const QString mitText = u"Permission is hereby granted, free of charge"_s;

// A missing item gives a marker text instead of a null dereference, so the comparison fails with a
// readable message and the run goes on.
QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : u"<missing item>"_s;
}

// One expected entry of the licence list. The name and the licence are compared exactly, while
// each string in `texts` only has to occur somewhere in the licence text, in the same letter case.
struct ShippedPart {
    QString name;
    QString licence;
    // What its text holds: its authors, then a line only the full licence text has.
    QStringList texts;
};

// licencesOfTheBuild compares this list with the build's by index, so both the order and the
// platform condition matter: 8 entries on Windows, 12 elsewhere. A dependency added to the build
// needs its entry here at the same position.
const QList<ShippedPart> &shippedParts() {
    static const QList<ShippedPart> parts{
        {u"Qt Base"_s,
         u"GNU LGPL 3.0"_s,
         {u"The Qt Company"_s, lgpl3Text, u"GNU GENERAL PUBLIC LICENSE"_s}},
        {u"Qt Declarative (Qt QML, Qt Quick)"_s,
         u"GNU LGPL 3.0"_s,
         {u"The Qt Company"_s, lgpl3Text}},
        {u"QCoro"_s, u"MIT"_s, {u"Daniel Vrátil"_s, mitText}},
        {u"OpenSSL"_s, u"Apache License 2.0"_s, {u"The OpenSSL Project Authors"_s, apacheText}},
        {u"Argon2 (libargon2)"_s,
         u"CC0 1.0 lub Apache License 2.0"_s,
         {u"Statement of Purpose"_s, apacheText}},
        {u"JSON for Modern C++ (nlohmann/json)"_s, u"MIT"_s, {u"Niels Lohmann"_s, mitText}},
        {u"ZXing-C++"_s, u"Apache License 2.0"_s, {u"ZXing authors"_s, apacheText}},
#ifndef Q_OS_WIN
        {u"Qt Multimedia"_s, u"GNU LGPL 3.0"_s, {u"The Qt Company"_s, lgpl3Text}},
        {u"libsecret"_s, u"GNU LGPL 2.1 lub nowsza"_s, {u"libsecret"_s, lgpl21Text}},
        {u"GLib"_s, u"GNU LGPL 2.1 lub nowsza"_s, {u"GLib"_s, lgpl21Text}},
        {u"libxcb"_s, u"MIT"_s, {u"Bart Massey"_s, mitText}},
#endif
        {u"Material Design Icons"_s,
         u"Apache License 2.0"_s,
         {u"Material Design Authors"_s, apacheText}},
    };
    return parts;
}

// The keys go to the window, which hands them to the item with active focus. The caller must
// therefore have focused the text first.
void selectAllAndCopy(QQuickWindow *window) {
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
}

} // namespace

// The flow tests open a screen state on the fixture and read what its host recorded. The view
// tests push real pages in the harness window and drive them with mouse and keys. Both objects are
// made anew for each test, so no requests, notices or pages carry over.
class TestLegalScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> _fixture;
    // Declared after the fixture because it is given the fixture's services: members are destroyed
    // in reverse order, so the window goes first here as well as in cleanup().
    std::unique_ptr<ScreenHarness> _harness;

    // These helpers read the live window on each call. Items are looked up again by name because
    // pages come and go, and names such as backButton occur on more than one page.
    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    QQuickItem *stack() { return qvariant_cast<QQuickItem *>(window()->property("stack")); }
    // Gives an empty string while no page is current, so a QTRY_COMPARE on the title can keep
    // polling through a page change.
    QString pageTitle() {
        QQuickItem *page = qvariant_cast<QQuickItem *>(stack()->property("currentItem"));
        return page ? page->property("title").toString() : QString();
    }
    // The legal screen over another one, as the settings screen opens it.
    void showLegal() {
        // The opener gives the back button a page to return to; backReturnsToTheOpener ends on it
        // with a stack depth of 1.
        _harness->pushOnTop(QUrl(u"qrc:/probes/OpenerScreen.qml"_s));
        _harness->pushOnTop(Component::legalScreen);
        QTRY_COMPARE(pageTitle(), u"Informacje prawne"_s);
    }
    // Clicks `name` on the page on top and waits until the page titled `title` is on top.
    void openWith(const QString &name, const QString &title) {
        // A click during a transition could miss an item that is still moving. The wait is
        // repeated after the title has changed, because the new page can be current before its
        // transition ends, and the caller may go on at once.
        QTRY_VERIFY(!stack()->property("busy").toBool());
        click(window(), item(name));
        QTRY_COMPARE(pageTitle(), title);
        QTRY_VERIFY(!stack()->property("busy").toBool());
    }

private Q_SLOTS:
    // Runs once, before the first test and so before any window of this test exists.
    void initTestCase() { quenvo::ui::prepareApplication(*qGuiApp); }
    // Runs before each test and each data row. The fixture comes first because the harness takes
    // its services, and these are provided before the window is activated.
    void init() {
        _fixture = std::make_unique<ScreenFixture>(/*withPin=*/true);
        _harness = std::make_unique<ScreenHarness>();
        _harness->provide(*_fixture->services);
        QVERIFY(_harness->activate());
        // The clipboard is shared by the whole process. Emptying it keeps a text copied by an
        // earlier test from satisfying a later comparison.
        QGuiApplication::clipboard()->clear();
    }
    // The window goes before the services its pages were given; the other order would leave pages
    // alive over destroyed services.
    void cleanup() {
        _harness.reset();
        _fixture.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // ---- Flows over the scripted host.

    void rowsOpenTheirPages_data() {
        // Each row runs the test once with its own init() and cleanup(), so the request count of 1
        // holds for each row separately.
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<Component>("page");
        QTest::newRow("privacy policy") << true << Component::privacyPolicyScreen;
        QTest::newRow("licences") << false << Component::licencesScreen;
    }
    void rowsOpenTheirPages() {
        QFETCH(bool, privacy);
        QFETCH(Component, page);
        auto legal = _fixture->open<LegalScreenState>();
        // The answer has to be queued before the click that makes the request. An empty optional
        // stands for a page that ended without a result.
        _fixture->host.answers.push_back(std::nullopt);
        privacy ? legal->privacyPolicyClicked() : legal->licencesClicked();
        QCOMPARE(_fixture->host.requests.size(), 1);
        QCOMPARE(_fixture->host.requests[0].presentation, UiHost::Presentation::page);
        QCOMPARE(_fixture->host.requests[0].component, page);
        // Coming back closes nothing.
        QVERIFY(_fixture->host.closedScreens.isEmpty());
    }

    void backClosesEveryPage() {
        // Held by their common base, so the loop calls the same back() on each. They stay alive in
        // the vector until the end because the recorded closings are compared with their
        // addresses.
        std::vector<std::unique_ptr<quenvo::ReadingScreenState>> screens;
        screens.push_back(_fixture->open<LegalScreenState>());
        screens.push_back(_fixture->open<PrivacyPolicyScreenState>());
        screens.push_back(_fixture->open<LicencesScreenState>());
        screens.push_back(_fixture->open<LicenceTextScreenState>());
        for (const auto &screen : screens)
            screen->back();
        QCOMPARE(_fixture->host.closedScreens.size(), 4);
        for (std::size_t i = 0; i < screens.size(); ++i) {
            // The host recorded the closings in call order, so entry i must be screen i, closed
            // with no answer.
            QCOMPARE(_fixture->host.closedScreens.at(qsizetype(i)), screens[i].get());
            QCOMPARE(_fixture->host.screenAnswers.at(qsizetype(i)), std::nullopt);
        }
    }

    // Three lines each, in the real forms of a Polish company's details.
    void publisherAndContact() {
        const QStringList publisher = LegalScreenState::publisher().split(u'\n');
        QCOMPARE(publisher.size(), 3);
        QCOMPARE(publisher[0], u"Quenvo Sp. z o.o."_s);
        // The line must end in a comma, a postal code and a single word, as in ", 00-193
        // Warszawa". Without the Unicode option \w matches only ASCII letters, digits and the
        // underscore, so a town with Polish letters or of two words would not match.
        QVERIFY(publisher[1].contains(QRegularExpression(u", \\d\\d-\\d\\d\\d \\w+$"_s)));
        // Anchored at both ends, so the three numbers and the court must make up the whole line,
        // with nothing before or after them.
        QVERIFY(publisher[2].contains(QRegularExpression(
            u"^KRS \\d{10} \\(Sąd Rejonowy .* Wydział Gospodarczy Krajowego Rejestru Sądowego\\), "
            u"NIP \\d{3}-\\d{3}-\\d{2}-\\d{2}, REGON \\d{9}$"_s)));
        const QStringList contact = LegalScreenState::contact().split(u'\n');
        QCOMPARE(contact.size(), 3);
        QVERIFY(contact[0].endsWith(u"@example.pl"_s));
        QVERIFY(contact[1].contains(QRegularExpression(u"^tel\\. \\+48 [\\d ]+ \\(.+\\)$"_s)));
        QVERIFY(contact[2].startsWith(u"https://example.pl/"_s));
    }

    // Not through the clipboard service: nothing empties it later.
    void copiedAddressStays() {
        auto policy = _fixture->open<PrivacyPolicyScreenState>();
        // A different text goes in first, so the next comparison can only succeed if copyAddress()
        // itself wrote to the clipboard.
        QGuiApplication::clipboard()->setText(u"coś innego"_s);
        policy->copyAddress();
        QCOMPARE(QGuiApplication::clipboard()->text(), policyAddress);
        QCOMPARE(_fixture->host.notices.size(), 1);
        QCOMPARE(_fixture->host.notices[0].message, u"Skopiowano adres polityki."_s);
        QCOMPARE(_fixture->host.notices[0].duration, 4000ms);
        // No clearing is scheduled. The fixture's clock is then moved on by a minute, without real
        // waiting, and the address must still be there.
        QCOMPARE(_fixture->clipboard.clearAt(), std::nullopt);
        _fixture->time.advance(60s);
        QCOMPARE(QGuiApplication::clipboard()->text(), policyAddress);
        // The fixture's own clipboard saw no write, which shows that the address went straight to
        // the application's clipboard.
        QVERIFY(_fixture->systemClipboard.writes.isEmpty());
    }

    // The title, the two small lines, then the nine sections in order: each a heading and a
    // body; the summary and the permissions as bullet points.
    void policyHasEverySection() {
        // Parsing the HTML into a document lets the test check what a reader gets, blocks and list
        // items, and leaves the markup free to change.
        QTextDocument document;
        document.setHtml(PrivacyPolicyScreenState::bodyHtml(Qt::gray));
        QStringList blocks;
        // One counter per heading, all starting at 0. A block that belongs to a list adds to the
        // section whose heading was seen last; with `section` at -1, blocks before the first
        // heading count for none.
        QList<int> bullets(policyHeadings.size(), 0);
        int section = -1;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            blocks.append(block.text());
            if (policyHeadings.contains(block.text()))
                section = int(policyHeadings.indexOf(block.text()));
            if (block.textList() && section >= 0) ++bullets[section];
        }
        // The two small lines are one block: a line break inside a paragraph shows up in the
        // block's text as U+2028. That is why the first two blocks cover the title and both lines.
        QCOMPARE(blocks.mid(0, 2), (QStringList{u"Polityka prywatności aplikacji Quenvo Auth"_s,
                                                u"Obowiązuje od 12 grudnia 2026 r.\u2028Wersja "
                                                u"online: "_s +
                                                    policyAddress}));
        // Each search starts at the previous heading, and the result must lie beyond it. A missing
        // heading gives -1 and fails the same check, as does a heading at block 0, where the title
        // belongs.
        int at = 0;
        for (const QString &heading : policyHeadings) {
            const auto found = blocks.indexOf(heading, at);
            QVERIFY2(found > at, qPrintable(heading));
            // A body follows every heading.
            QVERIFY2(found + 1 < blocks.size() && blocks[found + 1].size() > 20,
                     qPrintable(heading));
            at = int(found);
        }
        // Four points under heading index 1, the summary, and three under index 3, the
        // permissions. A list in any other section fails too.
        QCOMPARE(bullets, (QList<int>{0, 4, 0, 3, 0, 0, 0, 0, 0}));
        const QString all = document.toPlainText();
        for (const QString &fact : {u"Quenvo Sp. z o.o."_s, u"„Quenvo” lub „my”"_s, u"iCloud"_s,
                                    u"DPAPI"_s, u"„Usuń wszystkie dane”"_s, u"Windows Hello"_s,
                                    u"AES-256-GCM"_s, u"Argon2id"_s, u"art. 6 ust. 1 lit. f RODO"_s,
                                    u"ul. Stawki 2, 00-193 Warszawa"_s, u"Microsoft Store"_s})
            QVERIFY2(all.contains(fact), qPrintable(fact));
    }

    // Everything the executable and its module link, as the build declared it, in its order,
    // each with its full licence texts.
    void licencesOfTheBuild() {
        const QList<quenvo::Licence> shipped = quenvo::shippedLicences();
        const QList<ShippedPart> &parts = shippedParts();
        // Must come before the loop: a failed comparison leaves the test, so shipped[i] is not
        // read past its end when the build lists fewer parts.
        QCOMPARE(shipped.size(), parts.size());
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const ShippedPart &part = parts[i];
            QCOMPARE(shipped[i].name, part.name);
            QCOMPARE(shipped[i].licence, part.licence);
            // The text is fetched by the file name in the build's own entry, so a wrong file name
            // there shows up as a missing fragment.
            const QString full = quenvo::licenceText(shipped[i].file);
            for (const QString &fragment : part.texts)
                QVERIFY2(full.contains(fragment), qPrintable(part.name + u": "_s + fragment));
        }
    }

    void licenceTextOnlyOfShippedFiles() {
        // The one name that must work comes first, so a function that returned nothing at all
        // could not pass. The index, a path leading out of the folder and an empty name must each
        // give an empty text.
        QVERIFY(!quenvo::licenceText(u"openssl.txt"_s).isEmpty());
        QVERIFY(quenvo::licenceText(u"index.json"_s).isEmpty());
        QVERIFY(quenvo::licenceText(u"../assets/images/logo.png"_s).isEmpty());
        QVERIFY(quenvo::licenceText(QString()).isEmpty());
    }

    void licenceRowOpensItsText() {
        auto licences = _fixture->open<LicencesScreenState>();
        const QVariantList rows = licences->licences();
        // Found by name, so the test does not depend on where the build lists this part.
        const auto openssl = std::find_if(rows.begin(), rows.end(), [](const QVariant &row) {
            return row.toMap().value(u"name"_s) == u"OpenSSL"_s;
        });
        // Checked before the position is used: with no match, the index computed below would equal
        // the row count, which is one of the invalid indexes.
        QVERIFY(openssl != rows.end());
        _fixture->host.answers.push_back(std::nullopt);
        licences->licenceClicked(int(openssl - rows.begin()));
        // -1 and the row count lie just outside the valid range on either side. Neither may reach
        // the host, so a single request remains, and one queued answer is enough.
        licences->licenceClicked(-1);
        licences->licenceClicked(int(rows.size()));
        QCOMPARE(_fixture->host.requests.size(), 1);
        const UiHost::Request &request = _fixture->host.requests[0];
        QCOMPARE(request.component, Component::licenceTextScreen);
        QCOMPARE(request.properties.value(u"title"_s), u"OpenSSL"_s);
        QCOMPARE(request.properties.value(u"licence"_s), u"Apache License 2.0"_s);
        QCOMPARE(request.properties.value(u"file"_s), u"openssl.txt"_s);
    }

    // ---- The views.

    void legalScreenShowsEveryRow() {
        showLegal();
        QCOMPARE(text(item(u"appName"_s)), u"Quenvo Auth"_s);
        QCOMPARE(item(u"appLogo"_s)->width(), 72.0);
        QCOMPARE(accessibleName(item(u"appLogo"_s)), u"Logo Quenvo Auth"_s);
        QCOMPARE(text(item(u"rightsNotice"_s)),
                 u"Wersja 1.0.0\n© 2026 Quenvo Sp. z o.o. Wszelkie prawa zastrzeżone."_s);
        QCOMPARE(text(item(u"publisherRowSubtitle"_s)), LegalScreenState::publisher());
        QCOMPARE(text(item(u"contactRowSubtitle"_s)), LegalScreenState::contact());
        // Top to bottom, as listed; the two that open something with a chevron.
        const QList<std::tuple<QString, QString, QString>> rows{
            {u"publisherRow"_s, u"Wydawca"_s, LegalScreenState::publisher()},
            {u"contactRow"_s, u"Kontakt i pomoc"_s, LegalScreenState::contact()},
            {u"privacyRow"_s, u"Polityka prywatności"_s,
             u"Aplikacja nie zbiera i nie wysyła danych"_s},
            {u"licencesRow"_s, u"Licencje oprogramowania open source"_s, QString()},
        };
        // Scene coordinates make items with different parents comparable. Starting from the
        // notice, each row must lie strictly lower than the one before, so the first row is also
        // checked to be below the notice.
        qreal above = item(u"rightsNotice"_s)->mapToScene({0, 0}).y();
        for (const auto &[name, title, subtitle] : rows) {
            QQuickItem *row = item(name);
            QVERIFY2(isShown(row), qPrintable(name));
            QCOMPARE(accessibleName(row), title);
            QCOMPARE(row->property("subtitle").toString(), subtitle);
            QVERIFY(row->mapToScene({0, 0}).y() > above);
            above = row->mapToScene({0, 0}).y();
        }
        QCOMPARE(accessibleName(item(u"backButton"_s)), u"Wstecz"_s);
        QCOMPARE(accessibleName(item(u"publisherRowSubtitle"_s)), LegalScreenState::publisher());
    }

    // Selected with the mouse and copied; a click on these rows opens nothing.
    void publisherAndContactSelectable_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("Wydawca") << u"publisherRow"_s << u"publisherRowSubtitle"_s;
        QTest::newRow("Kontakt i pomoc") << u"contactRow"_s << u"contactRowSubtitle"_s;
    }
    void publisherAndContactSelectable() {
        QFETCH(QString, row);
        QFETCH(QString, name);
        showLegal();
        QQuickItem *subtitle = item(name);
        // Laid out: inside the window.
        QTRY_VERIFY(subtitle->mapToScene({0, subtitle->height()}).y() < window()->height());
        // The drag runs from just inside the top left corner to just inside the bottom right one,
        // so it covers the first to the last character of all three lines.
        const QPoint start = subtitle->mapToScene({1, 2}).toPoint();
        const QPoint end =
            subtitle->mapToScene({subtitle->width() - 1, subtitle->height() - 2}).toPoint();
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
        // A stop halfway gives the text a real drag with movement in between, not one jump from
        // press to release.
        QTest::mouseMove(window(), (start + end) / 2);
        QTest::mouseMove(window(), end);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, end);
        QTest::keyClick(window(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text(subtitle));

        // The row's title takes no click.
        const int depth = stack()->property("depth").toInt();
        QQuickItem *rowItem = item(row);
        click(window(), rowItem);
        // The second click lands in the middle of the row, 8 pixels below its top, where the title
        // is and not the selectable subtitle.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          rowItem->mapToScene({rowItem->width() / 2, 8}).toPoint());
        // Lets pending events run, so a page opened by the clicks would already show in the depth
        // and the title.
        QTest::qWait(0);
        QCOMPARE(stack()->property("depth").toInt(), depth);
        QCOMPARE(pageTitle(), u"Informacje prawne"_s);
    }

    // Each page's back control returns to the page that opened it.
    void backReturnsToTheOpener() {
        showLegal();
        openWith(u"privacyRow"_s, u"Polityka prywatności"_s);
        openWith(u"backButton"_s, u"Informacje prawne"_s);
        openWith(u"licencesRow"_s, u"Licencje open source"_s);
        // Rows on the licence page are named "licence_" followed by the file name of their text.
        openWith(u"licence_openssl.txt"_s, u"OpenSSL"_s);
        QCOMPARE(text(item(u"licenceName"_s)), u"Apache License 2.0"_s);
        QVERIFY(item(u"licenceText"_s)->property("count").toInt() > 10);
        openWith(u"backButton"_s, u"Licencje open source"_s);
        openWith(u"backButton"_s, u"Informacje prawne"_s);
        openWith(u"backButton"_s, u"Ekran otwierający"_s);
        // Only the opener is left, so no return pushed a new page in place of removing the old
        // one.
        QCOMPARE(stack()->property("depth").toInt(), 1);
    }

    // Tab reaches every control in order, Enter opens a row; on the policy, Space copies the
    // address and the whole text is selected and copied across its sections.
    void keyboardReachesEverything() {
        showLegal();
        // The back button stands at both ends because the focus has to wrap around after the last
        // row.
        const QStringList order{u"backButton"_s, u"publisherRowSubtitle"_s, u"contactRowSubtitle"_s,
                                u"privacyRow"_s, u"licencesRow"_s,          u"backButton"_s};
        for (const QString &name : order) {
            QTest::keyClick(window(), Qt::Key_Tab);
            QVERIFY2(item(name)->hasActiveFocus(), qPrintable(name));
        }
        // The loop ended on the back button, so one Tab reaches the publisher's text. Two more
        // then pass the contact text and reach the privacy row.
        QTest::keyClick(window(), Qt::Key_Tab);
        selectAllAndCopy(window());
        QCOMPARE(QGuiApplication::clipboard()->text(), LegalScreenState::publisher());
        QTest::keyClick(window(), Qt::Key_Tab);
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(u"privacyRow"_s)->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(pageTitle(), u"Polityka prywatności"_s);
        QTRY_VERIFY(!stack()->property("busy").toBool());

        QCOMPARE(accessibleName(item(u"copyAddressButton"_s)), u"Kopiuj adres strony"_s);
        QTest::keyClick(window(), Qt::Key_Tab);
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(u"copyAddressButton"_s)->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), policyAddress);
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(u"policyText"_s)->hasActiveFocus());
        selectAllAndCopy(window());
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(u"Polityka prywatności aplikacji Quenvo Auth"_s),
                 qPrintable(copied.left(80)));
        // One select-all has to yield all the headings, which works only if the whole policy is a
        // single selectable text.
        for (const QString &heading : policyHeadings)
            QVERIFY2(copied.contains(heading), qPrintable(heading));
        QVERIFY(copied.contains(u"Wersja online: "_s + policyAddress));

        // Shift and the arrows select from the end, and the view follows.
        auto *flickable = qvariant_cast<QQuickItem *>(stack()->property("currentItem"))
                              ->property("flickable")
                              .value<QQuickItem *>();
        // Ctrl+End takes the cursor to the end of the text, so the page must scroll to keep it in
        // view. Shift+Up then extends the selection one line upwards from there.
        QTest::keyClick(window(), Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(flickable->property("contentY").toReal() > 0);
        QTest::keyClick(window(), Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(window(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().contains(u"nową wersję aplikacji."_s));
    }

    void policyLinkCopiesTheAddress() {
        showLegal();
        openWith(u"privacyRow"_s, u"Polityka prywatności"_s);
        click(window(), item(u"copyAddressButton"_s));
        QCOMPARE(QGuiApplication::clipboard()->text(), policyAddress);
        // The notice is polled for because it may appear a little after the click, while the
        // address must be on the clipboard at once.
        QTRY_VERIFY(isShown(item(u"noticeBar"_s)));
        QCOMPARE(text(item(u"noticeText"_s)), u"Skopiowano adres polityki."_s);
    }

    void licencePageListsEveryPart() {
        showLegal();
        openWith(u"licencesRow"_s, u"Licencje open source"_s);
        QCOMPARE(text(item(u"appName"_s)), u"Quenvo Auth"_s);
        QCOMPARE(text(item(u"rightsNotice"_s)),
                 u"Wersja 1.0.0\n© 2026 Quenvo Sp. z o.o. Wszelkie prawa zastrzeżone."_s);
        QQuickItem *logo = item(u"appLogo"_s);
        QCOMPARE(logo->width(), 48.0);
        // 8 pixels of margin around it, under the top bar.
        QCOMPARE(logo->y(), 8.0);
        QCOMPARE(text(item(u"appName"_s)), u"Quenvo Auth"_s);
        // With the logo at 8 and 48 high, the name has to start at 8 + 48 + 8 = 64.
        QCOMPARE(item(u"appName"_s)->y(), logo->y() + 48.0 + 8.0);
        for (const quenvo::Licence &licence : quenvo::shippedLicences()) {
            QQuickItem *row = item(u"licence_"_s + licence.file);
            // Checked first because the lines below dereference the row; the message names the
            // file whose row is missing.
            QVERIFY2(row, qPrintable(licence.file));
            QCOMPARE(accessibleName(row), licence.name);
            QCOMPARE(row->property("subtitle").toString(), licence.licence);
        }
        // Tab brings the last row into view.
        const QString last = u"licence_"_s + quenvo::shippedLicences().last().file;
        auto *flickable = qvariant_cast<QQuickItem *>(stack()->property("currentItem"))
                              ->property("flickable")
                              .value<QQuickItem *>();
        // The window is made low before tabbing, so that reaching the last row depends on the page
        // scrolling along with the focus.
        window()->resize(420, 500);
        // The limit keeps the loop finite if the focus never arrives. It leaves room for 12 rows
        // and the controls before them; a much longer list needs a higher one.
        for (int i = 0; i < 20 && !item(last)->hasActiveFocus(); ++i)
            QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(item(last)->hasActiveFocus());
        // Mapped to the flickable itself and not to its content, so the value is the row's bottom
        // edge as seen in the viewport. At most the viewport's height means the row is not cut off
        // below.
        const qreal bottom = item(last)->mapToItem(flickable, {0, item(last)->height()}).y();
        QVERIFY(bottom <= flickable->height());
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(pageTitle(), quenvo::shippedLicences().last().name);
        QCOMPARE(accessibleName(item(u"licenceText"_s)),
                 u"Tekst licencji "_s + quenvo::shippedLicences().last().name);
    }

    // The long texts scroll with the keyboard, within their list.
    void licenceTextScrollsWithKeys() {
        _harness->pushOnTop(QUrl(u"qrc:/probes/OpenerScreen.qml"_s));
        // Opened directly with the three properties that a click on a licence row would pass on,
        // so this test does not need the licences page.
        _harness->pushOnTop(Component::licenceTextScreen, {{u"title"_s, u"Qt Base"_s},
                                                           {u"licence"_s, u"GNU LGPL 3.0"_s},
                                                           {u"file"_s, u"qtbase.txt"_s}});
        QQuickItem *list = item(u"licenceText"_s);
        // The text is shown as many list items, and the key checks need enough of them to scroll a
        // long way.
        QTRY_VERIFY(list->property("count").toInt() > 100);
        QCOMPARE(accessibleName(list), u"Tekst licencji Qt Base"_s);
        QTest::keyClick(window(), Qt::Key_Tab);
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(list->hasActiveFocus());
        const auto contentY = [list] { return list->property("contentY").toReal(); };
        const qreal top = contentY();
        QTest::keyClick(window(), Qt::Key_PageDown);
        // Checked without polling, so the key must move the list at once. Half a height is the
        // least accepted, which leaves the exact page step free.
        QVERIFY(contentY() > top + list->height() / 2);
        const qreal paged = contentY();
        QTest::keyClick(window(), Qt::Key_Down);
        QVERIFY(contentY() > paged);
        QVERIFY(list->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_End);
        QTRY_VERIFY(list->property("atYEnd").toBool());
        // The end must lie more than ten list heights further down, which shows that the whole
        // long text is in the list and not just its beginning.
        QVERIFY(contentY() > paged + 10 * list->height());
        QTest::keyClick(window(), Qt::Key_Home);
        QTRY_VERIFY(list->property("atYBeginning").toBool());
        // The page around it does not scroll.
        auto *page = qvariant_cast<QQuickItem *>(stack()->property("currentItem"));
        auto *flickable = page->property("flickable").value<QQuickItem *>();
        // Content exactly as high as the page leaves the outer flickable nothing to scroll, so the
        // list is the only thing the keys can move.
        QCOMPARE(flickable->property("contentHeight").toReal(), flickable->height());
    }
};

// QTEST_MAIN creates the application object that initTestCase() uses through qGuiApp, then runs
// the tests. The moc file has to be included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestLegalScreens)
#include "test_legal_screens.moc"

/*
 * Drives the accounts screen in a real window, with mouse, keyboard, clipboard and image files,
 * and checks the visible items, the stored accounts, the clipboard and the lock state. Each test
 * first builds a fixture holding its accounts and services, then shows the screen over it, because
 * the screen reads from those services. Items are looked up by object name on every use, since
 * rows, dialogs and notices come and go. Checks that follow animations, worker processes or
 * coroutines poll with the QTRY macros, while the rest expect the change at once. Timed behaviour
 * is driven by moving the fixture's clock, not by waiting.
 */
#include "accounts/accounts_screen_state.h"
#include "accounts_fixture.h"
#include "framework/async_callback.h"
#include "framework/ui_setup.h"
#include "screen_fixture.h"
#include "screen_harness.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"
#include "view_helpers.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::AccountsScreenState;
using quenvo::OtpAccount;
using quenvo::test::AccountsFixture;
using quenvo::test::click;
using quenvo::test::findInWindow;
using quenvo::test::hotpAccount;
using quenvo::test::isShown;
using quenvo::test::ScreenHarness;
using quenvo::test::totpAccount;
namespace qr_images = quenvo::test::qr_images;

namespace {

// The parameter type turns a pointer to a subclass into a plain QObject pointer before it is
// wrapped, so the variant holds a type QML can take without the subclass being registered.
QVariant object(QObject *value) {
    return QVariant::fromValue(value);
}

// Maps the whole item into scene coordinates, so rectangles of items with different parents can be
// compared. A null item gives an empty rectangle, which makes the later comparison fail instead of
// crashing the test.
QRectF sceneRect(QQuickItem *item) {
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

// The QR decoder processes this test has started that still run.
int runningDecoders() {
    // Finds the children of this test by reading the process table. Directories without a readable
    // stat file are skipped, as is a process that ends between the listing and the open.
    const QString self = QString::number(QCoreApplication::applicationPid());
    int count = 0;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state parent …"; the name is cut at 15 characters.
        const QString line = QString::fromUtf8(stat.readAll());
        // The name may itself hold spaces or brackets, so the fields are counted from the last
        // closing bracket. For "812 (quenvo_qr_decod) S 790 …" the text after it splits into "S",
        // "790" and so on: value(0) is the state and value(1) the parent. The pattern below leaves
        // out the closing bracket, so it matches the shortened name as a prefix. State Z is a
        // process that has ended but has not been reaped, and it does not count as running.
        const QStringList after = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
        if (line.contains(u"(quenvo_qr_deco"_s) && after.value(0) != u"Z"_s &&
            after.value(1) == self)
            ++count;
    }
    return count;
}

// Counts the turns of the UI thread's event loop, every 16 ms, while the screen decodes.
struct TicksWhileDecoding {
    explicit TicksWhileDecoding(const AccountsScreenState &accounts) {
        ticker.setInterval(16);
        // The ticker is also the context object, so the connection ends with it. A tick can only
        // arrive when the event loop turns, so a blocked UI thread leaves the count where it was.
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this, &accounts] {
            if (accounts.decoding()) ++count;
        });
        ticker.start();
    }
    QTimer ticker;
    int count = 0;
};

// Tests refer to these by position: row 0 is the plain time-based account, row 2 the counter-based
// one starting at counter 1, row 3 the one without an issuer. Four accounts are also enough for
// the search field to show, which three are not, as deleteThroughLongPress() checks. Changing the
// order or the number breaks those tests.
QList<OtpAccount> fourAccounts() {
    return {totpAccount(u"GitHub"_s, u"jan"_s), totpAccount(u"Google"_s, u"jan@x.pl"_s),
            hotpAccount(u"Bank"_s, u"anna"_s, 1), totpAccount(QString(), u"serwer"_s)};
}

const QString bankLink =
    u"otpauth://totp/Bank:jan@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Bank"_s;

} // namespace

// The Qt Test object: private slots without parameters run as tests, and those ending in _data
// supply the rows for the slot of the same name. init() and cleanup() run around each row, so no
// window, account or clipboard fake carries over from one row to the next.
class TestAccountsViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenHarness> _harness;
    // Left empty by init(); a test fills it before calling showScreen(), tile() or rowsShown(),
    // all of which dereference it.
    std::unique_ptr<AccountsFixture> _f;

    QQuickWindow *window() { return _harness->window(); }
    // Gives null when no item has that name, which tests use to tell that a row has gone.
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    // A missing item yields a marker such as "<missing noticeText>", so a failed comparison names
    // what was not found and nothing dereferences null.
    QString text(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
    // The row is the account's position in the repository, not its place on the screen. While a
    // search hides other accounts, "Bank" of fourAccounts() is still tile(2), and tile(0) is null
    // once its row has been removed.
    QQuickItem *tile(int row) { return item(u"tile_"_s + _f->repository.accounts().at(row).id()); }
    // The rows share their inner object names, so the search has to start from one tile; a search
    // of the whole window could return the part of another row.
    QQuickItem *inTile(int row, const QString &name) {
        return quenvo::test::findItem(tile(row), name);
    }

    // The accounts screen over the fixture's services, on its virtual time.
    QQuickItem *showScreen(const QVariantMap &properties = {}) {
        // The services have to be provided before the screen is created, as it is built over them.
        // Rows that do not appear only raise a warning here, and the test then fails at its own
        // check, where the cause is easier to see.
        _harness->provide(*_f->services);
        QQuickItem *screen = _harness->show(quenvo::Component::accountsScreen, properties);
        if (!rowsShown()) qWarning("the rows did not show");
        return screen;
    }
    static AccountsScreenState *state(QQuickItem *screen) {
        return qvariant_cast<AccountsScreenState *>(screen->property("screenState"));
    }
    // The list creates its rows over a few frames.
    bool rowsShown() {
        // Runs the screen's own filter on one account at a time to learn whether its row is
        // expected under the current search text; without a search field the text is empty. It
        // waits for expected rows to appear, not for filtered ones to go, so tests check the
        // latter with QTRY_VERIFY(!tile(…)). With no accounts, or none that match, it returns true
        // at once.
        return QTest::qWaitFor([this] {
            for (const OtpAccount &account : _f->repository.accounts()) {
                const QList<OtpAccount> shown = AccountsScreenState::filterAccounts(
                    {account}, item(u"searchField"_s) ? text(u"searchField"_s) : QString());
                if (!shown.isEmpty() && !isShown(item(u"tile_"_s + account.id()))) return false;
            }
            return true;
        });
    }
    // Looks through the QObject tree and not the item tree, since dialogs, menus and sheets need
    // not be items themselves. Null means that it was never opened or is already gone.
    QObject *shown(const QString &name) { return _harness->host()->findChild<QObject *>(name); }
    // Waits for the popup to exist as well as to report itself opened, because it is created on
    // demand and may still be in its opening transition when it is first found.
    bool opened(const QString &name) {
        return QTest::qWaitFor(
            [&] { return shown(name) && shown(name)->property("opened").toBool(); });
    }
    bool ringed(int row) {
        QQuickItem *ring = inTile(row, u"focusRing"_s);
        return ring && ring->isVisible();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window(), key, modifiers);
    }
    // Sends the keys to the window without clicking anything first, so they reach whatever has the
    // focus. This is how keyboardOnly() checks that typing on the list starts a search.
    void typeKeys(const char *keys) {
        for (; *keys; ++keys)
            QTest::keyClick(window(), *keys);
    }
    // Replaces the previous text instead of adding to it: after "BAN", typing "zzz" leaves "zzz".
    // Only characters within Latin-1 can be typed this way, because toLatin1() turns others into a
    // null character.
    void typeSearch(const QString &value) {
        click(window(), item(u"searchField"_s));
        QTest::keySequence(window(), QKeySequence::SelectAll);
        QTest::keyClick(window(), Qt::Key_Backspace);
        for (const QChar c : value)
            QTest::keyClick(window(), c.toLatin1());
    }

private Q_SLOTS:
    void initTestCase() {
        quenvo::ui::prepareApplication(*qGuiApp);
        quenvo::test::useBuiltQrDecoder();
    }

    void init() {
        _harness = std::make_unique<ScreenHarness>();
        // Key events need an active window. When this check fails, Qt Test skips the test function
        // instead of letting it fail on some later key press.
        QVERIFY(_harness->activate());
    }
    void cleanup() {
        // The screen goes first because it works on the services that the fixture owns. Resetting
        // an empty pointer does nothing, so a test may have dropped the harness already.
        _harness.reset();
        _f.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    void listWithSearch() {
        _f = std::make_unique<AccountsFixture>(fourAccounts());
        showScreen();
        QCOMPARE(text(u"screenTitle"_s), u"Quenvo Auth"_s);
        QCOMPARE(quenvo::test::accessibleName(item(u"lockButton"_s)), u"Zablokuj"_s);
        QVERIFY(isShown(item(u"settingsButton"_s)));
        QVERIFY(isShown(item(u"searchField"_s)));
        QVERIFY(isShown(item(u"addButton"_s)));
        QVERIFY(!isShown(item(u"emptyState"_s)));

        // U+2068 and U+2069 isolate the text's direction, so a name written right to left cannot
        // reorder the characters around it.
        QCOMPARE(inTile(0, u"tileTitle"_s)->property("text").toString(), u"\u2068GitHub\u2069"_s);
        QCOMPARE(inTile(0, u"tileSubtitle"_s)->property("text").toString(), u"\u2068jan\u2069"_s);
        QVERIFY(isShown(inTile(0, u"countdown"_s)));
        QVERIFY(!isShown(inTile(0, u"nextButton"_s)));
        QVERIFY(isShown(inTile(2, u"nextButton"_s)));
        QVERIFY(!isShown(inTile(2, u"countdown"_s)));
        // The code for counter 1, shown in two groups of three. The accessible name below spaces
        // out every digit, so that a screen reader says them one by one and not as a number.
        QCOMPARE(inTile(2, u"tileCode"_s)->property("text").toString(), u"287 082"_s);
        QCOMPARE(quenvo::test::accessibleName(tile(2)),
                 u"Bank anna, kod 2 8 7 0 8 2. Stuknij, aby skopiować."_s);
        // No issuer: the name is the title and there is no subtitle line.
        QCOMPARE(inTile(3, u"tileTitle"_s)->property("text").toString(), u"\u2068serwer\u2069"_s);
        QVERIFY(!isShown(inTile(3, u"tileSubtitle"_s)));
        QCOMPARE(inTile(3, u"avatarLetter"_s)->property("text").toString(), u"S"_s);

        // Upper case finds "Bank", so the search ignores case. Row 0 has to be polled for, as
        // rowsShown() says nothing about rows that should have gone.
        typeSearch(u"BAN"_s);
        QVERIFY(rowsShown());
        QVERIFY(isShown(tile(2)));
        QTRY_VERIFY(!tile(0));
        typeSearch(u"zzz"_s);
        QVERIFY(isShown(item(u"noResults"_s)));
        QCOMPARE(text(u"noResults"_s), u"Brak wyników"_s);
        QVERIFY(isShown(item(u"searchField"_s)));
    }

    void lockButton() {
        _f = std::make_unique<AccountsFixture>(QList<OtpAccount>{totpAccount(u"A"_s, u"a"_s)});
        showScreen();
        // A single account needs no searching, so the field stays away.
        QVERIFY(!isShown(item(u"searchField"_s)));
        QCOMPARE(quenvo::test::accessibleName(item(u"settingsButton"_s)), u"Ustawienia"_s);
        click(window(), item(u"lockButton"_s));
        QCOMPARE(_f->lockService->state(), quenvo::AppLockState::locked);
    }

    void emptyStateUntilTheFirstAccount() {
        _f = std::make_unique<AccountsFixture>();
        showScreen();
        QVERIFY(isShown(item(u"emptyState"_s)));
        QCOMPARE(text(u"emptyHeading"_s), u"Nie masz jeszcze kont"_s);
        QCOMPARE(text(u"addFirstButton"_s), u"Dodaj pierwsze konto"_s);
        QVERIFY(!isShown(item(u"addButton"_s)));
        // The account is added under a screen that is already showing, so what follows tests that
        // the screen tracks the repository: the empty state gives way to the list, and the add
        // button appears in place of the first-account button.
        quenvo::test::runTask(_f->repository.add(totpAccount(u"GitHub"_s, u"jan"_s)));
        QVERIFY(!isShown(item(u"emptyState"_s)));
        QVERIFY(rowsShown());
        QVERIFY(isShown(tile(0)));
        QVERIFY(isShown(item(u"addButton"_s)));
        QCOMPARE(text(u"addButton"_s), u"Dodaj"_s);
    }

    void loadingAndLoadError() {
        _f = std::make_unique<AccountsFixture>();
        // A repository that is not loaded differs from a loaded one without accounts: the first
        // shows the loading indicator, the second the empty state. The lock button stays available
        // meanwhile.
        _f->repository.unload();
        int retries = 0;
        // The co_return makes the lambda a coroutine, which is what gives it a QCoro task to
        // return. The counter shows that one click on the retry button calls it exactly once.
        quenvo::FunctionCallback retry([&retries]() -> QCoro::Task<> {
            ++retries;
            co_return;
        });
        QQuickItem *screen = showScreen({{u"retryLoad"_s, object(&retry)}});
        QVERIFY(isShown(item(u"loadingIndicator"_s)));
        QVERIFY(!isShown(item(u"retryButton"_s)));
        QVERIFY(!isShown(item(u"emptyState"_s)));
        QVERIFY(isShown(item(u"lockButton"_s)));

        screen->setProperty("loadError", u"Nie udało się wczytać kont."_s);
        QVERIFY(!isShown(item(u"loadingIndicator"_s)));
        QCOMPARE(text(u"loadError"_s), u"Nie udało się wczytać kont."_s);
        click(window(), item(u"retryButton"_s));
        QTRY_COMPARE(retries, 1);
    }

    void clickCopiesAndTells() {
        _f = std::make_unique<AccountsFixture>(fourAccounts());
        showScreen();
        click(window(), tile(2));
        // The clipboard gets the bare digits, without the space that the tile shows.
        QTRY_COMPARE(_f->systemClipboard.text, u"287082"_s);
        QTRY_VERIFY(isShown(item(u"noticeText"_s)));
        QCOMPARE(text(u"noticeText"_s),
                 u"Skopiowano kod. Schowek zostanie wyczyszczony za 30\u00a0s."_s);
        // Copying leaves the counter alone; only the next button moves it on, here from 1 to 2,
        // and with it the code from 287 082 to 359 152.
        QCOMPARE(_f->repository.accounts().at(2).counter(), 1);

        click(window(), inTile(2, u"nextButton"_s));
        QTRY_COMPARE(_f->repository.accounts().at(2).counter(), 2);
        QTRY_COMPARE(inTile(2, u"tileCode"_s)->property("text").toString(), u"359 152"_s);
    }

    // In a narrow window the copy notice takes two lines rather than cutting its text; while
    // it shows, the add button stands above it.
    void noticeAboveTheAddButton_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("lines");
        QTest::newRow("narrow window") << 400 << 2;
        QTest::newRow("wide window") << 1280 << 1;
    }
    void noticeAboveTheAddButton() {
        QFETCH(int, windowWidth);
        QFETCH(int, lines);
        window()->setWidth(windowWidth);
        // The resize reaches the content item through events. Waiting for it before the screen is
        // built means that the positions below are measured at the final width.
        QTRY_COMPARE(window()->contentItem()->width(), qreal(windowWidth));
        _f = std::make_unique<AccountsFixture>(fourAccounts());
        showScreen();
        // Kept as the resting position, 16 from the right and bottom edges: in the window 400 wide
        // the right edge is at 384. The button must return to exactly this rectangle once the
        // notice is hidden.
        const QRectF alone = sceneRect(item(u"addButton"_s));
        QCOMPARE(alone.bottom(), window()->height() - 16.0);
        QCOMPARE(alone.right(), windowWidth - 16.0);

        click(window(), tile(0));
        QTRY_VERIFY(isShown(item(u"noticeText"_s)));
        QQuickItem *notice = item(u"noticeText"_s);
        QCOMPARE(notice->property("lineCount").toInt(), lines);
        QVERIFY(!notice->property("truncated").toBool());
        const QRectF bar = sceneRect(item(u"noticeBar"_s));
        // Leaves a margin of 16 on both sides, so the bar is at most 368 wide in the narrow window
        // and 1248 in the wide one.
        QVERIFY(bar.width() <= windowWidth - 32);
        QTRY_COMPARE(sceneRect(item(u"addButton"_s)).bottom(), bar.top() - 16);

        _harness->host()->hideNotice();
        QTRY_COMPARE(sceneRect(item(u"addButton"_s)), alone);
    }

    // Rows and the search field no wider than the content width, centred in a wide window;
    // the width of the window in a narrow one.
    void contentWidthCapped_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<qreal>("rowWidth");
        QTest::newRow("narrow window") << 400 << 400.0;
        QTest::newRow("wide window") << 1280 << 720.0;
    }
    void contentWidthCapped() {
        QFETCH(int, windowWidth);
        QFETCH(qreal, rowWidth);
        window()->setWidth(windowWidth);
        QTRY_COMPARE(window()->contentItem()->width(), qreal(windowWidth));
        _f = std::make_unique<AccountsFixture>(fourAccounts());
        showScreen();
        // In the wide window a row of 720 is centred on 640 and so runs from 280 to 1000; in the
        // narrow one it fills 0 to 400. The search field is 32 narrower, 688 and 368, around the
        // same centre.
        for (int row = 0; row < 4; ++row) {
            const QRectF tileRect = sceneRect(tile(row));
            QCOMPARE(tileRect.width(), rowWidth);
            QCOMPARE(tileRect.center().x(), windowWidth / 2.0);
            // The countdown stays beside its code.
            QVERIFY(sceneRect(inTile(row, u"moreButton"_s)).right() <= tileRect.right());
        }
        const QRectF search = sceneRect(item(u"searchField"_s));
        QCOMPARE(search.width(), rowWidth - 32);
        QCOMPARE(search.center().x(), windowWidth / 2.0);
        QCOMPARE(item(u"searchField"_s)->property("placeholderTextColor").value<QColor>(),
                 _harness->theme()->onSurfaceVariant());
    }

    void codeAndRingFollowTime() {
        _f = std::make_unique<AccountsFixture>(QList<OtpAccount>{totpAccount(u"A"_s, u"a"_s)});
        // 4.9 s before the step ends (the fixture starts 20 s into one).
        _f->time.advance(5100ms);
        showScreen();
        QQuickItem *code = inTile(0, u"tileCode"_s);
        const QString first = code->property("text").toString();
        QCOMPARE(inTile(0, u"remaining"_s)->property("text").toString(), u"5"_s);
        QCOMPARE(code->property("color").value<QColor>(), _harness->theme()->error());
        QCOMPARE(inTile(0, u"ring"_s)->property("color").value<QColor>(),
                 _harness->theme()->error());
        // Now 30.1 s from the start of the first step, so 0.1 s into the next. The 29.9 s left
        // show as "30", and the ring is completely full although 29.9 / 30 is below 1, so it
        // follows the rounded seconds. The same code item is read again, as the tile is updated in
        // place.
        _f->time.advance(5000ms);
        QVERIFY(code->property("text").toString() != first);
        QCOMPARE(inTile(0, u"remaining"_s)->property("text").toString(), u"30"_s);
        QCOMPARE(inTile(0, u"ring"_s)->property("progress").toDouble(), 1.0);
        QCOMPARE(code->property("color").value<QColor>(), _harness->theme()->primary());

        // Every digit as wide as the others, so that the code does not jump as it changes.
        const QFontMetricsF metrics(code->property("font").value<QFont>());
        for (char digit = '1'; digit <= '9'; ++digit)
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)),
                     metrics.horizontalAdvance(u'0'));
    }

    void renameThroughMenu() {
        _f = std::make_unique<AccountsFixture>(fourAccounts());
        showScreen();
        // The id is taken before the rename because it still finds the account after its issuer
        // has changed.
        const QString id = _f->repository.accounts().first().id();
        click(window(), inTile(0, u"moreButton"_s));
        QTRY_VERIFY(isShown(item(u"renameEntry"_s)));
        QCOMPARE(text(u"menuTitle"_s), u"\u2068GitHub\u2069"_s);
        QCOMPARE(text(u"menuSubtitle"_s), u"\u2068jan\u2069"_s);
        // An entry can already be visible while the menu is still opening, so the click waits
        // until the menu reports that it is open.
        QTRY_VERIFY(
            _harness->host()->findChild<QObject *>(u"accountMenu"_s)->property("opened").toBool());
        click(window(), item(u"renameEntry"_s));
        QTRY_VERIFY(isShown(item(u"issuerField"_s)));
        QCOMPARE(text(u"issuerField"_s), u"GitHub"_s);
        QCOMPARE(text(u"nameField"_s), u"jan"_s);
        QTRY_VERIFY(
            _harness->host()->findChild<QObject *>(u"renameDialog"_s)->property("opened").toBool());
        // Too long a name keeps the dialog, with the field's message, until it is edited.
        item(u"nameField"_s)->setProperty("text", QString(257, u'j'));
        click(window(), item(u"saveButton"_s));
        QCOMPARE(text(u"nameError"_s), u"Nazwa konta może mieć najwyżej 256 znaków"_s);
        QVERIFY(isShown(item(u"nameError"_s)));
        QVERIFY(!isShown(item(u"issuerError"_s)));
        QCOMPARE(quenvo::test::accessibleDescription(item(u"nameField"_s)),
                 u"Nazwa konta może mieć najwyżej 256 znaków"_s);
        QVERIFY(
            _harness->host()->findChild<QObject *>(u"renameDialog"_s)->property("opened").toBool());
        item(u"nameField"_s)->setProperty("text", u"jan\u200B"_s);
        QVERIFY(!isShown(item(u"nameError"_s)));
        // Saving cleans both fields: the zero-width space after "jan", the right-to-left override
        // inside "GitLab" and the surrounding spaces all go before the account is stored.
        item(u"issuerField"_s)->setProperty("text", u" Git\u202ELab  "_s);
        click(window(), item(u"saveButton"_s));
        QTRY_COMPARE(_f->stored(id)->issuer(), u"GitLab"_s);
        QTRY_COMPARE(inTile(0, u"tileTitle"_s)->property("text").toString(),
                     u"\u2068GitLab\u2069"_s);
        QCOMPARE(_f->stored(id)->name(), u"jan"_s);
    }

    // Chooses the picture at `path` through the add button, the sheet and the file dialog.
    void addFromImage(const QString &path) {
        // The path parameter keeps Qt Test from running this slot as a test of its own. A failed
        // check in here returns from the helper only, and the calling test then carries on to its
        // next check.
        click(window(), item(u"addButton"_s));
        QTRY_VERIFY(isShown(item(u"option_image"_s)));
        QTRY_VERIFY(_harness->host()
                        ->findChild<QObject *>(u"addAccountSheet"_s)
                        ->property("opened")
                        .toBool());
        click(window(), item(u"option_image"_s));
        QObject *dialog = nullptr;
        // The dialog is created only after the click, so the lookup is repeated until it finds
        // something. The extra brackets mark the assignment inside the condition as intended.
        QTRY_VERIFY((dialog = _harness->host()->findChild<QObject *>(u"fileDialog"_s)));
        QTRY_VERIFY(dialog->property("visible").toBool());
        // The dialog is not operated by mouse: the test sets the chosen file itself and then emits
        // the signal that accepting it would emit. The file has to be set first, because the
        // handler reads it when the signal arrives.
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(path));
        QMetaObject::invokeMethod(dialog, "accepted");
    }

    // A 60-megapixel picture takes a second or more to decode. Meanwhile the window goes on
    // answering and says what is going on, and the add button is out of reach.
    void largeImageDecodesWhileTheWindowAnswers() {
        _f = std::make_unique<AccountsFixture>(
            QList<OtpAccount>{totpAccount(u"GitHub"_s, u"jan"_s)});
        AccountsScreenState *accounts = state(showScreen());
        const QTemporaryDir folder;
        const QString path = folder.filePath(u"zrzut.png"_s);
        const QString link = u"otpauth://totp/Bank:jan@example.com?secret=JBFHX9CSUMMI2IFV"
                             u"&issuer=Bank"_s;
        {
            // The inner block ends before the decoding starts, which closes the file, so that its
            // buffered bytes are on disk, and frees the large bitmap.
            const QImage image = qr_images::monochrome({10000, 6000}, {4600, 2600}, link);
            QFile file(path);
            const QByteArray bytes = qr_images::encoded(image, "PNG");
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }

        const TicksWhileDecoding ticks(*accounts);
        addFromImage(path);

        QTRY_VERIFY(accounts->decoding());
        QTRY_VERIFY(isShown(item(u"decoding"_s)));
        QCOMPARE(text(u"decodingText"_s), u"Szukam kodu QR…"_s);
        QVERIFY(isShown(item(u"decodingIndicator"_s)));
        QVERIFY(!isShown(item(u"addButton"_s)));
        // The usual limit of five seconds could be too short for this picture on a slow machine.
        // The fixture's clock is not moved in this test, so the search's own time limit does not
        // cut it short.
        QTRY_VERIFY_WITH_TIMEOUT(!accounts->decoding(), 120'000);
        // Decoding on the UI thread would let no tick through before it ends.
        QVERIFY2(ticks.count >= 5, qPrintable(QString::number(ticks.count)));

        QTRY_COMPARE(text(u"noticeText"_s), u"Dodano: \u2068Bank\u2069"_s);
        QCOMPARE(_f->repository.accounts().size(), 2);
        QVERIFY(isShown(item(u"addButton"_s)));
        QVERIFY(!isShown(item(u"decoding"_s)));
        QVERIFY(!isShown(item(u"option_image"_s)));
    }

    // A picture that would keep the QR decoder busy for minutes: the window answers all the
    // while, and the search ends at its time limit, when the user stops it ("Anuluj" or
    // Escape) or when the screen goes (locked), with the decoder's process gone.
    void slowImageEndsWhileTheWindowAnswers_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("notice");
        // The time limit is the only ending that tells the user something. The others are the
        // user's own doing, so an empty notice here means that none may show.
        QTest::newRow("time limit")
            << u"time limit"_s << u"Nie udało się odczytać kodu QR z tego obrazu."_s;
        QTest::newRow("Anuluj") << u"cancel"_s << QString();
        QTest::newRow("Escape") << u"escape"_s << QString();
        QTest::newRow("screen gone") << u"screen gone"_s << QString();
    }
    void slowImageEndsWhileTheWindowAnswers() {
        QFETCH(QString, end);
        QFETCH(QString, notice);
        _f = std::make_unique<AccountsFixture>(
            QList<OtpAccount>{totpAccount(u"GitHub"_s, u"jan"_s)});
        AccountsScreenState *accounts = state(showScreen());
        const QTemporaryDir folder;
        const QString path = folder.filePath(u"kafelki.png"_s);
        QVERIFY(qr_images::finderTiles({300, 300}).save(path));

        const TicksWhileDecoding ticks(*accounts);
        addFromImage(path);
        QTRY_VERIFY(isShown(item(u"decoding"_s)));
        QCOMPARE(text(u"decodingText"_s), u"Szukam kodu QR…"_s);
        QCOMPARE(quenvo::test::accessibleName(item(u"cancelDecodingButton"_s)), u"Anuluj"_s);
        // Exactly one process must be running before the search is ended; otherwise the later
        // check for zero would pass without showing that anything was stopped.
        QCOMPARE(runningDecoders(), 1);
        // Ten ticks of 16 ms mean that the loop kept turning for at least about 160 ms of
        // decoding.
        QTRY_VERIFY(ticks.count >= 10);
        QVERIFY(!isShown(item(u"noticeText"_s)));

        // Reaches the limit by moving the fixture's clock by five seconds, so the test does not
        // wait for it. One of these four branches applies in each data row.
        if (end == u"time limit"_s) _f->time.advance(5000ms);
        if (end == u"cancel"_s) click(window(), item(u"cancelDecodingButton"_s));
        if (end == u"escape"_s) QTest::keyClick(window(), Qt::Key_Escape);
        if (end == u"screen gone"_s) {
            // Without the screen there is no window left to ask, so only the end of the process is
            // checked, and the test returns before the checks on items.
            _harness.reset();
            QTRY_COMPARE(runningDecoders(), 0);
            return;
        }
        QTRY_VERIFY(!accounts->decoding());
        QTRY_VERIFY(isShown(item(u"addButton"_s)));
        QVERIFY(!isShown(item(u"decoding"_s)));
        QTRY_COMPARE(runningDecoders(), 0);
        // The flow has gone on past its notice, if any, by the time the search ends.
        if (notice.isEmpty()) {
            QVERIFY(!_harness->host()->noticeVisible());
        } else {
            QTRY_COMPARE(text(u"noticeText"_s), notice);
        }
        QCOMPARE(_f->repository.accounts().size(), 1);
    }

    void emptyStateWhileDecoding() {
        _f = std::make_unique<AccountsFixture>();
        showScreen();
        QQuickItem *empty = item(u"emptyState"_s);
        // The item is known here only as a QQuickItem, whose class does not declare this signal,
        // so it has to be connected by name.
        QSignalSpy cancelled(empty, SIGNAL(cancelDecodingRequested()));
        // Sets the state directly on the item and decodes nothing, so only the empty state's own
        // display and its cancel signal are tested.
        empty->setProperty("decoding", true);
        QVERIFY(isShown(item(u"decodingFirst"_s)));
        QCOMPARE(text(u"decodingText"_s), u"Szukam kodu QR…"_s);
        QVERIFY(!isShown(item(u"addFirstButton"_s)));
        click(window(), item(u"cancelDecodingButton"_s));
        QCOMPARE(cancelled.size(), 1);
        empty->setProperty("decoding", false);
        QCOMPARE(text(u"addFirstButton"_s), u"Dodaj pierwsze konto"_s);
        QVERIFY(isShown(item(u"addFirstButton"_s)));
        QVERIFY(!isShown(item(u"decodingFirst"_s)));
    }

    // Everything on the screen from the keyboard: typing searches, the arrows move a ring
    // through the rows, Enter copies, F2, Delete and Shift+F10 or the Menu key open the rename
    // dialog, the delete question and the menu for the ringed row; Ctrl+N, Ctrl+F and Ctrl+L.
    void keyboardOnly() {
        _f = std::make_unique<AccountsFixture>(QList<OtpAccount>{
            hotpAccount(u"Bank"_s, u"anna"_s, 1), totpAccount(u"GitHub"_s, u"jan"_s)});
        AccountsScreenState *accounts = state(showScreen());
        QTRY_VERIFY(item(u"accountList"_s)->hasActiveFocus());
        QVERIFY(!isShown(item(u"searchField"_s)));
        // The list has the focus from the start, yet no row is ringed until an arrow key is used.
        QVERIFY(!ringed(0) && !ringed(1));

        // Two accounts: the field appears for typing all the same, and Escape takes it away.
        typeKeys("gi");
        QTRY_VERIFY(isShown(item(u"searchField"_s)));
        QVERIFY(item(u"searchField"_s)->hasActiveFocus());
        // The first letter was typed while the list had the focus. It must end up in the field
        // together with the second one, which arrives after the focus has moved.
        QCOMPARE(text(u"searchField"_s), u"gi"_s);
        QTRY_VERIFY(!tile(0));
        QTest::keyClick(window(), 't');
        QCOMPARE(accounts->search(), u"git"_s);
        key(Qt::Key_Escape);
        QVERIFY(!isShown(item(u"searchField"_s)));
        QCOMPARE(accounts->search(), QString());
        QVERIFY(rowsShown());

        // Enter on a search that found one account copies its code.
        typeKeys("ban");
        QTRY_VERIFY(!tile(1));
        key(Qt::Key_Return);
        QTRY_COMPARE(_f->systemClipboard.text, u"287082"_s);
        key(Qt::Key_Escape);
        QVERIFY(rowsShown());

        key(Qt::Key_Down);
        QTRY_VERIFY(ringed(0));
        QVERIFY(!ringed(1));
        key(Qt::Key_Down);
        QTRY_VERIFY(ringed(1));
        QVERIFY(!ringed(0));
        // Down on the last row stays there and does not wrap round to the first.
        key(Qt::Key_Down);
        QVERIFY(ringed(1));
        key(Qt::Key_Up);
        QTRY_VERIFY(ringed(0));
        // The same code was already copied through the search, so the old text has to be cleared
        // for the next comparison to prove a new copy.
        _f->systemClipboard.text.clear();
        key(Qt::Key_Return);
        QTRY_COMPARE(_f->systemClipboard.text, u"287082"_s);
        QTRY_VERIFY(isShown(item(u"noticeText"_s)));

        key(Qt::Key_F2);
        QVERIFY(opened(u"renameDialog"_s));
        QVERIFY(item(u"issuerField"_s)->hasActiveFocus());
        // Tab goes top to bottom, then along the buttons.
        for (const QString &next : {u"nameField"_s, u"cancelButton"_s, u"saveButton"_s}) {
            key(Qt::Key_Tab);
            QTRY_VERIFY2(item(next)->hasActiveFocus(), qPrintable(next));
        }
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"renameDialog"_s));
        // Back on the row it was on.
        QTRY_VERIFY(ringed(0));

        key(Qt::Key_Delete);
        QVERIFY(opened(u"confirmDialog"_s));
        QCOMPARE(text(u"dialogTitle"_s), u"Usunąć „\u2068Bank\u2069”?"_s);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"confirmDialog"_s));
        // Escape answers the question with no, so both accounts are still there.
        QCOMPARE(_f->repository.accounts().size(), 2);

        key(Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(opened(u"accountMenu"_s));
        QCOMPARE(text(u"menuTitle"_s), u"\u2068Bank\u2069"_s);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"accountMenu"_s));
        key(Qt::Key_Menu);
        QVERIFY(opened(u"accountMenu"_s));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"accountMenu"_s));

        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(item(u"searchField"_s)->hasActiveFocus());
        // From the search field, Down leads into the list and rings its first row.
        key(Qt::Key_Down);
        QTRY_VERIFY(ringed(0));

        key(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(opened(u"addAccountSheet"_s));
        // The sheet starts on its first row; the arrows move between them.
        QTRY_VERIFY(item(u"option_image"_s)->hasActiveFocus());
        key(Qt::Key_Down);
        QTRY_VERIFY(item(u"option_paste"_s)->hasActiveFocus());
        key(Qt::Key_Up);
        QTRY_VERIFY(item(u"option_image"_s)->hasActiveFocus());
        // Behind the sheet the screen's keys rest.
        key(Qt::Key_L, Qt::ControlModifier);
        // The first Ctrl+L must have no effect while the sheet is open. The same keys lock the app
        // once it has closed, which shows that the sheet was what held them back.
        QCOMPARE(_f->lockService->state(), quenvo::AppLockState::unlocked);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"addAccountSheet"_s));
        key(Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(_f->lockService->state(), quenvo::AppLockState::locked);
    }

    // Ctrl+V with a picture on the clipboard adds its account as a picked picture would; a
    // link opens the paste dialog holding it; anything else is named.
    void pasteOnTheScreen_data() {
        QTest::addColumn<QString>("content");
        QTest::newRow("PNG of a screenshot tool") << u"png"_s;
        QTest::newRow("bitmap") << u"bitmap"_s;
        QTest::newRow("link") << u"link"_s;
        QTest::newRow("other text") << u"text"_s;
    }
    void pasteOnTheScreen() {
        QFETCH(QString, content);
        _f = std::make_unique<AccountsFixture>(
            QList<OtpAccount>{totpAccount(u"GitHub"_s, u"jan"_s)});
        showScreen();
        const QImage image = qr_images::monochrome({800, 600}, {200, 100}, bankLink);
        // The clipboard takes ownership of this object in setMimeData(), so the test must not
        // delete it. It holds one format per data row, which decides the path that the paste
        // takes.
        auto *data = new QMimeData;
        if (content == u"png"_s) data->setData(u"image/png"_s, qr_images::encoded(image, "PNG"));
        if (content == u"bitmap"_s) data->setImageData(image);
        // The spaces and the newline stand for a carelessly copied link. The dialog shows them
        // unchanged, and the link is still accepted when Enter is pressed.
        if (content == u"link"_s) data->setText(u"  "_s + bankLink + u"\n"_s);
        if (content == u"text"_s) data->setText(u"zwykły tekst"_s);
        QGuiApplication::clipboard()->setMimeData(data);
        // Ctrl+V goes to the item with the focus, so the list must have it before the key is sent.
        QTRY_VERIFY(item(u"accountList"_s)->hasActiveFocus());
        key(Qt::Key_V, Qt::ControlModifier);
        if (content == u"text"_s) {
            QTRY_COMPARE(text(u"noticeText"_s),
                         u"W schowku nie ma obrazu z kodem QR ani linku otpauth://."_s);
            QVERIFY(!shown(u"pasteLinkDialog"_s));
            return;
        }
        if (content == u"link"_s) {
            QVERIFY(opened(u"pasteLinkDialog"_s));
            QCOMPARE(text(u"linkField"_s), u"  "_s + bankLink + u"\n"_s);
            QVERIFY(item(u"linkField"_s)->hasActiveFocus());
            // Enter in the field is the dialog's "Dodaj".
            key(Qt::Key_Return);
        }
        QTRY_COMPARE(text(u"noticeText"_s), u"Dodano: \u2068Bank\u2069"_s);
        QCOMPARE(_f->repository.accounts().size(), 2);
    }

    // An image file dropped on the window, as one picked; a file that is no picture says so.
    void droppedFiles() {
        _f = std::make_unique<AccountsFixture>();
        AccountsScreenState *accounts = state(showScreen());
        const QTemporaryDir folder;
        const QString picture = folder.filePath(u"zrzut.png"_s);
        QVERIFY(qr_images::monochrome({400, 300}, {50, 20}, bankLink, 4).save(picture));
        const QString other = folder.filePath(u"notatka.txt"_s);
        {
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("nie obraz") > 0);
        }
        // Calls the drop handler directly, without simulating a drag. A web address alone is
        // refused, a local file without a code is reported as such, and in a mixed drop the web
        // address is passed over for the local picture. The three notices differ, so one left over
        // from an earlier drop cannot satisfy the next check.
        accounts->filesDropped({QUrl(u"https://example.com/a.png"_s)});
        QTRY_COMPARE(text(u"noticeText"_s), u"Upuść plik obrazu z kodem QR."_s);
        accounts->filesDropped({QUrl::fromLocalFile(other)});
        QTRY_COMPARE(text(u"noticeText"_s), u"Nie znaleziono kodu QR na obrazie."_s);
        accounts->filesDropped(
            {QUrl(u"https://example.com/a.png"_s), QUrl::fromLocalFile(picture)});
        QTRY_COMPARE(text(u"noticeText"_s), u"Dodano: \u2068Bank\u2069"_s);
        QCOMPARE(_f->repository.accounts().size(), 1);
    }

    void deleteThroughLongPress() {
        _f = std::make_unique<AccountsFixture>(fourAccounts());
        showScreen();
        const QString id = _f->repository.accounts().first().id();
        QQuickItem *row = tile(0);
        const QPoint centre =
            row->mapToScene(QPointF(row->width() / 3, row->height() / 2)).toPoint();
        // The button is held while QTRY_VERIFY runs the event loop, which gives the long press the
        // time it needs. The clipboard is checked after the release, because that is when a plain
        // click would have copied the code.
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY(isShown(item(u"deleteEntry"_s)));
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centre);
        // A long press opens the menu and copies nothing.
        QVERIFY(_f->systemClipboard.writes.isEmpty());
        QTRY_VERIFY(
            _harness->host()->findChild<QObject *>(u"accountMenu"_s)->property("opened").toBool());
        click(window(), item(u"deleteEntry"_s));
        QTRY_VERIFY(isShown(item(u"confirmButton"_s)));
        QCOMPARE(text(u"dialogTitle"_s), u"Usunąć „\u2068GitHub\u2069”?"_s);
        QTRY_VERIFY(_harness->host()
                        ->findChild<QObject *>(u"confirmDialog"_s)
                        ->property("opened")
                        .toBool());
        click(window(), item(u"confirmButton"_s));
        QTRY_VERIFY(!_f->stored(id));
        QTRY_COMPARE(_f->repository.accounts().size(), 3);
        // Down from four accounts to three, the list no longer shows the search field.
        QVERIFY(!isShown(item(u"searchField"_s)));
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so the generated moc code
// has to be included after it; without it the program would not link.
QTEST_MAIN(TestAccountsViews)
#include "test_accounts_views.moc"

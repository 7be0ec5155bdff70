/*
 * Tests the accounts screen's state object and its list model without a window, over fake
 * services, a fake UI host and virtual time. A typical test fills an AccountsFixture, queues in
 * the host the answers its dialogs will get, attaches a screen with screenOver(), acts on it and
 * then checks the model, the repository, the clipboard and the host's requests and notices. Flows
 * that return a task are run to their end with runTask(). Slots that return nothing are followed
 * by settle() or a QTRY_ macro where their result needs the event loop. Tests of the row values
 * use an AccountListModel alone and set its time themselves.
 */
#include "accounts/account_avatar.h"
#include "accounts/account_list_model.h"
#include "accounts/accounts_screen_state.h"
#include "accounts_fixture.h"
#include "framework/async_callback.h"
#include "screen_fixture.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include <exception>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::AccountListModel;
using quenvo::AccountsScreenState;
using quenvo::DateTime;
using quenvo::OtpAccount;
using quenvo::UiHost;
using quenvo::test::AccountsFixture;
using quenvo::test::FakeUiHost;
using quenvo::test::hotpAccount;
using quenvo::test::runTask;
using quenvo::test::totpAccount;
using Operation = quenvo::test::MemoryKeyValueStore::Operation;

namespace {

// 2023-11-14T22:13:20Z, 20 s into a TOTP step of 30 s.
const DateTime start = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000, true);

// The tests declare the fixture and the host before the screen, so that the screen is destroyed
// first, while what it was attached to still exists. Keep that order in new tests.
std::unique_ptr<AccountsScreenState> screenOver(AccountsFixture &f, FakeUiHost &host) {
    auto screen = std::make_unique<AccountsScreenState>();
    screen->attach(*f.services, host);
    return screen;
}

// The menu sheet answers with the choice as an int, so a queued answer has to have the same form.
QVariant menuChoice(AccountsScreenState::MenuChoice choice) {
    return QVariant(int(choice));
}

// Gives the rows in the model's order as "issuer/name", so one comparison checks content, filter
// and order. An account without an issuer starts with the slash, as in "/Github-backup".
QStringList titles(const AccountListModel &model) {
    QStringList shown;
    for (const OtpAccount &account : model.accounts())
        shown.append(account.issuer() + u'/' + account.name());
    return shown;
}

// Asks through index() and data(), the way a view does, so the tests see the values a delegate
// would get.
QVariant row(const AccountListModel &model, int index, AccountListModel::Role role) {
    return model.data(model.index(index), role);
}

// Lets flows that resume from the event loop run to their end.
void settle() {
    // Several rounds, as one step of a flow may post the event that the next step waits for.
    // processEvents() does not wait for new events, so a result that takes longer needs
    // QTRY_COMPARE or QTRY_VERIFY instead.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The space before "s" is a no-break space, U+00A0. The notices are compared exactly, so an
// ordinary space here would fail the tests.
const QString copyNotice = u"Skopiowano kod. Schowek zostanie wyczyszczony za 30\u00a0s."_s;
// The store's reason says what to do; without one, the notice says to try again.
const QString saveFailed =
    u"Nie udało się zapisać zmian. "_s + quenvo::test::MemoryKeyValueStore::failure;
const QString saveFailedWithoutReason = u"Nie udało się zapisać zmian. Spróbuj ponownie."_s;

} // namespace

// The class has no data members: what a test needs it builds locally, so tests can run alone or in
// any order. A slot named with _data supplies the rows for the test of the same name.
class TestAccountsScreenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once, after the last test and before main() returns, so the joining
    // happens while the application object still exists.
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // Each row is searched over the same four accounts; `shown` lists the expected titles in the
    // repository's order.
    void search_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{u"GitHub/jan"_s, u"Google/gitara@x.pl"_s, u"Bank/anna"_s,
                              u"/Github-backup"_s};
        QTest::newRow("empty shows all") << QString() << all;
        QTest::newRow("only spaces shows all") << u"   "_s << all;
        QTest::newRow("GIT with spaces, issuer or name, any case")
            << u"  GIT "_s
            << QStringList{u"GitHub/jan"_s, u"Google/gitara@x.pl"_s, u"/Github-backup"_s};
        QTest::newRow("inside a word")
            << u"hub"_s << QStringList{u"GitHub/jan"_s, u"/Github-backup"_s};
        QTest::newRow("name only") << u"ANNA"_s << QStringList{u"Bank/anna"_s};
        QTest::newRow("nothing") << u"xyz"_s << QStringList();
        // Trimming touches the ends alone. The space inside "git hub" stays part of the search, so
        // GitHub does not match.
        QTest::newRow("inner spaces count") << u"git hub"_s << QStringList();
    }
    void search() {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        AccountsFixture f(
            {totpAccount(u"GitHub"_s, u"jan"_s), totpAccount(u"Google"_s, u"gitara@x.pl"_s),
             totpAccount(u"Bank"_s, u"anna"_s), totpAccount(QString(), u"Github-backup"_s)});
        FakeUiHost host;
        auto screen = screenOver(f, host);
        screen->setSearch(search);
        QCOMPARE(titles(*screen->model()), shown);
        // With four accounts present, an empty list can come from the search alone, which is what
        // noResults() reports. An empty repository is a different case, checked in
        // emptyAndNotLoaded().
        QCOMPARE(screen->noResults(), shown.isEmpty());
        // The field stays while there are 4 accounts, whatever it finds.
        QVERIFY(screen->searchShown());
    }

    // Checks both sides of the limit: three accounts hide the search field and a fourth shows it.
    // The account is added and removed while the screen is attached, so the screen has to follow
    // the repository's changes by itself.
    void searchFieldFromFourAccounts() {
        AccountsFixture f({totpAccount(u"A"_s, u"a"_s), totpAccount(u"B"_s, u"b"_s),
                           totpAccount(u"C"_s, u"c"_s)});
        FakeUiHost host;
        auto screen = screenOver(f, host);
        QCOMPARE(screen->accountCount(), 3);
        QVERIFY(!screen->searchShown());
        const OtpAccount fourth = totpAccount(u"D"_s, u"d"_s);
        runTask(f.repository.add(fourth));
        QVERIFY(screen->searchShown());

        // Down to 3 with a search set: the field goes, the filter stays.
        screen->setSearch(u"b"_s);
        runTask(f.repository.remove(fourth.id()));
        QVERIFY(!screen->searchShown());
        QCOMPARE(titles(*screen->model()), QStringList{u"B/b"_s});
    }

    // Keeps three states apart: loaded without accounts, loaded with one, and not loaded. An empty
    // list that did load must not count as a search without results, and unloading must clear the
    // rows although an account had been added.
    void emptyAndNotLoaded() {
        AccountsFixture f;
        FakeUiHost host;
        auto screen = screenOver(f, host);
        QVERIFY(screen->loaded());
        QCOMPARE(screen->accountCount(), 0);
        QVERIFY(!screen->noResults());
        runTask(f.repository.add(totpAccount(u"GitHub"_s, u"jan"_s)));
        QCOMPARE(screen->model()->rowCount(), 1);
        f.repository.unload();
        QVERIFY(!screen->loaded());
        QCOMPARE(screen->model()->rowCount(), 0);
    }

    // The ticker runs every 250 ms and publishes each new second within that time.
    void codesAdvanceWithinAQuarterSecond() {
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s)});
        // 2.1 s before a step begins.
        f.time.advance(7900ms);
        // The screen is made after the clock has moved, so its ticks fall at 150, 400, 650 and 900
        // ms within a second. The checks below depend on this phase.
        FakeUiHost host;
        auto screen = screenOver(f, host);
        const AccountListModel &model = *screen->model();
        // The spy starts after attach(), so it counts the seconds published from here on and not
        // the first reading.
        QSignalSpy seconds(screen.get(), &AccountsScreenState::nowChanged);
        const QString firstCode = row(model, 0, AccountListModel::CodeRole).toString();
        // 20 s + 7.9 s is 27.9 s into the step. The 2.1 s left are shown as 3, since a second that
        // has begun counts in full, and that is few enough to be marked as expiring.
        QCOMPARE(row(model, 0, AccountListModel::RemainingRole).toLongLong(), 3);
        QVERIFY(row(model, 0, AccountListModel::ExpiringRole).toBool());

        // One second holds four ticks, but just the tick 250 ms from here meets a new second, so
        // the signal comes once.
        f.time.advance(1000ms);
        QCOMPARE(seconds.size(), 1);
        QCOMPARE(row(model, 0, AccountListModel::RemainingRole).toLongLong(), 2);
        f.time.advance(1000ms);
        QCOMPARE(row(model, 0, AccountListModel::RemainingRole).toLongLong(), 1);
        QCOMPARE(row(model, 0, AccountListModel::CodeRole).toString(), firstCode);
        // The step begins; the new code shows within the next quarter second.
        f.time.advance(100ms);
        // The clock stands exactly on the step's start and the last tick was 100 ms ago, so the
        // old code is still shown. The next tick, 150 ms later, brings the new one.
        QCOMPARE(row(model, 0, AccountListModel::CodeRole).toString(), firstCode);
        f.time.advance(250ms);
        QVERIFY(row(model, 0, AccountListModel::CodeRole).toString() != firstCode);
        QCOMPARE(row(model, 0, AccountListModel::RemainingRole).toLongLong(), 30);
        QVERIFY(!row(model, 0, AccountListModel::ExpiringRole).toBool());
        // The last tick came at 10.15 s after `start`, 150 ms past the boundary, and now() keeps
        // that tick's time although the clock has gone on to 10.25 s.
        QVERIFY(qAbs(screen->now().microsecondsSinceEpoch() -
                     (start.microsecondsSinceEpoch() + 10'000'000)) <= 250'000);
        // Once per second, not once per tick.
        QCOMPARE(seconds.size(), 3);
        f.time.advance(10s);
        // The 3 seconds so far and 10 more. One signal for each tick would have given 40 in these
        // ten seconds alone.
        QCOMPARE(seconds.size(), 13);

        // A jump of the wall clock shows at the next tick.
        f.time.suspend(60s);
        f.time.advance(250ms);
        // The overdue tick publishes the jump as a single change, not as 60. A second tick falls
        // due within the same advance() but finds the same second and stays silent.
        QCOMPARE(seconds.size(), 14);
        // The ticker goes with the screen.
        screen.reset();
        // Nothing else in this test leaves a timer behind, so 0 means that the ticker was stopped
        // by the screen's destruction. A timer left running would call into an object that is
        // gone.
        QCOMPARE(f.time.pendingTimers(), 0);
    }

    // Remaining time is counted in whole seconds, rounded up, and progress is that number divided
    // by the period, so it moves in steps. The rows for six and five seconds hold the limit from
    // both sides: a code is expiring from 5 s down.
    void rowValues_data() {
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<qint64>("period");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("expiring");
        QTest::newRow("first second of a step")
            << qint64(0) << qint64(30) << qint64(30) << 1.0 << false;
        // 24.5 s into a step leave 5.5 s, shown as 6 and therefore not yet expiring; half a second
        // later the next row has exactly 5.
        QTest::newRow("six left") << qint64(24'500) << qint64(30) << qint64(6) << 6 / 30.0 << false;
        QTest::newRow("five left") << qint64(25'000) << qint64(30) << qint64(5) << 5 / 30.0 << true;
        // The last millisecond of the step still shows 1, not 0.
        QTest::newRow("last second")
            << qint64(29'999) << qint64(30) << qint64(1) << 1 / 30.0 << true;
        // With a period of 60 the progress is taken from that period, not from 30: 10 / 60.
        QTest::newRow("period 60")
            << qint64(50'000) << qint64(60) << qint64(10) << 10 / 60.0 << false;
    }
    void rowValues() {
        QFETCH(qint64, offsetMs);
        QFETCH(qint64, period);
        QFETCH(qint64, remaining);
        QFETCH(double, progress);
        QFETCH(bool, expiring);
        // The model alone, without screen or ticker: the test hands it the time, so an exact
        // millisecond of a step can be checked.
        AccountListModel model;
        model.setAccounts({totpAccount(u"GitHub"_s, u"jan"_s, 6, period)});
        // 1,700,000,040 s begins a step of 30 s and one of 60 s.
        model.setNow(start.addSeconds(40).addMicroseconds(offsetMs * 1000));
        QCOMPARE(row(model, 0, AccountListModel::RemainingRole).toLongLong(), remaining);
        QCOMPARE(row(model, 0, AccountListModel::ProgressRole).toDouble(), progress);
        QCOMPARE(row(model, 0, AccountListModel::ExpiringRole).toBool(), expiring);
    }

    // The expected codes are the tail of one number, as a code is the truncated value modulo a
    // power of ten: 94287082, then 4287082, then 287082. The shown form is split into two groups,
    // while the label spells the digits one by one.
    void shownCodesAndLabels_data() {
        QTest::addColumn<qint64>("digits");
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("label");
        // RFC 6238, SHA-1, T = 59 s: 94287082.
        QTest::newRow("8 digits as 4 + 4")
            << qint64(8) << u"GitHub"_s << u"9428 7082"_s
            << u"GitHub jan, kod 9 4 2 8 7 0 8 2. Stuknij, aby skopiować."_s;
        QTest::newRow("7 digits as 3 + 4")
            << qint64(7) << u"GitHub"_s << u"428 7082"_s
            << u"GitHub jan, kod 4 2 8 7 0 8 2. Stuknij, aby skopiować."_s;
        // The title and the subtitle are joined with a space. The name moves up to be the title
        // here and the subtitle is empty, which leaves the space before the comma in the label.
        QTest::newRow("6 digits, empty issuer: name as title, empty subtitle")
            << qint64(6) << QString() << u"287 082"_s
            << u"jan , kod 2 8 7 0 8 2. Stuknij, aby skopiować."_s;
    }
    void shownCodesAndLabels() {
        QFETCH(qint64, digits);
        QFETCH(QString, issuer);
        QFETCH(QString, shown);
        QFETCH(QString, label);
        AccountListModel model;
        model.setAccounts({totpAccount(issuer, u"jan"_s, digits)});
        model.setNow(DateTime::fromMicrosecondsSinceEpoch(59'000'000, true));
        QCOMPARE(row(model, 0, AccountListModel::ShownCodeRole).toString(), shown);
        QCOMPARE(row(model, 0, AccountListModel::AccessibleLabelRole).toString(), label);
    }

    // The code read once per step is the one of the step now shown, whichever way time moves.
    void codeFollowsTheTimeStep() {
        AccountListModel model;
        model.setAccounts({totpAccount(u"GitHub"_s, u"jan"_s, 8)});
        // RFC 6238, SHA-1: each instant with the code of its step.
        const std::pair<qint64, const char16_t *> readings[] = {
            {59, u"94287082"},         {31, u"94287082"},         {1111111109, u"07081804"},
            {1111111111, u"14050471"}, {1111111109, u"07081804"}, {59, u"94287082"},
        };
        // 59 and 31 both lie in step 1, while 1111111109 and 1111111111 are two seconds apart but
        // in steps 37037036 and 37037037. The last two readings go back in time, so a code kept
        // from a later step would be caught.
        for (const auto &[seconds, code] : readings) {
            model.setNow(DateTime::fromMicrosecondsSinceEpoch(seconds * 1'000'000, true));
            QCOMPARE(row(model, 0, AccountListModel::CodeRole).toString(),
                     QString::fromUtf16(code));
        }
    }

    void hotpRowHasNoCountdown() {
        AccountListModel model;
        model.setAccounts({hotpAccount(u"Bank"_s, u"anna"_s, 1)});
        model.setNow(start.addSeconds(28));
        // Counter 1 of the RFC 4226 key gives 287082. The time set above plays no part in a
        // counter-based code.
        QCOMPARE(row(model, 0, AccountListModel::CodeRole).toString(), u"287082"_s);
        QVERIFY(row(model, 0, AccountListModel::HotpRole).toBool());
        QVERIFY(!row(model, 0, AccountListModel::ExpiringRole).toBool());
    }

    // Rows keep their identity: a change above a row moves it, nothing is rebuilt.
    void rowsKeyedByIdentifier() {
        const OtpAccount a = totpAccount(u"A"_s, u"a"_s);
        const OtpAccount b = totpAccount(u"B"_s, u"b"_s);
        const OtpAccount c = totpAccount(u"C"_s, u"c"_s);
        AccountListModel model;
        model.setAccounts({a, b, c});
        // The spies are made after the first setAccounts(), so they see the two updates below and
        // not the initial fill.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);

        // Leaving out the first account must give a single removal at row 0. Argument 1 of the
        // signal is the first row removed; argument 0 is the parent.
        model.setAccounts({b, c});
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        // The copy has a new issuer but keeps the identifier of c, so the model has to treat it as
        // the same row with new content.
        const OtpAccount renamed = c.copyWith(u"C2"_s);
        model.setAccounts({a, b, renamed});
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        // B has moved but not changed and gets no signal. C's change is reported for row 2, its
        // place after A has been inserted again.
        QCOMPARE(changedRows.size(), 1);
        QCOMPARE(changedRows.at(0).at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(titles(model), (QStringList{u"A/a"_s, u"B/b"_s, u"C2/c"_s}));
        // A reset would give the right titles too, but a view would then lose its rows' state, so
        // it is ruled out separately.
        QCOMPARE(resets.size(), 0);
    }

    void copyFromRow() {
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s)});
        FakeUiHost host;
        auto screen = screenOver(f, host);
        const QString id = f.repository.accounts().first().id();
        const QString code = row(*screen->model(), 0, AccountListModel::CodeRole).toString();
        // Clicking the same row twice copies twice, and both copies are announced; the second is
        // not dropped as a repeat.
        screen->rowClicked(id);
        screen->rowClicked(id);
        // rowClicked() gives back no task to wait for, so the event loop has to run before the
        // clipboard is checked.
        settle();
        QCOMPARE(f.systemClipboard.text, code);
        QCOMPARE(host.notices.size(), 2);
        QCOMPARE(host.notices.last().message, copyNotice);
        QCOMPARE(host.notices.last().duration, quenvo::copyNoticeDuration);

        // The failure is set for one write, the one that copy() makes below. The text put there by
        // the user must survive it.
        f.systemClipboard.failNextWrite();
        f.systemClipboard.userCopies(u"other"_s);
        // A failed copy is told through a notice and not thrown, so runTask() returns normally; an
        // exception from it would fail the test.
        runTask(screen->copy(code));
        QCOMPARE(f.systemClipboard.text, u"other"_s);
        QCOMPARE(host.notices.last().message, u"Nie udało się skopiować kodu. Spróbuj ponownie."_s);
    }

    void menuCopiesHotpWithoutAdvancing() {
        const OtpAccount account = hotpAccount(u"Bank"_s, u"anna"_s, 1);
        AccountsFixture f({account});
        FakeUiHost host;
        // The answer is queued before the menu opens. With copying chosen, the menu's flow can
        // then run through to its end inside runTask().
        host.answers.push_back(menuChoice(AccountsScreenState::MenuChoice::copy));
        auto screen = screenOver(f, host);
        const QString id = f.repository.accounts().first().id();
        runTask(screen->menu(*f.stored(id)));
        QCOMPARE(host.requests.size(), 1);
        QCOMPARE(host.requests.first().presentation, UiHost::Presentation::sheet);
        // U+2068 and U+2069 isolate the name, so that right-to-left text in it cannot reorder the
        // text around it. They are part of the expected value.
        QCOMPARE(host.requests.first().properties.value(u"title"_s).toString(),
                 u"\u2068Bank\u2069"_s);
        QCOMPARE(host.requests.first().properties.value(u"subtitle"_s).toString(),
                 u"\u2068anna\u2069"_s);
        QCOMPARE(host.requests.first().properties.value(u"avatarLetter"_s).toString(), u"B"_s);
        QCOMPARE(f.systemClipboard.text, u"287082"_s);
        // Copying from the menu leaves the counter at 1, so the code on the clipboard stays the
        // one that the row shows.
        QCOMPARE(f.stored(id)->counter(), 1);
        QCOMPARE(host.notices.last().message, copyNotice);

        // Closing the sheet otherwise chooses nothing.
        host.answers.push_back(std::nullopt);
        runTask(screen->menu(*f.stored(id)));
        // The requests add up over the test: the second sheet was opened, but the number of
        // notices stays at 1 because nothing was copied.
        QCOMPARE(host.requests.size(), 2);
        QCOMPARE(host.notices.size(), 1);
    }

    void renameFlow_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("name");
        // The rename dialog answers with a map of the two texts, just as typed; trimming them is
        // left to the screen.
        const auto texts = [](const QString &issuer, const QString &name) {
            return QVariant(QVariantMap{{u"issuer"_s, issuer}, {u"name"_s, name}});
        };
        QTest::newRow("trimmed") << texts(u"  GitLab "_s, u"\tjan.k "_s) << u"GitLab"_s
                                 << u"jan.k"_s;
        // Texts that are empty after trimming are accepted and stored, not replaced by the old
        // ones.
        QTest::newRow("both emptied") << texts(u" "_s, QString()) << QString() << QString();
        // Confirming without a change still counts as an answer: the test expects one write here,
        // and none for the cancelled row alone.
        QTest::newRow("unchanged") << texts(u"GitHub"_s, u"jan"_s) << u"GitHub"_s << u"jan"_s;
        // An invalid QVariant stands for cancelling. The test turns it into std::nullopt before
        // queueing it.
        QTest::newRow("cancelled") << QVariant() << u"GitHub"_s << u"jan"_s;
    }
    void renameFlow() {
        QFETCH(QVariant, answer);
        QFETCH(QString, issuer);
        QFETCH(QString, name);
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s), totpAccount(u"Bank"_s, u"x"_s)});
        FakeUiHost host;
        // The answers are used in the order they were queued: the first closes the menu, the
        // second the rename dialog.
        host.answers.push_back(menuChoice(AccountsScreenState::MenuChoice::rename));
        host.answers.push_back(answer.isValid() ? std::optional(answer) : std::nullopt);
        auto screen = screenOver(f, host);
        const OtpAccount before = f.repository.accounts().first();
        // Filling the fixture may have written to the store already, so the writes are counted
        // from here.
        const int writes = f.store.writes;
        runTask(screen->menu(before));

        QCOMPARE(host.requests.size(), 2);
        // Request 0 is the menu, so the dialog is request 1. Its fields must start out with the
        // account's current texts.
        const UiHost::Request &dialog = host.requests.at(1);
        QCOMPARE(dialog.component, quenvo::Component::renameDialog);
        QCOMPARE(dialog.properties.value(u"issuer"_s).toString(), u"GitHub"_s);
        QCOMPARE(dialog.properties.value(u"name"_s).toString(), u"jan"_s);
        const OtpAccount after = *f.stored(before.id());
        QCOMPARE(after.issuer(), issuer);
        QCOMPARE(after.name(), name);
        // Renaming replaces the stored account, so the secret is checked to have come through
        // unchanged, and below that no second account has appeared.
        QCOMPARE(after.secret(), before.secret());
        QCOMPARE(f.repository.accounts().size(), 2);
        QCOMPARE(f.store.writes, writes + (answer.isValid() ? 1 : 0));
        QCOMPARE(titles(*screen->model()).first(), issuer + u'/' + name);
        QVERIFY(host.notices.isEmpty());
    }

    // Two kinds of failed write: the store's own error, whose sentence goes into the notice, and a
    // foreign exception, whose text "unexpected" must not reach the user.
    void renameThatFailsToSaveKeepsTheName_data() {
        QTest::addColumn<bool>("storeSentence");
        QTest::addColumn<QString>("notice");
        QTest::newRow("the store's sentence") << true << saveFailed;
        QTest::newRow("an error that is not ours") << false << saveFailedWithoutReason;
    }
    void renameThatFailsToSaveKeepsTheName() {
        QFETCH(bool, storeSentence);
        QFETCH(QString, notice);
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s)});
        FakeUiHost host;
        // rename() is called directly, without the menu, so the dialog's answer is the one that
        // has to be queued.
        host.answers.push_back(QVariant(QVariantMap{{u"issuer"_s, u"X"_s}, {u"name"_s, u"y"_s}}));
        auto screen = screenOver(f, host);
        const OtpAccount before = f.repository.accounts().first();
        if (storeSentence)
            f.store.failNext(Operation::write);
        else
            f.store.failNext(Operation::write,
                             std::make_exception_ptr(std::runtime_error("unexpected")));
        runTask(screen->rename(before));
        // The stored name must still be the old one: a rename that was not saved may not show up
        // in the repository.
        QCOMPARE(f.stored(before.id())->issuer(), u"GitHub"_s);
        QCOMPARE(host.notices.last().message, notice);
    }

    // Answering no and dismissing the question are separate rows, as they reach the screen as
    // false and as no answer at all. Both must leave the account alone.
    void deleteFlow_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("Usuń") << QVariant(true) << true;
        QTest::newRow("Anuluj") << QVariant(false) << false;
        QTest::newRow("dismissed") << QVariant() << false;
    }
    void deleteFlow() {
        QFETCH(QVariant, answer);
        QFETCH(bool, removed);
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s), totpAccount(u"Bank"_s, u"x"_s)});
        FakeUiHost host;
        host.answers.push_back(menuChoice(AccountsScreenState::MenuChoice::remove));
        host.answers.push_back(answer.isValid() ? std::optional(answer) : std::nullopt);
        auto screen = screenOver(f, host);
        const OtpAccount account = f.repository.accounts().first();
        runTask(screen->menu(account));

        // The title names the account between Polish quotation marks, with the isolates around the
        // name as in the menu.
        QCOMPARE(host.lastTitle(), u"Usunąć „\u2068GitHub\u2069”?"_s);
        const QVariantMap &dialog = host.requests.last().properties;
        // Compared by its beginning, so the rest of the warning can be reworded without touching
        // this test.
        QVERIFY(dialog.value(u"text"_s).toString().startsWith(u"Zanim usuniesz konto, wyłącz"_s));
        QCOMPARE(dialog.value(u"cancelText"_s).toString(), u"Anuluj"_s);
        QCOMPARE(dialog.value(u"confirmText"_s).toString(), u"Usuń"_s);
        QVERIFY(dialog.value(u"destructive"_s).toBool());
        // Both the repository and the model are checked, so a row that vanishes while its account
        // is still stored would be noticed.
        QCOMPARE(f.stored(account.id()).has_value(), !removed);
        QCOMPARE(screen->model()->rowCount(), removed ? 1 : 2);
        QVERIFY(host.notices.isEmpty());
    }

    void deleteThatFailsToSaveKeepsTheAccount() {
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s)});
        FakeUiHost host;
        host.answers.push_back(QVariant(true));
        auto screen = screenOver(f, host);
        const OtpAccount account = f.repository.accounts().first();
        // Set after the fixture has been filled, just before the deletion, so that the failure
        // meets the deletion's write and not an earlier one.
        f.store.failNext(Operation::write);
        runTask(screen->deleteAccount(account));
        // The account has to stay both stored and listed. A row removed before the write was known
        // to have failed would be missing below.
        QVERIFY(f.stored(account.id()));
        QCOMPARE(screen->model()->rowCount(), 1);
        QCOMPARE(host.notices.last().message, saveFailed);
    }

    // Two clicks before the first write has finished: both count.
    void nextCodeTwiceQuickly() {
        AccountsFixture f({hotpAccount(u"Bank"_s, u"anna"_s, 0)});
        FakeUiHost host;
        auto screen = screenOver(f, host);
        const QString id = f.repository.accounts().first().id();
        // Counters 0, 1 and 2 of the RFC 4226 key give 755224, 287082 and 359152, so the code
        // shown tells which counter the row is at.
        QCOMPARE(row(*screen->model(), 0, AccountListModel::CodeRole).toString(), u"755224"_s);
        // With the write held back, the second click arrives while the first is still being saved.
        // Without this the first could be finished already and the overlap would go untested.
        f.store.hold(Operation::write);
        screen->nextClicked(id);
        screen->nextClicked(id);
        // The counter does not move before it has been saved. Two clicks that both worked from
        // this 0 would end at 1, and a click would be lost.
        QCOMPARE(f.stored(id)->counter(), 0);
        f.store.release();
        QTRY_COMPARE(f.stored(id)->counter(), 2);
        QCOMPARE(row(*screen->model(), 0, AccountListModel::CodeRole).toString(), u"359152"_s);
        // Looks into the stored text as well, since the right counter in memory would be gone at
        // the next start had it not been written.
        QVERIFY(f.store.entries.value(quenvo::StoreKeys::accounts).contains(u"\"counter\":2"_s));
        QVERIFY(host.notices.isEmpty());

        f.store.failNext(Operation::write);
        // The click that cannot be saved leaves the counter at 2 and the user hears of it.
        runTask(screen->next(id));
        QCOMPARE(f.stored(id)->counter(), 2);
        QCOMPARE(host.notices.last().message, saveFailed);
    }

    // A letter or digit typed on the list starts the search with it and shows the field, with
    // fewer than four accounts too, until Escape empties it; other keys' texts are not taken.
    void typingStartsTheSearch_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("search");
        QTest::newRow("letters add up") << QStringList{u"b"_s, u"A"_s} << u"bA"_s;
        QTest::newRow("a digit") << QStringList{u"7"_s} << u"7"_s;
        QTest::newRow("a Polish letter") << QStringList{u"ż"_s} << u"ż"_s;
        // U+1D400 takes two UTF-16 units, so the length of the text cannot decide whether it is a
        // single letter.
        QTest::newRow("a letter beyond 16 bits") << QStringList{u"\U0001D400"_s} << u"\U0001D400"_s;
        // None of these may be taken, which is why the row expects an empty search after all of
        // them. The last, "ab", consists of letters but is more than one character.
        QTest::newRow("space, punctuation, control, none")
            << QStringList{u" "_s, u"."_s, u"\t"_s, u"\u001b"_s, QString(), u"ab"_s} << QString();
    }
    void typingStartsTheSearch() {
        QFETCH(QStringList, typed);
        QFETCH(QString, search);
        AccountsFixture f({totpAccount(u"Bank"_s, u"anna"_s), totpAccount(u"GitHub"_s, u"jan"_s)});
        FakeUiHost host;
        auto screen = screenOver(f, host);
        // Two accounts are below the limit of four, so the field can appear below just because of
        // the typing.
        QVERIFY(!screen->searchShown());
        bool taken = false;
        // The call stands to the left of ||, so a text is passed on even when an earlier one was
        // taken; the other way round, "A" would not follow "b".
        for (const QString &text : typed)
            taken = screen->typedOnList(text) || taken;
        QCOMPARE(taken, !search.isEmpty());
        QCOMPARE(screen->search(), search);
        QCOMPARE(screen->searchShown(), !search.isEmpty());

        // Closing also drops the filter. Hiding the field with the search still set would leave
        // accounts missing without a visible cause.
        screen->closeSearch();
        QCOMPARE(screen->search(), QString());
        QVERIFY(!screen->searchShown());
        QCOMPARE(screen->model()->rowCount(), 2);

        // Ctrl+F shows the field without a search.
        screen->openSearch();
        QVERIFY(screen->searchShown());
    }

    void typingWithoutAccountsSearchesNothing() {
        AccountsFixture f;
        FakeUiHost host;
        auto screen = screenOver(f, host);
        // The false result tells the caller that the key was not used. Without accounts there is
        // nothing to filter, and asking for the field openly does not show it either.
        QVERIFY(!screen->typedOnList(u"a"_s));
        screen->openSearch();
        QVERIFY(!screen->searchShown());
    }

    // Enter in the search field copies the code only when one account is found.
    void enterInSearchCopiesTheOnlyResult_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("copied");
        QTest::newRow("one found") << u"bank"_s << true;
        // "g" is in GitHub and Google but not in Bank/anna. With two results it is unclear which
        // code is meant, so none is copied.
        QTest::newRow("two found") << u"g"_s << false;
        QTest::newRow("none found") << u"zzz"_s << false;
        // One row on the list is not enough: without a search nothing was found, so Enter must not
        // copy.
        QTest::newRow("no search, one account shown") << u" "_s << false;
    }
    void enterInSearchCopiesTheOnlyResult() {
        QFETCH(QString, search);
        QFETCH(bool, copied);
        const bool single = search.trimmed().isEmpty();
        // The blank search gets a fixture with a single account, so that the missing search is the
        // one reason left for not copying. With three accounts the number of rows would hide a
        // mistake here.
        AccountsFixture f(single ? QList<OtpAccount>{hotpAccount(u"Bank"_s, u"anna"_s, 1)}
                                 : QList<OtpAccount>{hotpAccount(u"Bank"_s, u"anna"_s, 1),
                                                     totpAccount(u"GitHub"_s, u"jan"_s),
                                                     totpAccount(u"Google"_s, u"jan"_s)});
        FakeUiHost host;
        auto screen = screenOver(f, host);
        screen->setSearch(search);
        screen->searchAccepted();
        settle();
        // The single result is the HOTP account at counter 1, hence 287082. In the other cases the
        // clipboard must not have been touched.
        QCOMPARE(f.systemClipboard.text, copied ? u"287082"_s : QString());
        QCOMPARE(host.notices.size(), copied ? 1 : 0);
    }

    // F2 and Delete on a row run the menu's rename and delete for that account.
    void renameAndDeleteByKey() {
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s), totpAccount(u"Bank"_s, u"x"_s)});
        FakeUiHost host;
        // One answer for the rename and one for the deletion, queued in the order in which the two
        // dialogs open below.
        host.answers.push_back(
            QVariant(QVariantMap{{u"issuer"_s, u" GitLab "_s}, {u"name"_s, u"jan"_s}}));
        host.answers.push_back(QVariant(true));
        auto screen = screenOver(f, host);
        const QString first = f.repository.accounts().at(0).id();
        const QString second = f.repository.accounts().at(1).id();
        screen->renameClicked(first);
        settle();
        QCOMPARE(host.requests.at(0).component, quenvo::Component::renameDialog);
        // renameClicked() returns before the change is saved, so the test waits for the result
        // instead of reading it at once.
        QTRY_COMPARE(f.stored(first)->issuer(), u"GitLab"_s);
        screen->deleteClicked(second);
        // Checked without settle(): the question is asked before deleteClicked() returns.
        QCOMPARE(host.lastTitle(), u"Usunąć „\u2068Bank\u2069”?"_s);
        QTRY_VERIFY(!f.stored(second));
        // An account that is gone opens nothing.
        screen->renameClicked(second);
        screen->deleteClicked(second);
        // Still the two dialogs from above. The keys can name an account that was deleted in the
        // meantime, and then no dialog may open.
        QCOMPARE(host.requests.size(), 2);
    }

    // The list's keys: on a ringed row Enter copies, F2, Delete and the Menu key or Shift+F10
    // open the rename dialog, the delete question and the menu; a plain letter searches.
    void keysOnTheList_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onRow");
        QTest::addColumn<AccountsScreenState::KeyOutcome>("outcome");
        QTest::addColumn<QString>("opened");
        using Outcome = AccountsScreenState::KeyOutcome;
        const int none = Qt::NoModifier;
        QTest::newRow("Enter copies")
            << int(Qt::Key_Return) << none << u"\r"_s << true << Outcome::done << u"copied"_s;
        // Keypad Enter arrives with KeypadModifier set, so a test for no modifiers at all would
        // reject it.
        QTest::newRow("keypad Enter copies") << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                             << u"\r"_s << true << Outcome::done << u"copied"_s;
        QTest::newRow("F2 renames")
            << int(Qt::Key_F2) << none << QString() << true << Outcome::done << u"renameDialog"_s;
        QTest::newRow("Delete asks") << int(Qt::Key_Delete) << none << QString() << true
                                     << Outcome::done << u"confirmDialog"_s;
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << none << QString() << true << Outcome::done
                                  << u"accountMenuSheet"_s;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << QString()
                                   << true << Outcome::done << u"accountMenuSheet"_s;
        // F10 opens the menu together with Shift alone; on its own it must be ignored, so that it
        // stays free for others.
        QTest::newRow("F10 alone")
            << int(Qt::Key_F10) << none << QString() << true << Outcome::ignored << QString();
        QTest::newRow("Enter on no row")
            << int(Qt::Key_Return) << none << u"\r"_s << false << Outcome::ignored << QString();
        QTest::newRow("F2 on no row")
            << int(Qt::Key_F2) << none << QString() << false << Outcome::ignored << QString();
        QTest::newRow("a letter searches")
            << int(Qt::Key_G) << none << u"g"_s << false << Outcome::searching << u"search"_s;
        // Shift belongs to typing a capital and must not stop the search. A row under the focus
        // makes no difference either.
        QTest::newRow("a capital too") << int(Qt::Key_G) << int(Qt::ShiftModifier) << u"G"_s << true
                                       << Outcome::searching << u"search"_s;
        // With Ctrl the text is a control character, U+0007 for G, so it would fail as a letter in
        // any case.
        QTest::newRow("Ctrl with a letter does not")
            << int(Qt::Key_G) << int(Qt::ControlModifier) << u"\u0007"_s << true << Outcome::ignored
            << QString();
        // With Alt the text is still a plain "g". This row therefore fails if the text is examined
        // without the modifiers.
        QTest::newRow("Alt with a letter does not")
            << int(Qt::Key_G) << int(Qt::AltModifier) << u"g"_s << true << Outcome::ignored
            << QString();
    }
    void keysOnTheList() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, onRow);
        QFETCH(AccountsScreenState::KeyOutcome, outcome);
        QFETCH(QString, opened);
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s), totpAccount(u"Bank"_s, u"x"_s)});
        FakeUiHost host;
        auto screen = screenOver(f, host);
        // An empty identifier stands for "no row has the focus".
        const QString id = onRow ? f.repository.accounts().first().id() : QString();
        QCOMPARE(screen->listKeyPressed(key, modifiers, text, id), outcome);
        // The outcome is known at once, but the copying and the dialogs are flows that may still
        // need the event loop.
        settle();
        QCOMPARE(f.systemClipboard.writes.size(), opened == u"copied"_s ? 1 : 0);
        QCOMPARE(screen->search().isEmpty(), opened != u"search"_s);
        // Any other name in `opened` is the component expected in the single request; "copied" and
        // "search" open nothing.
        const bool dialog = !opened.isEmpty() && opened != u"copied"_s && opened != u"search"_s;
        QCOMPARE(host.requests.size(), dialog ? 1 : 0);
        if (dialog) {
            // The enum's key is looked up by its value, so the data rows can give components by
            // name and a mismatch prints as readable text.
            const QString component =
                QString::fromLatin1(QMetaEnum::fromType<quenvo::Component>().valueToKey(
                    int(host.requests.first().component)));
            QCOMPARE(component, opened);
        }
        // What was opened is dismissed, so that its flow ends.
        host.closeAll();
        settle();
    }

    // Locking takes effect within the call, without a question first, so the state is checked
    // right after the click.
    void lockButtonLocks() {
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s)});
        FakeUiHost host;
        auto screen = screenOver(f, host);
        QCOMPARE(f.lockService->state(), quenvo::AppLockState::unlocked);
        screen->lockClicked();
        QCOMPARE(f.lockService->state(), quenvo::AppLockState::locked);
        QVERIFY(host.requests.isEmpty());
    }

    // A flow whose screen is gone by the time the dialog answers changes nothing.
    void screenGoneWhileDialogOpen() {
        AccountsFixture f({totpAccount(u"GitHub"_s, u"jan"_s)});
        FakeUiHost host;
        auto screen = screenOver(f, host);
        const OtpAccount account = f.repository.accounts().first();
        // The task is kept and not run to its end, as it waits for an answer that the test gives
        // later. The count below makes sure that it has reached the dialog.
        auto flow = screen->deleteAccount(account);
        QCOMPARE(host.waitingCount(), 1);
        // The screen goes while its flow is suspended. When the answer resumes the flow, anything
        // it does through the screen would touch a destroyed object, so it has to notice this
        // first.
        screen.reset();
        host.answer(QVariant(true));
        settle();
        // The answer was yes, yet the account is still there: the flow stopped after the dialog
        // instead of deleting.
        QVERIFY(f.stored(account.id()));
    }

    void avatarLetters_data() {
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("issuer") << u"github"_s << u"jan"_s << u"G"_s;
        QTest::newRow("empty issuer: the name") << QString() << u"jan"_s << u"J"_s;
        QTest::newRow("spaces around") << u"  bank "_s << u"x"_s << u"B"_s;
        // An issuer of spaces is not empty, so the name is not used in its place, and trimming
        // then leaves no letter.
        QTest::newRow("issuer of spaces") << u"   "_s << u"jan"_s << u"?"_s;
        QTest::newRow("both empty") << QString() << QString() << u"?"_s;
        // The letter is a whole visible character, not one char16_t: this emoji alone takes two
        // units, and half of it would not be valid text.
        QTest::newRow("emoji") << u"😀 Fun"_s << QString() << u"😀"_s;
        // A flag is two regional indicators, four units in all; cut after the first it would no
        // longer be a flag.
        QTest::newRow("flag") << u"🇵🇱 Gov"_s << QString() << u"🇵🇱"_s;
        // Three emoji held together by two zero-width joiners, 8 units, count as one character.
        QTest::newRow("family with joiners")
            << u"👨‍👩‍👧 Home"_s << QString() << u"👨‍👩‍👧"_s;
        // The accent is a code point of its own and has to stay with its letter when that is
        // turned into a capital.
        QTest::newRow("combining accent") << u"e\u0301cole"_s << QString() << u"E\u0301"_s;
        QTest::newRow("precomposed Polish") << u"żabka"_s << QString() << u"Ż"_s;
    }
    void avatarLetters() {
        QFETCH(QString, issuer);
        QFETCH(QString, name);
        QFETCH(QString, letter);
        const OtpAccount account(OtpAccount::newId(), issuer, name, quenvo::test::rfcSecret(),
                                 quenvo::OtpType::totp, quenvo::OtpAlgorithm::sha1, 6, 30, 0);
        QCOMPARE(quenvo::avatarLetter(quenvo::avatarSource(account)), letter);
    }

    // The same index for the same text everywhere: fixed values, not only equal ones.
    void avatarColours_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("index");
        QTest::newRow("github") << u"github"_s << 2;
        QTest::newRow("GitHub") << u"GitHub"_s << 2;
        QTest::newRow("google") << u"Google"_s << 6;
        QTest::newRow("microsoft") << u"Microsoft"_s << 7;
        QTest::newRow("polish letters") << u"Żabka"_s << 7;
        QTest::newRow("empty") << QString() << 5;
    }
    void avatarColours() {
        QFETCH(QString, source);
        QFETCH(int, index);
        QCOMPARE(quenvo::avatarColourIndex(source), index);
        // Upper case has to give the same index for "Żabka" too, so folding ASCII letters alone
        // would not be enough.
        QCOMPARE(quenvo::avatarColourIndex(source.toUpper()), index);
        // FNV-1a of the empty text is its offset basis.
        QCOMPARE(quenvo::stableHash(u""), 2166136261U);
    }

    // The settings get the shell's reload, for reading the list again after a failed wipe; a
    // second click while they are open opens nothing.
    void settingsOpenOnce() {
        AccountsFixture f;
        FakeUiHost host;
        auto screen = screenOver(f, host);
        // The callback does nothing, as the test compares the pointer that reaches the settings
        // and does not call it.
        quenvo::FunctionCallback reload([]() -> QCoro::Task<> { co_return; });
        screen->setRetryLoad(&reload);
        screen->settingsClicked();
        settle();
        QCOMPARE(host.requests.size(), 1);
        QCOMPARE(host.requests.first().presentation, UiHost::Presentation::page);
        QCOMPARE(host.requests.first().component, quenvo::Component::settingsScreen);
        QCOMPARE(host.requests.first().properties.value(u"reloadAccounts"_s).value<QObject *>(),
                 &reload);
        // The first page has not been answered yet, so its flow still waits and this click must
        // not add a request.
        screen->settingsClicked();
        settle();
        QCOMPARE(host.requests.size(), 1);
        // Answering ends the waiting flow, as closing the page does. The guard has to be lifted
        // then, or the settings could not be opened a second time.
        host.answer(std::nullopt);
        settle();
        screen->settingsClicked();
        settle();
        QCOMPARE(host.requests.size(), 2);
        // Closed, so that no flow is left waiting.
        host.answer(std::nullopt);
        settle();
    }

    // The accounts have different names, so equal indices mean that the colour comes from the
    // issuer, with its case and outer spaces disregarded.
    void avatarColourIgnoresCaseAndSpaces() {
        const OtpAccount lower = totpAccount(u"github"_s, u"a"_s);
        const OtpAccount upper = totpAccount(u"  GITHUB "_s, u"b"_s);
        QCOMPARE(quenvo::avatarColourIndex(quenvo::avatarSource(lower)),
                 quenvo::avatarColourIndex(quenvo::avatarSource(upper)));
    }
};

// Runs on a QCoreApplication: the tests need an event loop but no display. Code that requires a
// QGuiApplication cannot be tested here. The include below is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAccountsScreenState)
#include "test_accounts_screen_state.moc"

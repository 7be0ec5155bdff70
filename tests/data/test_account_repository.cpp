/*
 * Checks that the account list in memory, the JSON text in the key-value store and the change
 * notifications stay in step through loading, changing, importing and unloading. The tests run on
 * an in-memory store that can fail the next read or write, or hold operations until released,
 * which makes overlapping tasks repeatable. Tasks are started, sometimes several before a release,
 * and then driven to their end with runTask, which passes on their exceptions. Results are
 * compared both in the repository under test and through a second repository that loads the same
 * store. Further repositories on that store play the part of other windows.
 */
#include "core/errors.h"
#include "core/json.h"
#include "core/otp_account.h"
#include "data/account_repository.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using quenvo::AccountRepository;
using quenvo::DuplicateAccountException;
using quenvo::Json;
using quenvo::OtpAccount;
using quenvo::OtpAlgorithm;
using quenvo::OtpType;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::runTask;
using Operation = MemoryKeyValueStore::Operation;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

// Takes a new identifier on each call, so two accounts made from the same issuer, name and secret
// are still separate entries. The duplicate and import tests build on this: there, only the
// content can make two accounts equal.
OtpAccount makeAccount(const QString &issuer, const QString &name, const QByteArray &secret,
                       OtpType type = OtpType::totp, qint64 digits = 6, qint64 period = 30,
                       qint64 counter = 0) {
    return OtpAccount(OtpAccount::newId(), issuer, name, secret, type, OtpAlgorithm::sha1, digits,
                      period, counter);
}

// These three are built once and shared by all tests, so their identifiers stay the same
// throughout the run and can be used to look accounts up in any repository. They are const; tests
// that need a changed one take a copy with copyWith.
const OtpAccount github = makeAccount(u"GitHub"_s, u"jan"_s, "12345678901234567890"_ba);
// The counter starts at 5, not 0, so a counter that was reset or lost on the way through the store
// shows up. One increment gives 6, two give 7.
const OtpAccount bank = makeAccount(u"Bank Śląski"_s, u"łucja@example.pl"_s,
                                    "secret-of-the-bank"_ba, OtpType::hotp, 8, 30, 5);
const OtpAccount mail = makeAccount(u"Poczta"_s, u"żaneta"_s, "mail"_ba);

// Builds the text expected in the store, with the accounts in the order given. It goes through
// toJson and the project's own dump, so a comparison with the entry is exact to the character,
// including key order and spacing.
QString storedText(const QList<OtpAccount> &accounts) {
    Json array = Json::array();
    for (const OtpAccount &account : accounts)
        array.push_back(account.toJson());
    return QString::fromUtf8(quenvo::json::dump(array));
}

QStringList ids(const QList<OtpAccount> &accounts) {
    QStringList result;
    for (const OtpAccount &account : accounts)
        result << account.id();
    return result;
}

// Names the kinds of change so that a data row can carry one and the same checks can run for each;
// the method change turns the value into a call.
enum class Change { add, update, remove, incrementCounter, importAll };

} // namespace

// Makes the enum usable in test data columns, which keep their values as variants. The macro has
// to stand at global scope, hence after the closed namespace.
Q_DECLARE_METATYPE(Change)

class TestAccountRepository : public QObject {
    Q_OBJECT

    MemoryKeyValueStore *store = nullptr;
    // Built on the store above, so it is created after it and destroyed before it.
    AccountRepository *repository = nullptr;
    // Records each changed signal of the repository under test, not those of further repositories
    // made inside a test.
    QSignalSpy *notified = nullptr;

    // Stores `accounts` and loads them, then forgets the notification of the load.
    void loadWith(const QList<OtpAccount> &accounts) {
        // Put straight into the entries rather than through a write, so the store's write count
        // stays at 0 for tests that compare it with a fixed number.
        store->entries.insert(StoreKeys::accounts, storedText(accounts));
        runTask(repository->load());
        notified->clear();
    }

    // Loads the store into a new repository, so the result shows what was saved and not what the
    // tested repository holds in memory. It reads the store itself: call it after comparing read
    // counts, and not while a planned read failure is still pending.
    QList<OtpAccount> reloaded() {
        AccountRepository fresh(*store);
        runTask(fresh.load());
        return fresh.accounts();
    }

    // Starts one change with fixed arguments and returns its task unawaited, so the caller decides
    // when to run it. The arguments suit a list of github and bank: update and remove need github,
    // incrementCounter needs bank, and mail must not be listed yet, or add is refused as a
    // duplicate and importAll takes nothing.
    QCoro::Task<> change(Change kind) {
        switch (kind) {
        case Change::add:
            return repository->add(mail);
        case Change::update:
            return repository->update(github.copyWith(u"GitLab"_s));
        case Change::remove:
            return repository->remove(github.id());
        case Change::incrementCounter:
            return discard(repository->incrementCounter(bank.id()));
        case Change::importAll:
            return discard(repository->importAll({mail}));
        }
        Q_UNREACHABLE();
    }

    // Drops the result of a task so that change can return one type for all kinds. The task is
    // taken by value and so lives in this coroutine's frame until it is finished; an exception
    // thrown in it passes through the co_await to the caller.
    template<typename T> static QCoro::Task<> discard(QCoro::Task<T> task) {
        co_await std::move(task);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so no stored
    // entry, planned failure or signal count carries over from one to the next.
    void init() {
        store = new MemoryKeyValueStore;
        repository = new AccountRepository(*store);
        notified = new QSignalSpy(repository, &AccountRepository::changed);
    }
    void cleanup() {
        // The reverse of the order of creation: the spy watches the repository, and the repository
        // works on the store.
        delete notified;
        delete repository;
        delete store;
    }

    void load_data() {
        // Optional, to tell a store without the entry from one whose entry is an empty text. Both
        // must load as an empty list.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no entry") << std::optional<QString>() << QStringList();
        QTest::newRow("empty text") << std::optional<QString>(u""_s) << QStringList();
        QTest::newRow("empty array") << std::optional<QString>(u"[]"_s) << QStringList();
        // Bank comes first although github was created first, so a load that sorted by age or
        // issuer differently from the store would be noticed.
        QTest::newRow("accounts in stored order")
            << std::optional<QString>(storedText({bank, github})) << ids({bank, github});
    }
    void load() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, expected);
        if (stored) store->entries.insert(StoreKeys::accounts, *stored);
        runTask(repository->load());
        QVERIFY(repository->loaded());
        QCOMPARE(ids(repository->accounts()), expected);
        QCOMPARE(notified->count(), 1);
        // Identifiers alone would not show a lost field, so one account is compared as a whole.
        // The one row that expects accounts puts bank first.
        if (!expected.isEmpty()) QCOMPARE(repository->accounts().first(), bank);
    }

    void loadFailure_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << u"[{"_s << u"format"_s;
        QTest::newRow("white space only") << u" "_s << u"format"_s;
        QTest::newRow("an object, not an array")
            << QString::fromStdString(github.toJson().dump()) << u"type"_s;
        // Cutting the first and last character takes the brackets off the array text, so [{...}]
        // becomes {...} and the result is [{...},7]: one good account followed by a number.
        QTest::newRow("an element that is no object")
            << u"["_s + storedText({github}).mid(1).chopped(1) + u",7]"_s << u"type"_s;
        // The first element is the good github account. It must not be kept when the second one is
        // rejected, since a later save would then write the shortened list over the full one.
        QTest::newRow("one bad element rejects all")
            << u"["_s + storedText({github}).mid(1).chopped(1) +
                   uR"(,{"id":"x","secret":"MZXW6","digits":9}])"_s
            << u"format"_s;
        // The text itself is good here; the error comes from the failure planned in the test
        // before the load.
        QTest::newRow("failing read") << storedText({github}) << u"store"_s;
    }
    void loadFailure() {
        QFETCH(QString, stored);
        QFETCH(QString, error);
        store->entries.insert(StoreKeys::accounts, stored);
        if (error == u"store"_s) store->failNext(Operation::read);
        // Each handler compares its own kind with the one the row names, so an error of the wrong
        // kind fails the test just as a successful load does.
        try {
            runTask(repository->load());
            QFAIL("load succeeded");
        } catch (const quenvo::FormatError &) {
            QCOMPARE(error, u"format"_s);
        } catch (const quenvo::TypeError &) {
            QCOMPARE(error, u"type"_s);
        } catch (const quenvo::StateError &) {
            QCOMPARE(error, u"store"_s);
        }
        QVERIFY(!repository->loaded());
        QVERIFY(repository->accounts().isEmpty());
        QCOMPARE(notified->count(), 0);
    }

    void savesTheWholeListCompactAndInOrder() {
        runTask(repository->load());
        runTask(repository->add(github));
        runTask(repository->add(bank));
        QCOMPARE(store->entries.value(StoreKeys::accounts), storedText({github, bank}));
        QCOMPARE(reloaded(), QList<OtpAccount>({github, bank}));
    }

    // Each save writes the list as it is then, also where only one account changed since the
    // last save and where another window's change was taken in between.
    void everySaveStoresTheCurrentListExactly() {
        runTask(repository->load());
        runTask(repository->add(github));
        runTask(repository->add(bank));
        runTask(repository->update(github.copyWith(u"GitLab"_s)));
        (void)runTask(repository->incrementCounter(bank.id()));
        QCOMPARE(store->entries.value(StoreKeys::accounts), storedText(repository->accounts()));

        // Raises the counter from 6 to 7 in the store while the repository under test still holds
        // 6. The remove that follows must take over the 7, or the saved list would set the counter
        // back.
        AccountRepository other(*store);
        runTask(other.load());
        (void)runTask(other.incrementCounter(bank.id()));
        runTask(repository->remove(github.id()));
        QCOMPARE(store->entries.value(StoreKeys::accounts), storedText(repository->accounts()));
        // Bank is first because github has just been removed. Its counter is 5 + 2 = 7, one step
        // from each repository.
        QCOMPARE(repository->accounts().first().counter(), bank.counter() + 2);
    }

    void removingTheLastAccountStoresAnEmptyArray() {
        loadWith({github});
        runTask(repository->remove(github.id()));
        QCOMPARE(store->entries.value(StoreKeys::accounts), u"[]"_s);
        QVERIFY(reloaded().isEmpty());
        QCOMPARE(notified->count(), 1);
    }

    // An account counts as a duplicate when issuer, name and secret are all equal, with upper and
    // lower case kept apart: GitHub and Github differ. Type, digits and period play no part, so a
    // HOTP account with 8 digits is still refused beside the TOTP one with 6.
    void duplicates_data() {
        QTest::addColumn<OtpAccount>("candidate");
        QTest::addColumn<bool>("allowDuplicate");
        QTest::addColumn<bool>("added");
        const QByteArray &secret = github.secret();
        QTest::newRow("same issuer, name and secret; other type, digits and period")
            << makeAccount(u"GitHub"_s, u"jan"_s, secret, OtpType::hotp, 8, 60) << false << false;
        QTest::newRow("issuer in another case")
            << makeAccount(u"Github"_s, u"jan"_s, secret) << false << true;
        QTest::newRow("another secret")
            << makeAccount(u"GitHub"_s, u"jan"_s, secret + 'x') << false << true;
        QTest::newRow("duplicate allowed")
            << makeAccount(u"GitHub"_s, u"jan"_s, secret) << true << true;
    }
    void duplicates() {
        QFETCH(OtpAccount, candidate);
        QFETCH(bool, allowDuplicate);
        QFETCH(bool, added);
        loadWith({github});
        // Counted from here so that the check below sees just the writes made by add.
        const int writes = store->writes;
        try {
            runTask(repository->add(candidate, allowDuplicate));
            QVERIFY(added);
        } catch (const DuplicateAccountException &error) {
            QVERIFY(!added);
            QCOMPARE(error.message(), QString());
        }
        // A refused account must leave no trace: the same list in memory and in the store, no
        // write and no signal. An accepted one goes to the end, with one write and one signal.
        const QList<OtpAccount> expected =
            added ? QList<OtpAccount>({github, candidate}) : QList<OtpAccount>({github});
        QCOMPARE(repository->accounts(), expected);
        QCOMPARE(reloaded(), expected);
        QCOMPARE(store->writes - writes, added ? 1 : 0);
        QCOMPARE(notified->count(), added ? 1 : 0);
    }

    void update() {
        loadWith({github, bank, mail});
        // The copy keeps the identifier, by which update finds the entry to replace. Bank stands
        // in the middle so that a replacement moved to the front or the end would show.
        const OtpAccount renamed = bank.copyWith(u"Bank"_s, u"łucja"_s);
        runTask(repository->update(renamed));
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, renamed, mail}));
        QCOMPARE(reloaded(), repository->accounts());
        QCOMPARE(notified->count(), 1);

        // An unknown identifier saves the unchanged list and notifies all the same.
        runTask(repository->update(makeAccount(u"Nowe"_s, u"konto"_s, "x"_ba)));
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, renamed, mail}));
        QCOMPARE(notified->count(), 2);
    }

    void removeLeavesEarlierSnapshotsAlone() {
        loadWith({github, bank});
        // A list handed out earlier belongs to its holder. If remove changed shared data in place,
        // code still going through this list would lose an entry under its hands.
        const QList<OtpAccount> before = repository->accounts();
        runTask(repository->remove(github.id()));
        QCOMPARE(before, QList<OtpAccount>({github, bank}));
        QCOMPARE(repository->accounts(), QList<OtpAccount>({bank}));
        QCOMPARE(reloaded(), QList<OtpAccount>({bank}));

        // As with update, an identifier not in the list is no error: the list stays as it was, yet
        // changed is emitted, which makes the second signal.
        runTask(repository->remove(u"unknown"_s));
        QCOMPARE(repository->accounts(), QList<OtpAccount>({bank}));
        QCOMPARE(notified->count(), 2);
    }

    void incrementCounter() {
        loadWith({github, bank});
        // The returned account is the one already advanced, with counter 6, and it equals the
        // entry now listed. The other fields are checked one by one because the replacement is a
        // new object built from the old one.
        const OtpAccount next = runTask(repository->incrementCounter(bank.id()));
        QCOMPARE(next.id(), bank.id());
        QCOMPARE(next.counter(), bank.counter() + 1);
        QCOMPARE(next.secret(), bank.secret());
        QCOMPARE(next.createdAt(), bank.createdAt());
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, next}));
        // Parsed here without the repository, to prove that the number in the text itself went up.
        // Index 1 is bank, as github was stored first.
        const Json stored =
            *quenvo::json::parse(store->entries.value(StoreKeys::accounts).toUtf8());
        QCOMPARE(stored[1]["counter"].get<qint64>(), bank.counter() + 1);
        QCOMPARE(notified->count(), 1);
    }

    void incrementCounterOfAnUnknownAccount() {
        loadWith({github});
        const int writes = store->writes;
        // Unlike update and remove, this has to return an account, so an unknown identifier is an
        // error. It must be raised before anything is written or announced.
        QVERIFY_THROWS_EXCEPTION(quenvo::NotFoundError,
                                 runTask(repository->incrementCounter(u"unknown"_s)));
        QCOMPARE(store->writes, writes);
        QCOMPARE(notified->count(), 0);
    }

    void importAll() {
        loadWith({github});
        // Same issuer, name and secret as the listed github but another identifier, so it has to
        // be recognised by its content.
        const OtpAccount again = makeAccount(github.issuer(), github.name(), github.secret());
        const OtpAccount incoming =
            makeAccount(u"Chmura"_s, u"ola"_s, "cloud"_ba, OtpType::hotp, 7, 45, 12);
        // Repeats the account before it within the same import, though with the default type,
        // digits and counter. Import must therefore compare with what it has just taken in as well
        // as with the list: of the three accounts one is added, and the result is 1.
        const OtpAccount incomingTwice =
            makeAccount(incoming.issuer(), incoming.name(), incoming.secret());
        QCOMPARE(runTask(repository->importAll({again, incoming, incomingTwice})), 1);

        const QList<OtpAccount> accounts = repository->accounts();
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(accounts[0], github);
        const OtpAccount &imported = accounts[1];
        // An imported account gets an identifier of its own, 32 characters long, so the one it
        // came with cannot clash with an entry already listed.
        QVERIFY(imported.id() != incoming.id());
        QCOMPARE(imported.id().size(), 32);
        // Everything but the identifier is kept.
        Json expected = incoming.toJson();
        expected.erase("id");
        Json actual = imported.toJson();
        actual.erase("id");
        QCOMPARE(QString::fromStdString(actual.dump()), QString::fromStdString(expected.dump()));
        QCOMPARE(reloaded(), accounts);
        QCOMPARE(notified->count(), 1);
    }

    void importAllOfAccountsAlreadyPresent() {
        loadWith({github, bank});
        const int writes = store->writes;
        // With nothing new to add, import skips the write and the signal altogether, for known
        // accounts in another order as well as for an empty list.
        QCOMPARE(runTask(repository->importAll({bank, github})), 0);
        QCOMPARE(runTask(repository->importAll({})), 0);
        QCOMPARE(store->writes, writes);
        QCOMPARE(notified->count(), 0);
    }

    void failedWriteChangesNothing_data() {
        QTest::addColumn<Change>("kind");
        QTest::newRow("add") << Change::add;
        QTest::newRow("update") << Change::update;
        QTest::newRow("remove") << Change::remove;
        QTest::newRow("incrementCounter") << Change::incrementCounter;
        QTest::newRow("importAll") << Change::importAll;
    }
    void failedWriteChangesNothing() {
        QFETCH(Change, kind);
        loadWith({github, bank});
        const QString stored = store->entries.value(StoreKeys::accounts);
        // Applies to the next write alone, so the same change can be repeated below and then
        // succeeds.
        store->failNext(Operation::write);
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(change(kind)));
        // The list in memory may be replaced only after the write has succeeded. Otherwise the
        // window would show a change that is gone after the next load.
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, bank}));
        QCOMPARE(store->entries.value(StoreKeys::accounts), stored);
        QCOMPARE(notified->count(), 0);
        // The next change starts from what is stored, not from the failed one.
        runTask(change(kind));
        QCOMPARE(reloaded(), repository->accounts());
        QCOMPARE(notified->count(), 1);
    }

    void unloadForgetsOnlyTheListInMemory() {
        loadWith({github, bank});
        const QString stored = store->entries.value(StoreKeys::accounts);
        repository->unload();
        QVERIFY(!repository->loaded());
        QVERIFY(repository->accounts().isEmpty());
        // Unloading is announced too, so that listeners stop showing the accounts; the store is
        // not touched.
        QCOMPARE(notified->count(), 1);
        QCOMPARE(store->entries.value(StoreKeys::accounts), stored);
        runTask(repository->load());
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, bank}));
    }

    // A change without a loaded list would start from nothing and overwrite the stored one.
    void changesWithoutALoadedListAreRefused_data() {
        QTest::addColumn<Change>("kind");
        QTest::addColumn<bool>("afterUnload");
        // Gives two rows for each kind, such as "add before load" and "add after unload", since
        // both states lack a list but are reached in different ways.
        for (const bool afterUnload : {false, true}) {
            const char *when = afterUnload ? "after unload" : "before load";
            QTest::addRow("add %s", when) << Change::add << afterUnload;
            QTest::addRow("update %s", when) << Change::update << afterUnload;
            QTest::addRow("remove %s", when) << Change::remove << afterUnload;
            QTest::addRow("importAll %s", when) << Change::importAll << afterUnload;
        }
    }
    void changesWithoutALoadedListAreRefused() {
        QFETCH(Change, kind);
        QFETCH(bool, afterUnload);
        store->entries.insert(StoreKeys::accounts, storedText({github, bank}));
        if (afterUnload) {
            runTask(repository->load());
            repository->unload();
        }
        // The load and the unload above have each sent a signal; clearing them lets the final
        // count of 0 speak for the refused change alone.
        notified->clear();
        const QString stored = store->entries.value(StoreKeys::accounts);
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(change(kind)));
        QCOMPARE(store->entries.value(StoreKeys::accounts), stored);
        QCOMPARE(notified->count(), 0);
    }

    void listenersRunInRegistrationOrderAfterTheListIsReplaced() {
        runTask(repository->load());
        QStringList calls;
        // Reads the list from inside the signal: "first 1" shows that the new list is already in
        // place when listeners are called. The lambdas hold a reference to the local calls, so no
        // change may be announced after this function has ended; cleanup then deletes the
        // repository and with it the connections.
        connect(repository, &AccountRepository::changed, this,
                [&] { calls << u"first %1"_s.arg(repository->accounts().size()); });
        const auto second =
            connect(repository, &AccountRepository::changed, this, [&] { calls << u"second"_s; });
        runTask(repository->add(github));
        // From here on only the first listener is left, so adding bank logs "first 2" and nothing
        // after it.
        disconnect(second);
        runTask(repository->add(bank));
        QCOMPARE(calls, QStringList({u"first 1"_s, u"second"_s, u"first 2"_s}));
    }

    // Both start from the same list; run one after the other, neither undoes the other.
    void twoQuickIncrementsAdvanceTheCounterByTwo() {
        loadWith({github, bank});
        // Holding the write stops the first increment halfway, with its new counter computed but
        // not yet saved, which is the moment when a second one could start from the old value.
        store->hold(Operation::write);
        auto first = repository->incrementCounter(bank.id());
        auto second = repository->incrementCounter(bank.id());
        // One held write, not two: the second increment is waiting for the first to finish. It
        // then starts from 6 and stores 7; had both started from 5, both would have stored 6.
        QCOMPARE(store->heldCount(), 1);
        store->release();
        QCOMPARE(runTask(std::move(first)).counter(), bank.counter() + 1);
        QCOMPARE(runTask(std::move(second)).counter(), bank.counter() + 2);
        QCOMPARE(repository->accounts()[1].counter(), bank.counter() + 2);
        QCOMPARE(reloaded()[1].counter(), bank.counter() + 2);
        QCOMPARE(notified->count(), 2);
    }

    void changesRunInTheOrderRequested() {
        loadWith({github});
        store->hold(Operation::write);
        // All three are requested before any write can finish, and the order matters: an update
        // run before the add would not find bank, and its new name would be lost.
        auto adding = repository->add(bank);
        auto renaming = repository->update(bank.copyWith(u"Bank"_s));
        auto removing = repository->remove(github.id());
        store->release();
        runTask(std::move(adding));
        runTask(std::move(renaming));
        runTask(std::move(removing));
        QCOMPARE(repository->accounts(), QList<OtpAccount>({bank.copyWith(u"Bank"_s)}));
        QCOMPARE(reloaded(), repository->accounts());
    }

    void aChangeAfterAFailedOneStartsFromTheStoredList() {
        loadWith({github});
        store->hold(Operation::write);
        // Fails the first write alone. The held operations overlap, so mail is requested before
        // the failure of bank is known; its change must still build on github only, without bank.
        store->failNext(Operation::write);
        auto failing = repository->add(bank);
        auto next = repository->add(mail);
        store->release();
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(std::move(failing)));
        runTask(std::move(next));
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, mail}));
        QCOMPARE(reloaded(), repository->accounts());
    }

    void anAddDuringLoadKeepsTheStoredAccounts() {
        store->entries.insert(StoreKeys::accounts, storedText({github, bank}));
        store->hold(Operation::read);
        auto loading = repository->load();
        // Requested before there is a list to add to. It is not refused but waits for the load,
        // then adds mail behind the two stored accounts.
        auto adding = repository->add(mail);
        store->release();
        runTask(std::move(loading));
        runTask(std::move(adding));
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, bank, mail}));
        QCOMPARE(reloaded(), repository->accounts());
    }

    void aChangeWaitingForAFailedLoadIsRefused() {
        store->entries.insert(StoreKeys::accounts, storedText({github, bank}));
        const QString stored = store->entries.value(StoreKeys::accounts);
        store->hold(Operation::read);
        store->failNext(Operation::read);
        auto loading = repository->load();
        // Waits for the load as well, but the load fails and leaves no list. The add must then be
        // refused: saving mail alone would wipe out github and bank.
        auto adding = repository->add(mail);
        store->release();
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(std::move(loading)));
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(std::move(adding)));
        QCOMPARE(store->entries.value(StoreKeys::accounts), stored);
        QCOMPARE(store->writes, 0);
    }

    // A second unlock while the first load still runs: that load fails, the next one loads.
    void aLoadWaitingForAFailedLoadStillRuns() {
        store->entries.insert(StoreKeys::accounts, storedText({github, bank}));
        store->hold(Operation::read);
        store->failNext(Operation::read);
        auto failing = repository->load();
        // A failed load must not take the waiting one down with it. The planned failure is used up
        // by the first read, so the second succeeds, and it is the one signal counted below.
        auto retrying = repository->load();
        store->release();
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(std::move(failing)));
        runTask(std::move(retrying));
        QVERIFY(repository->loaded());
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, bank}));
        QCOMPARE(notified->count(), 1);
    }

    // Locking during a save: the store keeps the change, memory stays empty, and a change
    // still waiting does not write its stale list back.
    void unloadDuringAChange() {
        loadWith({github});
        store->hold(Operation::write);
        auto saving = repository->add(bank);
        auto waiting = repository->add(mail);
        // At this point the write of bank is held and mail is still waiting its turn. The first
        // can no longer be called back and ends normally; the second finds no list and is refused.
        repository->unload();
        store->release();
        runTask(std::move(saving));
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(std::move(waiting)));
        QVERIFY(repository->accounts().isEmpty());
        QVERIFY(!repository->loaded());
        // The one signal is that of unload. The save that finishes later announces nothing, as
        // there is no list in memory to show.
        QCOMPARE(notified->count(), 1);
        QCOMPARE(reloaded(), QList<OtpAccount>({github, bank}));
    }

    // Two windows over one store, adding in turn: each add starts from what the other
    // stored, so every announced account stays.
    void twoRepositoriesAddingInTurnLoseNothing() {
        AccountRepository other(*store);
        QSignalSpy otherOnNewer(&other, &AccountRepository::savedOnNewerList);
        QSignalSpy onNewer(repository, &AccountRepository::savedOnNewerList);
        runTask(repository->load());
        // Both windows now hold the same empty list, and from here on each add makes the other
        // window's copy out of date.
        runTask(other.load());

        runTask(repository->add(github));
        QCOMPARE(onNewer.count(), 0);
        // This window still has an empty list while the store holds github. It takes github over
        // before adding bank and reports that with savedOnNewerList, once for each such save.
        runTask(other.add(bank));
        QCOMPARE(otherOnNewer.count(), 1);
        runTask(repository->add(mail));
        QCOMPARE(onNewer.count(), 1);
        const OtpAccount fourth = makeAccount(u"Sklep"_s, u"ola"_s, "shop"_ba);
        runTask(other.add(fourth));
        QCOMPARE(otherOnNewer.count(), 2);
        // Nothing was written in between: no reloading, no notice.
        const OtpAccount fifth = makeAccount(u"Forum"_s, u"ola"_s, "forum"_ba);
        runTask(other.add(fifth));
        QCOMPARE(otherOnNewer.count(), 2);

        const QList<OtpAccount> all{github, bank, mail, fourth, fifth};
        QCOMPARE(reloaded(), all);
        QCOMPARE(other.accounts(), all);
        // Until its next change the first window shows what it last stored.
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, bank, mail}));
    }

    // Another window advanced the bank's counter and added an account after this one loaded.
    void everyChangeIsMadeToTheNewerList_data() {
        // Each expected text is an issuer and its counter. Bank loads with 5 and the other window
        // makes it 6, so only the increment row expects 7. Sklep comes from the other window and
        // must survive every kind of change, with Poczta added behind it.
        QTest::addColumn<Change>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("add") << Change::add
                             << QStringList{u"GitHub 0"_s, u"Bank Śląski 6"_s, u"Sklep 0"_s,
                                            u"Poczta 0"_s};
        QTest::newRow("update") << Change::update
                                << QStringList{u"GitLab 0"_s, u"Bank Śląski 6"_s, u"Sklep 0"_s};
        QTest::newRow("remove") << Change::remove << QStringList{u"Bank Śląski 6"_s, u"Sklep 0"_s};
        QTest::newRow("incrementCounter")
            << Change::incrementCounter
            << QStringList{u"GitHub 0"_s, u"Bank Śląski 7"_s, u"Sklep 0"_s};
        QTest::newRow("importAll")
            << Change::importAll
            << QStringList{u"GitHub 0"_s, u"Bank Śląski 6"_s, u"Sklep 0"_s, u"Poczta 0"_s};
    }
    void everyChangeIsMadeToTheNewerList() {
        QFETCH(Change, kind);
        QFETCH(QStringList, expected);
        // Loaded before the other window makes its two changes, so this repository's list is out
        // of date by a counter and an account when the change starts.
        loadWith({github, bank});
        AccountRepository other(*store);
        runTask(other.load());
        (void)runTask(other.incrementCounter(bank.id()));
        runTask(other.add(makeAccount(u"Sklep"_s, u"ola"_s, "shop"_ba)));

        QSignalSpy onNewer(repository, &AccountRepository::savedOnNewerList);
        runTask(change(kind));
        QStringList stored;
        for (const OtpAccount &account : reloaded())
            stored << account.issuer() + u' ' + QString::number(account.counter());
        QCOMPARE(stored, expected);
        QCOMPARE(repository->accounts(), reloaded());
        QCOMPARE(onNewer.count(), 1);
        // Once when the newer list was taken, once when the change was stored.
        QCOMPARE(notified->count(), 2);
    }

    // The list is read again only when the store's revision tells that it was written
    // meanwhile; written again with the same accounts, it is no newer list.
    void theListIsReadAgainOnlyWhenWrittenMeanwhile() {
        loadWith({github});
        const int reads = store->reads;
        QSignalSpy onNewer(repository, &AccountRepository::savedOnNewerList);
        // Nothing has been written since the load, so the add works on the list in memory and the
        // read count stays where it was.
        runTask(repository->add(bank));
        QCOMPARE(store->reads, reads);
        // Another window stores the very same text.
        runTask(store->write(StoreKeys::accounts, store->entries.value(StoreKeys::accounts)));
        runTask(repository->add(mail));
        // The rewrite forces one more read, but the accounts turn out equal. So there is no
        // savedOnNewerList, and the two signals are those of the two adds.
        QCOMPARE(store->reads, reads + 1);
        QCOMPARE(onNewer.count(), 0);
        QCOMPARE(notified->count(), 2);
        QCOMPARE(reloaded(), QList<OtpAccount>({github, bank, mail}));
    }

    // The newer list already holds the account: the user is asked, as for any duplicate,
    // and is shown the newer list meanwhile.
    void aDuplicateOnlyInTheNewerList() {
        loadWith({github});
        AccountRepository other(*store);
        runTask(other.load());
        runTask(other.add(mail));
        const int writes = store->writes;
        QSignalSpy onNewer(repository, &AccountRepository::savedOnNewerList);
        // Mail is missing from this window's list, so the duplicate shows only after the newer
        // list has been taken over. The comparison has to come after that step, or mail would be
        // stored twice.
        QVERIFY_THROWS_EXCEPTION(DuplicateAccountException, runTask(repository->add(mail)));
        QCOMPARE(store->writes, writes);
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github, mail}));
        // The signal comes from taking over the newer list. As nothing was saved, savedOnNewerList
        // stays silent.
        QCOMPARE(notified->count(), 1);
        QCOMPARE(onNewer.count(), 0);
    }

    // What another program left there cannot be read: the change fails and the entry stays.
    void aNewerListThatCannotBeReadIsNotOverwritten() {
        loadWith({github});
        store->entries.insert(StoreKeys::accounts, u"[{\"id\":"_s);
        QVERIFY_THROWS_EXCEPTION(quenvo::FormatError, runTask(repository->add(mail)));
        QCOMPARE(store->entries.value(StoreKeys::accounts), u"[{\"id\":"_s);
        // Memory keeps the last list that could be read; it is neither emptied nor extended by the
        // failed add.
        QCOMPARE(repository->accounts(), QList<OtpAccount>({github}));
    }

    // The store is asked for the newer list before each write; a failing look writes nothing.
    void aFailingReadBeforeTheWriteWritesNothing() {
        loadWith({github});
        // Nothing was written since the load, so the accounts need no second reading; it is the
        // look for a newer version that fails. The failure is used up by it, which lets the reload
        // below work.
        store->failNext(Operation::read);
        QVERIFY_THROWS_EXCEPTION(quenvo::StateError, runTask(repository->add(mail)));
        QCOMPARE(store->writes, 0);
        QCOMPARE(reloaded(), QList<OtpAccount>({github}));
    }

    // Overrides and zero-width characters never reach the store, whichever way a name comes.
    void namesAreStoredWithoutInvisibleControls_data() {
        QTest::addColumn<Change>("kind");
        QTest::newRow("add") << Change::add;
        QTest::newRow("update") << Change::update;
        QTest::newRow("importAll") << Change::importAll;
    }
    void namesAreStoredWithoutInvisibleControls() {
        QFETCH(Change, kind);
        loadWith({github});
        // The issuer holds a right-to-left override and its closing mark, the name a zero-width
        // space and a byte order mark. They are written as escapes because they would be invisible
        // in the source.
        const OtpAccount tricky =
            makeAccount(u"\u202Eknab\u202C Bank"_s, u"ja\u200Bn\uFEFF"_s, "tricky"_ba);
        switch (kind) {
        case Change::add:
            runTask(repository->add(tricky));
            break;
        case Change::update:
            // Github's identifier is kept, so this replaces the single entry, while the other two
            // kinds append. In all three cases the account to check is the last one.
            runTask(repository->update(github.copyWith(tricky.issuer(), tricky.name())));
            break;
        default:
            QCOMPARE(runTask(repository->importAll({tricky})), 1);
            break;
        }
        const OtpAccount stored = reloaded().last();
        // Just the invisible characters go; the visible letters keep their order and the space
        // before Bank stays.
        QCOMPARE(stored.issuer(), u"knab Bank"_s);
        QCOMPARE(stored.name(), u"jan"_s);
        QCOMPARE(repository->accounts().last(), stored);
    }

    // Stored clean, a name equal to one already listed is a duplicate.
    void aNameDifferingOnlyInInvisibleControlsIsADuplicate() {
        loadWith({github});
        // Without the word joiner and the two isolate marks this reads GitHub and jan, with
        // github's secret. Names must be cleaned before they are compared, or the list would end
        // up with two entries that look the same.
        const OtpAccount lookalike =
            makeAccount(u"Git\u2060Hub"_s, u"\u2066jan\u2069"_s, github.secret());
        QVERIFY_THROWS_EXCEPTION(DuplicateAccountException, runTask(repository->add(lookalike)));
        // The same account makes add throw but is simply skipped by an import, which reports 0
        // added.
        QCOMPARE(runTask(repository->importAll({lookalike})), 0);
    }

    void unloadDuringLoadKeepsTheListEmpty() {
        store->entries.insert(StoreKeys::accounts, storedText({github}));
        store->hold(Operation::read);
        auto loading = repository->load();
        // The read is still held, so there is no list to drop yet. The load must notice the unload
        // when its read comes back and discard the accounts; it ends without an error, but they
        // must not reappear after locking.
        repository->unload();
        store->release();
        runTask(std::move(loading));
        QVERIFY(!repository->loaded());
        QVERIFY(repository->accounts().isEmpty());
    }
};

// Runs with a core application and no display. The moc include below is needed because the class
// with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestAccountRepository)
#include "test_account_repository.moc"

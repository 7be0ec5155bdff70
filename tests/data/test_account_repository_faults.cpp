/*
 * Runs long seeded sequences of random changes on an AccountRepository whose in-memory store fails
 * some reads and writes, and compares the result with a plain model after each step. Generator
 * picks a change, apply runs it and folds the expected exceptions into an Outcome, and Model
 * predicts the ending, the write and the new list. The model moves on only after a change that
 * ended as done, so a failed write must leave repository and store at the previous list. A write
 * failure has to be used up within the step or batch that armed it, or later predictions go wrong.
 */
#include "core/errors.h"
#include "core/json.h"
#include "core/otp_account.h"
#include "data/account_repository.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"

#include <QRandomGenerator>
#include <QTest>

#include <optional>
#include <variant>

using namespace Qt::StringLiterals;
using quenvo::AccountRepository;
using quenvo::DuplicateAccountException;
using quenvo::Json;
using quenvo::NotFoundError;
using quenvo::OtpAccount;
using quenvo::OtpAlgorithm;
using quenvo::OtpType;
using quenvo::StateError;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::runTask;
using Operation = MemoryKeyValueStore::Operation;
namespace StoreKeys = quenvo::StoreKeys;

namespace {

// What the in-memory store throws when told to fail.
const QString storeFailure = MemoryKeyValueStore::failure;

enum class Outcome { done, duplicate, notFound, storeFailed };

const char *name(Outcome outcome) {
    switch (outcome) {
    case Outcome::done:
        return "done";
    case Outcome::duplicate:
        return "duplicate";
    case Outcome::notFound:
        return "not found";
    case Outcome::storeFailed:
        return "store failed";
    }
    return "?";
}

struct Add {
    OtpAccount account;
    bool allowDuplicate;
};
struct Update {
    OtpAccount account;
};
struct Remove {
    QString id;
};
struct Increment {
    QString id;
};
struct Import {
    QList<OtpAccount> accounts;
};
using Change = std::variant<Add, Update, Remove, Increment, Import>;

// Works on its own copy, so the caller's list stays as it was. An unknown id changes nothing, yet
// predict still counts such an update as done with one write.
QList<OtpAccount> replaced(QList<OtpAccount> list, const OtpAccount &account) {
    for (OtpAccount &each : list)
        if (each.id() == account.id()) each = account;
    return list;
}

bool containsSame(const QList<OtpAccount> &list, const OtpAccount &account) {
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const OtpAccount &each) { return each.isSameAs(account); });
}

// The repository's behaviour written out plainly: the list a change leaves, whether it writes,
// and how it ends when the store does not fail. Imported accounts get their identifiers from
// the repository, so the model takes `imported` from what it did.
struct Model {
    QList<OtpAccount> accounts;

    // `next` is the list after a successful write and is to be ignored when the write was made to
    // fail. Without a write it equals the current list.
    struct Step {
        Outcome outcome;
        bool writes;
        QList<OtpAccount> next;
    };

    Step predict(const Change &change, const QList<OtpAccount> &imported = {}) const {
        if (const auto *add = std::get_if<Add>(&change)) {
            if (!add->allowDuplicate && containsSame(accounts, add->account))
                return {Outcome::duplicate, false, accounts};
            return {Outcome::done, true, accounts + QList{add->account}};
        }
        if (const auto *update = std::get_if<Update>(&change))
            return {Outcome::done, true, replaced(accounts, update->account)};
        if (const auto *remove = std::get_if<Remove>(&change)) {
            QList<OtpAccount> next = accounts;
            next.removeIf([&](const OtpAccount &each) { return each.id() == remove->id; });
            return {Outcome::done, true, next};
        }
        if (const auto *increment = std::get_if<Increment>(&change)) {
            const auto found =
                std::find_if(accounts.cbegin(), accounts.cend(),
                             [&](const OtpAccount &each) { return each.id() == increment->id; });
            if (found == accounts.cend()) return {Outcome::notFound, false, accounts};
            // A counter of 4 becomes 5. The copy takes the old account's place, so the order of
            // the list stays; this relies on copyWith keeping the id.
            return {Outcome::done, true,
                    replaced(accounts, found->copyWith({}, {}, found->counter() + 1))};
        }
        const auto &incoming = std::get<Import>(change).accounts;
        QList<OtpAccount> working = accounts;
        qsizetype taken = 0;
        // Each account is compared with the growing list, so a repeat inside the import is skipped
        // too. With [X] held and A, A, B incoming, the result is [X, A, B] and `taken` is 2.
        for (const OtpAccount &account : incoming) {
            if (containsSame(working, account)) continue;
            // `taken` counts accepted accounts only, which makes it the index into `imported`.
            // After a failed import that list is empty and the incoming account stands in, which
            // is enough to tell whether a write was due.
            working.append(taken < imported.size() ? imported[taken] : account);
            ++taken;
        }
        return {Outcome::done, taken > 0, working};
    }
};

// `change` is taken by value because the coroutine can suspend while it holds pointers into it.
// batch keeps adding to its vector meanwhile, and a reference to an element would dangle once the
// vector grows. The repository is a reference and must outlive the task.
QCoro::Task<Outcome> apply(AccountRepository &repository, Change change) {
    try {
        if (auto *add = std::get_if<Add>(&change))
            co_await repository.add(add->account, add->allowDuplicate);
        else if (auto *update = std::get_if<Update>(&change))
            co_await repository.update(update->account);
        else if (auto *remove = std::get_if<Remove>(&change))
            co_await repository.remove(remove->id);
        else if (auto *increment = std::get_if<Increment>(&change))
            (void)co_await repository.incrementCounter(increment->id);
        else
            (void)co_await repository.importAll(std::get<Import>(change).accounts);
    } catch (const DuplicateAccountException &) {
        co_return Outcome::duplicate;
    } catch (const NotFoundError &) {
        co_return Outcome::notFound;
    } catch (const StateError &error) {
        // Only the failure the store was told to produce counts as storeFailed; a StateError with
        // another message goes on to the caller.
        if (error.message() != storeFailure) throw;
        co_return Outcome::storeFailed;
    }
    co_return Outcome::done;
}

// Reads the raw entry and bypasses the repository, so verify sees what was really written. Text
// that does not parse gives an empty list.
QList<OtpAccount> stored(const MemoryKeyValueStore &store) {
    QList<OtpAccount> result;
    const std::optional<Json> array =
        quenvo::json::parse(store.entries.value(StoreKeys::accounts).toUtf8());
    if (!array) return result;
    for (const Json &each : *array)
        result.append(OtpAccount::fromJson(each));
    return result;
}

// A few issuers, names and secrets, so that duplicates come up often.
class Generator {
public:
    explicit Generator(quint32 seed)
        : _random(seed) {}

    // Gives 0 to n - 1, so n must be positive and callers rule out an empty list first. chance(30)
    // is true for 0 to 29.
    int below(int n) { return int(_random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }

    OtpAccount account() {
        static const QStringList issuers{u"GitHub"_s, u"Bank Śląski"_s, u"github"_s, u""_s};
        static const QStringList names{u"jan"_s, u"łucja@example.pl"_s};
        static const QList<QByteArray> secrets{"12345678901234567890"_ba, "bank"_ba, "x"_ba};
        // Drawn first because type and counter must agree: HOTP gets a counter of 0 to 4, TOTP
        // gets 0. Issuer, name and secret allow only 4 * 2 * 3 = 24 combinations, while the id is
        // new each time.
        const bool hotp = chance(50);
        return OtpAccount(OtpAccount::newId(), issuers[below(4)], names[below(2)],
                          secrets[below(3)], hotp ? OtpType::hotp : OtpType::totp,
                          OtpAlgorithm::sha1, 6 + below(3), 30, hotp ? below(5) : 0);
    }

    // An identifier of the list most of the time, sometimes one it does not hold.
    QString id(const QList<OtpAccount> &accounts) {
        if (accounts.isEmpty() || chance(15)) return OtpAccount::newId();
        return accounts[below(int(accounts.size()))].id();
    }

    // Changes that keep their identifiers; the batches use only these.
    Change simpleChange(const QList<OtpAccount> &accounts) {
        switch (below(4)) {
        case 0:
            return Add{account(), chance(30)};
        case 1: {
            const QString id = this->id(accounts);
            const auto found = std::find_if(accounts.cbegin(), accounts.cend(),
                                            [&](const OtpAccount &a) { return a.id() == id; });
            // For an unknown id a fresh account stands in. Its own new id is not in the list
            // either, so the update still aims at an account that is not held.
            const OtpAccount base = found == accounts.cend() ? account() : *found;
            return Update{base.copyWith(base.issuer() + u"+"_s, base.name())};
        }
        case 2:
            return Remove{id(accounts)};
        default:
            return Increment{id(accounts)};
        }
    }

    // Makes 0 to 3 accounts. Copies of held ones exercise the skipping of duplicates, and an empty
    // import the path without a write.
    Import importOf(const QList<OtpAccount> &accounts) {
        Import import;
        for (int i = below(4); i > 0; --i)
            import.accounts.append(!accounts.isEmpty() && chance(40)
                                       ? accounts[below(int(accounts.size()))]
                                       : account());
        return import;
    }

private:
    QRandomGenerator _random;
};

} // namespace

class TestAccountRepositoryFaults : public QObject {
    Q_OBJECT

    MemoryKeyValueStore store;
    Model model;
    // Every account that a change stored and no later change removed or replaced.
    QStringList keptIds;

    void verify(const AccountRepository &repository, const QString &where) {
        const QByteArray context = where.toUtf8();
        QVERIFY2(repository.loaded(), context.constData());
        QVERIFY2(repository.accounts() == model.accounts, context.constData());
        QVERIFY2(stored(store) == model.accounts, context.constData());
        QStringList listed;
        for (const OtpAccount &account : stored(store))
            listed << account.id();
        for (const QString &id : std::as_const(keptIds))
            QVERIFY2(listed.contains(id), (context + " lost " + id.toUtf8()).constData());
    }

    // keptIds is rebuilt from the whole new list, so ids of removed accounts drop out and those of
    // added ones come in.
    void accept(QList<OtpAccount> next) {
        model.accounts = std::move(next);
        keptIds.clear();
        for (const OtpAccount &account : std::as_const(model.accounts))
            keptIds << account.id();
    }

    // One change; the store fails its write when `fail` is set.
    void step(AccountRepository &repository, Generator &random, const QString &where) {
        const bool fail = random.chance(30);
        const Change change = random.chance(20) ? random.importOf(model.accounts)
                                                : random.simpleChange(model.accounts);
        if (fail) store.failNext(Operation::write);
        const int writesBefore = store.writes;
        const Outcome outcome = runTask(apply(repository, change));

        QList<OtpAccount> imported;
        // New accounts follow the old ones, and the model still has the earlier list: with 3
        // accounts before and 5 now, mid(3) gives the 2 imported. This has to happen before
        // accept.
        if (std::holds_alternative<Import>(change) && outcome == Outcome::done)
            imported = repository.accounts().mid(model.accounts.size());
        const Model::Step expected = model.predict(change, imported);
        // An armed failure shows only if the change gets as far as writing; a refused duplicate
        // still ends as duplicate with `fail` set.
        const Outcome expectedOutcome =
            expected.writes && fail ? Outcome::storeFailed : expected.outcome;
        QVERIFY2(outcome == expectedOutcome,
                 qPrintable(where + u": "_s + QString::fromLatin1(name(outcome)) +
                            u" instead of "_s + QString::fromLatin1(name(expectedOutcome))));
        // A failed attempt counts as a write too, so a retry inside the repository would be
        // noticed here.
        QCOMPARE(store.writes - writesBefore, expected.writes ? 1 : 0);
        if (outcome == Outcome::done) accept(expected.next);
        if (fail && !expected.writes) dropPendingFailure();
    }

    // A failure told to a write that never came must not fall on a later step.
    void dropPendingFailure() {
        // The probe write takes the failure on itself, so the exception is expected and dropped.
        // The key is removed afterwards in case the write went through.
        try {
            runTask(store.write(u"probe"_s, {}));
        } catch (const StateError &) {
        }
        store.entries.remove(u"probe"_s);
    }

private Q_SLOTS:
    void randomChangesOverAFailingStore_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::newRow(qPrintable(u"seed %1"_s.arg(seed))) << seed;
    }

    // After every step, whatever failed, the list shown is the list stored, and no account
    // that was stored has gone missing.
    void randomChangesOverAFailingStore() {
        QFETCH(quint32, seed);
        // Qt Test runs all rows on one object, so the members still hold the state of the previous
        // seed.
        store = MemoryKeyValueStore();
        model = Model();
        keptIds.clear();
        Generator random(seed);
        auto repository = std::make_unique<AccountRepository>(store);
        runTask(repository->load());

        for (int i = 0; i < 150; ++i) {
            const QString where = u"seed %1 step %2"_s.arg(seed).arg(i);
            // Of 100 steps about 8 reload the list, 15% of the other 92, so about 14, run a batch,
            // and some 78 make a single change.
            if (random.chance(8)) {
                // Locking and unlocking again: a failing read keeps the list unloaded.
                repository->unload();
                if (random.chance(40)) {
                    store.failNext(Operation::read);
                    QVERIFY_THROWS_EXCEPTION(StateError, runTask(repository->load()));
                    QVERIFY(!repository->loaded());
                }
                // The armed read failure is used up by now. The model is not touched by a reload,
                // so verify checks that the same list came back.
                runTask(repository->load());
            } else if (random.chance(15)) {
                batch(*repository, random, where);
            } else {
                step(*repository, random, where);
            }
            // A failed QVERIFY2 in a helper returns only from that helper, so the loop has to ask
            // before it goes on.
            if (QTest::currentTestFailed()) return;
            verify(*repository, where);
            if (QTest::currentTestFailed()) return;
        }
    }

private:
    // Several changes requested while the store holds its writes, one of the writes failing:
    // they run one at a time in request order, and only the failed one is lost.
    void batch(AccountRepository &repository, Generator &random, const QString &where) {
        // Must come before the first apply: a QCoro task starts running when it is called, so
        // without the hold a change could be over before the next one is requested.
        store.hold(Operation::write);
        const bool fail = random.chance(60);
        if (fail) store.failNext(Operation::write);
        std::vector<Change> changes;
        std::vector<QCoro::Task<Outcome>> running;
        // Serves only to draw fitting changes, as if nothing failed. If an Add of A fails and an
        // Increment of A follows, the plan expected done, but the model asked again below says
        // notFound.
        Model planned = model;
        for (int i = 1 + random.below(4); i > 0; --i) {
            changes.push_back(random.simpleChange(planned.accounts));
            planned.accounts = planned.predict(changes.back()).next;
            running.push_back(apply(repository, changes.back()));
        }
        store.release();

        bool failPending = fail;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const Outcome outcome = runTask(std::move(running[i]));
            const Model::Step expected = model.predict(changes[i]);
            Outcome expectedOutcome = expected.outcome;
            // The failure falls on the first change that writes: with a refused duplicate, an Add
            // and a Remove, the Add fails and the Remove goes through.
            if (expected.writes && failPending) {
                expectedOutcome = Outcome::storeFailed;
                failPending = false;
            }
            QVERIFY2(outcome == expectedOutcome,
                     qPrintable(where + u" change %1: "_s.arg(i) +
                                QString::fromLatin1(name(outcome)) + u" instead of "_s +
                                QString::fromLatin1(name(expectedOutcome))));
            if (outcome == Outcome::done) accept(expected.next);
        }
        // None of the changes wrote, so the failure is still armed.
        if (failPending) dropPendingFailure();
    }
};

QTEST_GUILESS_MAIN(TestAccountRepositoryFaults)
#include "test_account_repository_faults.moc"

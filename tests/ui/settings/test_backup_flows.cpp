/*
 * Runs the export and import of encrypted backups from the first dialog to the last notice, with
 * files in the fixture's folder. DialogUser hooks into the scripted host and answers password
 * dialogs from a queue, while file dialogs take their paths from the host's own queue, so a test
 * fills both before it runs a flow. Afterwards it compares the notices, the files, the account
 * list and what the dialogs showed. An independent implementation of the sealed box opens what
 * export wrote and seals some of what import reads, so a mistake made alike in both directions of
 * the app's own code would still show.
 */
#include "add/add_fixture.h"
#include "core/packages.h"
#include "framework/file_helpers.h"
#include "settings/backup_flows.h"
#include "settings/password_dialog_state.h"
#include "support/independent_sealed_box.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <utility>

using namespace Qt::StringLiterals;
using quenvo::Component;
using quenvo::DateTime;
using quenvo::OtpAccount;
using quenvo::PasswordDialogState;
using quenvo::test::accountNamed;
using quenvo::test::AddFixture;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::runTask;
namespace independent = quenvo::test::independent;

namespace {

// Given to the independent box for sealing and opening. It is spelled out here instead of being
// taken from the code under test.
const QString backupFormat = u"quenvo-auth/backup/v1"_s;
const QString password = u"correct horse"_s;
const QString savedNotice = u"Zapisano zaszyfrowaną kopię. Przechowuj hasło osobno: bez niego "
                            u"kopii nie da się odtworzyć."_s;
const QString damagedNotice = u"Kopia zapasowa jest uszkodzona. Zapisz ją ponownie."_s;

// What is typed into one password dialog: the first and the second field, attempt after
// attempt.
using Attempts = QList<std::pair<QString, QString>>;

// The user of the password dialogs: types each dialog's attempts as it opens and presses OK
// after each; a dialog that accepted none is cancelled. The dialog closes when its flow asks.
// Records what the dialogs showed, and whether the window went on working meanwhile.
class DialogUser {
public:
    explicit DialogUser(quenvo::test::FakeUiHost &host)
        : _host(host) {
        // This callback and the connections made in _opened() capture this object, so it has to
        // stay at its address while the host can still open a dialog or a dialog can still change.
        host.opened = [this](const quenvo::UiHost::Request &request) {
            if (request.component == Component::passwordDialog) _opened(request);
        };
    }

    // One entry for each dialog, in the order they open. A dialog that finds the queue empty is
    // treated as having no attempts and is cancelled.
    std::deque<Attempts> dialogs;
    // True where the dialog asks for the password twice, as on export. There is one entry for each
    // password dialog opened, so the size also tells how many there were.
    QList<bool> confirms;
    // The error shown after each attempt, empty where there was none.
    QStringList errors;
    // The texts gather across dialogs in the order shown; nothing clears them between two flows of
    // one test.
    QStringList progress;
    // For each progress text: whether the event loop turned before the next one, or the
    // closing, replaced it.
    QList<bool> loopTurned;

private:
    // Plays one dialog inside the host's callback: it connects to the state first and types
    // afterwards, so no signal sent during submit() is missed. submit() leaves its verdict in
    // error() at once. An empty error means the attempt was accepted, and the dialog then stays
    // open until its flow emits closeRequested.
    void _opened(const quenvo::UiHost::Request &request) {
        auto *state = request.properties.value(u"dialogState"_s).value<PasswordDialogState *>();
        QVERIFY(state);
        QVERIFY(!request.dismissible);
        confirms.append(state->confirm());
        // The flag serves the dialogs in turn, and one closed earlier in the same test has left it
        // true.
        _closeRequested = false;
        QObject::connect(state, &PasswordDialogState::closeRequested, &_host, [this] {
            _closeRequested = true;
            _host.answer(std::nullopt);
        });
        QObject::connect(state, &PasswordDialogState::changed, &_host, [this, state] {
            // Skips changes while the dialog is not busy and repeats of the text recorded last, so
            // one stage of work gives one entry.
            if (!state->busy() || (!progress.isEmpty() && progress.last() == state->progress()))
                return;
            progress.append(state->progress());
            // Taken before the append, so it is the position of the new entry. Both lists grow by
            // one here, which keeps entry i of `loopTurned` beside entry i of `progress`.
            const qsizetype index = loopTurned.size();
            loopTurned.append(false);
            const QString shown = state->progress();
            // A zero timer fires only once control is back in the event loop. If the text is still
            // shown then and no closing was asked for, the window could go on during that stage.
            // Work that blocks the loop until the next text leaves the entry false. With `state`
            // as its context the timer is dropped when the state is destroyed, and the entry keeps
            // its false.
            QTimer::singleShot(0, state, [this, state, index, shown] {
                loopTurned[index] = state->progress() == shown && !_closeRequested;
            });
        });
        // A copy, because pop_front() destroys the queued entry before the loop below reads the
        // attempts.
        const Attempts attempts = dialogs.empty() ? Attempts() : dialogs.front();
        if (!dialogs.empty()) dialogs.pop_front();
        for (const auto &[first, second] : attempts) {
            state->submit(first, second);
            errors.append(state->error());
            // Attempts listed after an accepted one are not typed.
            if (state->error().isEmpty()) return;
        }
        // Reached when there were no attempts or all were refused: an answer without a value is
        // the user's cancel.
        _host.answer(std::nullopt);
    }

    quenvo::test::FakeUiHost &_host;
    bool _closeRequested = false;
};

struct BackupFixture : AddFixture {
    // Bound to the host of the base, which is built before this member and destroyed after it.
    DialogUser user{host};

    // Hidden and system entries are included, so a temporary file left beside the target would
    // show up as well. Subfolders are not listed.
    QStringList folderFiles() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // A file that cannot be opened looks the same as an empty one, so a test that reads the
    // content should first rule out empty, as exportOpensElsewhere() does.
    QByteArray contentOf(const QString &name) const {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The second account departs from the common settings in several fields, HOTP, SHA-512, 8 digits,
// counter 7 and a creation time with milliseconds, so that a field lost on the way shows. It gets
// a new identifier at each call, so a test that compares identifiers has to keep one list.
QList<OtpAccount> twoAccounts() {
    return {accountNamed(u"Bank"_s, u"jan@example.com"_s),
            OtpAccount(OtpAccount::newId(), u"Poczta"_s, u"anna"_s, "12345678901234567890",
                       quenvo::OtpType::hotp, quenvo::OtpAlgorithm::sha512, 8, 30, 7,
                       DateTime::parseIso8601(u"2025-11-02T08:00:00.250Z"_s))};
}

// Sealed by the app's own code, for tests about what import does with a file.
// exportOpensElsewhere() holds the app's sealing against the independent box.
QString sealed(const QList<OtpAccount> &accounts, const QString &with = password) {
    return runTask(quenvo::sealBackup(accounts, with));
}

// Keeps the order of the list, so comparing titles also catches a restored account put in the
// wrong place.
QStringList titles(const QList<OtpAccount> &accounts) {
    QStringList shown;
    for (const OtpAccount &account : accounts)
        shown.append(account.displayTitle());
    return shown;
}

} // namespace

class TestBackupFlows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Waits for work still in the global pool, so that none of it runs on into the end of the
    // application.
    void cleanupTestCase() { QThreadPool::globalInstance()->waitForDone(); }

    // The dialog's checks of a new password; a dialog that accepts none is cancelled.
    void exportPasswords_data() {
        QTest::addColumn<Attempts>("attempts");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("saved");
        const QString tooShort = u"Hasło musi mieć co najmniej 10 znaków."_s;
        const QString differ = u"Hasła się różnią."_s;
        QTest::newRow("9 characters")
            << Attempts{{u"123456789"_s, u"123456789"_s}} << QStringList{tooShort} << false;
        // The refused dialog stays open and takes the second attempt: two errors, the last one
        // empty, but still a single entry in `confirms`.
        QTest::newRow("9, then the same 10 in both")
            << Attempts{{u"123456789"_s, u"123456789"_s}, {u"1234567890"_s, u"1234567890"_s}}
            << QStringList{tooShort, QString()} << true;
        QTest::newRow("two that differ")
            << Attempts{{u"1234567890"_s, u"1234567899"_s}} << QStringList{differ} << false;
        QTest::newRow("short and differing: the length first")
            << Attempts{{u"12345"_s, u"54321"_s}} << QStringList{tooShort} << false;
        // Five emoji are ten UTF-16 code units; four and a letter are nine.
        QTest::newRow("10 units of surrogate pairs")
            << Attempts{{u"😀😁😂🤣😃"_s, u"😀😁😂🤣😃"_s}}
            << QStringList{QString()} << true;
        QTest::newRow("9 units of surrogate pairs")
            << Attempts{{u"😀😁😂🤣a"_s, u"😀😁😂🤣a"_s}} << QStringList{tooShort}
            << false;
        // 2 spaces, 5 letters and 3 spaces make 10. Trimmed, the password would have 5 characters
        // and be refused as too short.
        QTest::newRow("spaces count and are kept")
            << Attempts{{u"  haslo   "_s, u"  haslo   "_s}} << QStringList{QString()} << true;
        QTest::newRow("cancelled at once") << Attempts{} << QStringList{} << false;
    }
    void exportPasswords() {
        QFETCH(Attempts, attempts);
        QFETCH(QStringList, errors);
        QFETCH(bool, saved);
        BackupFixture f;
        runTask(f.repository.add(accountNamed(u"Bank"_s, u"jan"_s)));
        f.user.dialogs.push_back(attempts);
        const QString path = f.folder.filePath(u"kopia.quenvobackup"_s);
        // Queued in the refused and cancelled rows too. There the count of file requests below
        // shows that the file dialog was not reached.
        f.host.files.push_back(path);
        runTask(quenvo::exportBackup(f.context(), f.repository));

        QCOMPARE(f.user.confirms, QList<bool>{true});
        QCOMPARE(f.user.errors, errors);
        QCOMPARE(f.host.fileRequests.size(), saved ? 1 : 0);
        QCOMPARE(f.notices(), saved ? QStringList{savedNotice} : QStringList());
        QCOMPARE(f.host.waitingCount(), 0);
        if (!saved) {
            QVERIFY(f.folderFiles().isEmpty());
            return;
        }
        // Sealed under the password exactly as typed.
        const QString typed = attempts.last().first;
        // `typed` is the accepted attempt: DialogUser stops at the first one accepted, and in the
        // rows that save it is the last one listed.
        QVERIFY(independent::open(QString::fromUtf8(f.contentOf(u"kopia.quenvobackup"_s)), typed,
                                  backupFormat));
    }

    // The file holds exactly the sealed text; the independent implementation opens it and
    // reads the accounts in their order, identifiers and all.
    void exportOpensElsewhere() {
        BackupFixture f;
        const QList<OtpAccount> accounts = twoAccounts();
        for (const OtpAccount &account : accounts)
            runTask(f.repository.add(account));
        f.user.dialogs.push_back({{password, password}});
        f.host.files.push_back(f.folder.filePath(u"kopia"_s));
        runTask(quenvo::exportBackup(f.context(), f.repository));
        QCOMPARE(f.notices(), QStringList{savedNotice});

        const QByteArray file = f.contentOf(u"kopia"_s);
        QVERIFY(!file.isEmpty());
        const QByteArray alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=";
        // The characters `+` and `/` of ordinary Base64 fail here, and so would a line break or a
        // byte order mark. `=` is let through as padding.
        for (const char c : file)
            QVERIFY2(alphabet.contains(c), "only the Base64url text is written");
        const std::optional<QByteArray> opened =
            independent::open(QString::fromLatin1(file), password, backupFormat);
        QVERIFY(opened);
        const QJsonObject package = QJsonDocument::fromJson(*opened).object();
        QVERIFY(package.value(u"created"_s).toString().endsWith(u'Z'));
        const QJsonArray list = package.value(u"accounts"_s).toArray();
        QCOMPARE(list.size(), 2);
        const QJsonObject second = list.at(1).toObject();
        QCOMPARE(list.at(0).toObject().value(u"id"_s).toString(), accounts.at(0).id());
        QCOMPARE(second.value(u"id"_s).toString(), accounts.at(1).id());
        QCOMPARE(second.value(u"issuer"_s).toString(), u"Poczta"_s);
        QCOMPARE(second.value(u"name"_s).toString(), u"anna"_s);
        // Base32 of the 20 bytes "12345678901234567890": 160 bits at 5 bits a character make
        // exactly 32 characters, so there is no padding.
        QCOMPARE(second.value(u"secret"_s).toString(), u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"_s);
        QCOMPARE(second.value(u"type"_s).toString(), u"hotp"_s);
        QCOMPARE(second.value(u"algorithm"_s).toString(), u"SHA512"_s);
        QCOMPARE(second.value(u"digits"_s).toInt(), 8);
        QCOMPARE(second.value(u"counter"_s).toInt(), 7);
        // The account's own creation time, kept to the millisecond, not the time of the export.
        QCOMPARE(second.value(u"createdAt"_s).toString(), u"2025-11-02T08:00:00.250Z"_s);
    }

    // The name comes from the local date: in Warsaw, half past midnight on 5 January is
    // still 4 January in UTC.
    void exportSuggestsDatedName_data() {
        QTest::addColumn<QString>("localTime");
        QTest::addColumn<QString>("name");
        QTest::newRow("5 January 2026")
            << u"2026-01-05T12:00:00"_s << u"quenvo-auth-kopia-2026-01-05.quenvobackup"_s;
        QTest::newRow("after local midnight")
            << u"2026-01-05T00:30:00"_s << u"quenvo-auth-kopia-2026-01-05.quenvobackup"_s;
        QTest::newRow("two-digit month and day")
            << u"2026-11-23T18:00:00"_s << u"quenvo-auth-kopia-2026-11-23.quenvobackup"_s;
    }
    void exportSuggestsDatedName() {
        QFETCH(QString, localTime);
        QFETCH(QString, name);
        BackupFixture f;
        f.user.dialogs.push_back({{password, password}});
        // Cancelled: nothing is written, and nothing is said.
        f.host.files.push_back(std::nullopt);
        // The texts carry no offset and stand for local time, so the expected names do not depend
        // on the zone the test runs in. The flow gets this fixed moment as its clock.
        const DateTime now = *DateTime::parseIso8601(localTime);
        runTask(quenvo::exportBackup(f.context(), f.repository, [now] { return now; }));
        QCOMPARE(f.host.fileRequests.size(), 1);
        QVERIFY(f.host.fileRequests.first().saving);
        QCOMPARE(f.host.fileRequests.first().fileName, name);
        QVERIFY(f.notices().isEmpty());
        QVERIFY(f.folderFiles().isEmpty());
        QCOMPARE(f.host.waitingCount(), 0);
    }

    // A save that fails is reported; a file that does not read back as written is removed
    // and reported, whatever the disk did to it.
    void exportFailures_data() {
        QTest::addColumn<QString>("target");
        // What `disk` does to the saved file: 1 changes one bit, 2 cuts off the last byte, 3
        // removes it, 0 changes nothing. With the folder missing the save itself fails, so `disk`
        // must not be reached: its open would fail the test.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("notice");
        QTest::newRow("folder missing")
            << u"brak/kopia"_s << 0 << u"Nie udało się zapisać pliku."_s;
        QTest::newRow("a byte changed") << u"kopia"_s << 1 << damagedNotice;
        QTest::newRow("cut short") << u"kopia"_s << 2 << damagedNotice;
        QTest::newRow("gone") << u"kopia"_s << 3 << damagedNotice;
    }
    void exportFailures() {
        QFETCH(QString, target);
        QFETCH(int, change);
        QFETCH(QString, notice);
        BackupFixture f;
        runTask(f.repository.add(accountNamed(u"Bank"_s, u"jan"_s)));
        f.user.dialogs.push_back({{password, password}});
        f.host.files.push_back(f.folder.filePath(target));
        // Handed to exportBackup(), which calls it with the path after writing and before reading
        // the file back, in the place of a disk that did not keep what it was given.
        const auto disk = [change](const QString &path) {
            QFile file(path);
            if (change == 3) {
                file.remove();
                return;
            }
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // Flips the lowest bit of the middle byte. The length stays the same, so comparing
            // sizes alone would not notice it.
            if (change == 1) bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
            if (change == 2) bytes.chop(1);
            // readAll() has left the position at the end. Cutting the file to nothing also brings
            // QFile's position back to the start, where the changed bytes are then written.
            QVERIFY(file.resize(0));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        runTask(quenvo::exportBackup(f.context(), f.repository, quenvo::systemClock(), disk));
        QCOMPARE(f.notices(), QStringList{notice});
        QVERIFY(f.folderFiles().isEmpty());
        QCOMPARE(f.host.waitingCount(), 0);
    }

    // While sealing, saving, checking and opening run the dialog says so, and the window goes
    // on meanwhile.
    void progressWhileWorking() {
        BackupFixture f;
        runTask(f.repository.add(accountNamed(u"Bank"_s, u"jan"_s)));
        f.user.dialogs.push_back({{password, password}});
        f.host.files.push_back(f.folder.filePath(u"kopia"_s));
        runTask(quenvo::exportBackup(f.context(), f.repository));
        // The same fixture serves both flows, so the stages of both dialogs end up in one list:
        // three from the export, then one from the import. The second field stays empty, as the
        // import dialog asks for the password once.
        f.user.dialogs.push_back({{password, QString()}});
        f.host.files.push_back(f.folder.filePath(u"kopia"_s));
        runTask(quenvo::importBackup(f.context(), f.repository));
        // The one account in the backup is still in the repository, so the import succeeds and
        // adds none.
        QCOMPARE(f.notices(), (QStringList{savedNotice, u"Przywrócono konta: 0."_s}));
        QCOMPARE(f.user.progress, (QStringList{u"Szyfrowanie kopii…"_s, u"Zapisywanie kopii…"_s,
                                               u"Sprawdzanie kopii…"_s, u"Otwieranie kopii…"_s}));
        QCOMPARE(f.user.loopTurned, (QList<bool>{true, true, true, true}));
    }

    // The screen goes while the backup is sealed: nothing more is asked or said.
    void exportScreenGone() {
        BackupFixture f;
        f.user.dialogs.push_back({{password, password}});
        // The flow is held instead of being run to its end at once, so that its screen can be
        // destroyed between the start and the finish.
        auto flow = quenvo::exportBackup(f.context(), f.repository);
        f.screen.reset();
        runTask(std::move(flow));
        QVERIFY(f.host.fileRequests.isEmpty());
        QVERIFY(f.notices().isEmpty());
        // The password dialog must not be left waiting for an answer once its screen is gone.
        QCOMPARE(f.host.waitingCount(), 0);
    }

    // Each row gives the raw bytes of a file and the password typed, then the single notice
    // expected and the titles listed afterwards. import() starts with Bank alone in the
    // repository, so a refused file has to leave `before`.
    void import_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("listed");
        const QList<OtpAccount> accounts = twoAccounts();
        const QByteArray backup = sealed(accounts).toUtf8();
        const QStringList before{u"Bank"_s};
        const QStringList restored{u"Bank"_s, u"Poczta"_s};
        const QString badFormat = u"Nieprawidłowy format danych"_s;
        // The file holds two accounts but one is counted: Bank is already in the repository, and
        // only Poczta is added.
        QTest::newRow("one new") << backup << password << u"Przywrócono konta: 1."_s << restored;
        QTest::newRow("all present") << sealed({accounts.at(0)}).toUtf8() << password
                                     << u"Przywrócono konta: 0."_s << before;
        QTest::newRow("wrong password")
            << backup << u"correct horsf"_s << u"Nieprawidłowe hasło."_s << before;
        // A trailing space belongs to the password and makes it a wrong one; import does not trim
        // what is typed.
        QTest::newRow("password with a space more")
            << backup << password + u' ' << u"Nieprawidłowe hasło."_s << before;
        // The code typed is the one the file was sealed with, so the refusal is due to the kind of
        // file and not to the password.
        QTest::newRow("transfer file")
            << runTask(quenvo::sealTransfer(accounts, u"ABCDE-FGHJK"_s)).toUtf8()
            << u"ABCDE-FGHJK"_s << u"To nie jest plik tego typu"_s << before;
        // White space around the sealed text in the file is dropped, unlike a space in the
        // password above.
        QTest::newRow("line breaks and spaces around")
            << " \r\n" + backup + "\r\n\n\t " << password << u"Przywrócono konta: 1."_s << restored;
        // The byte 0xFF cannot occur in UTF-8. The check covers the whole file, although the
        // sealed text before that byte is good.
        QTest::newRow("not UTF-8")
            << backup + "\xff\n"
            << password << u"Plik zawiera znaki zakodowane niezgodnie z UTF-8"_s << before;
        QTest::newRow("not a backup")
            << QByteArray("Lista kont:\nBank\n") << password << badFormat << before;
        QTest::newRow("empty file") << QByteArray() << password << badFormat << before;
        // The password and the format are right, so the box opens, but it holds a JSON array and
        // not a package. The notice is the same as for a file that is no box at all.
        QTest::newRow("box of no package")
            << independent::seal("[1,2]", password, backupFormat).toUtf8() << password << badFormat
            << before;
        // Sealed elsewhere under other parameters and an empty password, which opening
        // does not refuse.
        QTest::newRow("sealed elsewhere")
            << independent::seal(
                   QJsonDocument(
                       QJsonObject{
                           {u"created"_s, u"2026-01-01T00:00:00Z"_s},
                           {u"accounts"_s, QJsonArray{QJsonObject{
                                               {u"id"_s, u"x"_s},
                                               {u"issuer"_s, u"Sklep"_s},
                                               {u"name"_s, u"ola"_s},
                                               {u"secret"_s, u"JBFHX9CSUMMI2IFV"_s},
                                               {u"type"_s, u"totp"_s},
                                               {u"algorithm"_s, u"SHA256"_s},
                                               {u"digits"_s, 7},
                                               {u"period"_s, 60},
                                               {u"counter"_s, 0},
                                               {u"createdAt"_s, u"2026-01-01T00:00:00.000Z"_s}}}}})
                       .toJson(QJsonDocument::Compact),
                   QString(), backupFormat, 64, 3)
                   .toUtf8()
            << QString() << u"Przywrócono konta: 1."_s << QStringList{u"Bank"_s, u"Sklep"_s};
    }
    void import() {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        QFETCH(QStringList, listed);
        BackupFixture f;
        runTask(f.repository.add(twoAccounts().at(0)));
        // Taken after the add, so it is the stored form of Bank alone, to compare with once the
        // import is over.
        const QString storedBefore = f.store.entries.value(u"accounts.v1"_s);
        f.host.files.push_back(f.file(u"kopia"_s, file));
        f.user.dialogs.push_back({{typed, QString()}});
        runTask(quenvo::importBackup(f.context(), f.repository));

        QCOMPARE(f.host.fileRequests.size(), 1);
        QVERIFY(!f.host.fileRequests.first().saving);
        // With no extensions in the request, a backup saved under a name of the user's choice,
        // like `kopia` here, is not ruled out by its ending.
        QVERIFY(f.host.fileRequests.first().extensions.isEmpty());
        QCOMPARE(f.user.confirms, QList<bool>{false});
        // The dialog accepts whatever is typed, even in the rows with a wrong password. Whether it
        // fits is known only after opening, and is told by a notice and not by an error in the
        // dialog.
        QCOMPARE(f.user.errors, QStringList{QString()});
        QCOMPARE(f.user.progress, QStringList{u"Otwieranie kopii…"_s});
        QCOMPARE(f.notices(), QStringList{notice});
        QCOMPARE(titles(f.repository.accounts()), listed);
        // Covers the refused files and also the row where all accounts were present: the stored
        // text has to be the very same, not merely list the same titles.
        if (listed == QStringList{u"Bank"_s})
            QCOMPARE(f.store.entries.value(u"accounts.v1"_s), storedBefore);
        QCOMPARE(f.host.waitingCount(), 0);
    }

    // Nothing is asked for after a file that was not picked or cannot be read, and nothing
    // is said after a cancelled dialog.
    void importStopsEarly_data() {
        // 0 picks no file, 1 one that is a byte over the cap, 2 a folder in place of a file, 3 a
        // good backup.
        QTest::addColumn<int>("file");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("open dialog cancelled") << 0 << QStringList() << 0;
        QTest::newRow("over the size cap") << 1 << QStringList{u"Plik jest za duży."_s} << 0;
        QTest::newRow("unreadable") << 2 << QStringList{u"Nie udało się odczytać pliku."_s} << 0;
        // No attempts are queued for DialogUser in this test, so the dialog opens, is counted and
        // is then cancelled.
        QTest::newRow("password dialog cancelled") << 3 << QStringList() << 1;
    }
    void importStopsEarly() {
        QFETCH(int, file);
        QFETCH(QStringList, notices);
        QFETCH(int, dialogs);
        BackupFixture f;
        std::optional<QString> path;
        if (file == 1) {
            // Sparse: refused by its size, never read.
            path = f.file(u"duzy"_s, {});
            QVERIFY(QFile(*path).resize(quenvo::files::maxPackageBytes + 1));
        } else if (file == 2) {
            // A folder cannot be opened for reading as a file, whoever runs the test. Taking away
            // read permission would not stop an administrator.
            path = f.folder.path();
        } else if (file == 3) {
            path = f.file(u"kopia"_s, sealed(twoAccounts()).toUtf8());
        }
        f.host.files.push_back(path);
        runTask(quenvo::importBackup(f.context(), f.repository));
        QCOMPARE(f.user.confirms.size(), dialogs);
        QCOMPARE(f.notices(), notices);
        QVERIFY(f.repository.accounts().isEmpty());
        QCOMPARE(f.host.waitingCount(), 0);
    }

    // A store that refuses the restored accounts, or a list that is not loaded, changes
    // nothing and is reported with its reason.
    void importNotStored_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("notice");
        QTest::newRow("store fails")
            << true << u"Nie udało się zapisać kont. "_s + MemoryKeyValueStore::failure;
        QTest::newRow("list not loaded")
            << false
            << u"Nie udało się zapisać kont. Lista kont nie jest już wczytana; zmiana nie "
               u"została zapisana"_s;
    }
    void importNotStored() {
        QFETCH(bool, loaded);
        QFETCH(QString, notice);
        BackupFixture f;
        runTask(f.repository.add(twoAccounts().at(0)));
        const QMap<QString, QString> storedBefore = f.store.entries;
        // Either fault is set up only after the account has been stored. Set earlier, the failing
        // write would be that of the add and not that of the import.
        if (loaded)
            f.store.failNext(MemoryKeyValueStore::Operation::write);
        else
            f.repository.unload();
        f.host.files.push_back(f.file(u"kopia"_s, sealed(twoAccounts()).toUtf8()));
        f.user.dialogs.push_back({{password, QString()}});
        runTask(quenvo::importBackup(f.context(), f.repository));
        QCOMPARE(f.notices(), QStringList{notice});
        QCOMPARE(f.store.entries, storedBefore);
        // Without a loaded list there are no titles because unload() dropped them from memory; the
        // comparison above shows that the store still holds the account.
        QCOMPARE(titles(f.repository.accounts()), loaded ? QStringList{u"Bank"_s} : QStringList());
    }

    // What one device exports, another imports.
    void exportThenImport() {
        BackupFixture first;
        for (const OtpAccount &account : twoAccounts())
            runTask(first.repository.add(account));
        first.user.dialogs.push_back({{password, password}});
        const QString path = first.folder.filePath(u"kopia"_s);
        first.host.files.push_back(path);
        runTask(quenvo::exportBackup(first.context(), first.repository));

        // A second device with a store of its own, sharing nothing with the first but the file.
        // That file lies in the folder of `first`, which therefore has to outlive this import.
        BackupFixture second;
        second.host.files.push_back(path);
        second.user.dialogs.push_back({{password, QString()}});
        runTask(quenvo::importBackup(second.context(), second.repository));
        QCOMPARE(second.notices(), QStringList{u"Przywrócono konta: 2."_s});
        const QList<OtpAccount> originals = first.repository.accounts();
        const QList<OtpAccount> restored = second.repository.accounts();
        QCOMPARE(restored.size(), 2);
        // The start of 2026 in UTC. One fixed moment puts both copies in the same step, 1767225600
        // / 30 = 58907520 for a 30-second period; reading the clock twice could fall into two
        // steps and give different codes.
        const DateTime at = DateTime::fromMicrosecondsSinceEpoch(1'767'225'600'000'000, true);
        for (qsizetype i = 0; i < restored.size(); ++i) {
            const OtpAccount &original = originals.at(i);
            // Has to hold although the identifiers differ, as the last check of the loop requires,
            // so isSameAs() does not compare them.
            QVERIFY(restored.at(i).isSameAs(original));
            QCOMPARE(restored.at(i).codeAt(at), original.codeAt(at));
            // Given new identifiers on the way in.
            QVERIFY(restored.at(i).id() != original.id());
        }
    }
};

QTEST_MAIN(TestBackupFlows)
#include "test_backup_flows.moc"

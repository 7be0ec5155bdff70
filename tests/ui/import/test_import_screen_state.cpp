/*
 * Drives ImportScreenState without a window, from the choice of files to the stored accounts.
 * Picked paths, dialog answers and store failures are queued on the fakes, a flow is run, and the
 * preview rows, notices, requests and store writes are compared. Most flows run to their end in
 * runTask(); those that must be met halfway are only started, then polled while a semaphore holds
 * the reader. Expected rows are built by row() in the same form in which rows() reads them from
 * the preview.
 */
#include "add/add_account_flows.h"
#include "framework/file_helpers.h"
#include "import_fixture.h"
#include "settings/password_dialog_state.h"
#include "settings/settings_screen_state.h"
#include "support/migration_fixtures.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"

#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using quenvo::Component;
using quenvo::ImportPreview;
using quenvo::ImportScreenState;
using quenvo::PasswordDialogState;
using quenvo::UiHost;
using quenvo::test::ImportFixture;
using quenvo::test::linkOf;
using quenvo::test::runTask;
using quenvo::test::storedAccount;
namespace fixture = quenvo::test::migration;
namespace qr_images = quenvo::test::qr_images;

namespace {

// Each row as "title | subtitle | ticked or not".
QStringList rows(ImportScreenState &screen) {
    // Read through the model's roles, as a view would, so the texts and ticks compared are those
    // the user gets.
    ImportPreview *preview = screen.preview();
    QStringList shown;
    for (int i = 0; i < preview->rowCount(); ++i) {
        const QModelIndex at = preview->index(i);
        shown.append(preview->data(at, ImportPreview::titleRole).toString() + u" | "_s +
                     preview->data(at, ImportPreview::subtitleRole).toString() + u" | "_s +
                     (preview->data(at, ImportPreview::checkedRole).toBool() ? u"x"_s : u"-"_s));
    }
    return shown;
}

// The two characters are Unicode's first strong isolate and its closing mark. They keep a name
// written right to left from reordering the text around it.
QString isolated(const QString &text) {
    return u"\u2068"_s + text + u"\u2069"_s;
}

// An account already stored gets its mark after the isolated name, so the mark is not part of the
// name's own text direction.
QString row(const QString &issuer, const QString &name, bool ticked, bool present = false) {
    QString subtitle = isolated(name);
    if (present) subtitle += u" · już jest"_s;
    return isolated(issuer) + u" | "_s + subtitle + u" | "_s + (ticked ? u"x"_s : u"-"_s);
}

// Returns only when the whole flow has ended, so it suits files that ask for no password.
void pick(ImportFixture &f, const QString &path) {
    f.host.fileSets.push_back({path});
    runTask(f.screen->openFilesFlow(f.screen->context()));
}

// The index counts from zero and the id ties the codes of one export together: code(1, 3, 77, …)
// is the second of the three codes of export 77.
QString code(int index, int size, int id, const QString &issuer) {
    return fixture::link(QList{fixture::Entry{"12345678901234567890", u"jan"_s, issuer}}, size,
                         index, id);
}

// Null when the request carries no such state, which is why the caller checks it before use.
PasswordDialogState *dialogOf(const UiHost::Request &request) {
    return request.properties.value(u"dialogState"_s).value<PasswordDialogState *>();
}

} // namespace

class TestImportScreenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Done once, before any test reads a code from a picture.
    void initTestCase() { quenvo::test::useBuiltQrDecoder(); }

    // What a file holds is shown, duplicates unticked and marked, before anything is stored;
    // "Importuj" stores the ticked accounts in one write.
    void previewUntickConfirm() {
        ImportFixture f({storedAccount(u"Bank"_s, u"jan"_s)});
        // Taken after the fixture has loaded its accounts, so only writes made by the import are
        // counted.
        const int writes = f.store.writes;
        pick(f,
             f.file(u"eksport.json"_s, "PLAIN\n" + linkOf(u"Bank"_s, u"jan"_s) + '\n' +
                                           linkOf(u"Sklep"_s, u"ola"_s) + '\n' +
                                           linkOf(u"Poczta"_s, u"ewa"_s) + "\nSKIP Steam (gra)"));
        QCOMPARE(rows(*f.screen),
                 (QStringList{row(u"Bank"_s, u"jan"_s, false, true),
                              row(u"Sklep"_s, u"ola"_s, true), row(u"Poczta"_s, u"ewa"_s, true)}));
        // The button counts ticked rows: three accounts were found, but the one already stored is
        // unticked. The entry that cannot be shown is listed apart and has no row.
        QCOMPARE(f.screen->importText(), u"Importuj (2)"_s);
        QCOMPARE(f.screen->skippedEntries().size(), 1);
        QCOMPARE(f.screen->skippedEntries().first().name, u"Steam (gra)"_s);
        QVERIFY(f.notices().isEmpty());
        QCOMPARE(f.store.writes, writes);
        QCOMPARE(f.repository.accounts().size(), 1);

        // A listed account cannot be ticked: the import would skip it.
        f.screen->setChecked(0, true);
        // The first row refuses its tick and this one loses it, so only Sklep remains to be
        // imported.
        f.screen->setChecked(2, false);
        QCOMPARE(f.screen->importText(), u"Importuj (1)"_s);
        runTask(f.screen->importFlow(f.screen->context()));
        QCOMPARE(f.storedTitles(), (QStringList{u"Bank:jan"_s, u"Sklep:ola"_s}));
        QCOMPARE(f.store.writes, writes + 1);
        // The one skipped is the stored Bank account. Neither Poczta, which the user unticked, nor
        // the Steam entry is counted in the notice.
        QCOMPARE(f.notices(),
                 QStringList{u"Zaimportowano konta: 1 (pominięto 1, które już były)."_s});
        // The screen asks the host to close it once the accounts are stored.
        QCOMPARE(f.host.closedScreens, QList<QObject *>{f.screen.get()});
    }

    // Without duplicates the notice has no bracket.
    void noticeWithoutSkipped() {
        ImportFixture f;
        pick(f, f.file(u"a.txt"_s, "PLAIN\n" + linkOf(u"A"_s, u"a"_s)));
        runTask(f.screen->importFlow(f.screen->context()));
        QCOMPARE(f.notices(), QStringList{u"Zaimportowano konta: 1."_s});
    }

    // Several files at once: each is read in turn, and one that cannot be read is named in
    // its notice, after the one before it, while the others are shown.
    void severalFiles() {
        ImportFixture f;
        // The two bad files fail at different steps: notatki.txt is not recognised at all, while
        // c.json is recognised by its first line and fails when it is read. A good file follows
        // the first failure to show that reading goes on.
        f.host.fileSets.push_back({f.file(u"a.json"_s, "PLAIN\n" + linkOf(u"A"_s, u"a"_s)),
                                   f.file(u"notatki.txt"_s, "zakupy"),
                                   f.file(u"b.json"_s, "PLAIN\n" + linkOf(u"B"_s, u"b"_s)),
                                   f.file(u"c.json"_s, "PLAIN\nDAMAGED")});
        runTask(f.screen->openFilesFlow(f.screen->context()));
        QVERIFY(f.host.fileRequests.first().multiple);
        QVERIFY(f.host.fileRequests.first().extensions.isEmpty());
        QCOMPARE(rows(*f.screen),
                 (QStringList{row(u"A"_s, u"a"_s, true), row(u"B"_s, u"b"_s, true)}));
        QCOMPARE(f.notices(), (QStringList{u"notatki.txt: Nie rozpoznano pliku."_s,
                                           u"c.json: Plik jest uszkodzony."_s}));
        // Queued, so the second notice waits for the first instead of replacing it before it can
        // be read.
        QVERIFY(f.host.notices[1].queued);
        QVERIFY(f.repository.accounts().isEmpty());
    }

    // A wrong password says so and keeps the dialog open for another; the key is derived off
    // the UI thread, which keeps turning while the dialog shows the work.
    void encryptedFile() {
        ImportFixture f;
        // The semaphore starts with no permits, so each read stops until the test releases one.
        f.exports.gate = std::make_shared<QSemaphore>();
        // The fixture's first reader was built without a gate, so the screen needs a new one that
        // holds it.
        f.screen->setReader(f.exports.reader());
        f.host.fileSets.push_back(
            {f.file(u"kopia.json"_s, "LOCKED tajne\n" + linkOf(u"Bank"_s, u"jan"_s))});
        // Started without waiting for its end, because the flow cannot finish until the dialog has
        // been dealt with below.
        f.screen->openFiles();
        QTRY_COMPARE(f.host.waitingCount(), 1);
        QCOMPARE(f.host.requests.last().component, Component::passwordDialog);
        QVERIFY(!f.host.requests.last().dismissible);
        PasswordDialogState *dialog = dialogOf(f.host.requests.last());
        QVERIFY(dialog);
        // The window closes the dialog when asked to.
        connect(dialog, &PasswordDialogState::closeRequested, [&] { f.host.answer(std::nullopt); });
        QCOMPARE(dialog->title(), u"Hasło do pliku eksportu"_s);

        dialog->submit(u"zle"_s, {});
        QTRY_VERIFY(dialog->busy());
        QCOMPARE(dialog->progress(), u"Odszyfrowywanie…"_s);
        // The timer can tick only if the UI thread's event loop turns. The read is held at the
        // gate meanwhile, so ticks that arrive while the dialog is busy show that the work is on
        // another thread.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(5);
        QTRY_VERIFY(ticks >= 3);
        QVERIFY(dialog->busy());
        // One permit lets one read go on; it finds that "zle" is not "tajne" and throws the wrong
        // password error.
        f.exports.gate->release();
        QTRY_COMPARE(dialog->error(), u"Nieprawidłowe hasło."_s);
        QVERIFY(!dialog->busy());
        QVERIFY(dialog->isOpen());
        QCOMPARE(rows(*f.screen), QStringList());

        // Released beforehand this time, so the read with the right password does not stop at the
        // gate.
        f.exports.gate->release();
        dialog->submit(u"tajne"_s, {});
        QTRY_VERIFY(!f.screen->reading());
        // Nothing waits any more: the dialog asked to be closed after the right password, and the
        // handler above answered the host.
        QCOMPARE(f.host.waitingCount(), 0);
        QCOMPARE(rows(*f.screen), QStringList{row(u"Bank"_s, u"jan"_s, true)});
        QVERIFY(f.notices().isEmpty());
        QVERIFY(f.repository.accounts().isEmpty());
    }

    // Leaving at any step stores nothing: the file dialog, the password dialog, the screen
    // while a file is read and the screen with the preview shown.
    void cancelStoresNothing_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("file dialog") << u"file dialog"_s;
        QTest::newRow("password dialog") << u"password dialog"_s;
        QTest::newRow("screen while reading") << u"reading"_s;
        QTest::newRow("screen with the preview") << u"preview"_s;
    }
    void cancelStoresNothing() {
        QFETCH(QString, step);
        ImportFixture f;
        const int writes = f.store.writes;
        // Only this step needs a read that can be caught in progress; the others read without a
        // gate.
        if (step == u"reading"_s) {
            f.exports.gate = std::make_shared<QSemaphore>();
            f.screen->setReader(f.exports.reader());
        }
        // The password dialog appears only for a locked file, so that step gets the other first
        // line.
        const QByteArray head = step == u"password dialog"_s ? "LOCKED x\n" : "PLAIN\n";
        const QString path = f.file(u"e.json"_s, head + linkOf(u"A"_s, u"a"_s));
        // An empty list is what a cancelled file dialog returns.
        f.host.fileSets.push_back(step == u"file dialog"_s ? QStringList() : QStringList{path});
        // Kept in a variable and not yet waited for, so the steps below can act while the flow is
        // suspended.
        auto flow = f.screen->openFilesFlow(f.screen->context());
        if (step == u"password dialog"_s) {
            QTRY_COMPARE(f.host.waitingCount(), 1);
            f.host.answer(std::nullopt);
        }
        if (step == u"reading"_s) {
            // One counted read means that the reader has been entered and is now held at the gate.
            QTRY_COMPARE(f.exports.reads->load(), 1);
            // The screen goes away before the read is let go, so the flow has to end without the
            // screen it was started from.
            f.screen.reset();
            f.exports.gate->release();
        }
        runTask(std::move(flow));
        if (step == u"preview"_s) {
            QCOMPARE(f.screen->preview()->rowCount(), 1);
            f.screen.reset();
        }
        // Two of the steps have destroyed the screen by now; in the other two it must show no
        // accounts.
        if (f.screen) QCOMPARE(f.screen->preview()->rowCount(), 0);
        QVERIFY(f.notices().isEmpty());
        QVERIFY(f.repository.accounts().isEmpty());
        QCOMPARE(f.store.writes, writes);
    }

    // A store that fails says so, changes nothing and leaves the preview to try again.
    void storeFailure() {
        ImportFixture f({storedAccount(u"Bank"_s, u"jan"_s)});
        pick(f, f.file(u"e.json"_s, "PLAIN\n" + linkOf(u"Sklep"_s, u"ola"_s)));
        // Only the next write fails, so the second import further down meets a working store.
        f.store.failNext(quenvo::test::MemoryKeyValueStore::Operation::write);
        runTask(f.screen->importFlow(f.screen->context()));
        QCOMPARE(f.notices(), QStringList{u"Nie udało się zapisać kont. "_s +
                                          quenvo::test::MemoryKeyValueStore::failure});
        QCOMPARE(f.storedTitles(), QStringList{u"Bank:jan"_s});
        QVERIFY(f.host.closedScreens.isEmpty());
        // The screen must be free again and still have its tick, or the user would have to pick
        // the file anew to retry.
        QVERIFY(!f.screen->busy());
        QCOMPARE(f.screen->importText(), u"Importuj (1)"_s);
        runTask(f.screen->importFlow(f.screen->context()));
        QCOMPARE(f.storedTitles(), (QStringList{u"Bank:jan"_s, u"Sklep:ola"_s}));
    }

    // Files that cannot be read are told with a sentence and bring nothing.
    void badFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // Zero leaves the file as written; a larger size stretches it after its bytes are in
        // place.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("notice");
        QTest::newRow("unknown") << u"notatki.txt"_s << QByteArray("lista zakupów") << qint64(0)
                                 << u"Nie rozpoznano pliku."_s;
        QTest::newRow("damaged export") << u"e.json"_s << QByteArray("PLAIN\nDAMAGED") << qint64(0)
                                        << u"Plik jest uszkodzony."_s;
        // The first line is one the reader knows, so the file can be refused only for its size.
        QTest::newRow("over the cap")
            << u"e.json"_s << QByteArray("PLAIN\n") << qint64(quenvo::maxExportFileSize + 1)
            << u"Plik jest za duży."_s;
        QTest::newRow("image without a code")
            << u"zrzut.png"_s
            << qr_images::encoded(qr_images::busyScreenshot(QSize(400, 300), 3), "PNG") << qint64(0)
            << u"Nie znaleziono kodu QR na obrazie."_s;
        QTest::newRow("damaged export code")
            << u"kody.txt"_s << QByteArray("otpauth-migration://offline?data=CgE") << qint64(0)
            << u"Kod eksportu kont jest uszkodzony."_s;
    }
    void badFiles() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(QString, notice);
        ImportFixture f;
        const int writes = f.store.writes;
        const QString path = f.file(name, bytes);
        if (size > 0) QVERIFY(QFile(path).resize(size));
        pick(f, path);
        QCOMPARE(f.notices(), QStringList{notice});
        // Neither state may stick after a failure: nothing counts as found, and the screen is not
        // left reading.
        QVERIFY(!f.screen->found());
        QVERIFY(!f.screen->reading());
        QCOMPARE(f.store.writes, writes);
    }

    // The codes of one export come from images, files and pasted links, in any order; the
    // screen says how many are missing, ignores a code read again and refuses one of another
    // export.
    void migrationCodes() {
        // The stored secret is the key that code() puts into its links, so Serwis 2 is already
        // present when its code arrives.
        ImportFixture f(
            {storedAccount(u"Serwis 2"_s, u"jan"_s, u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"_s)});
        QImage shot = qr_images::busyScreenshot(QSize(900, 700), 11);
        // The second code of the export comes first, drawn away from the corner of a crowded
        // picture, so it has to be searched for.
        qr_images::draw(shot, QPoint(200, 100), code(1, 3, 77, u"Serwis 1"_s));
        pick(f, f.file(u"kod2.png"_s, qr_images::encoded(shot, "PNG")));
        // One code of three has been read, so two are missing. Its account is shown at once,
        // without waiting for the rest.
        QCOMPARE(f.screen->missingText(), u"Brakuje jeszcze 2 z 3 kodów eksportu. Wybierz "
                                          u"kolejne obrazy albo wklej kolejne linki."_s);
        QCOMPARE(rows(*f.screen), QStringList{row(u"Serwis 1"_s, u"jan"_s, true)});

        f.host.answers.push_back(QVariant(code(1, 3, 77, u"Serwis 1"_s)));
        runTask(f.screen->pasteLinkFlow(f.screen->context()));
        // The id is 78 rather than 77, so the code belongs to another export. It is refused and
        // the count stays at two of three.
        f.host.answers.push_back(QVariant(code(0, 2, 78, u"Obcy"_s)));
        runTask(f.screen->pasteLinkFlow(f.screen->context()));
        QCOMPARE(f.notices(),
                 (QStringList{u"Ten kod eksportu był już odczytany."_s,
                              u"Ten kod pochodzi z innego eksportu. Brakuje jeszcze 2 z 3 kodów "
                              u"eksportu."_s}));
        // The two remaining codes arrive in one text file, the third before the first, with blank
        // lines and a leading space that must not matter.
        pick(f, f.file(u"kody.txt"_s, "\n " + code(2, 3, 77, u"Serwis 2"_s).toUtf8() + "\n\n" +
                                          code(0, 3, 77, u"Serwis 0"_s).toUtf8() + "\n"));
        QCOMPARE(f.screen->missingText(), QString());
        // The rows keep the order in which the codes were read, 1, 2, 0, and not their order in
        // the export.
        QCOMPARE(rows(*f.screen), (QStringList{row(u"Serwis 1"_s, u"jan"_s, true),
                                               row(u"Serwis 2"_s, u"jan"_s, false, true),
                                               row(u"Serwis 0"_s, u"jan"_s, true)}));
        // Still the two notices from before: completing the export adds none.
        QCOMPARE(f.notices().size(), 2);
        QVERIFY(f.repository.accounts().size() == 1);
    }

    // The add-account flow hands an export code over to the import screen, from an image or
    // a pasted link; a damaged one is told at once. The sheet's and the settings' rows open
    // the screen too.
    void openedFromAddFlowAndSettings() {
        ImportFixture f;
        using Choice = quenvo::add_account::Choice;
        // A single code that is a whole export by itself, so no other is waited for.
        const QString link = code(0, 1, 5, u"Bank"_s);
        // Three replies for three requests: the choice on the sheet, the pasted link, and the
        // import page closed without a result.
        f.host.answers.push_back(QVariant(int(Choice::paste)));
        f.host.answers.push_back(QVariant(link));
        f.host.answers.push_back(std::nullopt);
        runTask(quenvo::showAddAccountOptions(f.screen->context(), f.repository));
        QCOMPARE(f.host.requests.last().presentation, UiHost::Presentation::page);
        QCOMPARE(f.host.requests.last().component, Component::importScreen);
        QCOMPARE(f.host.requests.last().properties.value(u"link"_s).toString(), link);

        f.host.answers.push_back(QVariant(int(Choice::paste)));
        f.host.answers.push_back(QVariant(u"otpauth-migration://offline?data=%%"_s));
        runTask(quenvo::showAddAccountOptions(f.screen->context(), f.repository));
        QCOMPARE(f.notices(), QStringList{u"Kod eksportu kont jest uszkodzony."_s});
        // The first run made three requests and this one only two, the sheet and the link: a
        // damaged code does not open the import page.
        QCOMPARE(f.host.requests.size(), 5);

        f.host.answers.push_back(QVariant(int(Choice::otherApp)));
        f.host.answers.push_back(std::nullopt);
        runTask(quenvo::showAddAccountOptions(f.screen->context(), f.repository));
        QCOMPARE(f.host.requests.last().component, Component::importScreen);
        // Opened by choice rather than by a code, so the page gets no link to start with.
        QVERIFY(f.host.requests.last().properties.isEmpty());

        auto settings = f.open<quenvo::SettingsScreenState>();
        f.host.answers.push_back(std::nullopt);
        settings->importOtherAppClicked();
        QTRY_COMPARE(f.host.requests.last().component, Component::importScreen);

        // The screen opened with the link shows its accounts at once.
        auto opened = std::make_unique<ImportScreenState>();
        // The link is set before attach(), and the rows are compared right after it with no event
        // loop turn between, so attaching must already have read the link.
        opened->setLink(link);
        opened->attach(*f.services, f.host);
        QCOMPARE(rows(*opened), QStringList{row(u"Bank"_s, u"jan"_s, true)});
    }
};

QTEST_MAIN(TestImportScreenState)
#include "test_import_screen_state.moc"

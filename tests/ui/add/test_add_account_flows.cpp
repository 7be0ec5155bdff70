/*
 * Runs the add-account flow from its options sheet to its end against a scripted host and an
 * in-memory store, and checks what the user would have seen and what was kept. Each test builds a
 * new fixture, queues the answers that the sheet, dialogs, pages and file dialogs will give, then
 * runs the flow and compares requests, notices and accounts. Answers are used in the order they
 * are queued, so the first one picks the row of the sheet. Where a test has to act in the middle
 * of a flow, it holds the task in a variable, changes something while the flow waits, and only
 * then runs it to its end.
 */
#include "add/add_account_flows.h"
#include "add_fixture.h"
#include "core/otp_auth_uri.h"
#include "framework/file_helpers.h"
#include "services/qr_decoder_process.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"
#include "support/virtual_time.h"

#include <QTest>

#include <csignal>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::OtpAccount;
using quenvo::QrDecoderProcess;
using quenvo::showAddAccountOptions;
using quenvo::UiHost;
using quenvo::test::AddFixture;
using quenvo::test::bankLink;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::runTask;
using Operation = MemoryKeyValueStore::Operation;
namespace qr_images = quenvo::test::qr_images;

namespace {

// An empty text leaves the background without a code, so the "no code" row differs from the others
// only in what is drawn on it.
QByteArray screenshotWith(const QString &text) {
    QImage image = qr_images::busyScreenshot(QSize(1280, 720), 7);
    if (!text.isEmpty()) qr_images::draw(image, QPoint(400, 200), text);
    return qr_images::encoded(image, "PNG");
}

using Choice = quenvo::add_account::Choice;
using quenvo::Component;
using quenvo::add_account::ImageDecoding;

// What the sheet's row of `chosen` answers.
QVariant choice(Choice chosen) {
    // The row's answer travels as a plain int inside the QVariant, which is why 99 can stand for a
    // choice that does not exist while still having the right type.
    return QVariant(int(chosen));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH; the names
// in QFETCH must match those given to addColumn.
class TestAddAccountFlows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, because the image tests start the real decoder as a
    // separate process.
    void initTestCase() { quenvo::test::useBuiltQrDecoder(); }

    // Closing the sheet without a row, or an answer that names no choice, starts nothing.
    void sheetWithoutAChoice_data() {
        QTest::addColumn<QVariant>("answer");
        // An invalid QVariant marks the dismissed row; the test turns it into an answer without a
        // value.
        QTest::newRow("dismissed") << QVariant();
        QTest::newRow("a text") << QVariant(u"paste"_s);
        QTest::newRow("no such choice") << QVariant(99);
    }
    void sheetWithoutAChoice() {
        QFETCH(QVariant, answer);
        AddFixture f;
        // The host tells "closed without an answer" (nullopt) from "answered with something", so
        // the invalid QVariant must not be queued as if it were an answer.
        f.host.answers.push_back(answer.isValid() ? std::optional(answer) : std::nullopt);
        runTask(showAddAccountOptions(f.context(), f.repository));
        // One request means that the sheet was shown and nothing was opened after it.
        QCOMPARE(f.host.requests.size(), 1);
        QCOMPARE(f.host.requests.first().presentation, UiHost::Presentation::sheet);
        QCOMPARE(f.host.requests.first().component, Component::addAccountSheet);
        QVERIFY(f.host.notices.isEmpty());
        QVERIFY(f.host.fileRequests.isEmpty());
    }

    void fromImage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("accounts");
        QTest::newRow("code") << screenshotWith(bankLink) << u"Dodano: \u2068Bank\u2069"_s << 1;
        QTest::newRow("no code") << screenshotWith({}) << u"Nie znaleziono kodu QR na obrazie."_s
                                 << 0;
        QTest::newRow("web address") << screenshotWith(u"https://example.com/login"_s)
                                     << u"To nie jest kod QR uwierzytelniania (otpauth://)"_s << 0;
        // The first 2000 bytes keep the PNG signature and header, so the file still begins like a
        // picture but its data breaks off.
        QTest::newRow("damaged") << screenshotWith(bankLink).left(2000)
                                 << u"Nie znaleziono kodu QR na obrazie."_s << 0;
        // An empty file is not turned away early: this row too expects decoding to start and end,
        // and gets the same notice as a picture without a code.
        QTest::newRow("empty file") << QByteArray() << u"Nie znaleziono kodu QR na obrazie."_s << 0;
    }
    void fromImage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        QFETCH(int, accounts);
        AddFixture f;
        f.host.answers.push_back(choice(Choice::image));
        f.host.files.push_back(f.file(u"shot.png"_s, bytes));
        // The screen hears when decoding starts and ends; the notice comes after.
        QStringList events;
        // The first member is the clock, with no virtual one given here. The callback gets the
        // decoder when decoding starts and a null pointer when it has ended.
        ImageDecoding decoding{nullptr, [&](QrDecoderProcess *running) {
                                   events.append(running ? u"decoding"_s : u"decoded"_s);
                                   // A failed QVERIFY inside the lambda only returns from the
                                   // lambda. The test is still marked as failed, but the flow goes
                                   // on.
                                   QVERIFY(f.host.notices.isEmpty());
                               }};
        runTask(showAddAccountOptions(f.context(), f.repository, decoding));
        QCOMPARE(f.host.fileRequests.size(), 1);
        QVERIFY(!f.host.fileRequests.first().saving);
        QCOMPARE(f.host.fileRequests.first().extensions,
                 (QStringList{u"png"_s, u"jpg"_s, u"jpeg"_s, u"bmp"_s, u"gif"_s}));
        QCOMPARE(f.host.fileRequests.first().kind, quenvo::UiHost::FileKind::qrImage);
        QCOMPARE(f.notices(), QStringList{notice});
        QCOMPARE(f.repository.accounts().size(), accounts);
        // Exactly one start and one end, in that order, also for the rows where no code is found.
        QCOMPARE(events, (QStringList{u"decoding"_s, u"decoded"_s}));
    }

    void imageNotChosenOrUnreadable_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("dialog cancelled") << true << QStringList();
        QTest::newRow("file unreadable")
            << false << QStringList{u"Nie udało się odczytać pliku."_s};
    }
    void imageNotChosenOrUnreadable() {
        QFETCH(bool, cancelled);
        QFETCH(QStringList, notices);
        AddFixture f;
        f.host.answers.push_back(choice(Choice::image));
        // A folder cannot be read as a file.
        f.host.files.push_back(cancelled ? std::nullopt : std::optional(f.folder.path()));
        // Set by a call of either kind, so the test also fails if only the end of a decoding were
        // reported.
        bool decoded = false;
        ImageDecoding decoding{nullptr, [&](QrDecoderProcess *) { decoded = true; }};
        runTask(showAddAccountOptions(f.context(), f.repository, decoding));
        QVERIFY(!decoded);
        QCOMPARE(f.notices(), notices);
        QVERIFY(f.repository.accounts().isEmpty());
        // Checks the store itself as well as the repository's list: nothing may have been written.
        QVERIFY(f.store.entries.isEmpty());
    }

    // Images may be larger than other files; the larger files are sparse.
    void imageSizeCap_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("decoded");
        // One byte over the limit for packages must still reach the decoder, while one byte over
        // the limit for images must be refused before decoding starts. The two rows together pin
        // down which limit the flow applies.
        QTest::newRow("over 64 MiB") << quenvo::files::maxPackageBytes + 1
                                     << u"Nie znaleziono kodu QR na obrazie."_s << true;
        QTest::newRow("over 256 MiB")
            << quenvo::files::maxImageBytes + 1 << u"Plik jest za duży."_s << false;
    }
    void imageSizeCap() {
        QFETCH(qint64, size);
        QFETCH(QString, notice);
        QFETCH(bool, decoded);
        AddFixture f;
        f.host.answers.push_back(choice(Choice::image));
        const QString path = f.file(u"shot.png"_s, {});
        // The file is made empty and then stretched. The added bytes read as zeros, so the row
        // that is decoded holds no picture and ends with "no code found".
        QVERIFY(QFile(path).resize(size));
        f.host.files.push_back(path);
        // Nothing advances this clock, so a slow read of the large file cannot turn into the
        // decoder's time limit.
        quenvo::test::VirtualTime time;
        bool decoding = false;
        const ImageDecoding started{&time, [&](QrDecoderProcess *decoder) {
                                        // Only the start counts here; the null pointer at the end
                                        // must not clear the flag.
                                        if (decoder) decoding = true;
                                    }};
        runTask(showAddAccountOptions(f.context(), f.repository, started));
        QCOMPARE(decoding, decoded);
        QCOMPARE(f.notices(), QStringList{notice});
        QVERIFY(f.repository.accounts().isEmpty());
    }

    // A picture the decoder cannot finish with in time, or at all, is said to be unreadable;
    // one the user stops searching ends the flow without a word.
    void imageNotRead_data() {
        // Names the event that ends the decoding; the test compares this text to decide what to do
        // to the running decoder.
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("notices");
        const QStringList unreadable{u"Nie udało się odczytać kodu QR z tego obrazu."_s};
        QTest::newRow("time limit") << u"time limit"_s << unreadable;
        QTest::newRow("helper killed") << u"killed"_s << unreadable;
        QTest::newRow("cancelled") << u"cancel"_s << QStringList();
    }
    void imageNotRead() {
        QFETCH(QString, end);
        QFETCH(QStringList, notices);
        AddFixture f;
        quenvo::test::VirtualTime time;
        f.host.answers.push_back(choice(Choice::image));
        // A picture that takes the decoder minutes.
        const QImage tiles = qr_images::finderTiles({300, 300});
        f.host.files.push_back(f.file(u"kafelki.png"_s, qr_images::encoded(tiles, "PNG")));
        // The callback writes to both variables by reference, so they are declared before the
        // flow. The pointer goes back to null when decoding ends, so it is not kept past that
        // call.
        QrDecoderProcess *running = nullptr;
        bool ended = false;
        ImageDecoding decoding{&time, [&](QrDecoderProcess *decoder) {
                                   running = decoder;
                                   ended = decoder == nullptr;
                               }};
        // Kept in a variable instead of being passed straight to runTask, because the test has to
        // step in while the decoder works.
        auto flow = showAddAccountOptions(f.context(), f.repository, decoding);
        // Runs the event loop until the decoder has been handed over and is really decoding.
        // Without the second condition the kill or cancel below could come before there is
        // anything to stop.
        QTRY_VERIFY(running && running->isDecoding());
        // Moves the virtual clock by five seconds, so the time limit is reached without a real
        // wait.
        if (end == u"time limit"_s) time.advance(5000ms);
        // SIGKILL cannot be caught, so the helper gets no chance to report anything and the flow
        // sees only that it has gone.
        if (end == u"killed"_s) ::kill(pid_t(running->helperProcessId()), SIGKILL);
        if (end == u"cancel"_s) running->cancel();
        runTask(std::move(flow));
        QVERIFY(ended);
        QCOMPARE(f.notices(), notices);
        QVERIFY(f.repository.accounts().isEmpty());
    }

    void pasteLink_data() {
        // The optional keeps apart a dialog that was cancelled (no value) and one confirmed with
        // an empty text. Rows spell out the full type because Qt Test wants each value to have
        // exactly its column's type.
        QTest::addColumn<std::optional<QVariant>>("entered");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("spaces and line breaks around")
            << std::optional<QVariant>(u"  \n "_s + bankLink + u" \r\n\t"_s)
            << QStringList{u"Dodano: \u2068Bank\u2069"_s};
        QTest::newRow("blank") << std::optional<QVariant>(u" \n\t "_s) << QStringList();
        QTest::newRow("empty") << std::optional<QVariant>(QString()) << QStringList();
        QTest::newRow("cancelled") << std::optional<QVariant>() << QStringList();
        QTest::newRow("not a link")
            << std::optional<QVariant>(u"hello"_s)
            << QStringList{u"To nie jest kod QR uwierzytelniania (otpauth://)"_s};
        // The key is valid and only the digits, 9, lie outside 6 to 8, so the notice must come
        // from that check.
        QTest::newRow("bad digits")
            << std::optional<QVariant>(u"otpauth://totp/X?secret=JBFHX9CSUMMI2IFV&digits=9"_s)
            << QStringList{u"Liczba cyfr musi wynosić od 6 do 8"_s};
    }
    void pasteLink() {
        QFETCH(std::optional<QVariant>, entered);
        QFETCH(QStringList, notices);
        AddFixture f;
        // The first answer is for the sheet, the second for the paste dialog.
        f.host.answers = {choice(Choice::paste), entered};
        runTask(showAddAccountOptions(f.context(), f.repository));
        QCOMPARE(f.host.requests.size(), 2);
        QCOMPARE(f.host.requests.last().presentation, UiHost::Presentation::dialog);
        QCOMPARE(f.host.requests.last().component, Component::pasteLinkDialog);
        QCOMPARE(f.notices(), notices);
        // The expected notice also decides the expected count. value(0) gives an empty string when
        // the list is empty, so the rows without a notice count as not added.
        const bool added = notices.value(0).startsWith(u"Dodano"_s);
        QCOMPARE(f.repository.accounts().size(), added ? 1 : 0);
        if (added) {
            QCOMPARE(f.repository.accounts().first().name(), u"jan@example.com"_s);
            QCOMPARE(f.host.notices.first().duration, quenvo::noticeDuration);
            QVERIFY(!f.host.notices.first().queued);
        }
    }

    void duplicate_data() {
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<int>("accounts");
        QTest::addColumn<QStringList>("notices");
        // Refusing and dismissing must come to the same: the one account added beforehand stays
        // alone and no notice appears.
        QTest::newRow("Nie") << std::optional<QVariant>(false) << 1 << QStringList();
        QTest::newRow("dismissed") << std::optional<QVariant>() << 1 << QStringList();
        QTest::newRow("Dodaj") << std::optional<QVariant>(true) << 2
                               << QStringList{u"Dodano: \u2068Bank\u2069"_s};
    }
    void duplicate() {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(int, accounts);
        QFETCH(QStringList, notices);
        AddFixture f;
        // Puts the account in directly, without the flow, so that pasting the same link meets an
        // account with the same key.
        runTask(f.repository.add(quenvo::OtpAuthUri::parse(bankLink)));
        f.host.answers = {choice(Choice::paste), QVariant(bankLink), answer};
        runTask(showAddAccountOptions(f.context(), f.repository));
        // The sheet, the paste dialog and the question about the duplicate.
        QCOMPARE(f.host.requests.size(), 3);
        const UiHost::Request &dialog = f.host.requests.last();
        QCOMPARE(dialog.component, Component::confirmDialog);
        QCOMPARE(dialog.properties.value(u"title"_s).toString(), u"To konto już jest"_s);
        QCOMPARE(dialog.properties.value(u"text"_s).toString(),
                 u"„\u2068Bank\u2069” z tym samym kluczem jest już na liście. Dodać mimo to?"_s);
        QCOMPARE(dialog.properties.value(u"cancelText"_s).toString(), u"Nie"_s);
        QCOMPARE(dialog.properties.value(u"confirmText"_s).toString(), u"Dodaj"_s);
        QVERIFY(dialog.dismissible);
        QCOMPARE(f.repository.accounts().size(), accounts);
        QCOMPARE(f.notices(), notices);
    }

    void manualEntry_data() {
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        QTest::newRow("issuer") << u"Bank"_s << u"jan"_s << u"Dodano: \u2068Bank\u2069"_s;
        QTest::newRow("no issuer: the name")
            << QString() << u"jan"_s << u"Dodano: \u2068jan\u2069"_s;
        // With no issuer and no name there is nothing to wrap, so the notice ends after the space,
        // without the isolates.
        QTest::newRow("neither") << QString() << QString() << u"Dodano: "_s;
    }
    void manualEntry() {
        QFETCH(QString, issuer);
        QFETCH(QString, name);
        QFETCH(QString, notice);
        AddFixture f;
        const OtpAccount account = quenvo::test::accountNamed(issuer, name);
        f.host.answers = {choice(Choice::manual), QVariant::fromValue(account)};
        runTask(showAddAccountOptions(f.context(), f.repository));
        const UiHost::Request &page = f.host.requests.last();
        QCOMPARE(page.presentation, UiHost::Presentation::page);
        QCOMPARE(page.component, Component::manualEntryScreen);
        QCOMPARE(f.notices(), QStringList{notice});
        // Compares with the account the page answered, not just a count, so what is stored must
        // equal what was entered.
        QCOMPARE(f.repository.accounts(), QList<OtpAccount>{account});
    }

    void manualEntryLeft() {
        AddFixture f;
        f.host.answers = {choice(Choice::manual), std::nullopt};
        runTask(showAddAccountOptions(f.context(), f.repository));
        QCOMPARE(f.host.requests.size(), 2);
        QVERIFY(f.host.notices.isEmpty());
        QVERIFY(f.repository.accounts().isEmpty());
    }

    // The camera's screen answers a link as it read it: it is added like a pasted one; a
    // damaged export code gets the importer's word; leaving the screen adds nothing.
    void scanAddsWhatTheCameraRead_data() {
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<int>("accounts");
        QTest::newRow("link") << std::optional<QVariant>(u"  "_s + bankLink + u"\n"_s)
                              << QStringList{u"Dodano: \u2068Bank\u2069"_s} << 1;
        QTest::newRow("damaged export code")
            << std::optional<QVariant>(u"otpauth-migration://offline?data=AA"_s)
            << QStringList{u"Kod eksportu kont jest uszkodzony."_s} << 0;
        QTest::newRow("left") << std::optional<QVariant>() << QStringList{} << 0;
    }
    void scanAddsWhatTheCameraRead() {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(QStringList, notices);
        QFETCH(int, accounts);
        AddFixture f;
        f.host.answers = {choice(Choice::scan), answer};
        runTask(showAddAccountOptions(f.context(), f.repository));
        QCOMPARE(f.host.requests.size(), 2);
        QCOMPARE(f.host.requests.last().presentation, UiHost::Presentation::page);
        QCOMPARE(f.host.requests.last().component, Component::scanQrScreen);
        QCOMPARE(f.notices(), notices);
        QCOMPARE(f.repository.accounts().size(), accounts);
    }

    // The receive screen adds what it receives itself: whatever it answers, nothing follows.
    void transferOpensTheReceiveScreen() {
        AddFixture f;
        // The answer is a valid link on purpose: if the flow treated it like a scanned one, an
        // account and a notice would appear and the checks below would fail.
        f.host.answers = {choice(Choice::transfer), QVariant(bankLink)};
        runTask(showAddAccountOptions(f.context(), f.repository));
        QCOMPARE(f.host.requests.size(), 2);
        QCOMPARE(f.host.requests.last().presentation, UiHost::Presentation::page);
        QCOMPARE(f.host.requests.last().component, Component::transferReceiveScreen);
        QVERIFY(f.host.notices.isEmpty());
        QVERIFY(f.repository.accounts().isEmpty());
    }

    // The store's own sentence follows ours; the text of an error that is not ours does not.
    void storeFails_data() {
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<bool>("storeSentence");
        QTest::addColumn<QString>("notice");
        const QString ours = u"Nie udało się zapisać konta."_s;
        const QString withStore = ours + u" "_s + MemoryKeyValueStore::failure;
        QTest::newRow("first write") << false << true << withStore;
        QTest::newRow("write after Dodaj") << true << true << withStore;
        // The error for this row carries the link's key as its text. The notice must equal our
        // sentence exactly, so the key cannot show up in it.
        QTest::newRow("an error that is not ours") << false << false << ours;
    }
    void storeFails() {
        QFETCH(bool, duplicate);
        QFETCH(bool, storeSentence);
        QFETCH(QString, notice);
        AddFixture f;
        // Must be finished before failNext is called below, or this write would take the failure
        // meant for the flow.
        if (duplicate) runTask(f.repository.add(quenvo::OtpAuthUri::parse(bankLink)));
        // Taken after the set-up, so a duplicate row compares with a store that already holds the
        // first account.
        const QMap<QString, QString> before = f.store.entries;
        // The last answer is for the question about the duplicate; in rows without a duplicate
        // that question is not asked.
        f.host.answers = {choice(Choice::paste), QVariant(bankLink), QVariant(true)};
        // A duplicate is refused before anything is written: the write that fails is Dodaj's.
        if (storeSentence)
            f.store.failNext(Operation::write);
        else
            f.store.failNext(Operation::write,
                             std::make_exception_ptr(std::runtime_error("JBFHX9CSUMMI2IFV")));
        runTask(showAddAccountOptions(f.context(), f.repository));
        QCOMPARE(f.notices(), QStringList{notice});
        QCOMPARE(f.repository.accounts().size(), duplicate ? 1 : 0);
        QCOMPARE(f.store.entries, before);
    }

    // After each wait, a flow whose screen has gone ends without showing anything more.
    void screenGone_data() {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<int>("accounts");
        QTest::newRow("sheet") << u"sheet"_s << 0;
        QTest::newRow("file dialog") << u"file"_s << 0;
        QTest::newRow("decoding") << u"decoding"_s << 0;
        QTest::newRow("paste dialog") << u"paste"_s << 0;
        QTest::newRow("manual page") << u"manual"_s << 0;
        // The 1 is the account stored before the flow began: the "yes" given after the screen has
        // gone must not add a second.
        QTest::newRow("duplicate dialog") << u"duplicate"_s << 1;
        // What was being stored is stored; only the notice is left out.
        QTest::newRow("store") << u"store"_s << 1;
    }
    void screenGone() {
        QFETCH(QString, wait);
        QFETCH(int, accounts);
        AddFixture f;
        const QString image = f.file(u"shot.png"_s, screenshotWith(bankLink));
        if (wait == u"duplicate"_s) runTask(f.repository.add(quenvo::OtpAuthUri::parse(bankLink)));
        // Only the sheet is answered in advance, so the flow stops at the open file dialog until
        // answerFile is called. The paste and manual rows stop at their own dialog or page in the
        // same way.
        if (wait == u"file"_s) f.host.answers = {choice(Choice::image)};
        if (wait == u"decoding"_s) {
            f.host.answers = {choice(Choice::image)};
            f.host.files.push_back(image);
        }
        // The screen goes away while the helper decodes.
        ImageDecoding decoding{nullptr, [&f, wait](QrDecoderProcess *running) {
                                   // The null pointer that reports the end is ignored, so the
                                   // screen goes away at the start of decoding and not after it.
                                   if (running && wait == u"decoding"_s) f.screen.reset();
                               }};
        if (wait == u"paste"_s) f.host.answers = {choice(Choice::paste)};
        if (wait == u"manual"_s) f.host.answers = {choice(Choice::manual)};
        // Both rows paste the link. With the account already stored the flow stops at the
        // question; otherwise it goes on to the write, which is held.
        if (wait == u"duplicate"_s || wait == u"store"_s)
            f.host.answers = {choice(Choice::paste), QVariant(bankLink)};
        if (wait == u"store"_s) f.store.hold(Operation::write);

        auto flow = showAddAccountOptions(f.context(), f.repository, decoding);
        // Counted before the wait is answered, so that any dialog or page opened afterwards shows
        // up as a difference. In the sheet row, for example, a flow that went on would open the
        // paste dialog and make it two instead of one.
        const qsizetype requests = f.host.requests.size();
        // The decoding row is left out because its callback removes the screen; doing it here
        // could end the flow before decoding had begun.
        if (wait != u"decoding"_s) f.screen.reset();
        // Each answer from here on would carry the flow further if the screen were still there, so
        // the silence checked below comes from the missing screen and not from a refusal.
        if (wait == u"sheet"_s) f.host.answer(choice(Choice::paste));
        if (wait == u"file"_s) f.host.answerFile(image);
        if (wait == u"paste"_s) f.host.answer(QVariant(bankLink));
        if (wait == u"manual"_s)
            f.host.answer(QVariant::fromValue(quenvo::test::accountNamed(u"Bank"_s, {})));
        if (wait == u"duplicate"_s) f.host.answer(QVariant(true));
        // Lets the held write finish after the screen has gone, which is why this row still
        // expects one account.
        if (wait == u"store"_s) f.store.release();
        runTask(std::move(flow));

        QCOMPARE(f.host.requests.size(), requests);
        QVERIFY(f.host.notices.isEmpty());
        QCOMPARE(f.repository.accounts().size(), accounts);
    }
};

// Supplies main() with a Qt application object, which the event loop needs. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestAddAccountFlows)
#include "test_add_account_flows.moc"

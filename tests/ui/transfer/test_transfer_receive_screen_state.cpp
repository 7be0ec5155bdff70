#include "add/add_fixture.h"
#include "core/packages.h"
#include "core/qr_frames.h"
#include "screen_fixture.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"
#include "transfer/transfer_receive_screen_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::OtpAccount;
using quenvo::TransferReceiveScreenState;
using quenvo::test::accountNamed;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::runTask;
using quenvo::test::ScreenFixture;
namespace qr_images = quenvo::test::qr_images;

namespace {

const QString transferCode = u"ABCDE-FGH23"_s;
const QString prompt = u" kodów. Wybierz kolejny obraz."_s;

QList<OtpAccount> someAccounts(int count) {
    QList<OtpAccount> accounts;
    for (int i = 0; i < count; ++i)
        accounts.append(accountNamed(u"Serwis "_s + QString::number(i), u"jan@example.com"_s));
    return accounts;
}

// A photo-like picture with the QR code of `text`, or with none when it is empty.
QByteArray imageWith(const QString &text) {
    QImage image = qr_images::busyScreenshot(QSize(1000, 800), 3);
    if (!text.isEmpty()) qr_images::draw(image, QPoint(180, 60), text, {.modulePixels = 4});
    return qr_images::encoded(image, "PNG");
}

// The screen over the services, its file dialogs answering files of its own folder.
struct Receive : ScreenFixture {
    QTemporaryDir folder;
    std::unique_ptr<TransferReceiveScreenState> screen = open<TransferReceiveScreenState>();

    Receive() { loadAccounts(); }

    QString sealed(const QList<OtpAccount> &accounts) {
        return runTask(quenvo::sealTransfer(accounts, transferCode, time.clock()));
    }

    QString file(const QByteArray &bytes) {
        static int count = 0;
        QString path = folder.filePath(u"file"_s + QString::number(++count));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Picks files with `contents` at once in the open dialog and waits until all have been
    // read.
    void openFiles(const QList<QByteArray> &contents) {
        QStringList paths;
        for (const QByteArray &bytes : contents)
            paths.append(file(bytes));
        host.fileSets.push_back(paths);
        runTask(screen->openFileFlow(screen->context()));
    }
    void openFile(const QByteArray &bytes) { openFiles({bytes}); }

    // The frames of a package of enough `accounts` for three.
    QStringList threeFrames(QList<OtpAccount> &accounts) {
        QStringList frames;
        for (int count = 1; frames.size() != 3 && count < 40; ++count) {
            accounts = someAccounts(count);
            frames = quenvo::toQrFrames(sealed(accounts));
        }
        return frames;
    }

    void import(const QString &code) {
        screen->setCode(code);
        runTask(screen->importFlow(screen->context()));
    }

    QStringList notices() const {
        QStringList messages;
        for (const auto &notice : host.notices)
            messages.append(notice.message);
        return messages;
    }
    QStringList names() const {
        QStringList listed;
        for (const OtpAccount &account : repository.accounts())
            listed.append(account.issuer());
        return listed;
    }
};

} // namespace

class TestTransferReceiveScreenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quenvo::test::useBuiltQrDecoder(); }

    // A saved transfer file, then the code as the user may type it; accounts already listed
    // are skipped and counted in the bracket.
    void savedFileThenCode_data() {
        QTest::addColumn<int>("present");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("none present") << 0 << transferCode << u"Dodano konta: 3."_s;
        QTest::newRow("one present")
            << 1 << transferCode << u"Dodano konta: 2 (pominięto 1, które już były)."_s;
        QTest::newRow("all present")
            << 3 << transferCode << u"Dodano konta: 0 (pominięto 3, które już były)."_s;
        QTest::newRow("lower case") << 0 << u"abcde-fgh23"_s << u"Dodano konta: 3."_s;
        QTest::newRow("spaces") << 0 << u" ABCDE FGH23 "_s << u"Dodano konta: 3."_s;
        QTest::newRow("no hyphen") << 0 << u"abcdefgh23"_s << u"Dodano konta: 3."_s;
    }
    void savedFileThenCode() {
        QFETCH(int, present);
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        Receive r;
        const QList<OtpAccount> accounts = someAccounts(3);
        for (int i = 0; i < present; ++i)
            runTask(r.repository.add(accounts[i]));
        // As the send screen saves it, with a line break an editor may add.
        r.openFile(r.sealed(accounts).toUtf8() + "\n");
        QVERIFY(r.screen->received());
        QVERIFY(r.notices().isEmpty());
        r.import(typed);
        QCOMPARE(r.notices(), QStringList{notice});
        QCOMPARE(r.host.closedScreens, QList<QObject *>{r.screen.get()});
        QCOMPARE(r.names(), (QStringList{u"Serwis 0"_s, u"Serwis 1"_s, u"Serwis 2"_s}));
        QVERIFY(r.screen->error().isEmpty());
    }

    // The frames of a three-frame set, in any order and with a repeat, count up; the last
    // missing one brings the code view, and the joined text opens.
    void frameImages_data() {
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QStringList>("notices");
        const QString one = u"Odebrano 1 z 3"_s + prompt;
        const QString two = u"Odebrano 2 z 3"_s + prompt;
        QTest::newRow("in order") << QList<int>{0, 1, 2} << QStringList{one, two};
        QTest::newRow("backwards") << QList<int>{2, 1, 0} << QStringList{one, two};
        QTest::newRow("same image twice") << QList<int>{1, 1, 0, 2} << QStringList{one, one, two};
    }
    void frameImages() {
        QFETCH(QList<int>, order);
        QFETCH(QStringList, notices);
        Receive r;
        QList<OtpAccount> accounts;
        const QStringList frames = r.threeFrames(accounts);
        QCOMPARE(frames.size(), 3);
        for (const int index : order) {
            QVERIFY(!r.screen->received());
            r.openFile(imageWith(frames[index]));
        }
        QVERIFY(r.screen->received());
        QCOMPARE(r.notices(), notices);
        r.import(transferCode);
        QCOMPARE(r.repository.accounts().size(), accounts.size());
        QCOMPARE(r.notices().last(),
                 u"Dodano konta: "_s + QString::number(accounts.size()) + u"."_s);
    }

    // Images chosen at once are searched one after another, their frames fed in the order
    // chosen, and one notice tells how far the set is; a complete set brings the code view
    // without one. -1 is a photo without a code, -2 a code that is not a frame.
    void severalImagesAtOnce_data() {
        QTest::addColumn<QList<int>>("picked");
        QTest::addColumn<QStringList>("notices");
        const QString two = u"Odebrano 2 z 3"_s + prompt;
        QTest::newRow("whole set") << QList<int>{0, 1, 2} << QStringList();
        QTest::newRow("whole set backwards, a repeat and a photo")
            << QList<int>{2, -1, 2, 0, 1} << QStringList();
        QTest::newRow("two of three") << QList<int>{1, 0} << QStringList{two};
        QTest::newRow("two of three among other pictures")
            << QList<int>{-1, 2, -2, 0} << QStringList{two};
        QTest::newRow("nothing of a transfer")
            << QList<int>{-1, -2} << QStringList{u"Nie rozpoznano pliku."_s};
    }
    void severalImagesAtOnce() {
        QFETCH(QList<int>, picked);
        QFETCH(QStringList, notices);
        Receive r;
        QList<OtpAccount> accounts;
        const QStringList frames = r.threeFrames(accounts);
        QCOMPARE(frames.size(), 3);
        QList<QByteArray> images;
        for (const int index : picked)
            images.append(imageWith(index >= 0    ? frames[index]
                                    : index == -1 ? QString()
                                                  : u"https://example.com/login"_s));
        r.openFiles(images);
        QCOMPARE(r.notices(), notices);
        QCOMPARE(r.host.fileRequests.size(), 1);
        QVERIFY(!r.screen->reading());
        QVERIFY(!r.screen->searching());
        if (!r.screen->received()) {
            // The rest of the set, chosen next.
            QList<QByteArray> rest;
            for (int index = 0; index < 3; ++index) {
                if (!picked.contains(index)) rest.append(imageWith(frames[index]));
            }
            r.openFiles(rest);
            QCOMPARE(r.notices(), notices);
        }
        QVERIFY(r.screen->received());
        r.import(transferCode);
        QCOMPARE(r.repository.accounts().size(), accounts.size());
    }

    // A transfer file chosen with images holds the whole package: nothing else is read.
    void transferFileAmongImages() {
        Receive r;
        const QString sealed = r.sealed(someAccounts(2));
        const QStringList frames = quenvo::toQrFrames(sealed);
        r.openFiles({imageWith(frames[0]), sealed.toUtf8(), imageWith({})});
        QVERIFY(r.screen->received());
        QCOMPARE(r.screen->payload(), std::optional(sealed));
        QCOMPARE(r.screen->collector().received(), 0);
        QVERIFY(r.notices().isEmpty());
    }

    // Stopping the search of several images keeps the frames read before it, says nothing
    // and searches no further.
    void severalImagesCancelled() {
        Receive r;
        QList<OtpAccount> accounts;
        const QStringList frames = r.threeFrames(accounts);
        // A picture that takes the decoder minutes, between two frames.
        const QByteArray tiles = qr_images::encoded(qr_images::finderTiles({300, 300}), "PNG");
        r.host.fileSets.push_back(
            {r.file(imageWith(frames[0])), r.file(tiles), r.file(imageWith(frames[1]))});
        auto flow = r.screen->openFileFlow(r.screen->context());
        QTRY_VERIFY(r.screen->collector().received() == 1 && r.screen->decoding() &&
                    r.screen->decoding()->isDecoding());
        QVERIFY(r.screen->searching());
        r.screen->cancelReading();
        runTask(std::move(flow));
        QVERIFY(r.notices().isEmpty());
        QVERIFY(!r.screen->reading());
        QVERIFY(!r.screen->searching());
        QCOMPARE(r.screen->collector().received(), 1);
    }

    // Nothing of a transfer: told so, and what was collected stays.
    void notRecognised_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("photo without a code") << imageWith({});
        QTest::newRow("code that is not a frame") << imageWith(u"https://example.com/login"_s);
        QTest::newRow("first frame refused") << imageWith(u"KRW1|abcd|x|3|AAAA"_s);
        QTest::newRow("neither text nor image") << QByteArray("\x00\x01\xff binary", 11);
        QTest::newRow("empty file") << QByteArray();
    }
    void notRecognised() {
        QFETCH(QByteArray, bytes);
        Receive r;
        r.openFile(bytes);
        QVERIFY(!r.screen->received());
        QCOMPARE(r.notices(), QStringList{u"Nie rozpoznano pliku."_s});
        QCOMPARE(r.screen->collector().received(), 0);
        QVERIFY(!r.screen->reading());
    }

    // A damaged frame after good ones is skipped; the count already known is told again.
    void damagedFrameAfterOthers() {
        Receive r;
        const QStringList frames = quenvo::toQrFrames(QString(1700, u'A'));
        r.openFile(imageWith(frames[0]));
        const QString damaged = frames[1].section(u'|', 0, 1) + u"|0|3|AAAA"_s;
        r.openFile(imageWith(damaged));
        QCOMPARE(r.notices(),
                 (QStringList{u"Odebrano 1 z 3"_s + prompt, u"Odebrano 1 z 3"_s + prompt}));
    }

    void fileNotChosenOrUnreadable_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("cancelled") << true << QStringList();
        QTest::newRow("unreadable") << false << QStringList{u"Nie udało się odczytać pliku."_s};
    }
    void fileNotChosenOrUnreadable() {
        QFETCH(bool, cancelled);
        QFETCH(QStringList, notices);
        Receive r;
        // A folder cannot be read as a file.
        r.host.fileSets.push_back(cancelled ? QStringList() : QStringList{r.folder.path()});
        runTask(r.screen->openFileFlow(r.screen->context()));
        QCOMPARE(r.notices(), notices);
        QVERIFY(!r.screen->received());
        QVERIFY(!r.screen->reading());
        QCOMPARE(r.host.fileRequests.size(), 1);
        QVERIFY(r.host.fileRequests.first().extensions.isEmpty());
        QVERIFY(r.host.fileRequests.first().multiple);
    }

    // Failures leave the user on the code view with the reason under the field and the list
    // as it was, ready to try again.
    void importFails_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<QString>("error");
        const QString wrong = u"Nieprawidłowy kod transferu."_s;
        const QString expired = u"Paczka transferowa wygasła. Wygeneruj nową."_s;
        QTest::newRow("wrong code") << u"transfer"_s << u"ABCDE-FGH24"_s << 0 << wrong;
        QTest::newRow("expired, right code") << u"transfer"_s << transferCode << 601 << expired;
        QTest::newRow("expired, wrong code") << u"transfer"_s << u"ABCDE-FGH24"_s << 601 << wrong;
        QTest::newRow("backup file")
            << u"backup"_s << transferCode << 0 << u"To nie jest plik tego typu"_s;
        QTest::newRow("store fails")
            << u"store"_s << transferCode << 0
            << u"Nie udało się zapisać kont. "_s + MemoryKeyValueStore::failure;
    }
    void importFails() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(int, secondsLater);
        QFETCH(QString, error);
        Receive r;
        runTask(r.repository.add(accountNamed(u"Stare"_s, u"x"_s)));
        const QString stored = r.store.entries.value(quenvo::StoreKeys::accounts);
        const QList<OtpAccount> accounts = someAccounts(2);
        const QString text =
            kind == u"backup"_s
                ? runTask(quenvo::sealBackup(accounts, u"dlugie-haslo-1"_s, r.time.clock()))
                : r.sealed(accounts);
        r.openFile(text.toUtf8());
        QVERIFY(r.screen->received());
        r.time.advance(std::chrono::seconds(secondsLater));
        if (kind == u"store"_s) r.store.failNext(MemoryKeyValueStore::Operation::write);
        r.import(typed);
        QCOMPARE(r.screen->error(), error);
        QVERIFY(!r.screen->busy());
        QVERIFY(r.host.closedScreens.isEmpty());
        QVERIFY(r.notices().isEmpty());
        QCOMPARE(r.names(), QStringList{u"Stare"_s});
        QCOMPARE(r.store.entries.value(quenvo::StoreKeys::accounts), stored);
        if (kind == u"backup"_s || secondsLater > 0) return;
        // The next try, with the right code and a working store, succeeds.
        r.import(transferCode);
        QVERIFY(r.screen->error().isEmpty());
        QCOMPARE(r.names(), (QStringList{u"Stare"_s, u"Serwis 0"_s, u"Serwis 1"_s}));
        QCOMPARE(r.host.closedScreens.size(), 1);
    }

    // Enter pressed again while the package opens starts no second import.
    void oneImportAtATime() {
        Receive r;
        r.openFile(r.sealed(someAccounts(2)).toUtf8());
        r.screen->setCode(transferCode);
        r.screen->importAccounts();
        QVERIFY(r.screen->busy());
        r.screen->importAccounts();
        QTRY_COMPARE(r.host.closedScreens.size(), 1);
        QCOMPARE(r.notices(), QStringList{u"Dodano konta: 2."_s});
        QCOMPARE(r.repository.accounts().size(), 2);
    }

    // The screen left while the package opens: the import asked for is completed, and nothing
    // is told to a screen that is gone.
    void leftWhileOpening() {
        Receive r;
        r.openFile(r.sealed(someAccounts(2)).toUtf8());
        r.screen->setCode(transferCode);
        auto flow = r.screen->importFlow(r.screen->context());
        r.screen.reset();
        runTask(std::move(flow));
        QVERIFY(r.notices().isEmpty());
        QVERIFY(r.host.closedScreens.isEmpty());
        QCOMPARE(r.repository.accounts().size(), 2);
    }

    // A picture the decoder cannot finish with in time, or at all, is said to be unreadable;
    // one the user stops searching is dropped without a word. Either way another can follow.
    void imageNotRead_data() {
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
        Receive r;
        // A picture that takes the decoder minutes.
        const QByteArray tiles = qr_images::encoded(qr_images::finderTiles({300, 300}), "PNG");
        auto flow = r.screen->readImageFlow(r.screen->context(), tiles);
        QTRY_VERIFY(r.screen->decoding() && r.screen->decoding()->isDecoding());
        QVERIFY(r.screen->reading());
        if (end == u"time limit"_s) r.time.advance(5000ms);
        if (end == u"killed"_s) ::kill(pid_t(r.screen->decoding()->helperProcessId()), SIGKILL);
        if (end == u"cancel"_s) r.screen->cancelReading();
        runTask(std::move(flow));
        QCOMPARE(r.notices(), notices);
        QVERIFY(!r.screen->reading());
        QVERIFY(!r.screen->decoding());
        QCOMPARE(r.screen->collector().received(), 0);

        const QStringList frames = quenvo::toQrFrames(r.sealed(someAccounts(1)));
        r.openFile(imageWith(frames[0]));
        QVERIFY(r.screen->received());
    }

    // An image pasted from the clipboard is read as one frame image.
    void pastedImage() {
        Receive r;
        const QStringList frames = quenvo::toQrFrames(r.sealed(someAccounts(1)));
        QCOMPARE(frames.size(), 1);
        QImage image(500, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        qr_images::draw(image, QPoint(20, 20), frames[0]);
        QGuiApplication::clipboard()->setImage(image);
        if (QGuiApplication::clipboard()->image().isNull())
            QSKIP("this platform keeps no clipboard");
        r.screen->pasteImage();
        QVERIFY(r.screen->reading());
        QTRY_VERIFY(r.screen->received());
        QVERIFY(!r.screen->reading());
        QVERIFY(r.notices().isEmpty());

        Receive empty;
        QGuiApplication::clipboard()->setText(u"tekst"_s);
        empty.screen->pasteImage();
        QCOMPARE(empty.notices(), QStringList{u"W schowku nie ma obrazu."_s});
    }
};

QTEST_MAIN(TestTransferReceiveScreenState)
#include "test_transfer_receive_screen_state.moc"

/*
 * Drives the transfer receive screen in a real window and checks its Polish texts, keyboard focus,
 * accessible names and notices. A test pushes the screen over the pad, then either works it by
 * keys and clicks or hands a frame or image straight to its state object, and looks at what the
 * view makes of it. The services behind it are fakes made anew for each test, so a store write can
 * be held halfway. Work that finishes through the event loop is awaited with the QTRY macros,
 * while plain comparisons mark what must already be true.
 */
#include "core/packages.h"
#include "core/qr_frames.h"
#include "framework/start_flow.h"
#include "framework/ui_setup.h"
#include "screen_harness.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"
#include "transfer/transfer_receive_screen_state.h"
#include "view_helpers.h"

#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::Component;
using quenvo::TransferReceiveScreenState;
using quenvo::test::FakeServices;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::runTask;
using quenvo::test::ScreenHarness;
using Start = FakeServices::Start;

class TestTransferReceiveViews : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServices> _services;
    // The harness is given the services, so init() builds it after them and cleanup() resets it
    // before them. The declaration order gives the same teardown if cleanup() does not run.
    std::unique_ptr<ScreenHarness> _harness;

    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    // A missing item gives a readable marker instead of a null dereference, so a failed comparison
    // names it, as in "<missing sourceText>".
    QString text(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
    // The state is read from the pushed screen's property, so tests act on the same object the
    // view is bound to. The cast gives null if the property holds another type.
    TransferReceiveScreenState *showScreen() {
        _harness->showPad();
        QQuickItem *screen = _harness->pushOnTop(Component::transferReceiveScreen);
        return qvariant_cast<TransferReceiveScreenState *>(screen->property("screenState"));
    }

private Q_SLOTS:
    void initTestCase() {
        quenvo::ui::prepareApplication(*qGuiApp);
        quenvo::test::useBuiltQrDecoder();
    }
    void init() {
        _services = std::make_unique<FakeServices>(Start::unlocked);
        _services->loadAccounts();
        _harness = std::make_unique<ScreenHarness>();
        _harness->provide(*_services->services);
        // A failure here makes Qt Test skip the test function, so no test runs on a harness
        // without an active window.
        QVERIFY(_harness->activate());
    }
    void cleanup() {
        _harness.reset();
        _services.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // The source view: its text and the row that opens a file, which has the keyboard.
    void sourceView() {
        showScreen();
        QCOMPARE(text(u"screenTitle"_s), u"Odbierz konta"_s);
        QCOMPARE(text(u"sourceText"_s),
                 u"Na drugim urządzeniu wybierz „Wyślij konta”. Potem zeskanuj pokazane kody QR "
                 u"albo otwórz zapisany plik."_s);
        QQuickItem *row = item(u"openFileRow"_s);
        QCOMPARE(quenvo::test::accessibleName(row),
                 u"Otwórz plik .quenvoauth lub obraz z kodem QR"_s);
        // Focus may settle only after some events, hence the retry.
        QTRY_VERIFY(row->hasActiveFocus());
        QVERIFY(!isShown(item(u"codeField"_s)));
        QVERIFY(!isShown(item(u"importButton"_s)));
    }

    // The code view takes typed keys at once; Enter imports, and again while it runs
    // starts nothing; Tab reaches the button.
    void codeViewByKeyboard() {
        TransferReceiveScreenState *state = showScreen();
        const QList<quenvo::OtpAccount> accounts{quenvo::OtpAccount(
            quenvo::OtpAccount::newId(), u"Bank"_s, u"jan"_s, QByteArray("12345678901234567890"),
            quenvo::OtpType::totp, quenvo::OtpAlgorithm::sha1, 6, 30, 0)};
        const QString sealed =
            runTask(quenvo::sealTransfer(accounts, u"ABCDE-FGH23"_s, _services->time.clock()));
        // onFrame() answers true once the set is complete. Passing the first frame alone therefore
        // also requires that one account fits into a single QR code.
        QVERIFY(state->onFrame(quenvo::toQrFrames(sealed).first()));

        // The field may not exist until the code view is loaded. The left side of the && keeps
        // early tries from dereferencing null.
        QTRY_VERIFY(item(u"codeFieldInput"_s) && item(u"codeFieldInput"_s)->hasActiveFocus());
        QCOMPARE(text(u"codeText"_s),
                 u"Dane odebrane. Wpisz kod transferu widoczny na drugim urządzeniu."_s);
        QCOMPARE(item(u"codeFieldInput"_s)->property("placeholderText").toString(),
                 u"XXXXX-XXXXX"_s);
        QCOMPARE(quenvo::test::accessibleName(item(u"codeFieldInput"_s)), u"Kod transferu"_s);
        QVERIFY(!isShown(item(u"openFileRow"_s)));

        // The keys go to the window, not to the field, so they arrive only if the field really has
        // focus. The state keeps the text as typed, in lower case and with a space, yet the import
        // below opens a package sealed with "ABCDE-FGH23".
        for (const char key : QByteArrayLiteral("abcde fgh23"))
            QTest::keyClick(window(), key);
        QCOMPARE(state->code(), u"abcde fgh23"_s);
        // Held at the store, the import stays under way.
        _services->store.hold(MemoryKeyValueStore::Operation::write);
        QTest::keyClick(window(), Qt::Key_Return);
        // Compared without a retry: the key press itself has to put the screen into its importing
        // state.
        QCOMPARE(text(u"importButton"_s), u"Odszyfrowywanie…"_s);
        QVERIFY(!item(u"importButton"_s)->isEnabled());
        // One held write shows that decryption is done and the import now waits at the store.
        QTRY_COMPARE(_services->store.heldCount(), 1);
        QTest::keyClick(window(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // A second import would show up as a second held write.
        QCOMPARE(_services->store.heldCount(), 1);
        _services->store.release();
        QTRY_COMPARE(_harness->host()->notice(), u"Dodano konta: 1."_s);
        QCOMPARE(_services->repository.accounts().size(), 1);
    }

    // While an image is searched for a code, Anuluj stops it, and so does Escape; nothing
    // is said.
    void readingCancelled_data() {
        // The rows differ only in how the search is stopped: by the button or by the key.
        QTest::addColumn<bool>("escape");
        QTest::newRow("Anuluj") << false;
        QTest::newRow("Escape") << true;
    }
    void readingCancelled() {
        QFETCH(bool, escape);
        TransferReceiveScreenState *state = showScreen();
        namespace qr_images = quenvo::test::qr_images;
        // A picture that takes the decoder minutes.
        quenvo::startFlow(state->readImageFlow(
            state->context(), qr_images::encoded(qr_images::finderTiles({300, 300}), "PNG")));
        // decoding() can be null until the flow has begun to search, so it is tested before it is
        // used.
        QTRY_VERIFY(state->decoding() && state->decoding()->isDecoding());
        QQuickItem *cancel = item(u"cancelDecodingButton"_s);
        QTRY_VERIFY(isShown(cancel));
        QCOMPARE(text(u"decodingText"_s), u"Szukam kodu QR…"_s);
        QCOMPARE(quenvo::test::accessibleName(cancel), u"Anuluj"_s);
        QVERIFY(!item(u"openFileRow"_s)->isEnabled());
        QVERIFY(!isShown(item(u"readingIndicator"_s)));
        // Escape travels through the window's key handling, while Anuluj is triggered by its
        // signal and does not depend on where the button lies.
        if (escape)
            QTest::keyClick(window(), Qt::Key_Escape);
        else
            QMetaObject::invokeMethod(cancel, "clicked");
        QTRY_VERIFY(!state->reading());
        QVERIFY(!isShown(cancel));
        QVERIFY(item(u"openFileRow"_s)->isEnabled());
        // Gives a late notice the chance to appear before its absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(!_harness->host()->noticeVisible());
    }

    // The row opens the system's dialog for several files; Qt's own, shown here, answers one,
    // which is read as a frame of its set.
    void openDialogForSeveralFiles() {
        showScreen();
        QTemporaryDir folder;
        namespace qr_images = quenvo::test::qr_images;
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Frame 2 of a set of 3. The notice expected below says "1 z 3" because it counts the
        // frames received so far, not the position of this one.
        qr_images::draw(image, QPoint(20, 20), u"KRW1|abcd|2|3|AAAA"_s);
        QVERIFY(image.save(folder.filePath(u"kod.png"_s)));
        QFile(folder.filePath(u"notatki.txt"_s)).open(QIODevice::WriteOnly);

        quenvo::test::click(window(), item(u"openFileRow"_s));
        QObject *dialog = nullptr;
        // The assignment sits inside the retried condition, so the lookup is repeated until the
        // dialog exists.
        QTRY_VERIFY((dialog = _harness->host()->findChild<QObject *>(u"fileDialog"_s)));
        QCOMPARE(dialog->property("fileMode").toInt(), 1); // FileDialog.OpenFiles
        QCOMPARE(dialog->property("title").toString(), u"Wybierz plik"_s);
        QTRY_VERIFY(dialog->property("visible").toBool());
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        QTRY_VERIFY(isShown(item(u"fileRow_kod.png"_s)));
        quenvo::test::click(window(), item(u"fileRow_kod.png"_s));
        QQuickItem *open = nullptr;
        QTRY_VERIFY(
            (open = quenvo::test::findButton(quenvo::test::windowRoot(window()), u"Otwórz"_s)) &&
            open->isEnabled());
        quenvo::test::click(window(), open);
        QTRY_COMPARE(_harness->host()->notice(), u"Odebrano 1 z 3 kodów. Wybierz kolejny obraz."_s);
        // With two frames still to come, the screen stays on the source view and the row has to be
        // usable again.
        QVERIFY(isShown(item(u"openFileRow"_s)));
        QVERIFY(item(u"openFileRow"_s)->isEnabled());
    }

    // The system's dialog answers several files as a list of URLs, which QML may hand on as
    // it is or as a script array; either gives the paths in the dialog's order.
    void severalFilesAnswered_data() {
        QTest::addColumn<bool>("scriptArray");
        QTest::newRow("list of URLs") << false;
        QTest::newRow("script array") << true;
    }
    void severalFilesAnswered() {
        QFETCH(bool, scriptArray);
        // The names are deliberately out of alphabetical order, so sorting them would fail the
        // test. The spaces in the second one show that the answer is a decoded path, not URL text
        // with %20. Nothing opens these files.
        const QList<QUrl> urls{QUrl::fromLocalFile(u"/tmp/kody/2.png"_s),
                               QUrl::fromLocalFile(u"/tmp/kody/1 z 3.png"_s)};
        // The dialog appears from this call alone. The task is kept and awaited only after the
        // dialog has been answered.
        auto picking = _harness->host()->pickFiles({}, quenvo::UiHost::FileKind::file);
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = _harness->host()->findChild<QObject *>(u"fileDialog"_s)));
        QTRY_VERIFY(dialog->property("visible").toBool());
        QVariant answer = QVariant::fromValue(urls);
        if (scriptArray) {
            // A script value belongs to one engine, so the array is made in the engine the dialog
            // itself lives in.
            QJSEngine *engine = qjsEngine(dialog);
            QVERIFY(engine);
            answer = QVariant::fromValue(engine->toScriptValue(urls));
        }
        // Emits the dialog's signal by name with a QVariant argument, standing in for an answer
        // from the system.
        QMetaObject::invokeMethod(dialog, "finished", Q_ARG(QVariant, answer));
        QCOMPARE(runTask(std::move(picking)),
                 (QStringList{u"/tmp/kody/2.png"_s, u"/tmp/kody/1 z 3.png"_s}));
        // Qt's own dialog, shown meanwhile, goes with it.
        const auto qtDialogs = [this] {
            int count = 0;
            // The class is private to Qt, so it is recognised by its name among the window's
            // children.
            for (const QObject *child : window()->children())
                count += child->inherits("QQuickFileDialogImpl") ? 1 : 0;
            return count;
        };
        QTRY_COMPARE(qtDialogs(), 0);
    }

    void tabReachesTheButton() {
        TransferReceiveScreenState *state = showScreen();
        QVERIFY(!state->onFrame(u"KRW1|abcd|1|2|AAAA"_s));
        // The second of two frames completes the set and opens the code view, although the joined
        // text is no real package. Its content plays no part before an import.
        QVERIFY(state->onFrame(u"KRW1|abcd|2|2|BBBB"_s));
        QTRY_VERIFY(item(u"codeFieldInput"_s) && item(u"codeFieldInput"_s)->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Tab);
        QTRY_VERIFY(item(u"importButton"_s)->hasActiveFocus());
        QCOMPARE(quenvo::test::accessibleName(item(u"importButton"_s)), u"Dodaj konta"_s);
    }
};

QTEST_MAIN(TestTransferReceiveViews)
#include "test_transfer_receive_views.moc"

#include "core/packages.h"
#include "core/qr_frames.h"
#include "framework/start_flow.h"
#include "framework/ui_setup.h"
#include "screen_harness.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"
#include "transfer/transfer_receive_screen_state.h"
#include "view_helpers.h"

#include <QGuiApplication>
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
    std::unique_ptr<ScreenHarness> _harness;

    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    QString text(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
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
        QVERIFY(state->onFrame(quenvo::toQrFrames(sealed).first()));

        QTRY_VERIFY(item(u"codeFieldInput"_s) && item(u"codeFieldInput"_s)->hasActiveFocus());
        QCOMPARE(text(u"codeText"_s),
                 u"Dane odebrane. Wpisz kod transferu widoczny na drugim urządzeniu."_s);
        QCOMPARE(item(u"codeFieldInput"_s)->property("placeholderText").toString(),
                 u"XXXXX-XXXXX"_s);
        QCOMPARE(quenvo::test::accessibleName(item(u"codeFieldInput"_s)), u"Kod transferu"_s);
        QVERIFY(!isShown(item(u"openFileRow"_s)));

        for (const char key : QByteArrayLiteral("abcde fgh23"))
            QTest::keyClick(window(), key);
        QCOMPARE(state->code(), u"abcde fgh23"_s);
        // Held at the store, the import stays under way.
        _services->store.hold(MemoryKeyValueStore::Operation::write);
        QTest::keyClick(window(), Qt::Key_Return);
        QCOMPARE(text(u"importButton"_s), u"Odszyfrowywanie…"_s);
        QVERIFY(!item(u"importButton"_s)->isEnabled());
        QTRY_COMPARE(_services->store.heldCount(), 1);
        QTest::keyClick(window(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(_services->store.heldCount(), 1);
        _services->store.release();
        QTRY_COMPARE(_harness->host()->notice(), u"Dodano konta: 1."_s);
        QCOMPARE(_services->repository.accounts().size(), 1);
    }

    // While an image is searched for a code, Anuluj stops it, and so does Escape; nothing
    // is said.
    void readingCancelled_data() {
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
        QTRY_VERIFY(state->decoding() && state->decoding()->isDecoding());
        QQuickItem *cancel = item(u"cancelReadingButton"_s);
        QTRY_VERIFY(isShown(cancel));
        QCOMPARE(quenvo::test::accessibleName(cancel), u"Anuluj"_s);
        QVERIFY(!item(u"openFileRow"_s)->isEnabled());
        if (escape)
            QTest::keyClick(window(), Qt::Key_Escape);
        else
            QMetaObject::invokeMethod(cancel, "clicked");
        QTRY_VERIFY(!state->reading());
        QVERIFY(!isShown(cancel));
        QVERIFY(item(u"openFileRow"_s)->isEnabled());
        QCoreApplication::processEvents();
        QVERIFY(!_harness->host()->noticeVisible());
    }

    void tabReachesTheButton() {
        TransferReceiveScreenState *state = showScreen();
        QVERIFY(!state->onFrame(u"KRW1|abcd|1|2|AAAA"_s));
        QVERIFY(state->onFrame(u"KRW1|abcd|2|2|BBBB"_s));
        QTRY_VERIFY(item(u"codeFieldInput"_s) && item(u"codeFieldInput"_s)->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Tab);
        QTRY_VERIFY(item(u"importButton"_s)->hasActiveFocus());
        QCOMPARE(quenvo::test::accessibleName(item(u"importButton"_s)), u"Dodaj konta"_s);
    }
};

QTEST_MAIN(TestTransferReceiveViews)
#include "test_transfer_receive_views.moc"

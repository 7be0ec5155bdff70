#include "core/packages.h"
#include "core/qr_frames.h"
#include "framework/start_flow.h"
#include "framework/ui_setup.h"
#include "platform/camera_scanner/linux/qt_camera_scanner.h"
#include "scan/scan_qr_screen_state.h"
#include "scan/transfer_scan_screen_state.h"
#include "screen_harness.h"
#include "support/camera_frames.h"
#include "support/fake_camera_scanner.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"
#include "transfer/transfer_receive_screen_state.h"
#include "view_helpers.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::Component;
using quenvo::ScanQrScreenState;
using quenvo::TransferReceiveScreenState;
using quenvo::TransferScanScreenState;
using quenvo::platform::CameraScanner;
using quenvo::platform::QtCameraScanner;
using quenvo::test::FakeCameraScanner;
using quenvo::test::FakeServices;
using quenvo::test::findInWindow;
using quenvo::test::isShown;
using quenvo::test::runTask;
using quenvo::test::ScreenHarness;
using Start = FakeServices::Start;

namespace {

// The system's real cameras (none here), but said to be there and to work: the views offer
// scanning and show the camera's view, and the frames go the real way, from the view's sink
// through Qt Multimedia's session, into which the test pushes them.
class SaidToBeThere final : public CameraScanner {
public:
    class Working final : public Session {
    public:
        explicit Working(std::unique_ptr<Session> real)
            : _real(std::move(real)) {}
        quenvo::platform::CameraError error() const override {
            return quenvo::platform::CameraError::none;
        }
        bool hasTorch() const override { return false; }
        bool torchOn() const override { return false; }
        void setTorch(bool) override {}
        void showIn(QObject *output) override { _real->showIn(output); }
        void requestFrame() override { _real->requestFrame(); }

    private:
        std::unique_ptr<Session> _real;
    };

    bool hasCamera() const override { return true; }
    std::unique_ptr<Subscription> watchCameras(std::function<void()>) override {
        return std::make_unique<Subscription>();
    }
    std::unique_ptr<Session> open(SessionEvents events) override {
        return std::make_unique<Working>(_real.open(std::move(events)));
    }

private:
    QtCameraScanner _real;
};

// `picture` in the middle of a grey 640 x 480 camera frame in NV12.
QVideoFrame inCameraView(const QImage &picture) {
    QImage view(640, 480, QImage::Format_ARGB32);
    view.fill(QColor(120, 120, 120));
    QPainter(&view).drawImage(QPoint((640 - picture.width()) / 2, (480 - picture.height()) / 2),
                              picture);
    return quenvo::test::cameraFrame(view);
}

} // namespace

class TestScanViews : public QObject {
    Q_OBJECT

    quenvo::QtTimerSource _timers;
    std::unique_ptr<FakeServices> _services;
    std::unique_ptr<ScreenHarness> _harness;

    QQuickWindow *window() { return _harness->window(); }
    QQuickItem *item(const QString &name) { return findInWindow(window(), name); }
    QString text(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
    void start(std::shared_ptr<CameraScanner> cameras) {
        _services->services->setCameras(std::move(cameras));
        _harness->provide(*_services->services);
        _harness->showPad();
    }
    // Each text drawn by the send screen's QR item at the size the send screen gives it,
    // grabbed from the window with white around it.
    QList<QImage> drawnCodes(const QStringList &texts) {
        QQmlComponent component(&_harness->engine());
        component.setData("import QtQuick\nimport Quenvo.Ui\nRectangle { color: \"white\"; "
                          "width: 320; height: 320; z: 1000\n"
                          "QrCode { objectName: \"code\"; x: 20; y: 20; width: 280; "
                          "height: 280 } }",
                          QUrl());
        std::unique_ptr<QObject> created(component.create());
        auto *card = qobject_cast<QQuickItem *>(created.get());
        if (!card) qFatal("%s", qPrintable(component.errorString()));
        card->setParentItem(window()->contentItem());
        QList<QImage> drawn;
        for (const QString &text : texts) {
            card->findChild<QQuickItem *>(u"code"_s)->setProperty("text", text);
            const QImage shot = window()->grabWindow();
            drawn.append(shot.copy(0, 0, 320, 320));
        }
        return drawn;
    }

private Q_SLOTS:
    void initTestCase() {
        quenvo::ui::prepareApplication(*qGuiApp);
        quenvo::test::useBuiltQrDecoder();
    }
    void init() {
        // The scanner paces its decodes on the services' timers: the event loop's here, as the
        // frames come in real time.
        _services = std::make_unique<FakeServices>(Start::unlocked, false, &_timers);
        _services->loadAccounts();
        _harness = std::make_unique<ScreenHarness>();
        QVERIFY(_harness->activate());
    }
    void cleanup() {
        _harness.reset();
        _services.reset();
    }
    void cleanupTestCase() { quenvo::test::joinWorkerThreads(); }

    // On this machine, without a camera: the add sheet has no scan row, the receive screen
    // no camera row, and the scan screen opened all the same says the camera did not start.
    void noCameraForReal() {
        auto cameras = std::make_shared<QtCameraScanner>();
        if (cameras->hasCamera()) QSKIP("this machine has a camera");
        start(cameras);
        startFlowForSheet();
        QTRY_VERIFY(isShown(item(u"option_manual"_s)));
        QVERIFY(!item(u"option_scan"_s));
        _harness->host()->closeAll();

        _harness->pushOnTop(Component::transferReceiveScreen);
        QTRY_VERIFY(isShown(item(u"openFileRow"_s)));
        QVERIFY(!isShown(item(u"scanCameraRow"_s)));

        QQuickItem *screen = _harness->pushOnTop(Component::scanQrScreen);
        auto *state = qvariant_cast<ScanQrScreenState *>(screen->property("screenState"));
        QVERIFY(state);
        QTRY_COMPARE(text(u"screenTitle"_s), u"Zeskanuj kod QR"_s);
        QTRY_VERIFY(isShown(item(u"cameraError"_s)));
        QCOMPARE(text(u"cameraError"_s),
                 u"Nie udało się uruchomić aparatu. Dodaj konto, wpisując klucz ręcznie."_s);
        QVERIFY(!item(u"cameraPicture"_s)->property("item").value<QObject *>());
        // Nothing to aim at.
        QVERIFY(!isShown(item(u"aimingFrame"_s)));
        QVERIFY(!isShown(item(u"cameraHint"_s)));
        QQuickItem *torch = item(u"torchButton"_s);
        QVERIFY(!torch->isEnabled());
        QCOMPARE(quenvo::test::accessibleName(torch), u"Latarka"_s);
    }

    // With a camera: its picture, the aiming frame and the hint; the torch button, reached
    // with Tab, switches the torch.
    void scanScreenWithCamera() {
        auto cameras = std::make_shared<FakeCameraScanner>();
        cameras->state->torch = true;
        start(cameras);
        _harness->pushOnTop(Component::scanQrScreen);
        QTRY_VERIFY(item(u"cameraVideo"_s));
        QVERIFY(!isShown(item(u"cameraError"_s)));
        QVERIFY(isShown(item(u"aimingFrame"_s)));
        QCOMPARE(item(u"aimingFrame"_s)->size(), QSizeF(240, 240));
        QTRY_VERIFY(isShown(item(u"cameraHint"_s)));
        QCOMPARE(quenvo::test::accessibleName(item(u"cameraHint"_s)),
                 u"Skieruj aparat na kod QR pokazany przez serwis."_s);
        QQuickItem *torch = item(u"torchButton"_s);
        QVERIFY(torch->isEnabled());
        for (int i = 0; i < 4 && !torch->hasActiveFocus(); ++i)
            QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(torch->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_VERIFY(cameras->state->torchOn);
        quenvo::test::click(window(), torch);
        QTRY_VERIFY(!cameras->state->torchOn);
        QCOMPARE(cameras->state->open, 1);
    }

    // The sheet's scan row comes with the first camera and goes with the last, while the
    // sheet is open.
    void scanRowFollowsTheCameras() {
        auto cameras = std::make_shared<FakeCameraScanner>();
        cameras->state->cameras = 0;
        start(cameras);
        startFlowForSheet();
        QTRY_VERIFY(isShown(item(u"option_manual"_s)));
        QVERIFY(!item(u"option_scan"_s));
        cameras->setCameras(1);
        QTRY_VERIFY(isShown(item(u"option_scan"_s)));
        QCOMPARE(quenvo::test::accessibleName(item(u"option_scan"_s)), u"Zeskanuj kod QR"_s);
        // The first row.
        QTRY_VERIFY(item(u"option_scan"_s)->mapToScene(QPointF()).y() <
                    item(u"option_image"_s)->mapToScene(QPointF()).y());
        cameras->setCameras(2);
        QVERIFY(isShown(item(u"option_scan"_s)));
        cameras->setCameras(0);
        QTRY_VERIFY(!item(u"option_scan"_s));
    }

    // A real five-frame package, drawn by the send screen's QR item and shown to the camera
    // in the sender's order for 45 camera frames each (1.5 s at 30 frames a second): the
    // count shows live, and the set is complete before the last frame's turn is over.
    void liveTransfer() {
        start(std::make_shared<SaidToBeThere>());
        QQuickItem *screen = _harness->pushOnTop(Component::transferReceiveScreen);
        auto *receive =
            qvariant_cast<TransferReceiveScreenState *>(screen->property("screenState"));
        QTRY_VERIFY(isShown(item(u"scanCameraRow"_s)));
        QCOMPARE(quenvo::test::accessibleName(item(u"scanCameraRow"_s)), u"Zeskanuj kody kamerą"_s);

        QStringList frames;
        for (int count = 1; frames.size() < 5; ++count) {
            QList<quenvo::OtpAccount> accounts;
            for (int i = 0; i < count; ++i)
                accounts.append(quenvo::OtpAccount(
                    quenvo::OtpAccount::newId(), u"Serwis %1"_s.arg(i), u"jan@example.com"_s,
                    QByteArray("12345678901234567890"), quenvo::OtpType::totp,
                    quenvo::OtpAlgorithm::sha1, 6, 30, 0));
            frames = quenvo::toQrFrames(
                runTask(quenvo::sealTransfer(accounts, u"ABCDE-FGH23"_s, _services->time.clock())));
        }
        QCOMPARE(frames.size(), 5);
        // Two of each: a sink ignores the frame it holds when it comes again.
        QList<QVideoFrame> shown;
        for (const QImage &drawn : drawnCodes(frames))
            shown << inCameraView(drawn) << inCameraView(drawn);

        quenvo::test::click(window(), item(u"scanCameraRow"_s));
        QTRY_VERIFY(window()->findChild<TransferScanScreenState *>());
        auto *scan = window()->findChild<TransferScanScreenState *>();
        QVERIFY(scan->scanner());
        QTRY_VERIFY(isShown(item(u"cameraHint"_s)));
        QCOMPARE(scan->receiver(), receive);
        QStringList progress{scan->progress()};
        connect(scan, &TransferScanScreenState::changed, this, [&progress, scan] {
            if (progress.last() != scan->progress()) progress.append(scan->progress());
        });
        // The sink of the camera's view on the screen.
        QTRY_VERIFY(item(u"cameraVideo"_s));
        auto *sink = qvariant_cast<QVideoSink *>(item(u"cameraVideo"_s)->property("videoSink"));
        QVERIFY(sink);

        int cameraFrames = 0;
        QTimer camera;
        connect(&camera, &QTimer::timeout, this, [&] {
            sink->setVideoFrame(shown[(cameraFrames / 45) % 5 * 2 + cameraFrames % 2]);
            ++cameraFrames;
        });
        camera.start(33);
        QTRY_VERIFY_WITH_TIMEOUT(receive->received() || cameraFrames >= 2 * 5 * 45, 30000);
        camera.stop();
        QVERIFY(receive->received());
        QVERIFY2(cameraFrames <= 5 * 45, qPrintable(QString::number(cameraFrames)));
        QCOMPARE(progress,
                 (QStringList{u"Skieruj aparat na kody QR pokazane na drugim urządzeniu."_s,
                              u"Odebrano 1 z 5 kodów"_s, u"Odebrano 2 z 5 kodów"_s,
                              u"Odebrano 3 z 5 kodów"_s, u"Odebrano 4 z 5 kodów"_s}));
        // The camera's page has gone; the code view asks for the code.
        QTRY_VERIFY(isShown(item(u"codeField"_s)));
        QTRY_VERIFY(!item(u"cameraHint"_s));
    }

private:
    void startFlowForSheet() {
        _sheetScreen = std::make_unique<QObject>();
        auto flow = [](quenvo::ScreenContext ctx) -> QCoro::Task<> {
            co_await quenvo::showSheet(ctx, Component::addAccountSheet, {});
        };
        quenvo::startFlow(flow(quenvo::ScreenContext(_sheetScreen.get(), _harness->host())));
    }
    std::unique_ptr<QObject> _sheetScreen;
};

QTEST_MAIN(TestScanViews)
#include "test_scan_views.moc"

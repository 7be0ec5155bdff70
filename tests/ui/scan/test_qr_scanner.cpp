#include "core/timer_source.h"
#include "platform/camera_scanner/linux/qt_camera_scanner.h"
#include "scan/qr_scanner.h"
#include "support/camera_frames.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::QrScanner;
using quenvo::platform::CameraError;
using quenvo::platform::QtCameraScanner;
using quenvo::test::cameraFrame;
using Format = QVideoFrameFormat::PixelFormat;
namespace qr_images = quenvo::test::qr_images;

namespace {

const QString authLink = u"otpauth://totp/Bank:jan@example.com?secret=JBSWY3DPEHPK3PXP"_s;

// A camera's view of a code: grey surroundings, the code a little off centre.
QImage pictureWith(const QString &text, QSize size = {640, 480}) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(150, 140, 130));
    if (!text.isEmpty()) qr_images::draw(picture, {size.width() / 4, size.height() / 6}, text);
    return picture;
}

} // namespace

class TestQrScanner : public QObject {
    Q_OBJECT

    QtCameraScanner _cameras;
    quenvo::QtTimerSource _timers;

private Q_SLOTS:
    void initTestCase() {
        quenvo::test::useBuiltQrDecoder();
        if (_cameras.hasCamera()) QSKIP("this machine has a camera");
    }

    // Without a camera: nothing to offer, and a scanner opened all the same has failed.
    void noCamera() {
        QrScanner scanner(&_cameras, _timers, {});
        QCOMPARE(scanner.error(), CameraError::failed);
        QVERIFY(!scanner.hasTorch());
        scanner.toggleTorch();
        QVERIFY(!scanner.torchOn());
    }

    // Frames in the formats cameras deliver, pushed into the sink the picture is shown in,
    // reach the decoder and come out as batches of one code, while the UI loop keeps turning.
    void framesComeOutAsBatches_data() {
        QTest::addColumn<Format>("format");
        QTest::newRow("NV12") << Format::Format_NV12;
        QTest::newRow("YUYV") << Format::Format_YUYV;
        QTest::newRow("RGB") << QVideoFrameFormat::pixelFormatFromImageFormat(
            QImage::Format_ARGB32);
        QTest::newRow("RGB, other byte order") << Format::Format_RGBX8888;
    }
    void framesComeOutAsBatches() {
        QFETCH(Format, format);
        QList<QrScanner::Batch> batches;
        QrScanner scanner(&_cameras, _timers,
                          [&batches](const QrScanner::Batch &batch) { batches.append(batch); });
        QVideoSink sink;
        scanner.showIn(&sink);

        QImage picture = pictureWith(authLink);
        if (format == Format::Format_RGBX8888) picture = picture.rgbSwapped();
        // A sink ignores the frame it holds when it comes again: as from a camera, every
        // frame is another.
        const QVideoFrame frames[2] = {cameraFrame(picture, format), cameraFrame(picture, format)};
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(16);
        QTimer camera;
        int pushed = 0;
        connect(&camera, &QTimer::timeout, this, [&] { sink.setVideoFrame(frames[pushed++ % 2]); });
        camera.start(33);
        QTRY_VERIFY_WITH_TIMEOUT(batches.size() >= 2, 20000);
        camera.stop();
        // Every frame decoded was ours, and held the code.
        QCOMPARE(scanner.decodedFrames(), batches.size());
        for (const QrScanner::Batch &batch : batches)
            QCOMPARE(batch, QrScanner::Batch({authLink}));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }

    // While a frame is decoded slowly, a burst of 100 frames is dropped, not queued: once the
    // decode is over, nothing of the burst is read until another frame comes.
    void burstWhileDecodingIsDropped() {
        QList<QrScanner::Batch> batches;
        QrScanner scanner(&_cameras, _timers,
                          [&batches](const QrScanner::Batch &batch) { batches.append(batch); });
        QVideoSink sink;
        scanner.showIn(&sink);

        // Finder-like squares keep the decoder busy for long, and hold no code.
        QImage slow(640, 480, QImage::Format_RGB32);
        slow.fill(Qt::white);
        {
            QPainter painter(&slow);
            painter.drawImage(QPoint(170, 90), qr_images::finderTiles({300, 300}));
        }
        sink.setVideoFrame(cameraFrame(slow, Format::Format_NV12));
        QTRY_VERIFY(!scanner.decodedFrames() && scanner.decoding());

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(16);
        const QVideoFrame withCode[2] = {cameraFrame(pictureWith(authLink), Format::Format_NV12),
                                         cameraFrame(pictureWith(authLink), Format::Format_NV12)};
        for (int i = 0; i < 100; ++i) {
            sink.setVideoFrame(withCode[i % 2]);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(scanner.decodedFrames() == 1, 20000);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        // Time for a queued frame, were there one, to be decoded.
        QTest::qWait(int(QrScanner::decodeSpacing.count()) * 3);
        QCOMPARE(scanner.decodedFrames(), 1);
        QVERIFY(batches.isEmpty());

        sink.setVideoFrame(withCode[0]);
        QTRY_COMPARE_WITH_TIMEOUT(batches.size(), 1, 20000);
        QCOMPARE(scanner.decodedFrames(), 2);
    }
};

QTEST_MAIN(TestQrScanner)
#include "test_qr_scanner.moc"

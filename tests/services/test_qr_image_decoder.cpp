/*
 * Draws QR codes into pictures, encodes them as image files and checks what decodeQrFromImage
 * reads from the bytes. The decodes rows go through a file on disk and are then decoded a second
 * time by QrDecoderProcess, which has to agree with the direct call. Other tests compare
 * qrLuminance with a plain calculation for many pixel formats, and check pictures with two codes
 * or too many pixels. fixturesShowWhatTheirRowsClaim tests the test pictures themselves, so that a
 * row cannot pass for another reason than its name gives. initTestCase must run first, since it
 * selects the helper that the second decoding starts.
 */
#include "services/qr_decoder_process.h"
#include "services/qr_image_decoder.h"
#include "support/qr_decoder_helper.h"
#include "support/qr_images.h"
#include "support/run_task.h"
#include "support/virtual_time.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <ZXing/ReadBarcode.h>

using namespace Qt::StringLiterals;
using quenvo::decodeQrFromImage;
using quenvo::QrDecoderProcess;
using quenvo::test::runTask;
namespace qr = quenvo::test::qr_images;

namespace {

// The percent escapes must come back as they are: a decoder that turned %20 into a space would
// fail every row that expects this text.
const QString otpLink = u"otpauth://totp/ACME%20Co:jan.kowalski@example.com?"
                        u"secret=HXDMVJECJJWSRB3HWIZR4IFUGFTMXBOZ&issuer=ACME%20Co"
                        u"&algorithm=SHA1&digits=6&period=30"_s;
const QString webAddress = u"https://example.com/logowanie?next=%2Fkonto&lang=pl"_s;
const QString polishText = u"Zażółć gęślą jaźń"_s;

// A 1920 x 1080 desktop with the code on a white page, by default in the middle of it.
QImage screenshot(const QString &text = otpLink, quint32 seed = 7, int top = 250) {
    QImage image = qr::busyScreenshot({1920, 1080}, seed);
    // The page covers rows top to top + 559 and the code starts at top + 90, so the default 250
    // puts it at row 340. The painter is a temporary and is gone at the end of the statement,
    // before qr::draw gets the image.
    QPainter(&image).fillRect(600, top, 720, 560, QColor(250, 250, 250));
    qr::draw(image, {760, top + 90}, text);
    return image;
}

// The alpha of the colour survives only in a format that has an alpha channel, which is why the
// transparent pictures ask for ARGB32 and the rest can keep RGB32.
QImage blank(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Dark modules 100, light 120: every 8 x 8 block varies by less than the hybrid binariser's
// minimum contrast, so it sees flat grey, while the histogram has two clear peaks.
QImage lowContrast() {
    // The background equals the light modules, so there is no page edge that would add contrast
    // around the code.
    QImage image = blank({800, 600}, QColor(120, 120, 120));
    qr::draw(image, {200, 100}, otpLink,
             {.modulePixels = 6, .dark = QColor(100, 100, 100), .light = QColor(120, 120, 120)});
    return image;
}

// Runs ZXing without quenvo's decoder around it. Rotation and downscaling are off, so two calls on
// one picture differ in the binariser alone, and a different result can be put down to it.
std::optional<QString> zxingAlone(const QImage &grey, ZXing::Binarizer binarizer) {
    const QImage g = grey.convertToFormat(QImage::Format_Grayscale8);
    // The view does not own the pixels, so g has to outlive it. QImage pads its lines to multiples
    // of four bytes, hence the explicit line length.
    const ZXing::ImageView view(g.constBits(), g.width(), g.height(), ZXing::ImageFormat::Lum,
                                int(g.bytesPerLine()));
    const auto result = ZXing::ReadBarcode(view, ZXing::DecodeHints()
                                                     .setFormats(ZXing::BarcodeFormat::QRCode)
                                                     .setBinarizer(binarizer)
                                                     .setTryHarder(true)
                                                     .setTryRotate(false)
                                                     .setTryDownscale(false));
    if (!result.isValid()) return std::nullopt;
    return QString::fromStdString(result.text());
}

} // namespace

class TestQrImageDecoder : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Each picture goes through a real file, as the add-account flow reads one.
    QString write(const QString &name, const QByteArray &bytes) {
        QFile file(_dir.filePath(name));
        // Empty input is fine: 0 bytes written equals size 0, and the "empty file" row gets its
        // path. An empty return value therefore means failure only, which row checks.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        return file.fileName();
    }
    static QByteArray read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        quenvo::test::useBuiltQrDecoder();
    }

    void decodes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("expected");
        using Found = std::optional<QString>;
        const Found none;
        // QVERIFY2 returns from this lambda only: a file that could not be written marks a failure
        // and adds no row, while the calls after it still run.
        auto row = [&](const char *name, const QString &file, const QByteArray &bytes,
                       const Found &expected) {
            const QString path = write(file, bytes);
            QVERIFY2(!path.isEmpty(), name);
            QTest::newRow(name) << path << expected;
        };

        const QImage shot = screenshot();
        row("screenshot png", u"zrzut.png"_s, qr::encoded(shot, "PNG"), otpLink);
        row("screenshot jpeg", u"zrzut.jpg"_s, qr::encoded(shot, "JPG", 85), otpLink);
        row("screenshot bmp", u"zrzut.bmp"_s, qr::encoded(shot, "BMP"), otpLink);
        row("screenshot gif", u"zrzut.gif"_s, qr::gif({shot}), otpLink);
        // The format comes from the content, not from the name.
        row("png named .jpg", u"naprawde-png.jpg"_s, qr::encoded(shot, "PNG"), otpLink);
        // The second frame holds a different text, so reading the wrong frame shows up as the web
        // address.
        row("animated gif: first frame", u"animacja.gif"_s,
            qr::gif({screenshot(otpLink), screenshot(webAddress, 8)}), otpLink);
        row("web address unchanged", u"adres.png"_s, qr::encoded(screenshot(webAddress), "PNG"),
            webAddress);
        row("utf-8 text", u"tekst.png"_s, qr::encoded(screenshot(polishText), "PNG"), polishText);
        row("only the global histogram reads it", u"kontrast.png"_s,
            qr::encoded(lowContrast(), "PNG"), otpLink);

        // Alpha is ignored in the grey levels, so transparent white counts as (255 + 510 + 255) /
        // 4 = 255, and black modules stand out from it.
        QImage onWhite = blank({600, 600}, QColor(255, 255, 255, 0), QImage::Format_ARGB32);
        qr::draw(onWhite, {100, 100}, otpLink, {.light = QColor(255, 255, 255, 0)});
        row("black on transparent white", u"przezroczysty-bialy.png"_s, qr::encoded(onWhite, "PNG"),
            otpLink);
        // The same rule makes transparent black 0, the level of the black modules themselves, so
        // nothing is left to find.
        QImage onBlack = blank({600, 600}, QColor(0, 0, 0, 0), QImage::Format_ARGB32);
        qr::draw(onBlack, {100, 100}, otpLink, {.light = QColor(0, 0, 0, 0)});
        row("black on transparent black", u"przezroczysty-czarny.png"_s,
            qr::encoded(onBlack, "PNG"), none);

        // (r + 2g + b) / 4 makes pure blue and pure red the same grey, 63.
        QImage blueOnRed = blank({600, 600}, QColor(255, 0, 0));
        qr::draw(blueOnRed, {100, 100}, otpLink, {.dark = QColor(0, 0, 255), .light = Qt::red});
        row("blue on red: one grey level", u"niebieski-na-czerwonym.png"_s,
            qr::encoded(blueOnRed, "PNG"), none);

        // The code is well formed but its colours are swapped. The row fixes that this counts as
        // no code; searching the negative too would change the answer.
        QImage inverted = blank({600, 600}, Qt::black);
        qr::draw(inverted, {100, 100}, otpLink, {.dark = Qt::white, .light = Qt::black});
        row("inverted colours", u"odwrocony.png"_s, qr::encoded(inverted, "PNG"), none);

        row("no code", u"pulpit.png"_s, qr::encoded(qr::busyScreenshot({1920, 1080}, 7), "PNG"),
            none);
        row("text file named .png", u"notatka.png"_s, "To nie jest obraz.\n"_ba, none);
        row("empty file", u"pusty.png"_s, QByteArray(), none);

        const QByteArray png = qr::encoded(shot, "PNG");
        row("truncated png", u"urwany.png"_s, png.left(png.size() / 2), none);
        // Qt fills what is missing of a JPEG in grey: a code above the cut survives.
        const QByteArray jpegHigh = qr::encoded(screenshot(otpLink, 7, 0), "JPG", 85);
        row("jpeg cut in half below the code", u"urwany-nizej.jpg"_s,
            jpegHigh.left(jpegHigh.size() / 2), otpLink);
        // The code starts at row 590 here, against row 90 in the picture above, so the cut reaches
        // it before it is complete.
        const QByteArray jpegLow = qr::encoded(screenshot(otpLink, 7, 500), "JPG", 85);
        row("jpeg cut in half through the code", u"urwany.jpg"_s, jpegLow.left(jpegLow.size() / 2),
            none);
        row(
            "png with damaged pixel data", u"uszkodzony.png"_s,
            [&] {
                QByteArray damaged = png;
                // Flips bits in every 97th byte between a third and half of the file. XOR with a
                // non-zero value changes each byte it touches, and the start of the file stays
                // whole, so it is still recognised as a PNG.
                for (qsizetype i = damaged.size() / 3; i < damaged.size() / 2; i += 97)
                    damaged[i] = char(damaged[i] ^ 0x5a);
                return damaged;
            }(),
            none);
    }
    void decodes() {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, expected);
        const QByteArray bytes = read(path);
        // The direct call comes first, so a failure here points at the decoder itself and one
        // further down at the helper process or its protocol.
        QCOMPARE(decodeQrFromImage(bytes), expected);

        // The application decodes in the helper process, to the same answer. No time limit
        // that a slow sanitized build could reach: virtual time stands still.
        quenvo::test::VirtualTime time;
        QrDecoderProcess decoder(&time);
        const QrDecoderProcess::Result result = runTask(decoder.decodeImageFile(bytes));
        // Pictures that cannot be read, such as the text file or the cut PNG, must also end as
        // noCode. Status failed is for a helper that broke, and would fail the row.
        QCOMPARE(result.status,
                 expected ? QrDecoderProcess::Status::found : QrDecoderProcess::Status::noCode);
        QCOMPARE(result.text, expected.value_or(QString()));
    }

    void fixturesShowWhatTheirRowsClaim() {
        // The low-contrast code defeats the hybrid binariser on its own.
        const QImage low = lowContrast();
        // Both halves are needed: the first shows that the local method misses the code, the
        // second that the code is readable at all.
        QCOMPARE(zxingAlone(low, ZXing::Binarizer::LocalAverage), std::nullopt);
        QCOMPARE(zxingAlone(low, ZXing::Binarizer::GlobalHistogram), otpLink);
        // The half JPEG is still a whole image to Qt: it is the QR decoder that finds
        // nothing there.
        const QByteArray jpeg = qr::encoded(screenshot(otpLink, 7, 500), "JPG", 85);
        // The full size shows that Qt accepted the half file. Had it returned a null image, the
        // row would pass without the QR decoder having looked at anything.
        QCOMPARE(QImage::fromData(jpeg.left(jpeg.size() / 2)).size(), QSize(1920, 1080));
        // The GIF writer's first frame reads back as drawn.
        QCOMPARE(QImage::fromData(qr::gif({screenshot()})).size(), QSize(1920, 1080));
    }

    // Read where they lie or through the four-channel copy, every format gives the grey levels
    // of that copy: (r + 2g + b) / 4, alpha ignored.
    void luminanceOfEveryFormat_data() {
        QTest::addColumn<QImage>("image");
        // A width of 7 makes the scan lines of narrow formats padded: RGB888 uses 21 of 24 bytes,
        // Grayscale8 7 of 8. Code that took the lines as contiguous would read padding as pixels.
        QImage colours(7, 5, QImage::Format_ARGB32);
        for (int y = 0; y < colours.height(); ++y)
            for (int x = 0; x < colours.width(); ++x)
                colours.setPixel(x, y, qRgba(37 * x + 11 * y, 255 - 29 * x, 53 * y, 40 * x + 15));
        QImage indexed(7, 5, QImage::Format_Indexed8);
        // Entry 1 has alpha 0, so a colour table with transparency is covered as well. Entry 2
        // gives the level (90 + 360 + 30) / 4 = 120.
        indexed.setColorTable({qRgb(0, 0, 0), qRgba(255, 10, 200, 0), qRgb(90, 180, 30)});
        for (int y = 0; y < indexed.height(); ++y)
            for (int x = 0; x < indexed.width(); ++x)
                indexed.setPixel(x, y, uint((x + y) % 3));
        // A table of formats for one picture. Indexed8 stays out of it and gets a picture of its
        // own, whose colour table is chosen above instead of by the conversion.
        for (const auto &[name, format] :
             {std::pair{"rgb32", QImage::Format_RGB32}, std::pair{"argb32", QImage::Format_ARGB32},
              std::pair{"argb32 premultiplied", QImage::Format_ARGB32_Premultiplied},
              std::pair{"rgba8888", QImage::Format_RGBA8888},
              std::pair{"rgbx8888", QImage::Format_RGBX8888},
              std::pair{"rgb888", QImage::Format_RGB888},
              std::pair{"grayscale8", QImage::Format_Grayscale8},
              std::pair{"grayscale16", QImage::Format_Grayscale16},
              std::pair{"mono", QImage::Format_Mono}, std::pair{"rgba64", QImage::Format_RGBA64}})
            QTest::newRow(name) << colours.convertToFormat(format);
        QTest::newRow("indexed8") << indexed;
    }
    void luminanceOfEveryFormat() {
        QFETCH(QImage, image);
        // RGBA8888 has its bytes in the order r, g, b, a on every platform, so p[0] to p[2] below
        // are the colours and p[3], the alpha, is left unread.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        QByteArray expected;
        for (int y = 0; y < rgba.height(); ++y)
            for (int x = 0; x < rgba.width(); ++x) {
                const uchar *p = rgba.constScanLine(y) + qsizetype(4) * x;
                // The sum is at most 4 * 255 = 1020, so the result fits a byte; the division
                // rounds down, 255 / 4 to 63. Values are appended without line padding, 7 * 5 = 35
                // bytes, and qrLuminance has to return the same packed layout.
                expected.append(char((unsigned(p[0]) + 2u * p[1] + p[2]) / 4u));
            }
        QCOMPARE(quenvo::qrLuminance(image), expected);
    }

    void twoCodesYieldOneOfThem() {
        QImage image = qr::busyScreenshot({1920, 1080}, 3);
        qr::draw(image, {200, 300}, otpLink);
        qr::draw(image, {1200, 300}, webAddress);
        // Which code wins is left open, so a change of search order does not break the test.
        // Finding nothing, or any third text, does.
        const auto text = decodeQrFromImage(qr::encoded(image, "PNG"));
        QVERIFY(text);
        QVERIFY2(*text == otpLink || *text == webAddress, qPrintable(*text));
    }

    void imagesAboveTheLimitAreNotDecoded_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QByteArray>("fileFormat");
        // Cheap to hold at one bit or one byte a pixel, but 400 MB once converted to four.
        QTest::newRow("1-bit png") << QImage::Format_Mono << "PNG"_ba;
        QTest::newRow("greyscale jpeg") << QImage::Format_Grayscale8 << "JPG"_ba;
    }
    void imagesAboveTheLimitAreNotDecoded() {
        QFETCH(QImage::Format, format);
        QFETCH(QByteArray, fileFormat);
        // One column more than the 10000 x 10000 picture that the helper's memory test expects to
        // be read: 100,010,000 pixels, or 400,040,000 bytes at four a pixel.
        const QSize size(10001, 10000);
        const QImage image = qr::monochrome(size, {200, 200}, otpLink).convertToFormat(format);
        const QByteArray bytes = qr::encoded(image, fileFormat.constData(), 90);

        // A valid image all the same, that Qt decodes without its allocation limit.
        const int limit = QImageReader::allocationLimit();
        // The limit is static and holds for the whole process, and 0 switches it off. It is put
        // back before the comparison, because a failing QCOMPARE returns at once and would leave
        // later decoding without a limit.
        QImageReader::setAllocationLimit(0);
        const QImage decoded = QImage::fromData(bytes);
        QImageReader::setAllocationLimit(limit);
        QCOMPARE(decoded.size(), size);

        // Qt has just read the same bytes at full size, so the empty answer cannot come from a
        // damaged file.
        QCOMPARE(decodeQrFromImage(bytes), std::nullopt);
    }
};

QTEST_MAIN(TestQrImageDecoder)
#include "test_qr_image_decoder.moc"

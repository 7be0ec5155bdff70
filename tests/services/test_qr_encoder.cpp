/*
 * Encodes texts with quenvo::encodeQr and has ZXing, a separate implementation, read the modules
 * back, so a symbol must be readable and not merely of the right size. readBack paints each symbol
 * into a grey buffer that both round-trip tests compare with the original text. The length rows
 * sit on both sides of capacity borders, where a wrong version choice shows.
 */
#include "services/qr_encoder.h"

#include <QTest>

#include <ZXing/ReadBarcode.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The code read back by zxing from a picture of it, four pixels a module, with its quiet
// zone; what it says and its error-correction level.
ZXing::Result readBack(const quenvo::QrSymbol &symbol) {
    constexpr int scale = 4;
    constexpr int quiet = 4;
    const int side = (symbol.size + 2 * quiet) * scale;
    // All pixels start white, so the loop writes only the dark modules and the quiet zone needs no
    // drawing.
    std::vector<quint8> pixels(size_t(side) * size_t(side), 255);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Pixel 15 gives 15 / 4 - 4 = -1, still quiet zone, and pixel 16 gives module 0. The
            // range check has to come before isDark, which would otherwise get such coordinates.
            const int mx = x / scale - quiet;
            const int my = y / scale - quiet;
            if (mx >= 0 && my >= 0 && mx < symbol.size && my < symbol.size && symbol.isDark(mx, my))
                pixels[size_t(y) * size_t(side) + size_t(x)] = 0;
        }
    const ZXing::ImageView view(pixels.data(), side, side, ZXing::ImageFormat::Lum);
    return ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
}

} // namespace

class TestQrEncoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Byte mode at level L holds 17 bytes in version 1 (21 modules), 32 in version 2, 792 in
    // version 19, 1273 in version 25 (117 modules) and 2953 in version 40 (177 modules).
    void smallestVersionAtLevelL_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modules");
        // Lower-case letters and '|' do not exist in QR's alphanumeric mode, so they hold the
        // encoder to byte capacities. Version v has 17 + 4v modules a side.
        QTest::newRow("17 bytes: version 1") << u"krw1|abcd|1|1|xyz"_s << 21;
        QTest::newRow("18 bytes: version 2") << u"krw1|abcd|1|1|xyz!"_s << 25;
        QTest::newRow("32 bytes: version 2") << u"a"_s.repeated(32) << 25;
        QTest::newRow("33 bytes: version 3") << u"a"_s.repeated(33) << 29;
        // 14 + 800 = 814 bytes, past the 792 of version 19.
        QTest::newRow("a full frame: version 20")
            << u"KRW1|AbC-|2|3|"_s + u"x"_s.repeated(800) << 97;
        QTest::newRow("1273 bytes: version 25") << u"a"_s.repeated(1273) << 117;
        QTest::newRow("1274 bytes: version 26") << u"a"_s.repeated(1274) << 121;
        QTest::newRow("2953 bytes: version 40") << u"a"_s.repeated(2953) << 177;
    }
    void smallestVersionAtLevelL() {
        QFETCH(QString, text);
        QFETCH(int, modules);
        const std::optional<quenvo::QrSymbol> symbol = quenvo::encodeQr(text);
        QVERIFY(symbol);
        QCOMPARE(symbol->size, modules);
        QCOMPARE(symbol->dark.size(), qsizetype(modules) * modules);
        const ZXing::Result read = readBack(*symbol);
        QVERIFY(read.isValid());
        QCOMPARE(QString::fromStdString(read.text()), text);
        QCOMPARE(read.ecLevel(), std::string("L"));
    }

    void utf8Text() {
        // Several of these letters lie outside Latin-1, so a one-byte encoding would lose them.
        const QString text = u"Łódź, źdźbło i gżegżółka"_s;
        const std::optional<quenvo::QrSymbol> symbol = quenvo::encodeQr(text);
        QVERIFY(symbol);
        QCOMPARE(QString::fromStdString(readBack(*symbol).text()), text);
    }

    // One byte more than version 40 holds.
    void tooLongForAnyVersion() { QVERIFY(!quenvo::encodeQr(u"a"_s.repeated(2954))); }
};

QTEST_GUILESS_MAIN(TestQrEncoder)
#include "test_qr_encoder.moc"

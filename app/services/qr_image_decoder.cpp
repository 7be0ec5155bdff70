#include "services/qr_image_decoder.h"

#include <QBuffer>
#include <QImageReader>

#include <ZXing/ReadBarcode.h>

#include <new>

namespace quenvo {

namespace {

// Room for the largest accepted image at four bytes a pixel. Qt checks it before it
// allocates, also for formats that cannot tell their size up front.
constexpr int allocationLimitMb = int((maxQrImagePixels * 4 + (1 << 20) - 1) >> 20) + 1;

bool tooLarge(QSize size) {
    return qint64(size.width()) * size.height() > maxQrImagePixels;
}

QImage readFirstFrame(const QByteArray &bytes) {
    // A process-wide setting: Qt 6.4's default of 128 MB stops at about 33 megapixels.
    [[maybe_unused]] static const bool limited = [] {
        QImageReader::setAllocationLimit(allocationLimitMb);
        return true;
    }();

    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Most formats give their size from the header, before a pixel is decoded.
    if (const QSize size = reader.size(); size.isValid() && tooLarge(size)) return {};
    QImage image;
    // A damaged file of a known format fails here and yields a null image.
    if (!reader.read(&image) || tooLarge(image.size())) return {};
    return image;
}

std::optional<QString> decode(const ZXing::ImageView &luminance, ZXing::Binarizer binarizer) {
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setBinarizer(binarizer)
                           .setTryHarder(true)
                           .setTryRotate(false)
                           .setTryDownscale(false)
                           .setIsPure(false);
    // Without returnErrors a code that was found but could not be read (checksum, format)
    // comes back as no result, like no code at all.
    const ZXing::Result result = ZXing::ReadBarcode(luminance, hints);
    if (!result.isValid()) return std::nullopt;
    return QString::fromStdString(result.text());
}

} // namespace

std::optional<QString> decodeQrFromImage(const QByteArray &bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    const QImage decoded = readFirstFrame(bytes);
    if (decoded.isNull()) return std::nullopt;
    return decodeQrFromLuminance(qrLuminance(decoded), decoded.width(), decoded.height());
}

QByteArray qrLuminance(const QImage &image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // Qt answers a failed allocation with a null image.
    if (rgba.isNull() && !image.isNull()) throw std::bad_alloc();
    const int width = rgba.width();
    const int height = rgba.height();
    QByteArray luminance(qsizetype(width) * height, Qt::Uninitialized);
    auto *out = reinterpret_cast<quint8 *>(luminance.data());
    for (int y = 0; y < height; ++y) {
        const uchar *pixel = rgba.constScanLine(y);
        for (int x = 0; x < width; ++x, pixel += 4)
            *out++ = quint8((unsigned(pixel[0]) + 2u * pixel[1] + pixel[2]) / 4u);
    }
    return luminance;
}

std::optional<QString> decodeQrFromLuminance(const QByteArray &grey, int width, int height) {
    if (width <= 0 || height <= 0 || grey.size() != qsizetype(width) * height) return std::nullopt;
    const ZXing::ImageView view(reinterpret_cast<const quint8 *>(grey.constData()), width, height,
                                ZXing::ImageFormat::Lum);
    for (const auto binarizer : {ZXing::Binarizer::LocalAverage, ZXing::Binarizer::GlobalHistogram})
        if (auto text = decode(view, binarizer)) return text;
    return std::nullopt;
}

} // namespace quenvo

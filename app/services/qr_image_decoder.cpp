#include "services/qr_image_decoder.h"

#include <QBuffer>
#include <QImageReader>

#include <ZXing/ReadBarcode.h>

#include <array>
#include <cstring>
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

namespace {

quint8 grey(unsigned red, unsigned green, unsigned blue) {
    return quint8((red + 2u * green + blue) / 4u);
}

// The grey levels of the rows of `image`, one pixel at a time through `pixel`, which turns the
// bytes at a pixel into its grey level; `bytesPerPixel` apart.
template<typename Pixel>
void greyRows(const QImage &image, int bytesPerPixel, quint8 *out, Pixel pixel) {
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar *at = image.constScanLine(y);
        for (int x = 0; x < width; ++x, at += bytesPerPixel)
            *out++ = pixel(at);
    }
}

} // namespace

QByteArray qrLuminance(const QImage &image) {
    const int width = image.width();
    const int height = image.height();
    QByteArray luminance(qsizetype(width) * height, Qt::Uninitialized);
    auto *out = reinterpret_cast<quint8 *>(luminance.data());
    // The formats Qt decodes pictures into are read where they lie, in one pass; their red,
    // green and blue are those of the four-channel copy the others are read from.
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        greyRows(image, 4, out, [](const uchar *at) {
            const QRgb rgb = *reinterpret_cast<const QRgb *>(at);
            return grey(unsigned(qRed(rgb)), unsigned(qGreen(rgb)), unsigned(qBlue(rgb)));
        });
        return luminance;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        greyRows(image, 4, out, [](const uchar *at) { return grey(at[0], at[1], at[2]); });
        return luminance;
    case QImage::Format_RGB888:
        greyRows(image, 3, out, [](const uchar *at) { return grey(at[0], at[1], at[2]); });
        return luminance;
    case QImage::Format_Grayscale8:
        // (v + 2v + v) / 4 is v.
        for (int y = 0; y < height; ++y, out += width)
            std::memcpy(out, image.constScanLine(y), std::size_t(width));
        return luminance;
    case QImage::Format_Indexed8: {
        std::array<quint8, 256> levels{};
        const QList<QRgb> table = image.colorTable();
        for (qsizetype i = 0; i < table.size() && i < 256; ++i)
            levels[std::size_t(i)] = grey(unsigned(qRed(table[i])), unsigned(qGreen(table[i])),
                                          unsigned(qBlue(table[i])));
        greyRows(image, 1, out, [&levels](const uchar *at) { return levels[*at]; });
        return luminance;
    }
    default:
        break;
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // Qt answers a failed allocation with a null image.
    if (rgba.isNull() && !image.isNull()) throw std::bad_alloc();
    greyRows(rgba, 4, out, [](const uchar *at) { return grey(at[0], at[1], at[2]); });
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

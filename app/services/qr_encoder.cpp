#include "services/qr_encoder.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <stdexcept>
#include <string>

namespace quenvo {

namespace {

// Level 1 of the writer's 0-8 scale is L; a size of 0 and no margin give one pixel per module,
// and the version is the smallest that holds the text.
ZXing::BitMatrix encodeAs(const std::string &utf8, ZXing::CharacterSet encoding) {
    return ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
        .setEccLevel(1)
        .setMargin(0)
        .setEncoding(encoding)
        .encode(utf8, 0, 0);
}

} // namespace

std::optional<QrSymbol> encodeQr(QStringView text) {
    const QByteArray bytes = text.toUtf8();
    const std::string utf8(bytes.constData(), size_t(bytes.size()));
    ZXing::BitMatrix matrix;
    try {
        // Text that Latin-1 holds goes without an ECI marker, which would cost room.
        matrix = encodeAs(utf8, ZXing::CharacterSet::Unknown);
    } catch (const std::invalid_argument &) {
        try {
            matrix = encodeAs(utf8, ZXing::CharacterSet::UTF8);
        } catch (const std::invalid_argument &) {
            // More than the largest version holds.
            return std::nullopt;
        }
    }
    QrSymbol symbol;
    symbol.size = matrix.width();
    symbol.dark.reserve(qsizetype(symbol.size) * symbol.size);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            symbol.dark.append(matrix.get(x, y));
    return symbol;
}

} // namespace quenvo

#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace quenvo {

// Images with more pixels than this are not decoded: their copies alone would take gigabytes.
inline constexpr qint64 maxQrImagePixels = 100'000'000;

// The text of a QR code found in the complete content of an image file (PNG, JPEG, BMP, GIF
// and the other formats Qt recognises from the content; the first frame of an animation).
// None when the bytes are no image, an image Qt cannot decode (a truncated PNG), one above
// maxQrImagePixels, or one with no code that can be read. What Qt recovers of a damaged file
// (the upper part of a truncated JPEG) is searched like any image. Runs synchronously and
// keeps no state; std::bad_alloc when memory runs out. The application runs it only in the
// decoder's own process (QrDecoderProcess), since it parses outside files.
std::optional<QString> decodeQrFromImage(const QByteArray &bytes);

// The grey level of every pixel of `image`, (red + 2 green + blue) / 4 with alpha ignored,
// row by row without padding: what the QR decoder searches.
QByteArray qrLuminance(const QImage &image);

// The text of a QR code in `width` x `height` grey levels as qrLuminance() gives them, found
// as decodeQrFromImage() finds it; none when no code can be read.
std::optional<QString> decodeQrFromLuminance(const QByteArray &grey, int width, int height);

} // namespace quenvo

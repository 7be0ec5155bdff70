#pragma once

#include <QByteArray>
#include <QCoroTask>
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
// keeps no state.
std::optional<QString> decodeQrFromImage(const QByteArray &bytes);

// decodeQrFromImage on a worker thread, so that the window keeps answering while a large
// image is decoded (a second or more at 60 megapixels); completes on the awaiting thread.
// What the decoder throws arrives as itself.
QCoro::Task<std::optional<QString>> decodeQrFromImageAsync(QByteArray bytes);

namespace qr_image_decoder {

using Decoder = std::optional<QString> (*)(const QByteArray &);

// What decodeQrFromImageAsync does with decodeQrFromImage, for any decoder: tests give one
// that throws.
QCoro::Task<std::optional<QString>> decodeOnWorker(QByteArray bytes, Decoder decoder);

} // namespace qr_image_decoder

} // namespace quenvo

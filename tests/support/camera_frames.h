#pragma once

#include <QColor>
#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

namespace quenvo::test {

// `picture` as a camera delivers it in `format`: planar NV12 and packed YUYV with studio-range
// luma and neutral colour, or 32-bit RGB in the byte order Qt gives the format. A sink ignores
// the frame it holds when it comes again: tests that push a picture repeatedly make it twice
// and alternate, as every frame of a camera is another.
inline QVideoFrame
cameraFrame(const QImage &picture,
            QVideoFrameFormat::PixelFormat format = QVideoFrameFormat::Format_NV12) {
    using Format = QVideoFrameFormat::PixelFormat;
    const QImage rgb = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(rgb.size(), format));
    if (!frame.map(QVideoFrame::WriteOnly)) qFatal("cannot map a new frame");
    const int width = rgb.width();
    const int height = rgb.height();
    const auto luma = [](QRgb pixel) {
        return uchar((qRed(pixel) * 66 + qGreen(pixel) * 129 + qBlue(pixel) * 25 + 128) / 256 + 16);
    };
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        switch (format) {
        case Format::Format_NV12:
            for (int x = 0; x < width; ++x)
                row[x] = luma(in[x]);
            break;
        case Format::Format_YUYV:
            for (qsizetype x = 0; x < width; ++x) {
                row[2 * x] = luma(in[x]);
                row[2 * x + 1] = 128;
            }
            break;
        default:
            std::memcpy(row, in, size_t(width) * 4);
            break;
        }
    }
    if (format == Format::Format_NV12)
        std::memset(frame.bits(1), 128, size_t(frame.bytesPerLine(1)) * size_t(height / 2));
    frame.unmap();
    return frame;
}

} // namespace quenvo::test

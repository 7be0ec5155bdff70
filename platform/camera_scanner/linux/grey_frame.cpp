/*
 * Turns a video frame into one grey byte per pixel. greyFrameOf() maps the frame and mapped()
 * picks a reader by pixel format: a copied luma plane, bytes taken at a fixed step, or weighted
 * colours. Other formats, and frames that do not map, go through a QImage instead. The direct
 * readers use plane 0 only and need the frame to stay mapped while they run.
 */
#include "grey_frame.h"

#include <QImage>

#include <cstring>

namespace quenvo::platform {

namespace {

using Format = QVideoFrameFormat::PixelFormat;

// The bytes start uninitialised, so a caller must fill all width * height of them.
GreyFrame blank(int width, int height) {
    return {QByteArray(qsizetype(width) * height, Qt::Uninitialized), width, height};
}

// One byte of every `step`, from `offset` on: the luma of packed YUV, the high byte of a
// 16-bit plane.
GreyFrame sampled(const QVideoFrame &frame, int step, int offset) {
    GreyFrame grey = blank(frame.width(), frame.height());
    auto *out = reinterpret_cast<uchar *>(grey.grey.data());
    for (int y = 0; y < grey.height; ++y) {
        // Recomputed for each row, because a row may end in padding. With step 2 and offset 1,
        // pixels 0, 1 and 2 come from bytes 1, 3 and 5.
        const uchar *in = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0) + offset;
        for (int x = 0; x < grey.width; ++x, in += step)
            *out++ = *in;
    }
    return grey;
}

GreyFrame plane(const QVideoFrame &frame) {
    GreyFrame grey = blank(frame.width(), frame.height());
    // Copied row by row: the source rows may be padded, the result's are not.
    for (int y = 0; y < grey.height; ++y)
        std::memcpy(grey.grey.data() + qsizetype(y) * grey.width,
                    frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), size_t(grey.width));
    return grey;
}

// Four bytes a pixel, with red, green and blue at the offsets given.
GreyFrame rgb(const QVideoFrame &frame, int red, int green, int blue) {
    GreyFrame grey = blank(frame.width(), frame.height());
    auto *out = reinterpret_cast<uchar *>(grey.grey.data());
    for (int y = 0; y < grey.height; ++y) {
        // Red 200, green 100 and blue 40 give (200 + 200 + 40) / 4 = 110; the weights add up to 4,
        // so the result fits a byte.
        const uchar *in = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < grey.width; ++x, in += 4)
            *out++ = uchar((unsigned(in[red]) + 2u * in[green] + in[blue]) / 4u);
    }
    return grey;
}

std::optional<GreyFrame> converted(const QVideoFrame &frame) {
    // RGBA8888 has the same byte order on every machine, so red, green and blue are at 0, 1 and 2
    // below. A failed toImage() stays null through the conversion.
    const QImage image = frame.toImage().convertToFormat(QImage::Format_RGBA8888, Qt::ColorOnly);
    if (image.isNull()) return std::nullopt;
    GreyFrame grey = blank(image.width(), image.height());
    auto *out = reinterpret_cast<uchar *>(grey.grey.data());
    for (int y = 0; y < grey.height; ++y) {
        const uchar *in = image.constScanLine(y);
        for (int x = 0; x < grey.width; ++x, in += 4)
            *out++ = uchar((unsigned(in[0]) + 2u * in[1] + in[2]) / 4u);
    }
    return grey;
}

std::optional<GreyFrame> mapped(const QVideoFrame &frame) {
    switch (frame.pixelFormat()) {
    // Plane 0 of these formats is full-size luma, one byte a pixel; any chroma lies elsewhere and
    // is not read.
    case Format::Format_NV12:
    case Format::Format_NV21:
    case Format::Format_YUV420P:
    case Format::Format_YUV422P:
    case Format::Format_YV12:
    case Format::Format_IMC1:
    case Format::Format_IMC2:
    case Format::Format_IMC3:
    case Format::Format_IMC4:
    case Format::Format_Y8:
        return plane(frame);
    // Samples are 16-bit little-endian, so byte 1 of each pair holds the upper eight bits.
    case Format::Format_P010:
    case Format::Format_P016:
    case Format::Format_Y16:
        return sampled(frame, 2, 1);
    // Luma sits at the even bytes here and at the odd ones in UYVY, whose chroma comes first.
    case Format::Format_YUYV:
        return sampled(frame, 2, 0);
    case Format::Format_UYVY:
        return sampled(frame, 2, 1);
    case Format::Format_AYUV:
    case Format::Format_AYUV_Premultiplied:
        return sampled(frame, 4, 1);
    // The format's name gives the byte order in memory: alpha at 0 puts red, green and blue at 1,
    // 2 and 3.
    case Format::Format_ARGB8888:
    case Format::Format_ARGB8888_Premultiplied:
    case Format::Format_XRGB8888:
        return rgb(frame, 1, 2, 3);
    case Format::Format_BGRA8888:
    case Format::Format_BGRA8888_Premultiplied:
    case Format::Format_BGRX8888:
        return rgb(frame, 2, 1, 0);
    case Format::Format_ABGR8888:
    case Format::Format_XBGR8888:
        return rgb(frame, 3, 2, 1);
    case Format::Format_RGBA8888:
    case Format::Format_RGBX8888:
        return rgb(frame, 0, 1, 2);
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<GreyFrame> greyFrameOf(QVideoFrame frame) {
    if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    std::optional<GreyFrame> grey;
    if (frame.map(QVideoFrame::ReadOnly)) {
        // The readers copy the pixels out, so nothing in grey points into the frame after unmap().
        grey = mapped(frame);
        frame.unmap();
    }
    // Formats read here come back from mapped(); the rest, and what would not map, take Qt's
    // way (which maps the frame itself).
    if (!grey) grey = converted(frame);
    return grey;
}

} // namespace quenvo::platform

/*
 * Builds pictures for QR decoder tests and turns them into file bytes. encode() gets the module
 * matrix from libqrencode, and draw() and monochrome() scale it up to pixels, clipped to the
 * image. The other two painters make pictures without a code that are hard work for a detector.
 * gif() assembles its format by hand from a fixed palette and LZW data made of literals, while
 * encoded() leaves the other formats to Qt. A failure in either library becomes a
 * std::runtime_error.
 */
#include "qr_images.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <qrencode.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace quenvo::test::qr_images {

Symbol encode(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that fits; text too long for any gives
    // null. The text goes in as a C string, so it ends at the first NUL.
    QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code) throw std::runtime_error("qrencode failed");
    Symbol symbol;
    symbol.size = code->width;
    symbol.dark.reserve(qsizetype(code->width) * code->width);
    // The lowest bit of a module's byte is its colour; the higher bits tell what the module is
    // used for and must be masked off.
    for (int i = 0; i < code->width * code->width; ++i)
        symbol.dark.append((code->data[i] & 1) != 0);
    QRcode_free(code);
    return symbol;
}

int draw(QImage &image, QPoint at, const QString &text, const Style &style) {
    const Symbol symbol = encode(text);
    const int m = style.modulePixels;
    const int side = (symbol.size + 2 * style.quietModules) * m;
    // Pixel by pixel: QPainter would drop the colour of transparent pixels.
    const QRect area = QRect(at, QSize(side, side)).intersected(image.rect());
    // The clipped area lets `at` lie partly outside the image. QRect's bottom() and right() are
    // inclusive, hence <=, and an empty intersection draws nothing.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // With at.x() 10, 4 pixels per module and 4 quiet modules, x = 25 gives 15 / 4 - 4 =
            // -1, still quiet zone, and x = 26 gives 0, the first module.
            const int mx = (x - at.x()) / m - style.quietModules;
            const int my = (y - at.y()) / m - style.quietModules;
            const bool dark =
                mx >= 0 && my >= 0 && mx < symbol.size && my < symbol.size && symbol.isDark(mx, my);
            image.setPixelColor(x, y, dark ? style.dark : style.light);
        }
    return side;
}

QImage monochrome(QSize size, QPoint at, const QString &text, int modulePixels) {
    QImage image(size, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    // By index, as neither QPainter nor setPixelColor() draws on 1-bit images.
    const Symbol symbol = encode(text);
    // The area covers the symbol and nothing around it, so the divisions below stay within the
    // matrix; isDark() checks no range.
    const QRect area =
        QRect(at, QSize(symbol.size, symbol.size) * modulePixels).intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (symbol.isDark((x - at.x()) / modulePixels, (y - at.y()) / modulePixels))
                image.setPixel(x, y, 0);
    return image;
}

QImage finderTiles(QSize size) {
    QImage image(size, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    constexpr int period = 8;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int tx = x % period;
            const int ty = y % period;
            if (tx == 7 || ty == 7) continue;
            // Distance from the tile's centre, in modules: 3 is the dark ring, 2 the light
            // one, 0 and 1 the dark centre.
            const int ring = std::max(std::abs(tx - 3), std::abs(ty - 3));
            // Along the middle row tx 0 to 6 give the rings 3, 2, 1, 0, 1, 2, 3: dark 1, light 1,
            // dark 3, light 1, dark 1.
            if (ring != 2) image.setPixel(x, y, 0);
        }
    return image;
}

QImage busyScreenshot(QSize size, quint32 seed) {
    // Everything random is drawn from this one generator, so adding or moving a draw changes all
    // that is drawn after it.
    QRandomGenerator random(seed);
    // bounded() excludes its upper limit, so the + 1 lets `high` itself come up.
    auto between = [&random](int low, int high) { return int(random.bounded(low, high + 1)); };
    auto colour = [&] { return QColor(between(0, 255), between(0, 255), between(0, 255)); };

    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, QColor(20, 60, 120));
    wallpaper.setColorAt(0.5, QColor(200, 120, 60));
    wallpaper.setColorAt(1, QColor(30, 140, 90));
    painter.fillRect(image.rect(), wallpaper);

    // Whole steps of 1920 pixels: 3840 wide gives 2, 2560 gives 1, and the max() keeps narrower
    // pictures from a scale of 0.
    const int scale = std::max(1, size.width() / 1920);
    for (int i = 0; i < 40; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour());
        const int r = between(10, 120) * scale;
        painter.drawEllipse(QPoint(between(0, size.width()), between(0, size.height())), r, r);
    }
    for (int w = 0; w < 8; ++w) {
        const QRect window(between(0, size.width() * 3 / 4), between(0, size.height() * 3 / 4),
                           between(300, 900) * scale, between(200, 600) * scale);
        painter.fillRect(window, QColor(245, 245, 245));
        painter.fillRect(window.x(), window.y(), window.width(), 28 * scale, colour());
        const int line = 18 * scale;
        for (int y = window.y() + 40 * scale; y + line < window.bottom(); y += line) {
            int x = window.x() + 12 * scale;
            while (x < window.right() - 60 * scale) {
                const int word = between(12, 70) * scale;
                painter.fillRect(x, y, word, 10 * scale, QColor(40, 40, 40, between(120, 255)));
                x += word + 6 * scale;
            }
        }
        for (int icon = 0; icon < 6; ++icon)
            painter.fillRect(window.right() - (icon + 1) * 40 * scale, window.y() + 4 * scale,
                             20 * scale, 20 * scale, colour());
    }
    painter.setPen(QPen(QColor(0, 0, 0), 2 * scale));
    for (int i = 0; i < 30; ++i)
        painter.drawLine(between(0, size.width()), between(0, size.height()),
                         between(0, size.width()), between(0, size.height()));
    // A task bar with icons along the bottom.
    const int bar = 48 * scale;
    painter.fillRect(0, size.height() - bar, size.width(), bar, QColor(32, 32, 36));
    for (int x = 8 * scale; x < size.width() / 2; x += 44 * scale)
        painter.fillRect(x, size.height() - bar + 8 * scale, 32 * scale, 32 * scale, colour());
    return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Without the throw, an unknown format would hand the test empty bytes.
    if (!image.save(&buffer, format, quality)) throw std::runtime_error("image not written");
    return bytes;
}

namespace {

// A cube of 6 x 6 x 6 = 216 colours in steps of 51, filled up to 256 with the 40 greys 8, 14, ...
// 242.
QList<QRgb> palette() {
    QList<QRgb> colours;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colours.append(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; colours.size() < 256; ++i) {
        const int grey = 8 + i * 6;
        colours.append(qRgb(grey, grey, grey));
    }
    return colours;
}

// Low byte first, as GIF stores its numbers: 300 goes out as 0x2c, 0x01.
void putShort(QByteArray &out, int value) {
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// LZW with the dictionary reset before it ever grows past 9-bit codes: every index goes out
// as a literal. Larger than real compression, but short and plainly correct.
QByteArray lzwLiterals(const QImage &indexed) {
    constexpr unsigned clearCode = 256, endCode = 257;
    QByteArray packed;
    quint32 bits = 0;
    int bitCount = 0;
    // Codes are packed from the lowest bit up. At most 7 bits wait between calls, so 9 more fit
    // easily; after an empty buffer, 256 gives the byte 0 and leaves a single 1 bit.
    auto put = [&](unsigned code) {
        bits |= code << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            packed.append(char(bits & 0xff));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = 0;
    put(clearCode);
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar *row = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            // A decoder adds an entry for each literal after the first since the clear: 250
            // literals add 249, from code 258 to 506, short of the 512 where codes would widen.
            if (sinceClear == 250) {
                put(clearCode);
                sinceClear = 0;
            }
            put(row[x]);
            ++sinceClear;
        }
    }
    put(endCode);
    if (bitCount > 0) packed.append(char(bits & 0xff));

    QByteArray blocks;
    blocks.append(char(8)); // minimum code size
    // A block's length is a single byte, hence pieces of 255; a block of length 0 ends the data.
    for (qsizetype i = 0; i < packed.size(); i += 255) {
        const QByteArray block = packed.mid(i, 255);
        blocks.append(char(block.size()));
        blocks.append(block);
    }
    blocks.append(char(0));
    return blocks;
}

} // namespace

QByteArray gif(const QList<QImage> &frames) {
    const QList<QRgb> colours = palette();
    // There must be at least one frame, as the first gives the size of the picture.
    const QSize size = frames.first().size();
    QByteArray out("GIF89a");
    putShort(out, size.width());
    putShort(out, size.height());
    out.append(char(0xf7)); // global table of 256 colours
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : colours) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (frames.size() > 1) {
        out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
        putShort(out, 0); // loop forever
        out.append(char(0));
    }
    for (const QImage &frame : frames) {
        out.append("\x21\xf9\x04\x04", 4); // graphic control: keep the frame
        putShort(out, 50);                 // 0.5 s
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2c));
        putShort(out, 0);
        putShort(out, 0);
        putShort(out, size.width());
        putShort(out, size.height());
        out.append(char(0));
        // Passing the palette keeps the indices in step with the global table written above; a
        // table of the frame's own would show other colours.
        const QImage indexed = frame.convertToFormat(QImage::Format_RGB32)
                                   .convertToFormat(QImage::Format_Indexed8, colours,
                                                    Qt::ThresholdDither | Qt::AvoidDither);
        out.append(lzwLiterals(indexed));
    }
    out.append(char(0x3b));
    return out;
}

} // namespace quenvo::test::qr_images

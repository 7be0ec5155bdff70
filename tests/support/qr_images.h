#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

namespace quenvo::test {

// Test pictures with QR codes in them, drawn by libqrencode so that the decoder under test
// never reads what its own library wrote.
namespace qr_images {

// The modules of a level-M code of `text` (UTF-8, byte mode), row by row, true for dark.
struct Symbol {
    int size = 0;
    QList<bool> dark;
    bool isDark(int x, int y) const { return dark[y * size + x]; }
};
Symbol encode(const QString &text);

struct Style {
    int modulePixels = 4;
    int quietModules = 4;
    QColor dark = Qt::black;
    QColor light = Qt::white;
};

// Draws the code with its quiet zone, top left corner of the quiet zone at `at`. Returns the
// width of what was drawn, in pixels.
int draw(QImage &image, QPoint at, const QString &text, const Style &style = {});

// A white 1-bit picture of `size` with the code drawn by colour index, modules of
// `modulePixels`, the code's top left corner at `at` (no quiet zone is drawn: the white is
// one). Cheap to build and to encode even at 100 megapixels, yet decoded to four channels
// like any picture.
QImage monochrome(QSize size, QPoint at, const QString &text, int modulePixels = 8);

// A white 1-bit picture tiled with finder-like squares, one pixel per module: 7 x 7 dark
// rings around 3 x 3 dark centres, a light pixel between tiles, so that every row crossing a
// tile reads dark 1, light 1, dark 3, light 1, dark 1. The QR detector pairs every such
// square with every other, so its work grows with about the sixth power of the side: 300 px
// take many seconds, and the file stays a few hundred bytes.
QImage finderTiles(QSize size);

// Something like a desktop: a wallpaper gradient, windows with title bars, rows of text-like
// blocks, icons and shapes, the same for the same seed.
QImage busyScreenshot(QSize size, quint32 seed);

// The image in a format Qt writes (PNG, JPG, BMP).
QByteArray encoded(const QImage &image, const char *format, int quality = -1);

// A GIF of the frames (all of the first frame's size), one after another; Qt reads GIF but
// does not write it. The colours are snapped to a fixed 256-colour palette.
QByteArray gif(const QList<QImage> &frames);

} // namespace qr_images
} // namespace quenvo::test

#include "widgets/qr_code_item.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

namespace quenvo {

namespace {

// `symbol` on white in a picture of `size` pixels: modules of the largest whole number of
// pixels that leaves at least `quietPixels` of white on every side (one pixel at the least),
// the code in the middle.
QImage render(const QrSymbol &symbol, QSize size, int quietPixels) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const int n = symbol.size;
    if (n <= 0 || size.isEmpty()) return picture;
    const int room = std::min(size.width(), size.height()) - 2 * quietPixels;
    const int module = std::max(1, room / n);
    const int left = (size.width() - n * module) / 2;
    const int top = (size.height() - n * module) / 2;
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < n; ++y) {
        for (int row = 0; row < module; ++row) {
            const int py = top + y * module + row;
            if (py < 0 || py >= size.height()) continue;
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(py));
            for (int x = 0; x < n; ++x) {
                if (!symbol.isDark(x, y)) continue;
                const int from = std::max(0, left + x * module);
                const int to = std::min(size.width(), left + (x + 1) * module);
                std::fill(line + from, line + std::max(from, to), black);
            }
        }
    }
    return picture;
}

} // namespace

QrCodeItem::QrCodeItem(QQuickItem *parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void QrCodeItem::setText(const QString &text) {
    if (_text == text) return;
    _text = text;
    _symbol = text.isEmpty() ? std::nullopt : encodeQr(text);
    _pictureChanged = true;
    update();
    Q_EMIT textChanged();
}

void QrCodeItem::setQuietZone(qreal quietZone) {
    if (qFuzzyCompare(_quietZone, quietZone)) return;
    _quietZone = quietZone;
    _pictureChanged = true;
    update();
    Q_EMIT quietZoneChanged();
}

QSGNode *QrCodeItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(oldNode);
    QQuickWindow *shownIn = window();
    if (!_symbol || !shownIn || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    const qreal ratio = shownIn->effectiveDevicePixelRatio();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    if (!node) {
        node = shownIn->createImageNode();
        // One texel per device pixel: nearest keeps the module edges hard.
        node->setFiltering(QSGTexture::Nearest);
        node->setOwnsTexture(true);
        _pictureChanged = true;
    }
    if (_pictureChanged || node->texture()->textureSize() != pixels) {
        const int quiet = int(std::ceil(_quietZone * ratio));
        node->setTexture(shownIn->createTextureFromImage(render(*_symbol, pixels, quiet)));
        _pictureChanged = false;
    }
    // The layout may put the item between device pixels: move the picture by less than one
    // onto the window's pixel grid, or every texel would be spread over two pixels.
    _alignedAt = mapToScene(QPointF(0, 0));
    const QPointF device = _alignedAt * ratio;
    const QPointF shift((std::round(device.x()) - device.x()) / ratio,
                        (std::round(device.y()) - device.y()) / ratio);
    node->setRect(QRectF(shift, QSizeF(pixels) / ratio));
    return node;
}

void QrCodeItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void QrCodeItem::itemChange(ItemChange change, const ItemChangeData &value) {
    if (change == ItemSceneChange) _followWindow(value.window);
    if (change == ItemDevicePixelRatioHasChanged) update();
    QQuickItem::itemChange(change, value);
}

void QrCodeItem::_followWindow(QQuickWindow *shownIn) {
    disconnect(_frames);
    if (!shownIn) return;
    // An ancestor that moves (a scrolled page) moves the item in the window without telling
    // it; every frame checks, before the window synchronises, whether it has.
    _frames = connect(shownIn, &QQuickWindow::afterAnimating, this, [this] {
        if (_symbol && mapToScene(QPointF(0, 0)) != _alignedAt) update();
    });
}

} // namespace quenvo

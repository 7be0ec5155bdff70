/*
 * Paints the image at `source` stretched over the whole item with rounded corners; the setters
 * store their value and ask for a repaint, and paint() rescales from the full-size image each
 * time.
 */
#include "widgets/rounded_image.h"

#include <QPainter>
#include <QQuickWindow>

namespace quenvo {

RoundedImage::RoundedImage(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RoundedImage::setSource(const QString &source) {
    if (_source == source) return;
    _source = source;
    // A path that cannot be loaded leaves a null image, for which paint() draws nothing.
    _image = QImage(source);
    update();
    Q_EMIT sourceChanged();
}

void RoundedImage::setRadius(qreal radius) {
    if (qFuzzyCompare(_radius, radius)) return;
    _radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void RoundedImage::paint(QPainter *painter) {
    if (_image.isNull() || width() <= 0 || height() <= 0) return;
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Device pixels: a 40 by 40 item at ratio 1.5 gets a 60 by 60 image, which the ratio set below
    // maps back to 40 by 40.
    const QSize pixels(qRound(width() * scale), qRound(height() * scale));
    QImage scaled = _image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(scale);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The image as the brush of an antialiased rounded rectangle gives smooth corners, which a
    // clip path would not.
    painter->setBrush(QBrush(scaled));
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), _radius, _radius);
}

} // namespace quenvo

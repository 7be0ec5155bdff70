#include "accounts/progress_ring.h"

#include <QPainter>

#include <algorithm>

namespace quenvo {

ProgressRing::ProgressRing(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

template<typename T> void ProgressRing::_set(T &field, const T &value) {
    if (field == value) return;
    field = value;
    update();
    Q_EMIT changed();
}

void ProgressRing::setProgress(qreal progress) {
    _set(_progress, std::clamp(progress, qreal(0), qreal(1)));
}

void ProgressRing::setStrokeWidth(qreal width) {
    _set(_strokeWidth, width);
}

void ProgressRing::setColor(const QColor &color) {
    _set(_color, color);
}

void ProgressRing::setTrackColor(const QColor &color) {
    _set(_trackColor, color);
}

void ProgressRing::paint(QPainter *painter) {
    const qreal inset = _strokeWidth / 2;
    const QRectF circle = boundingRect().adjusted(inset, inset, -inset, -inset);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(_trackColor, _strokeWidth));
    painter->drawEllipse(circle);
    if (_progress <= 0) return;
    painter->setPen(QPen(_color, _strokeWidth, Qt::SolidLine, Qt::FlatCap));
    // Angles in 1/16 degree, counter-clockwise from three o'clock.
    painter->drawArc(circle, 90 * 16, -qRound(_progress * 360 * 16));
}

} // namespace quenvo

#include "accounts/progress_ring.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace quenvo {

namespace {

using Look = ProgressRing::Look;
constexpr qreal fullTurn = 2 * std::numbers::pi;

// A point of the circle of `radius` around `centre`, `angle` radians clockwise from the top.
QPointF onCircle(QPointF centre, qreal radius, qreal angle) {
    return centre + QPointF(std::sin(angle), -std::cos(angle)) * radius;
}

// Writes the band of width `width` along the circle of `radius` from the top, clockwise over
// `sweep` radians, as triangles. Its edges fade to transparent over `fringe`, so that it needs
// no multisampling to look smooth; so do the ends of a band shorter than a full circle.
void fillBand(QSGGeometry &geometry, QPointF centre, qreal radius, qreal width, qreal fringe,
              qreal sweep, const QColor &colour) {
    if (sweep <= 0) {
        geometry.allocate(0, 0);
        return;
    }
    const bool closed = sweep >= fullTurn;
    sweep = std::min(sweep, fullTurn);
    // About two device pixels of the outer edge per segment.
    const int segments = std::max(2, int(std::ceil(sweep * (radius + width / 2) / (2 * fringe))));
    const std::array<qreal, 4> radii{
        radius - width / 2 - fringe / 2, radius - width / 2 + fringe / 2,
        radius + width / 2 - fringe / 2, radius + width / 2 + fringe / 2};
    struct Column {
        qreal angle;
        qreal along; // offset along the tangent, for the faded ends
        bool solid;
    };
    std::vector<Column> columns;
    if (!closed) columns.push_back({0, -fringe, false});
    for (int i = 0; i <= segments; ++i)
        columns.push_back({sweep * i / segments, 0, true});
    if (!closed) columns.push_back({sweep, fringe, false});

    const std::size_t bands = radii.size() - 1;
    geometry.allocate(int(columns.size() * radii.size()), int((columns.size() - 1) * bands * 6));
    const float alpha = float(colour.alphaF());
    auto *vertex = geometry.vertexDataAsColoredPoint2D();
    for (const Column &column : columns) {
        const QPointF tangent(std::cos(column.angle), std::sin(column.angle));
        for (std::size_t r = 0; r < radii.size(); ++r) {
            const QPointF at = onCircle(centre, radii[r], column.angle) + tangent * column.along;
            // Premultiplied, as the material expects.
            const float a = column.solid && r != 0 && r != radii.size() - 1 ? alpha : 0.f;
            auto channel = [a](float value) { return uchar(std::lround(value * a * 255.f)); };
            vertex->set(float(at.x()), float(at.y()), channel(colour.redF()),
                        channel(colour.greenF()), channel(colour.blueF()), channel(1.f));
            ++vertex;
        }
    }
    quint16 *index = geometry.indexDataAsUShort();
    const auto perColumn = quint16(radii.size());
    for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
        for (std::size_t b = 0; b < bands; ++b) {
            const auto here = quint16(c * perColumn + b);
            const auto next = quint16(here + perColumn);
            for (const quint16 i :
                 {here, quint16(here + 1), next, next, quint16(here + 1), quint16(next + 1)})
                *index++ = i;
        }
    }
}

// A node for fillBand(): its own geometry and a material that takes the vertices' colours.
void makeBand(QSGGeometryNode &node) {
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                     QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node.setGeometry(geometry);
    node.setMaterial(new QSGVertexColorMaterial);
    node.setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
}

// The track, with the filled arc as its one child drawn over it.
class GeometryRing final : public QSGGeometryNode {
public:
    GeometryRing() {
        makeBand(*this);
        auto *arc = new QSGGeometryNode;
        makeBand(*arc);
        appendChildNode(arc);
    }

    void update(const Look &look) {
        if (look == _look) return;
        _look = look;
        const qreal fringe = 1 / std::max(look.devicePixelRatio, qreal(1));
        const QPointF centre = look.bounds.center();
        const qreal radius =
            (std::min(look.bounds.width(), look.bounds.height()) - look.strokeWidth) / 2;
        fillBand(*geometry(), centre, radius, look.strokeWidth, fringe, fullTurn, look.trackColor);
        markDirty(QSGNode::DirtyGeometry);
        auto *arc = static_cast<QSGGeometryNode *>(firstChild());
        fillBand(*arc->geometry(), centre, radius, look.strokeWidth, fringe,
                 look.progress * fullTurn, look.color);
        arc->markDirty(QSGNode::DirtyGeometry);
    }

private:
    Look _look;
};

// For the software renderer: the same ring, painted where it lies when its region is redrawn.
class PaintedRing final : public QSGRenderNode {
public:
    explicit PaintedRing(QQuickWindow *window)
        : _window(window) {}

    void update(const Look &look) {
        if (look == _look) return;
        _look = look;
        markDirty(QSGNode::DirtyMaterial);
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return _look.bounds; }

    void render(const RenderState *state) override {
        auto *painter = static_cast<QPainter *>(_window->rendererInterface()->getResource(
            _window, QSGRendererInterface::PainterResource));
        if (!painter) return;
        painter->save();
        // The clip first: it is given in the window's coordinates.
        if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal inset = _look.strokeWidth / 2;
        const QRectF circle = _look.bounds.adjusted(inset, inset, -inset, -inset);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(_look.trackColor, _look.strokeWidth));
        painter->drawEllipse(circle);
        if (_look.progress > 0) {
            painter->setPen(QPen(_look.color, _look.strokeWidth, Qt::SolidLine, Qt::FlatCap));
            // Angles in 1/16 degree, counter-clockwise from three o'clock.
            painter->drawArc(circle, 90 * 16, -qRound(_look.progress * 360 * 16));
        }
        painter->restore();
    }

private:
    QQuickWindow *_window;
    Look _look;
};

} // namespace

ProgressRing::ProgressRing(QQuickItem *parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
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

void ProgressRing::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode *ProgressRing::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    const Look look{boundingRect(), _progress,   _strokeWidth,
                    _color,         _trackColor, window()->effectiveDevicePixelRatio()};
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *node = old ? static_cast<PaintedRing *>(old) : new PaintedRing(window());
        node->update(look);
        return node;
    }
    auto *node = old ? static_cast<GeometryRing *>(old) : new GeometryRing;
    node->update(look);
    return node;
}

} // namespace quenvo

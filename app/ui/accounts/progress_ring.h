#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// A circular progress ring over a full track, filled clockwise from the top. Drawn as scene
// graph geometry with soft edges, so that a new value costs a few hundred vertices and no
// texture; the software renderer, which draws no custom geometry, gets the same ring painted
// into its region.
class ProgressRing : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // 0 to 1.
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)

public:
    explicit ProgressRing(QQuickItem *parent = nullptr);

    qreal progress() const { return _progress; }
    void setProgress(qreal progress);
    qreal strokeWidth() const { return _strokeWidth; }
    void setStrokeWidth(qreal width);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    QColor trackColor() const { return _trackColor; }
    void setTrackColor(const QColor &color);

    // What one ring looks like, for the node that draws it.
    struct Look {
        QRectF bounds;
        qreal progress = 0;
        qreal strokeWidth = 3;
        QColor color;
        QColor trackColor;
        qreal devicePixelRatio = 1;

        friend bool operator==(const Look &, const Look &) = default;
    };

Q_SIGNALS:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    template<typename T> void _set(T &field, const T &value);

    qreal _progress = 0;
    qreal _strokeWidth = 3;
    QColor _color;
    QColor _trackColor;
};

} // namespace quenvo

#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// An image clipped to a rounded rectangle with smooth edges (Qt Quick's own clipping is
// rectangular).
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A resource path such as ":/qt/qml/Quenvo/Ui/assets/images/logo.png".
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit RoundedImage(QQuickItem *parent = nullptr);

    QString source() const { return _source; }
    void setSource(const QString &source);
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();

private:
    QString _source;
    QImage _image;
    qreal _radius = 0;
};

} // namespace quenvo

#pragma once

#include "services/qr_encoder.h"

#include <QPointF>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quenvo {

// A QR code of `text` (level L, the smallest version that holds it), black on white, that
// stays sharp at every device-pixel ratio: each module is a square of whole device pixels,
// the code centred with at least `quietZone` logical pixels of white around it, and the
// picture placed on whole pixels of the window.
class QrCodeItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal quietZone READ quietZone WRITE setQuietZone NOTIFY quietZoneChanged)
    // Modules along a side, 0 while nothing is drawn (no text, or more than a code holds).
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    qreal quietZone() const { return _quietZone; }
    void setQuietZone(qreal quietZone);
    int modules() const { return _symbol ? _symbol->size : 0; }

Q_SIGNALS:
    void textChanged();
    void quietZoneChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void _followWindow(QQuickWindow *window);

    QString _text;
    qreal _quietZone = 10;
    std::optional<QrSymbol> _symbol;
    bool _pictureChanged = true;
    // Where in the window the picture was last put on whole pixels; written while the
    // window synchronises, when this thread waits.
    QPointF _alignedAt;
    QMetaObject::Connection _frames;
};

} // namespace quenvo

#pragma once

#include "platform/plugin_api/camera_scanner.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quenvo {

// Whether the system reports a camera now, followed as cameras come and go, for views that
// offer scanning only where it can work. Without services on its engine, or without a camera
// scanner among them, there is none.
class CameraPresence : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)

public:
    explicit CameraPresence(QObject *parent = nullptr);
    ~CameraPresence() override;

    bool available() const { return _available; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void availableChanged();

private:
    void _update();

    platform::CameraScanner *_cameras = nullptr;
    std::unique_ptr<platform::CameraScanner::Subscription> _watch;
    bool _available = false;
};

} // namespace quenvo

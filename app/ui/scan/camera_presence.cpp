/*
 * Finds the camera scanner through the QML engine once the component is complete, then follows its
 * notices and emits availableChanged() only when the answer differs.
 */
#include "scan/camera_presence.h"

#include "framework/app_services.h"

#include <QQmlEngine>

namespace quenvo {

CameraPresence::CameraPresence(QObject *parent)
    : QObject(parent) {}

CameraPresence::~CameraPresence() = default;

void CameraPresence::componentComplete() {
    const QQmlEngine *engine = qmlEngine(this);
    const AppServices *services = engine ? AppServices::providedTo(*engine) : nullptr;
    _cameras = services ? services->cameras() : nullptr;
    if (!_cameras) return;
    _watch = _cameras->watchCameras([this] { _update(); });
    // Sets the starting value without relying on the watch to report at once.
    _update();
}

void CameraPresence::_update() {
    const bool available = _cameras->hasCamera();
    if (available == _available) return;
    _available = available;
    Q_EMIT availableChanged();
}

} // namespace quenvo

/*
 * Publishes a new QtCameraScanner as the implementation of the CameraScanner interface.
 */
#include "camera_scanner.h"

#include "linux/qt_camera_scanner.h"

namespace quenvo::platform {

void registerCameraScanner(PluginRegistrar &registrar) {
    registrar.publish<CameraScanner>(std::make_shared<QtCameraScanner>());
}

} // namespace quenvo::platform

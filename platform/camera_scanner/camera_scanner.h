#pragma once

#include "platform/plugin_api/plugin_registry.h"

namespace quenvo::platform {

// The registration function of the camera-scanner plug-in: publishes the system's cameras
// through Qt Multimedia as a CameraScanner.
void registerCameraScanner(PluginRegistrar &registrar);

} // namespace quenvo::platform

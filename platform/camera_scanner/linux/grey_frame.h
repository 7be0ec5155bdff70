#pragma once

#include "platform/plugin_api/camera_scanner.h"

#include <QVideoFrame>

#include <optional>

namespace quenvo::platform {

// The grey levels of a camera's frame: the luma plane as it is for the YUV formats cameras
// deliver, (red + 2 green + blue) / 4 for RGB, Qt's own conversion for the rest. None for a
// frame that cannot be read.
std::optional<GreyFrame> greyFrameOf(QVideoFrame frame);

} // namespace quenvo::platform

#pragma once

#include "platform/plugin_api/plugin_registry.h"

namespace quenvo::platform {

// The registration function of the session-lock plug-in: publishes this platform's
// SessionLockWatch through `registrar`. Throws std::exception when the backend cannot be made.
void registerSessionLock(PluginRegistrar &registrar);

} // namespace quenvo::platform

#pragma once

#include "platform/plugin_api/plugin_registry.h"

namespace quenvo::platform {

// The registration function of the protected store plug-in: publishes this platform's
// ProtectedStorage through `registrar`. Throws std::exception when the platform has none.
void registerSecureStorage(PluginRegistrar &registrar);

} // namespace quenvo::platform

#pragma once

#include "platform/plugin_api/plugin_registry.h"

namespace quenvo::platform {

// The registration function of the user-verification plug-in: publishes this platform's
// UserVerification through `registrar`. Throws std::exception when the backend cannot be made.
void registerUserVerification(PluginRegistrar &registrar);

} // namespace quenvo::platform

#pragma once

namespace quenvo::platform {
class PluginRegistry;
}

namespace quenvo::host {

// Lets the protected store and the user verification register, in that order. A plug-in that
// fails writes one debug line naming it and stays unavailable; the other still registers and
// start-up goes on, since the application says where it misses one.
void registerPlatformPlugins(platform::PluginRegistry &registry);

} // namespace quenvo::host

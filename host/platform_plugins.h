#pragma once

namespace quenvo::platform {
class PluginRegistry;
}

namespace quenvo::host {

// Lets the protected store, the user verification, the session-lock watch and, on Linux, the
// camera scanner register, in that order. A plug-in that fails writes one debug line naming it and
// stays unavailable; the others still register and start-up goes on, since the application says
// where it misses one (without the session-lock watch the window alone shows the life-cycle).
void registerPlatformPlugins(platform::PluginRegistry &registry);

} // namespace quenvo::host

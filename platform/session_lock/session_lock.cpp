/*
 * Publishes one SessionLockWatch implementation, chosen at compile time: the window-message one on
 * Windows, the D-Bus one on every other platform.
 */
#include "session_lock.h"

#include "platform/plugin_api/session_lock_watch.h"

#ifdef Q_OS_WIN
#include "windows/wts_session_lock.h"
#else
#include "linux/dbus_session_lock.h"
#endif

namespace quenvo::platform {

void registerSessionLock(PluginRegistrar &registrar) {
#ifdef Q_OS_WIN
    registrar.publish<SessionLockWatch>(std::make_shared<WtsSessionLockWatch>());
#else
    registrar.publish<SessionLockWatch>(std::make_shared<DbusSessionLockWatch>());
#endif
}

} // namespace quenvo::platform

/*
 * Passes each platform plug-in's registration function, as a plain function pointer, through one
 * helper that obtains a registrar under the plug-in's name and runs the function with it. The
 * helper keeps a failure local, so the calls after it still run. Nothing is returned to the
 * caller; a failure shows only in the debug output.
 */
#include "host/platform_plugins.h"

#include "platform/plugin_api/camera_scanner.h"
#include "platform/plugin_api/plugin_registry.h"
#include "platform/plugin_api/protected_storage.h"
#include "platform/plugin_api/session_lock_watch.h"
#include "platform/plugin_api/user_verification.h"
#include "platform/secure_storage/secure_storage.h"
#include "platform/session_lock/session_lock.h"
#include "platform/user_verification/user_verification.h"

#ifdef QUENVO_CAMERA_SCANNER
#include "platform/camera_scanner/camera_scanner.h"
#endif

#include <QString>
#include <QtDebug>

#include <exception>

namespace quenvo::host {

namespace {

void registerPlugin(platform::PluginRegistry &registry, const QString &name,
                    void (*registration)(platform::PluginRegistrar &)) {
    // Asking the registry for the registrar is inside the try as well, so an exception from either
    // step counts as this plug-in's failure. Only types derived from std::exception are caught.
    try {
        platform::PluginRegistrar registrar = registry.registrarFor(name);
        registration(registrar);
    } catch (const std::exception &error) {
        qDebug().noquote().nospace()
            << "plug-in " << name << " failed to register: " << error.what();
    }
}

} // namespace

void registerPlatformPlugins(platform::PluginRegistry &registry) {
    registerPlugin(registry, QString(platform::ProtectedStorage::pluginName),
                   platform::registerSecureStorage);
    registerPlugin(registry, QString(platform::UserVerification::pluginName),
                   platform::registerUserVerification);
    registerPlugin(registry, QString(platform::SessionLockWatch::pluginName),
                   platform::registerSessionLock);
#ifdef QUENVO_CAMERA_SCANNER
    registerPlugin(registry, QString(platform::CameraScanner::pluginName),
                   platform::registerCameraScanner);
#endif
}

} // namespace quenvo::host

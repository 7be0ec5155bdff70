#include "secure_storage.h"

#include "platform/plugin_api/protected_storage.h"

#ifdef Q_OS_WIN
#include "windows/dpapi_storage.h"
#else
#include "linux/libsecret_storage.h"
#endif

namespace quenvo::platform {

void registerSecureStorage(PluginRegistrar &registrar) {
#ifdef Q_OS_WIN
    registrar.publish<ProtectedStorage>(std::make_shared<DpapiStorage>());
#else
    // Connecting waits for the first operation, so a keyring that starts later is still found.
    registrar.publish<ProtectedStorage>(std::make_shared<LibsecretStorage>());
#endif
}

} // namespace quenvo::platform

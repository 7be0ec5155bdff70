#include "secure_storage.h"

#include "platform/plugin_api/protected_storage.h"

#ifdef Q_OS_WIN
#include <stdexcept>
#else
#include "linux/libsecret_storage.h"
#endif

namespace quenvo::platform {

void registerSecureStorage(PluginRegistrar &registrar) {
#ifdef Q_OS_WIN
    (void)registrar;
    throw std::runtime_error("the Windows protected store is not built yet");
#else
    // Connecting waits for the first operation, so a keyring that starts later is still found.
    registrar.publish<ProtectedStorage>(std::make_shared<LibsecretStorage>());
#endif
}

} // namespace quenvo::platform

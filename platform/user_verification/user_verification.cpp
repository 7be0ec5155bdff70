/*
 * Creates this platform's verification backend and publishes it as the application's
 * UserVerification.
 */
#include "user_verification.h"

#include "backend.h"

namespace quenvo::platform {

void registerUserVerification(PluginRegistrar &registrar) {
    registrar.publish<UserVerification>(createUserVerificationBackend());
}

} // namespace quenvo::platform

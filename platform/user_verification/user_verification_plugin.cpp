/*
 * Creates this platform's verification backend and passes it straight to the caller's callback.
 */
#include "user_verification_plugin.h"

#include "backend.h"

void quenvo_register_user_verification(
    const quenvo::platform::UserVerificationRegistrar &registrar) {
    registrar(quenvo::platform::createUserVerificationBackend());
}

#pragma once

#include "plugin_api/user_verification.h"

#include <QtGlobal>

#include <functional>
#include <memory>

#if defined(QUENVO_USER_VERIFICATION_BUILD)
#define QUENVO_USER_VERIFICATION_EXPORT Q_DECL_EXPORT
#else
#define QUENVO_USER_VERIFICATION_EXPORT Q_DECL_IMPORT
#endif

namespace quenvo::platform {

// Receives the plug-in's backend; the host passes the one it hands on to the application.
using UserVerificationRegistrar = std::function<void(std::shared_ptr<UserVerification>)>;

} // namespace quenvo::platform

// Creates this platform's user verification and hands it to `registrar`. Throws when the
// backend cannot be created; the host reports that and goes on without it.
QUENVO_USER_VERIFICATION_EXPORT void
quenvo_register_user_verification(const quenvo::platform::UserVerificationRegistrar &registrar);

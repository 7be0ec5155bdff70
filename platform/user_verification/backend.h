#pragma once

#include "platform/plugin_api/user_verification.h"

#include <memory>

namespace quenvo::platform {

// The backend of the platform this library is built for.
std::shared_ptr<UserVerification> createUserVerificationBackend();

} // namespace quenvo::platform

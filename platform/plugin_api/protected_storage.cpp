#include "protected_storage.h"

namespace quenvo::platform {

ProtectedStorageError::ProtectedStorageError(ProtectedStorageFailure failure, QString message)
    : _failure(failure)
    , _message(std::move(message))
    , _what(_message.toUtf8()) {}

ProtectedStorage::~ProtectedStorage() = default;

} // namespace quenvo::platform

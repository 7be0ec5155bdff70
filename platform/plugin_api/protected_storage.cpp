#include "protected_storage.h"

namespace quenvo::platform {

ProtectedStorageError::ProtectedStorageError(ProtectedStorageFailure failure, QString message)
    : _failure(failure)
    , _message(std::move(message))
    , _what(_message.toUtf8()) {}

ProtectedStorage::~ProtectedStorage() = default;

QFuture<void> ProtectedStorage::writeUtf8(const QString &key, QByteArray utf8) {
    const QString text = QString::fromUtf8(utf8);
    // Through a volatile pointer, so that the compiler keeps the overwriting.
    volatile char *bytes = utf8.data();
    for (qsizetype i = 0; i < utf8.size(); ++i)
        bytes[i] = 0;
    return write(key, text);
}

} // namespace quenvo::platform

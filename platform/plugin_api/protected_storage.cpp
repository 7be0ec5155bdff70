/*
 * Builds writeUtf8() and revision() on a store's own read() and write(). Both hash the UTF-8 form
 * with SHA-256, so a write returns the revision that a later call computes for the same text.
 */
#include "protected_storage.h"

#include <QCryptographicHash>

namespace quenvo::platform {

// _what is made from _message, so _message must stay declared before it.
ProtectedStorageError::ProtectedStorageError(ProtectedStorageFailure failure, QString message)
    : _failure(failure)
    , _message(std::move(message))
    , _what(_message.toUtf8()) {}

ProtectedStorage::~ProtectedStorage() = default;

namespace {

QByteArray digestOf(QByteArrayView utf8) {
    return QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
}

void wipe(QByteArray &bytes) {
    // Through a volatile pointer, so that the compiler keeps the overwriting.
    volatile char *data = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        data[i] = 0;
}

} // namespace

QFuture<QByteArray> ProtectedStorage::writeUtf8(const QString &key, QByteArray utf8) {
    const QString text = QString::fromUtf8(utf8);
    // Taken before wipe() zeroes the bytes it hashes.
    QByteArray revision = digestOf(utf8);
    wipe(utf8);
    // If the write fails, the continuation is skipped and its error reaches the returned future.
    return write(key, text).then([revision = std::move(revision)] { return revision; });
}

QFuture<std::optional<QByteArray>> ProtectedStorage::revision(const QString &key) {
    return read(key).then([](const std::optional<QString> &text) -> std::optional<QByteArray> {
        if (!text) return std::nullopt;
        QByteArray utf8 = text->toUtf8();
        QByteArray digest = digestOf(utf8);
        wipe(utf8);
        return digest;
    });
}

} // namespace quenvo::platform

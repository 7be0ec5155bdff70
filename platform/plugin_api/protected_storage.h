#pragma once

#include <QByteArray>
#include <QException>
#include <QFuture>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace quenvo::platform {

// Why the protected store refused; callers may word the cases differently.
enum class ProtectedStorageFailure {
    // The platform has no store to offer: no session bus, no Secret Service, no data protection.
    unavailable,
    // The store exists but is locked, and unlocking it failed or was refused.
    locked,
    // The entry exists but its value cannot be read as text.
    unreadable,
    // Anything else: a refused call, a damaged value, a disk error.
    failed,
};

// What the futures of ProtectedStorage finish with when an operation fails. A QException, so
// that it crosses from the worker thread to the awaiting one intact.
class ProtectedStorageError : public QException {
public:
    ProtectedStorageError(ProtectedStorageFailure failure, QString message);

    ProtectedStorageFailure failure() const { return _failure; }
    // A complete Polish sentence naming the cause.
    QString message() const { return _message; }
    const char *what() const noexcept override { return _what.constData(); }

    void raise() const override { throw *this; }
    ProtectedStorageError *clone() const override { return new ProtectedStorageError(*this); }

private:
    ProtectedStorageFailure _failure;
    QString _message;
    QByteArray _what;
};

// The operating system's protected store: text values under text keys, private to this
// application and the signed-in user. Operations run one at a time, in the order in which they
// were issued, off the calling thread; each future finishes with the result or with a
// ProtectedStorageError. A missing entry is not an error.
class ProtectedStorage {
public:
    static constexpr QLatin1StringView pluginName{"secure_storage"};

    virtual ~ProtectedStorage();

    // The stored text, or none when the key has no entry.
    virtual QFuture<std::optional<QString>> read(const QString &key) = 0;
    // Creates or replaces the entry.
    virtual QFuture<void> write(const QString &key, const QString &value) = 0;
    // The same for a value given as valid UTF-8, overwritten when it is no longer needed. A
    // store that keeps UTF-8 takes it without converting it twice. Finishes with the entry's
    // revision after the write.
    virtual QFuture<QByteArray> writeUtf8(const QString &key, QByteArray utf8);
    // A token that changes whenever the entry's value does, and that a store answers without
    // handing over the value where it can; none when the key has no entry. This one reads the
    // value and hashes it. Compared only with other revisions of the same entry.
    virtual QFuture<std::optional<QByteArray>> revision(const QString &key);
    // Removes the entry; no error when there is none.
    virtual QFuture<void> remove(const QString &key) = 0;
    // Removes every entry of this application and nothing of any other.
    virtual QFuture<void> deleteAll() = 0;
};

} // namespace quenvo::platform

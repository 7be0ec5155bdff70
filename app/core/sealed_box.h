#pragma once

#include "crypto.h"
#include "errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace quenvo {

// The tag did not verify: a wrong password or code, or a damaged box.
class DecryptionFailed : public Error {
public:
    DecryptionFailed();
};

namespace sealedBox {

// What every box written here uses; boxes written elsewhere may use anything within the
// bounds below and still open.
inline constexpr qint64 memoryKiB = 19456;
inline constexpr qint64 passes = 2;

inline constexpr qint64 minMemoryKiB = 8;
inline constexpr qint64 maxMemoryKiB = 262144;
inline constexpr qint64 minPasses = 1;
inline constexpr qint64 maxPasses = 10;

// How many key derivations this process has started; lets tests see that a refused box
// cost none.
quint64 derivationsStarted();

// A box as read from its text, not yet opened.
struct Parsed {
    qint64 memoryKiB = 0;
    qint64 passes = 0;
    QByteArray salt;
    QByteArray nonce;
    QByteArray ciphertext;
    QByteArray tag;
};

// The part of openWithPassword that needs no password: throws the FormatErrors listed there
// or returns what the key derivation and the decryption need. Lets the reading of outside
// text be exercised without paying for Argon2id.
Parsed _read(const QString &text, const QString &purpose);

} // namespace sealedBox

// Seals `plaintext` under `password` for `purpose` (a format identifier such as
// "quenvo-auth/backup/v1"). The result is Base64url text; every call draws a new salt and
// nonce. The key derivation runs on a worker thread.
QCoro::Task<QString> sealWithPassword(QByteArray plaintext, QString password, QString purpose);

// Opens a box sealed for `purpose`. Throws FormatError "Nieprawidłowy format danych",
// "Nieobsługiwana wersja formatu", "To nie jest plik tego typu" or "Nieprawidłowe parametry
// szyfrowania" before any key derivation, and DecryptionFailed when the tag does not verify.
QCoro::Task<QByteArray> openWithPassword(QString text, QString password, QString purpose);

// Argon2id, one lane, 32-byte key, over the UTF-8 of `password` exactly as given; runs on a
// worker thread while the calling thread's event loop goes on. Throws ArgumentError outside
// the bounds above and StateError when the memory cannot be had.
QCoro::Task<QByteArray> _deriveKey(QString password, QByteArray salt, qint64 memoryKiB,
                                   qint64 passes);

} // namespace quenvo

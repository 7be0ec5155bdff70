#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace quenvo {

// A stored PIN: PBKDF2-HMAC-SHA256 output with its salt and iteration count. Records read
// from the store may hold a salt or hash of any length; such a record simply never verifies.
class PinHash {
public:
    PinHash(QByteArray salt, QByteArray hash, qint64 iterations);

    const QByteArray &salt() const { return _salt; }
    const QByteArray &hash() const { return _hash; }
    qint64 iterations() const { return _iterations; }

    // {"v":1,"kdf":"pbkdf2-sha256","salt":…,"hash":…,"iterations":…}, Base64 with padding.
    Json toJson() const;
    // Reads "salt", "hash" and "iterations"; "v", "kdf" and unknown keys are ignored. Throws
    // TypeError for a missing, null or mistyped member and FormatError for malformed Base64.
    static PinHash fromJson(const Json &json);

    friend bool operator==(const PinHash &, const PinHash &) = default;

private:
    QByteArray _salt;
    QByteArray _hash;
    qint64 _iterations;
};

// Hashes and checks PINs. The derivation runs on a worker thread; the calling thread's event
// loop keeps running while it is awaited.
class PinHasher {
public:
    static constexpr qint64 defaultIterations = 150000;
    static constexpr qsizetype saltLength = 16;
    static constexpr qsizetype hashLength = 32;

    // Throws ArgumentError for a count outside 1..2^31-1 (what PBKDF2 takes).
    explicit PinHasher(qint64 iterations = defaultIterations);

    qint64 iterations() const { return _iterations; }

    // A new random salt and the PIN's hash under it.
    QCoro::Task<PinHash> hash(QString pin) const;
    // Derives with the record's own salt and iteration count and compares in constant time.
    QCoro::Task<bool> verify(QString pin, PinHash stored) const;

private:
    // PBKDF2-HMAC-SHA256 of the PIN's UTF-8 bytes, 32 bytes long, computed on a worker.
    static QCoro::Task<QByteArray> _derive(QString pin, QByteArray salt, qint64 iterations);

    qint64 _iterations;
};

} // namespace quenvo

#pragma once

#include "core/crypto.h"

#include <QByteArray>
#include <QByteArrayView>

namespace quenvo::exportCrypto {

// The key derivations that other apps' encrypted exports name, with bounds on the parameters
// a file may ask for: a hostile file must not make a derivation run for minutes or take
// gigabytes. The exports seen in use stay far inside them (scrypt N = 2^15, r = 8, p = 1;
// PBKDF2 with 10,000 to 160,000 iterations).
struct ScryptCost {
    quint64 n = 0;
    quint64 r = 0;
    quint64 p = 0;
};

// N a power of two from 2 to 2^20, r from 1 to 32, p from 1 to 16, at most 128 MiB of memory
// (128 · N · r bytes) and N · r · p at most 2^20, four times the usual cost.
bool withinBounds(const ScryptCost &cost) noexcept;
inline constexpr quint64 maxScryptMemory = quint64(128) * 1024 * 1024;
inline constexpr quint64 maxScryptWork = quint64(1) << 20;

inline constexpr int maxPbkdf2Iterations = 2'000'000;

// Throws ArgumentError for a cost outside the bounds.
QByteArray scrypt(QByteArrayView password, QByteArrayView salt, const ScryptCost &cost,
                  qsizetype length);

// Throws ArgumentError for fewer than 1 or more than maxPbkdf2Iterations iterations.
QByteArray pbkdf2(HashAlgorithm algorithm, QByteArrayView password, QByteArrayView salt,
                  int iterations, qsizetype length);

// How many derivations have started in this process: lets tests see that a file was refused
// before any was run.
int derivationsStarted() noexcept;

} // namespace quenvo::exportCrypto

#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quenvo::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Outside text reaches the parsers as decoded Unicode; invalid UTF-8 becomes U+FFFD as it
// would on the way in.
inline QString text(const uint8_t *data, size_t size) {
    return QString::fromUtf8(bytes(data, size));
}

// A property that must hold for every input; a failure is a finding like a crash.
inline void require(bool condition, const char *what) {
    if (condition) return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

} // namespace quenvo::fuzz

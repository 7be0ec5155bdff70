#pragma once

#include "crypto.h"

#include <QByteArray>

namespace quenvo::crypto {

// Wipes the watched bytes when the scope ends, by return or by exception. The bytes must not
// be shared then, or only a detached copy would be wiped.
class WipeOnExit {
public:
    explicit WipeOnExit(QByteArray &bytes)
        : _bytes(bytes) {}
    ~WipeOnExit() { wipe(_bytes); }

    WipeOnExit(const WipeOnExit &) = delete;
    WipeOnExit &operator=(const WipeOnExit &) = delete;

private:
    QByteArray &_bytes;
};

} // namespace quenvo::crypto

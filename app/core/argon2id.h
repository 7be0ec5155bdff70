#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quenvo::crypto {

struct Argon2idParameters {
    quint32 memoryKiB;
    quint32 passes;
    quint32 lanes = 1;
    quint32 tagLength = 32;
};

// Argon2id version 0x13 over libargon2. The working memory is wiped and released before
// returning, also on failure. Throws StateError when the memory cannot be had and
// ArgumentError for parameters libargon2 refuses.
QByteArray argon2id(QByteArrayView password, QByteArrayView salt, const Argon2idParameters &params,
                    QByteArrayView secret = {}, QByteArrayView associatedData = {});

} // namespace quenvo::crypto

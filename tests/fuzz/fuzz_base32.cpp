#include "core/base32.h"
#include "core/errors.h"
#include "fuzz_support.h"

using namespace quenvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::text(data, size);
    const bool valid = Base32::isValid(text);
    try {
        const QByteArray decoded = Base32::decode(text);
        fuzz::require(valid, "decode accepts only what isValid accepts");
        fuzz::require(Base32::decode(Base32::encode(decoded)) == decoded, "re-encoding round trip");
    } catch (const FormatError &) {
        fuzz::require(!valid, "decode refuses only what isValid refuses");
    }
    // Any bytes: encode, then decode gives them back.
    const QByteArray raw = fuzz::bytes(data, size);
    const QString encoded = Base32::encode(raw);
    fuzz::require(Base32::isValid(encoded) || raw.isEmpty(), "encoded text is valid");
    fuzz::require(raw.isEmpty() || Base32::decode(encoded) == raw, "bytes round trip");
    return 0;
}

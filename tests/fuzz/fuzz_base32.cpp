/*
 * Checks that Base32 validation, decoding and encoding agree, first on the input read as text,
 * then on its raw bytes. A failed property aborts the run, while a FormatError is an outcome to
 * compare.
 */
#include "core/base32.h"
#include "core/errors.h"
#include "fuzz_support.h"

#include <optional>
#include <string_view>

using namespace quenvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::text(data, size);
    const bool valid = Base32::isValid(text);
    try {
        const QByteArray decoded = Base32::decode(text);
        fuzz::require(valid, "decode accepts only what isValid accepts");
        // A FormatError from this second decode also lands in the catch below, where valid is
        // true, so it still aborts.
        fuzz::require(Base32::decode(Base32::encode(decoded)) == decoded, "re-encoding round trip");
    } catch (const FormatError &) {
        fuzz::require(!valid, "decode refuses only what isValid refuses");
    }
    // Read from UTF-8 without the QString, the same bytes or the same refusal.
    const QByteArray utf8 = fuzz::bytes(data, size);
    // Invalid UTF-8 is left out: a lone byte FF becomes U+FFFD, which is written back as three
    // bytes.
    if (QString::fromUtf8(utf8).toUtf8() == utf8) {
        std::optional<QByteArray> wide;
        std::optional<QByteArray> narrow;
        try {
            wide = Base32::decode(text);
        } catch (const FormatError &) {
        }
        try {
            narrow = Base32::decodeUtf8(std::string_view(utf8.constData(), std::size_t(size)));
        } catch (const FormatError &) {
        }
        // An empty optional stands for a refusal, so it differs from an empty decoded result.
        fuzz::require(wide == narrow, "decodeUtf8 as decode");
    }
    // Any bytes: encode, then decode gives them back.
    const QByteArray raw = fuzz::bytes(data, size);
    const QString encoded = Base32::encode(raw);
    fuzz::require(Base32::isValid(encoded) || raw.isEmpty(), "encoded text is valid");
    fuzz::require(raw.isEmpty() || Base32::decode(encoded) == raw, "bytes round trip");
    return 0;
}

/*
 * Reads the input as a sealed box and checks the sizes and derivation parameters of one that is
 * accepted, with both bounds inclusive.
 */
#include "core/errors.h"
#include "core/sealed_box.h"
#include "fuzz_support.h"

using namespace quenvo;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::text(data, size);
    try {
        const sealedBox::Parsed box = sealedBox::_read(text, u"quenvo-auth/backup/v1"_s);
        fuzz::require(box.salt.size() == 16 && box.nonce.size() == 12, "salt and nonce sizes");
        fuzz::require(box.memoryKiB >= sealedBox::minMemoryKiB &&
                          box.memoryKiB <= sealedBox::maxMemoryKiB &&
                          box.passes >= sealedBox::minPasses && box.passes <= sealedBox::maxPasses,
                      "derivation parameters within bounds");
    } catch (const FormatError &) {
    }
    // Outside the try, so it covers refused boxes as well: reading the parameters must not start
    // the derivation they describe.
    fuzz::require(sealedBox::derivationsStarted() == 0, "no key derivation");
    return 0;
}

#include "fuzz_support.h"
#include "support/package_reference.h"

using namespace quenvo;

// The one-pass reader of opened packages against the JSON library's tree: the same accounts,
// or the same error with the same message, for every input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView content(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::require(test::sameOutcome(test::readerOutcome(content), test::referenceOutcome(content)),
                  "same outcome as the JSON library");
    return 0;
}

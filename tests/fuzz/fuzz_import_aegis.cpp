#include "fuzz_import_support.h"
#include "import/aegis_export.h"

using namespace quenvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray file = fuzz::bytes(data, size);
    try {
        // Without a password an encrypted export is refused after its header is read.
        fuzz::requireImported(readAegisExport(file, {}));
    } catch (const FormatError &) {
    }
    fuzz::requireNoDerivation();
    return 0;
}

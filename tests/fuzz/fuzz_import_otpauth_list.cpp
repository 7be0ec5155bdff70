/*
 * Reads the bytes as an otpauth list, then offers them to format recognition under a fixed file
 * name, and checks that neither path derived a key.
 */
#include "fuzz_import_support.h"
#include "import/export_files.h"
#include "import/otpauth_list.h"

using namespace quenvo;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray file = fuzz::bytes(data, size);
    // A refusal ends only this block; recognition below still gets the same bytes.
    try {
        const ImportedAccounts imported = readOtpauthList(file);
        fuzz::requireImported(imported);
        for (const SkippedEntry &entry : imported.skipped)
            fuzz::require(entry.name.startsWith(u"Wiersz "_s),
                          "a skipped line named by its number");
    } catch (const FormatError &) {
    }
    // Recognition takes any bytes; what it names, reading without a password never derives.
    try {
        if (recogniseExportFile(file, u"x.json.aes"_s))
            fuzz::requireImported(readExportFile(file, u"x.json.aes"_s));
    } catch (const FormatError &) {
    }
    fuzz::requireNoDerivation();
    return 0;
}

/*
 * Reads the same bytes as a plain and as an encrypted andOTP backup, without a password, and
 * checks what is accepted.
 */
#include "fuzz_import_support.h"
#include "import/and_otp_export.h"

using namespace quenvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray file = fuzz::bytes(data, size);
    for (const bool encrypted : {false, true}) {
        // Inside the loop, so a refusal as plain still leaves the encrypted pass to run.
        try {
            const ImportedAccounts imported = readAndOtpExport(file, {}, encrypted);
            fuzz::require(!encrypted, "an encrypted backup is not read without a password");
            fuzz::requireImported(imported);
        } catch (const FormatError &) {
        }
    }
    fuzz::requireNoDerivation();
    return 0;
}

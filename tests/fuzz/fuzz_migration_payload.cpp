/*
 * Decodes the input as a migration message, checks the accounts and skipped entries it yields, and
 * adds the payload to a batch. The link parser then gets the same input as text, whether or not
 * the message was accepted.
 */
#include "core/errors.h"
#include "core/otp_account.h"
#include "fuzz_support.h"
#include "import/migration_payload.h"

using namespace quenvo;

// The input is the message itself (what the link's data holds after Base64), and the same
// bytes read as a link.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray message = fuzz::bytes(data, size);
    try {
        const MigrationPayload payload = migration::decodePayload(message);
        // The index counts from zero: a set of 3 allows 0 to 2, and a set size of 0 fails for
        // every index.
        fuzz::require(payload.batchIndex >= 0 && payload.batchIndex < payload.batchSize,
                      "index within the set");
        for (const OtpAccount &account : payload.entries.accounts) {
            fuzz::require(!account.secret().isEmpty(), "accepted account has a secret");
            fuzz::require(OtpAccount::fromJson(account.toJson()) == account, "JSON round trip");
        }
        for (const SkippedEntry &skipped : payload.entries.skipped)
            fuzz::require(!skipped.reason.isEmpty(), "skipped entry has a reason");
        MigrationBatch batch;
        // The first add only sets up the repeat checked next.
        batch.add(payload);
        fuzz::require(batch.add(payload).repeated, "a code read twice is repeated");
    } catch (const FormatError &) {
    }
    try {
        migration::parseLink(fuzz::text(data, size));
    } catch (const FormatError &) {
    }
    return 0;
}

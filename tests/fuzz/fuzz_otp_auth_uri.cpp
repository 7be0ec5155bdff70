/*
 * Parses the input as an otpauth link and checks the account it gives. A FormatError is an
 * expected refusal; an exception of an unrelated type would escape and end the run.
 */
#include "core/errors.h"
#include "core/otp_account.h"
#include "core/otp_auth_uri.h"
#include "fuzz_support.h"

using namespace quenvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString link = fuzz::text(data, size);
    try {
        const OtpAccount account = OtpAuthUri::parse(link);
        // What the parser accepts must survive being stored and read back.
        fuzz::require(OtpAccount::fromJson(account.toJson()) == account, "JSON round trip");
        fuzz::require(!account.secret().isEmpty(), "accepted link has a secret");
    } catch (const FormatError &) {
    }
    return 0;
}

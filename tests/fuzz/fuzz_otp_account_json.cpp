/*
 * Parses the input as JSON, builds an account from it and checks that the account and its JSON
 * survive being written and read back.
 */
#include "core/errors.h"
#include "core/json.h"
#include "core/otp_account.h"
#include "fuzz_support.h"

using namespace quenvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::optional<Json> parsed =
        json::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!parsed) return 0;
    try {
        const OtpAccount account = OtpAccount::fromJson(*parsed);
        const Json written = account.toJson();
        fuzz::require(OtpAccount::fromJson(written) == account, "JSON round trip");
        // parse returns an optional, so a dump that does not parse compares unequal and fails too.
        fuzz::require(json::parse(json::dump(written)) == written, "dump and parse round trip");
    } catch (const Error &) {
        // FormatError, TypeError, ArgumentError: every refusal is one of ours.
    }
    return 0;
}

/*
 * Times one-time code generation, Base32 decoding and link parsing, with a bare OpenSSL HMAC as
 * the yardstick for the codes. Inputs are built before each timed loop, and DoNotOptimize keeps
 * the compiler from dropping unused results.
 */
#include "core/base32.h"
#include "core/date_time.h"
#include "core/otp.h"
#include "core/otp_auth_uri.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

using namespace Qt::StringLiterals;
using namespace quenvo;

namespace {

void totp(benchmark::State &state, OtpAlgorithm algorithm) {
    // Keys are as long as the hash's output, the same 20, 32 and 64 bytes the OpenSSL peer is
    // given.
    const QByteArray secret = randomBytes(algorithm == OtpAlgorithm::sha1     ? 20
                                          : algorithm == OtpAlgorithm::sha256 ? 32
                                                                              : 64);
    DateTime time = DateTime::nowUtc();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Otp::totp(secret, time, 30, 6, algorithm));
        // One whole 30-second period in microseconds, so each iteration asks for the code of the
        // next time step.
        time = time.addMicroseconds(30'000'000);
    }
}
BENCHMARK_CAPTURE(totp, sha1, OtpAlgorithm::sha1);
BENCHMARK_CAPTURE(totp, sha256, OtpAlgorithm::sha256);
BENCHMARK_CAPTURE(totp, sha512, OtpAlgorithm::sha512);

// The peer: OpenSSL's one-shot HMAC of the same 8-byte counter, what a plain call costs.
void opensslOneShotHmac(benchmark::State &state, const EVP_MD *(*md)(), int keyLength) {
    const QByteArray secret = randomBytes(keyLength);
    unsigned char counter[8] = {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            HMAC(md(), secret.constData(), keyLength, counter, sizeof counter, out, &length));
        // Changes the message every round; the byte wraps from 255 to 0, and the length stays 8.
        ++counter[7];
    }
}
BENCHMARK_CAPTURE(opensslOneShotHmac, sha1, EVP_sha1, 20);
BENCHMARK_CAPTURE(opensslOneShotHmac, sha256, EVP_sha256, 32);
BENCHMARK_CAPTURE(opensslOneShotHmac, sha512, EVP_sha512, 64);

void base32Decode32Bytes(benchmark::State &state) {
    // 32 bytes are 256 bits, which take 52 Base32 characters before any padding.
    const QString key = Base32::encode(randomBytes(32));
    for (auto _ : state)
        benchmark::DoNotOptimize(Base32::decode(key));
}
BENCHMARK(base32Decode32Bytes);

void parseTypicalLink(benchmark::State &state) {
    // The label and issuer carry percent escapes, and the 32-character secret stands for 20 bytes.
    const QString link = u"otpauth://totp/ACME%20Co:john.doe@email.com?"
                         u"secret=HXDMVJECJJWSRB3HWIZR4IFUGFTMXBOZ&issuer=ACME%20Co"
                         u"&algorithm=SHA1&digits=6&period=30"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(OtpAuthUri::parse(link));
}
BENCHMARK(parseTypicalLink);

} // namespace

BENCHMARK_MAIN();

#include "core/crypto.h"
#include "security/pin_hasher.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace quenvo;

namespace {

// Runs a task on this thread's event loop, as the UI thread does while it awaits a PIN check.
template<typename T> T await(QCoro::Task<T> task) {
    std::optional<T> result;
    QEventLoop loop;
    auto wrapper = [](QCoro::Task<T> inner, std::optional<T> &out,
                      QEventLoop &events) -> QCoro::Task<> {
        out = co_await std::move(inner);
        events.quit();
    };
    auto running = wrapper(std::move(task), result, loop);
    if (!result) loop.exec();
    return std::move(*result);
}

// The peer: OpenSSL's PBKDF2 called directly on this thread with the same parameters.
void opensslPbkdf2Direct(benchmark::State &state) {
    const QByteArray salt = randomBytes(PinHasher::saltLength);
    const QByteArray pin = "123456"_ba;
    unsigned char out[PinHasher::hashLength];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(pin.constData(), static_cast<int>(pin.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          static_cast<int>(salt.size()), static_cast<int>(state.range(0)),
                          EVP_sha256(), sizeof out, out);
        benchmark::DoNotOptimize(out);
    }
}

void pinHasherHash(benchmark::State &state) {
    const PinHasher hasher(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(await(hasher.hash(u"123456"_s)));
}

void pinHasherVerify(benchmark::State &state) {
    const PinHasher hasher(state.range(0));
    const PinHash stored = await(hasher.hash(u"123456"_s));
    for (auto _ : state)
        benchmark::DoNotOptimize(await(hasher.verify(u"123456"_s, stored)));
}

// Wall time throughout: the caller's thread only waits while the worker derives.
// 150000 iterations is what the application uses; 1 iteration shows the hand-off alone.
BENCHMARK(opensslPbkdf2Direct)->Arg(150000)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(pinHasherHash)->Arg(150000)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(pinHasherVerify)->Arg(150000)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}

// Saving and loading 1000 accounts through the repository over the in-memory store, beside the
// bare JSON encoding and decoding of the same list, which every save and load contains.

#include "core/crypto.h"
#include "core/json.h"
#include "core/otp_account.h"
#include "data/account_repository.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace quenvo;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::runTask;

namespace {

QList<OtpAccount> accounts(int count) {
    QList<OtpAccount> result;
    for (int i = 0; i < count; ++i)
        result.append(OtpAccount(
            OtpAccount::newId(), u"Serwis %1"_s.arg(i), u"użytkownik%1@example.pl"_s.arg(i),
            randomBytes(20), i % 2 ? OtpType::totp : OtpType::hotp, OtpAlgorithm::sha1, 6, 30, 0));
    return result;
}

QString encoded(const QList<OtpAccount> &list) {
    Json array = Json::array();
    for (const OtpAccount &account : list)
        array.push_back(account.toJson());
    return QString::fromUtf8(json::dump(array));
}

void encodeAndDecodeOnly(benchmark::State &state) {
    const QList<OtpAccount> list = accounts(int(state.range(0)));
    for (auto _ : state) {
        const QString text = encoded(list);
        const Json parsed = *json::parse(text.toUtf8());
        QList<OtpAccount> back;
        for (const Json &element : parsed)
            back.append(OtpAccount::fromJson(element));
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(encodeAndDecodeOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

// One change of a loaded list writes all of it.
void repositorySave(benchmark::State &state) {
    MemoryKeyValueStore store;
    const QList<OtpAccount> list = accounts(int(state.range(0)));
    store.entries.insert(StoreKeys::accounts, encoded(list));
    AccountRepository repository(store);
    runTask(repository.load());
    const QString id = list[1].id();
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(repository.incrementCounter(id)));
}
BENCHMARK(repositorySave)->Arg(1000)->Unit(benchmark::kMillisecond);

void repositoryLoad(benchmark::State &state) {
    MemoryKeyValueStore store;
    store.entries.insert(StoreKeys::accounts, encoded(accounts(int(state.range(0)))));
    AccountRepository repository(store);
    for (auto _ : state)
        runTask(repository.load());
}
BENCHMARK(repositoryLoad)->Arg(1000)->Unit(benchmark::kMillisecond);

// Importing checks each incoming account against all taken so far.
void repositoryImportAll(benchmark::State &state) {
    const QList<OtpAccount> list = accounts(int(state.range(0)));
    MemoryKeyValueStore store;
    AccountRepository repository(store);
    for (auto _ : state) {
        // Each round imports into an empty list, loaded as the application loads it: the
        // repository refuses changes to a list it has not loaded.
        state.PauseTiming();
        repository.unload();
        store.entries.clear();
        runTask(repository.load());
        state.ResumeTiming();
        benchmark::DoNotOptimize(runTask(repository.importAll(list)));
    }
}
BENCHMARK(repositoryImportAll)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

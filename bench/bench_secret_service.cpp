// The protected store over the real Secret Service (gnome-keyring-daemon), beside plain
// libsecret password calls on the calling thread, which do the least any backend must do.
// Started outside the test wrapper it reruns itself inside one, so that it never touches the
// user's own keyring.

#include "core/crypto.h"
#include "core/json.h"
#include "core/otp_account.h"
#include "data/account_repository.h"
#include "data/secure_key_value_store.h"
#include "paired.h"
#include "platform/secure_storage/linux/libsecret_storage.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace quenvo;
using quenvo::test::runTask;

namespace {

// Measures writes, reads, revision checks and repository saves and loads through the application's
// store, with bare libsecret calls as the yardstick. The backend benchmarks go through
// SecureKeyValueStore on a LibsecretStorage named by this constant, while the plain ones use a
// separate schema and a fixed pair of attributes. Each benchmark first puts what it needs into the
// keyring, outside the timed loop, so none relies on another having run. main must find the test
// keyring's variable in the environment before any of this starts.
const QString application = u"quenvo-auth-bench"_s;

// Ids and 20-byte secrets are drawn anew on each call, so two texts of the same count differ in
// content. Callers build the text before their timed loop, which keeps this work out of the
// results.
QString accountsText(int count) {
    Json array = Json::array();
    for (int i = 0; i < count; ++i)
        array.push_back(OtpAccount(OtpAccount::newId(), u"Serwis %1"_s.arg(i),
                                   u"użytkownik%1@example.pl"_s.arg(i), randomBytes(20),
                                   OtpType::totp, OtpAlgorithm::sha1, 6, 30, 0)
                            .toJson());
    return QString::fromUtf8(json::dump(array));
}

// libsecret receives a pointer to the schema, so one static instance is built on first use and
// kept for the whole run.
const SecretSchema &peerSchema() {
    static const SecretSchema schema = [] {
        // Value initialisation zeroes the unused attribute slots; libsecret reads the list up to
        // the first slot without a name, here the third.
        SecretSchema s{};
        s.name = "pl.quenvo.Auth.BenchPeer";
        // Without the flag that ignores schema names, lookups match the name as well as the
        // attributes, which keeps this item apart from items of other schemas.
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"app", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return schema;
}

// The attributes are the same on each call, so libsecret updates the one existing item instead of
// adding another, and the keyring doesn't grow with the iterations. The attribute pairs are
// variadic and must end with a null pointer. A failure ends the process, since a time without a
// stored value would mean nothing.
void storePlain(const QByteArray &value) {
    GError *error = nullptr;
    if (!secret_password_store_sync(&peerSchema(), SECRET_COLLECTION_DEFAULT, "bench",
                                    value.constData(), nullptr, &error, "app", "bench", "key",
                                    "accounts.v1", nullptr))
        qFatal("store: %s", error ? error->message : "?");
}

QByteArray lookupPlain() {
    GError *error = nullptr;
    gchar *value = secret_password_lookup_sync(&peerSchema(), nullptr, &error, "app", "bench",
                                               "key", "accounts.v1", nullptr);
    // A null result means either a failure, with error set, or no matching item, with error left
    // null; hence the fallback text.
    if (!value) qFatal("lookup: %s", error ? error->message : "nothing");
    // The bytes are copied before the password is released, because libsecret owns the buffer's
    // special memory and needs its own free function for it.
    QByteArray result(value);
    secret_password_free(value);
    return result;
}

// Argument 0: a small value; 1: the stored form of 1000 accounts (about 200 kB).
void backendWrite(benchmark::State &state) {
    SecureKeyValueStore store(std::make_shared<platform::LibsecretStorage>(application));
    const QString value = state.range(0) ? accountsText(1000) : u"true"_s;
    for (auto _ : state)
        runTask(store.write(StoreKeys::accounts, value));
    // Size in UTF-8 bytes, so times can be set against the amount stored: the small value \"true\"
    // reports 4.
    state.counters["bytes"] = double(value.toUtf8().size());
}
// Real time is what counts here: the daemon works in another process, and its share would be
// missing from this process's CPU time.
BENCHMARK(backendWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void plainLibsecretStore(benchmark::State &state) {
    // Converted to UTF-8 ahead of the loop, so that only the libsecret call is timed.
    const QByteArray value = (state.range(0) ? accountsText(1000) : u"true"_s).toUtf8();
    for (auto _ : state)
        storePlain(value);
}
BENCHMARK(plainLibsecretStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void backendRead(benchmark::State &state) {
    SecureKeyValueStore store(std::make_shared<platform::LibsecretStorage>(application));
    // The library may call this function several times while it settles on an iteration count;
    // each call writes the entry again before reading it.
    runTask(store.write(StoreKeys::accounts, state.range(0) ? accountsText(1000) : u"true"_s));
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(store.read(StoreKeys::accounts)));
}
BENCHMARK(backendRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a save asks before it writes: whether the entry changed, without its value.
void backendRevision(benchmark::State &state) {
    SecureKeyValueStore store(std::make_shared<platform::LibsecretStorage>(application));
    runTask(store.write(StoreKeys::accounts, state.range(0) ? accountsText(1000) : u"true"_s));
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(store.revision(StoreKeys::accounts)));
}
BENCHMARK(backendRevision)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void plainLibsecretLookup(benchmark::State &state) {
    storePlain((state.range(0) ? accountsText(1000) : u"true"_s).toUtf8());
    for (auto _ : state)
        benchmark::DoNotOptimize(lookupPlain());
}
BENCHMARK(plainLibsecretLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void repositorySave(benchmark::State &state) {
    SecureKeyValueStore store(std::make_shared<platform::LibsecretStorage>(application));
    runTask(store.write(StoreKeys::accounts, accountsText(int(state.range(0)))));
    AccountRepository repository(store);
    runTask(repository.load());
    // The load has to come first, since the id is taken from the loaded list. Index 1 needs at
    // least two accounts; the registered argument gives 1000.
    const QString id = repository.accounts()[1].id();
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(repository.incrementCounter(id)));
}
BENCHMARK(repositorySave)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One change of 1000 stored accounts through the repository, beside one small item written
// with plain libsecret: what a save costs beyond the least a write to the keyring takes.
void saveAgainstSmallWrite(benchmark::State &state) {
    SecureKeyValueStore store(std::make_shared<platform::LibsecretStorage>(application));
    runTask(store.write(StoreKeys::accounts, accountsText(1000)));
    AccountRepository repository(store);
    runTask(repository.load());
    const QString id = repository.accounts()[1].id();
    // The 2.0 is reported as the target beside the measured ratio: a save of 6 ms against a small
    // write of 4 ms gives 1.5. The benchmark's own time covers both halves of a pair, so the
    // counters are the figures to compare.
    bench::alternatePairs(
        state, 2.0, [&] { benchmark::DoNotOptimize(runTask(repository.incrementCounter(id))); },
        [] { storePlain("true"); });
}
BENCHMARK(saveAgainstSmallWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void repositoryLoad(benchmark::State &state) {
    SecureKeyValueStore store(std::make_shared<platform::LibsecretStorage>(application));
    runTask(store.write(StoreKeys::accounts, accountsText(int(state.range(0)))));
    AccountRepository repository(store);
    for (auto _ : state)
        runTask(repository.load());
}
BENCHMARK(repositoryLoad)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QUENVO_TEST_KEYRING_PASSWORD")) {
        // The wrapper comes first, then this program's whole argument list including its own name,
        // then the null that execv requires. The wrapper is thus given the command to run, with
        // options such as a benchmark filter intact.
        std::vector<char *> arguments{const_cast<char *>(QUENVO_WITH_KEYRING)};
        arguments.insert(arguments.end(), argv, argv + argc);
        arguments.push_back(nullptr);
        execv(QUENVO_WITH_KEYRING, arguments.data());
        // execv returns only when it fails, so reaching this line means that the wrapper didn't
        // start.
        std::perror("bench_secret_service: cannot start the keyring wrapper");
        return 1;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

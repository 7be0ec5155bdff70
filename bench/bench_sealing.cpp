#include "core/aes_gcm.h"
#include "core/json.h"
#include "core/otp_account.h"
#include "core/package_content.h"
#include "core/packages.h"
#include "core/sealed_box.h"
#include "paired.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using namespace quenvo;
using quenvo::test::runTask;

extern char **environ;

namespace {

const QString backupPassword = u"hasło do kopii zapasowej"_s;
constexpr const char *openOnceFlag = "--open-backup-once";
constexpr const char *argon2OnceFlag = "--argon2-once";

QList<OtpAccount> someAccounts(int count) {
    QList<OtpAccount> accounts;
    for (int i = 0; i < count; ++i)
        accounts.append(OtpAccount(OtpAccount::newId(), u"Wydawca %1"_s.arg(i),
                                   u"konto%1@example.com"_s.arg(i), randomBytes(20), OtpType::totp,
                                   OtpAlgorithm::sha1, 6, 30, 0));
    return accounts;
}

QList<OtpAccount> hundredAccounts() {
    return someAccounts(100);
}

void sealBackupOf100(benchmark::State &state) {
    const QList<OtpAccount> accounts = hundredAccounts();
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(sealBackup(accounts, backupPassword)));
    state.SetLabel("m=19456 KiB, t=2");
}
// Real time: the derivation runs on a worker, so this thread's CPU time says little.
BENCHMARK(sealBackupOf100)->Unit(benchmark::kMillisecond)->UseRealTime();

void openBackupOf100(benchmark::State &state) {
    const QString box = runTask(sealBackup(hundredAccounts(), backupPassword));
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(openBackup(box, backupPassword)));
    state.counters["box_chars"] = double(box.size());
}
BENCHMARK(openBackupOf100)->Unit(benchmark::kMillisecond)->UseRealTime();

using bench::millisecondsOf;

// Opening a backup of `range(0)` accounts beside the bare Argon2id derivation with the
// box's parameters, a direct libargon2 call on this thread.
void openBackupAgainstArgon2(benchmark::State &state) {
    const QString box = runTask(sealBackup(someAccounts(int(state.range(0))), backupPassword));
    const QByteArray salt = randomBytes(16);
    const QByteArray password = backupPassword.toUtf8();
    bench::alternatePairs(
        state, 1.05, [&] { benchmark::DoNotOptimize(runTask(openBackup(box, backupPassword))); },
        [&] {
            unsigned char key[32];
            argon2id_hash_raw(2, 19456, 1, password.constData(), std::size_t(password.size()),
                              salt.constData(), std::size_t(salt.size()), key, sizeof key);
            benchmark::DoNotOptimize(key);
        });
    state.counters["box_chars"] = double(box.size());
}
BENCHMARK(openBackupAgainstArgon2)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// What opening a backup costs besides the key derivation, stage by stage: reading the box,
// decrypting, reading the accounts out of the plaintext.
void openBackupStages(benchmark::State &state) {
    const int count = int(state.range(0));
    const QByteArray key = randomBytes(32);
    const QByteArray nonce = randomBytes(crypto::aesGcm::nonceSize);
    const QString purpose = packages::backupFormat.toString();
    const QByteArray content = [&] {
        Json package = Json::object();
        package["created"] = "2026-03-01T10:15:30.123Z";
        Json list = Json::array();
        for (const OtpAccount &account : someAccounts(count))
            list.push_back(account.toJson());
        package["accounts"] = std::move(list);
        return json::dump(package);
    }();
    const crypto::aesGcm::Sealed sealed =
        crypto::aesGcm::encrypt(key, nonce, purpose.toUtf8(), content);
    const QString box = runTask(sealBackup(someAccounts(count), backupPassword));
    double read = 0;
    double decrypt = 0;
    double accounts = 0;
    for (auto _ : state) {
        read += millisecondsOf([&] { benchmark::DoNotOptimize(sealedBox::_read(box, purpose)); });
        std::optional<QByteArray> plaintext;
        decrypt += millisecondsOf([&] {
            plaintext = crypto::aesGcm::decrypt(key, nonce, purpose.toUtf8(), sealed.ciphertext,
                                                sealed.tag);
        });
        accounts += millisecondsOf(
            [&] { benchmark::DoNotOptimize(PackageContent::read(*plaintext).takeAccounts()); });
    }
    const auto n = double(state.iterations());
    state.counters["read_ms"] = read / n;
    state.counters["decrypt_ms"] = decrypt / n;
    state.counters["accounts_ms"] = accounts / n;
}
BENCHMARK(openBackupStages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same derivation through _deriveKey (worker thread, awaited on this thread's event
// loop) and as a direct libargon2 call on this thread, alternating so that both see the
// same machine state. The difference is what the hand-off costs.
void deriveKeyHandOff(benchmark::State &state) {
    const auto memoryKiB = static_cast<quint32>(state.range(0));
    const auto passes = static_cast<quint32>(state.range(1));
    const QByteArray salt = randomBytes(16);
    const QByteArray password = backupPassword.toUtf8();
    double worker = 0;
    double direct = 0;
    for (auto _ : state) {
        worker += millisecondsOf([&] {
            benchmark::DoNotOptimize(runTask(_deriveKey(backupPassword, salt, memoryKiB, passes)));
        });
        direct += millisecondsOf([&] {
            unsigned char key[32];
            argon2id_hash_raw(passes, memoryKiB, 1, password.constData(),
                              std::size_t(password.size()), salt.constData(),
                              std::size_t(salt.size()), key, sizeof key);
            benchmark::DoNotOptimize(key);
        });
    }
    const auto n = double(state.iterations());
    state.counters["worker_ms"] = worker / n;
    state.counters["direct_ms"] = direct / n;
    state.counters["hand_off_us"] = (worker - direct) / n * 1000;
    state.counters["hand_off_pct"] = (worker / direct - 1) * 100;
}
BENCHMARK(deriveKeyHandOff)
    ->Args({19456, 2})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Peak resident set of this process's own memory map, which a fresh process starts anew.
// (ru_maxrss would also count the parent's map that a spawned child replaced.)
long peakRssKiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Child side: reports its peak before and after one piece of work, "before after".
int measureOnce(const std::string &what) {
    const QString box = [&what] {
        QFile in;
        return what == openOnceFlag && in.open(stdin, QIODevice::ReadOnly)
                   ? QString::fromLatin1(in.readAll())
                   : QString();
    }();
    const long before = peakRssKiB();
    bool ok = true;
    if (what == openOnceFlag) {
        ok = runTask(openBackup(box, backupPassword)).size() == 100;
    } else {
        const QByteArray password = backupPassword.toUtf8();
        unsigned char key[32];
        ok = argon2id_hash_raw(2, 19456, 1, password.constData(), std::size_t(password.size()),
                               "saltsaltsaltsalt", 16, key, sizeof key) == ARGON2_OK;
    }
    std::printf("%ld %ld\n", before, peakRssKiB());
    return ok ? 0 : 1;
}

struct Peak {
    long before = 0;
    long after = 0;
};

// Runs this program again as a child doing one piece of work, with `input` on its
// standard input.
std::optional<Peak> measureInChild(const char *what, const std::string &input) {
    std::string self = QCoreApplication::applicationFilePath().toStdString();
    std::string flag = what;
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0) return std::nullopt;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    char *args[] = {self.data(), flag.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    // The child reads all its input before it writes anything.
    for (std::size_t sent = 0; spawned == 0 && sent < input.size();) {
        const ssize_t n = write(toChild[1], input.data() + sent, input.size() - sent);
        if (n <= 0) break;
        sent += std::size_t(n);
    }
    close(toChild[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(fromChild[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, std::size_t(n));
    close(fromChild[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    Peak peak;
    if (std::sscanf(output.c_str(), "%ld %ld", &peak.before, &peak.after) != 2) return std::nullopt;
    return peak;
}

// Peak memory of one opening of a 100-account backup, in a fresh process so that nothing
// earlier has raised the peak; the peer is one direct libargon2 call with the same
// parameters, measured the same way.
void peakMemoryOfOneOpening(benchmark::State &state) {
    const std::string box = runTask(sealBackup(hundredAccounts(), backupPassword)).toStdString();
    std::optional<Peak> opening;
    std::optional<Peak> direct;
    for (auto _ : state) {
        opening = measureInChild(openOnceFlag, box);
        direct = measureInChild(argon2OnceFlag, {});
    }
    if (!opening || !direct) {
        state.SkipWithError("a measuring child failed");
        return;
    }
    state.counters["opening_KiB"] = double(opening->after - opening->before);
    state.counters["argon2_direct_KiB"] = double(direct->after - direct->before);
    state.counters["child_peak_KiB"] = double(opening->after);
}
BENCHMARK(peakMemoryOfOneOpening)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 &&
        (std::string(argv[1]) == openOnceFlag || std::string(argv[1]) == argon2OnceFlag))
        return measureOnce(argv[1]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

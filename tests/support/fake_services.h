#pragma once

#include "core/json.h"
#include "data/account_repository.h"
#include "framework/app_services.h"
#include "security/app_lock_service.h"
#include "security/pin_hasher.h"
#include "services/clipboard_service.h"
#include "support/fake_biometric_auth.h"
#include "support/fake_clipboard.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"
#include "support/virtual_time.h"

#include <QList>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace quenvo::test {

inline const QString rightPin = QStringLiteral("135790");
inline const QString wrongPin = QStringLiteral("000001");

// A stored hash of rightPin with few iterations, so that many attempts stay fast; the
// service verifies with the record's own count.
inline const QString &storedRightPin() {
    static const QString text =
        QString::fromUtf8(json::dump(runTask(PinHasher(1000).hash(rightPin)).toJson()));
    return text;
}

inline QString failuresEntry(qint64 count, std::optional<DateTime> until = std::nullopt) {
    Json json = Json::object();
    json["count"] = count;
    json["until"] = until ? Json(json::toUtf8(until->toLocal().toIso8601())) : Json(nullptr);
    return QString::fromUtf8(json::dump(json));
}

// Joins the worker threads that hashed PINs. OpenSSL frees its per-thread state when a thread
// ends; a worker still alive when the process exits looks like a leak to LeakSanitizer.
inline void joinWorkerThreads() {
    QThreadPool::globalInstance()->waitForDone();
}

// Every service of the application over in-memory fakes, bundled as the screens receive them
// (`services`), on virtual time unless other timers and a clock are given (the preview runs
// on the event loop's). The lock service has read the store: it holds rightPin unless it is
// the first start. The account list is not loaded.
class FakeServices {
public:
    enum class Start { firstStart, locked, unlocked };

    explicit FakeServices(Start start = Start::locked, bool biometricsOn = false,
                          TimerSource *timers = nullptr, Clock clock = {})
        : _timers(timers ? *timers : time)
        , _clock(clock ? std::move(clock) : time.clock())
        , clipboard(systemClipboard, _timers, _clock) {
        if (start != Start::firstStart) store.entries.insert(StoreKeys::lockPin, storedRightPin());
        if (biometricsOn) store.entries.insert(StoreKeys::lockBiometrics, QStringLiteral("true"));
        restart();
        if (start == Start::unlocked) runTask(lockService->unlockWithPin(rightPin));
    }

    // A new lock service over the store as it is now, as after a restart, that has read it.
    void restart() {
        services.reset();
        lockService = std::make_unique<AppLockService>(store, biometrics, _clock);
        services =
            std::make_unique<AppServices>(repository, *lockService, clipboard, _timers, _clock);
        runTask(lockService->init());
    }

    // Loads the account list and adds `accounts` after what the store held.
    void loadAccounts(const QList<OtpAccount> &accounts = {}) {
        runTask(repository.load());
        for (const OtpAccount &account : accounts)
            runTask(repository.add(account, /*allowDuplicate=*/true));
    }

    // The repository's version of the account, if it is still listed.
    std::optional<OtpAccount> stored(const QString &id) const {
        for (const OtpAccount &account : repository.accounts())
            if (account.id() == id) return account;
        return std::nullopt;
    }

    VirtualTime time;

private:
    TimerSource &_timers;
    Clock _clock;

public:
    MemoryKeyValueStore store;
    FakeBiometricAuth biometrics;
    FakeClipboard systemClipboard;
    AccountRepository repository{store};
    ClipboardService clipboard;
    std::unique_ptr<AppLockService> lockService;
    std::unique_ptr<AppServices> services;
};

} // namespace quenvo::test

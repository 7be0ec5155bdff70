#pragma once

#include "core/json.h"
#include "security/app_lock_service.h"
#include "security/pin_hasher.h"
#include "support/fake_biometric_auth.h"
#include "support/fake_ui_host.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"
#include "support/virtual_time.h"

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

// A lock service over an in-memory store and a fake authenticator, on virtual time, and a
// scripted host for the screens.
struct LockFixture {
    VirtualTime time;
    MemoryKeyValueStore store;
    FakeBiometricAuth biometrics;
    FakeUiHost host;
    std::unique_ptr<AppLockService> service;

    // `withPin` false gives the first start (needsSetup).
    explicit LockFixture(bool withPin = true, bool biometricsOn = false) {
        if (withPin) store.entries.insert(StoreKeys::lockPin, storedRightPin());
        if (biometricsOn) store.entries.insert(StoreKeys::lockBiometrics, QStringLiteral("true"));
        start();
    }
    // A new service over the store as it is now, as after a restart.
    void start() {
        service = std::make_unique<AppLockService>(store, biometrics, time.clock());
        runTask(service->init());
    }
};

} // namespace quenvo::test

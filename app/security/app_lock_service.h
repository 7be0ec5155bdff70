#pragma once

#include "core/date_time.h"
#include "security/biometric_auth.h"
#include "security/pin_hasher.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <variant>

namespace quenvo {

class KeyValueStore;

// The PIN was right; the service is unlocked.
struct PinOk {
    friend bool operator==(const PinOk &, const PinOk &) = default;
};
inline constexpr PinOk pinOk{};

// The PIN was wrong; `remaining` more wrong PINs (1 to 4) are allowed before a pause.
struct PinWrong {
    int remaining = 0;
    friend bool operator==(const PinWrong &, const PinWrong &) = default;
};

// A lock-out is running, possibly started by this attempt; its end is lockedUntil().
struct PinLockedOut {
    friend bool operator==(const PinLockedOut &, const PinLockedOut &) = default;
};

using PinResult = std::variant<PinOk, PinWrong, PinLockedOut>;

// Guards access to the application: whether a PIN exists, whether the application is locked,
// wrong PINs and the lock-outs they cause, biometric unlock and the auto-lock delay. Every
// setting lives in the store under the "lock." keys; changed() follows every change.
class AppLockService : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppLockState state READ state NOTIFY changed)
    Q_PROPERTY(bool biometricsEnabled READ biometricsEnabled NOTIFY changed)
    Q_PROPERTY(qint64 failureCount READ failureCount NOTIFY changed)
    Q_PROPERTY(qint64 autoLockSeconds READ autoLockSeconds NOTIFY changed)
    Q_PROPERTY(bool failuresDamaged READ failuresDamaged NOTIFY changed)

public:
    enum class AppLockState { loading, needsSetup, locked, unlocked };
    Q_ENUM(AppLockState)

    // Wrong PINs allowed before the first pause, and the pauses that follow.
    static constexpr qint64 freeAttempts = 5;
    static constexpr qint64 firstPauseSeconds = 30;
    static constexpr qint64 maxPauseSeconds = 3600;

    // `store` and `biometricAuth` must outlive the service. The clock gives local time.
    AppLockService(KeyValueStore &store, BiometricAuth &biometricAuth, Clock clock = systemClock(),
                   QObject *parent = nullptr);

    AppLockState state() const { return _state; }
    const std::optional<PinHash> &pinHash() const { return _pinHash; }
    bool biometricsEnabled() const { return _biometricsEnabled; }
    qint64 failureCount() const { return _failureCount; }
    // The end of the latest lock-out; it stays set after that time has passed.
    const std::optional<DateTime> &failureUntil() const { return _failureUntil; }
    qint64 autoLockSeconds() const { return _autoLockSeconds; }
    BiometricAuth &biometricAuth() const { return _biometricAuth; }
    // True after init() found the stored failure count damaged and put a full-length lock-out
    // in its place; cleared once the count is written or cleared again.
    bool failuresDamaged() const { return _failuresDamaged; }

    // The end of the running lock-out, none when no lock-out runs now.
    std::optional<DateTime> lockedUntil() const;

    // Reads the settings and enters needsSetup or locked. A stored PIN that cannot be read
    // fails with a FormatError saying so (the state stays loading); a damaged failure count
    // becomes a lock-out of maxPauseSeconds from now (see failuresDamaged()), and a stored
    // lock-out end further ahead than that is brought back to it (and stored so). Optional
    // settings the store cannot read count as unset. Without a PIN, whatever else is stored
    // is what an interrupted erase left, and is erased first. Errors of the store reach the
    // caller.
    QCoro::Task<> init();

    // Exactly six ASCII digits.
    static bool isValidPin(const QString &pin);

    // Stores a new PIN, clears the failures and unlocks. Throws ArgumentError for an invalid
    // PIN.
    QCoro::Task<> setPin(QString pin);
    // Throws StateError when no PIN is set.
    QCoro::Task<PinResult> unlockWithPin(QString pin);
    QCoro::Task<bool> unlockWithBiometrics();
    // Switching on asks for a verification first; false when that is not possible or refused.
    QCoro::Task<bool> setBiometricsEnabled(bool enabled);
    QCoro::Task<> setAutoLockSeconds(qint64 seconds);
    // False, changing nothing, without a PIN, for an invalid `next`, during a lock-out or for
    // a wrong `current` (which is not counted as a failure).
    QCoro::Task<bool> changePin(QString current, QString next);
    Q_INVOKABLE void lock();
    // Erases every entry of the store, the PIN last, and returns to needsSetup.
    QCoro::Task<> resetEverything();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _eraseStore();
    // Clears the count and the lock-out end and deletes the stored count; does not notify.
    QCoro::Task<> _resetFailures();
    DateTime _now() const;

    KeyValueStore &_store;
    BiometricAuth &_biometricAuth;
    Clock _clock;
    const PinHasher _hasher{PinHasher::defaultIterations};

    AppLockState _state = AppLockState::loading;
    std::optional<PinHash> _pinHash;
    bool _biometricsEnabled = false;
    qint64 _failureCount = 0;
    std::optional<DateTime> _failureUntil;
    qint64 _autoLockSeconds = 0;
    bool _failuresDamaged = false;
    // Raised when an erase starts, so that a PIN check finishing during it cannot unlock.
    quint64 _erases = 0;
};

using AppLockState = AppLockService::AppLockState;

} // namespace quenvo

#include "app_lock_service.h"

#include "core/errors.h"
#include "core/json.h"
#include "data/key_value_store.h"
#include "data/secure_key_value_store.h"

#include <algorithm>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

const QString unlockReason = u"Odblokuj Quenvo Auth"_s;
const QString enableBiometricsReason = u"Włącz odblokowanie biometrią"_s;

constexpr qint64 pauseSeconds(qint64 failures) {
    const qint64 doublings = std::min<qint64>(failures - AppLockService::freeAttempts, 20);
    return std::min(AppLockService::firstPauseSeconds << doublings,
                    AppLockService::maxPauseSeconds);
}

// The first failure count whose pause is the longest one.
constexpr qint64 firstCountWithLongestPause() {
    qint64 count = AppLockService::freeAttempts;
    while (pauseSeconds(count) < AppLockService::maxPauseSeconds)
        ++count;
    return count;
}

const QString unreadablePin = u"Nie można odczytać zapisanego kodu PIN: dane są uszkodzone."_s;

// Only ever written by this service, so a record that PBKDF2 could never match is as damaged
// as one that does not parse: either way the PIN can no longer be checked.
PinHash readPinHash(const QString &text) {
    const std::optional<Json> json = json::parse(text.toUtf8());
    if (!json || !json->is_object()) throw FormatError(unreadablePin);
    try {
        PinHash hash = PinHash::fromJson(*json);
        if (hash.hash().size() != PinHasher::hashLength || hash.iterations() < 1 ||
            hash.iterations() > std::numeric_limits<int>::max())
            throw FormatError(unreadablePin);
        return hash;
    } catch (const Error &) {
        throw FormatError(unreadablePin);
    }
}

// An entry as read: its text, or none; `unreadable` when the store holds a value it cannot
// give as text.
struct Read {
    std::optional<QString> text;
    bool unreadable = false;

    bool present() const { return text || unreadable; }
};

QCoro::Task<Read> readEntry(KeyValueStore &store, QString key) {
    Read read;
    try {
        read.text = co_await store.read(std::move(key));
    } catch (const StorageError &error) {
        if (error.failure() != platform::ProtectedStorageFailure::unreadable) throw;
        read.unreadable = true;
    }
    co_return read;
}

// The entry `reading` gives; when it fails instead, an absent entry, with the failure kept in
// `failed` unless an earlier one is there.
QCoro::Task<Read> settled(QCoro::Task<Read> &reading, std::exception_ptr &failed) {
    try {
        co_return co_await std::move(reading);
    } catch (...) {
        if (!failed) failed = std::current_exception();
    }
    co_return Read{};
}

struct StoredFailures {
    qint64 count = 0;
    std::optional<DateTime> until;
    bool damaged = false;
    // `until` lay further ahead than any pause and was brought back to the longest one.
    bool capped = false;
};

// Missing or null members mean none. Anything else that cannot be read is taken as the
// longest lock-out from now, so that damaging the entry never lifts a lock-out; an end further
// ahead than the longest pause (a clock that was wrong, a forged entry) is brought back to it.
StoredFailures readFailures(const Read &entry, const DateTime &now) {
    StoredFailures result;
    if (!entry.present()) return result;
    const std::optional<Json> json =
        entry.text ? json::parse(entry.text->toUtf8()) : std::optional<Json>();
    bool damaged = !json || !json->is_object();
    if (!damaged) {
        const auto count = json->find("count");
        if (count != json->end() && !count->is_null()) {
            const std::optional<qint64> value = json::asInt64(*count);
            if (value && *value >= 0)
                result.count = *value;
            else
                damaged = true;
        }
        const auto until = json->find("until");
        if (until != json->end() && !until->is_null()) {
            const std::optional<DateTime> value =
                until->is_string()
                    ? DateTime::parseIso8601(json::fromUtf8(until->get_ref<const std::string &>()))
                    : std::nullopt;
            if (value)
                result.until = value->toLocal();
            else
                damaged = true;
        }
    }
    const DateTime longest = now.addSeconds(AppLockService::maxPauseSeconds).toLocal();
    if (damaged) {
        result.count = std::max(result.count, firstCountWithLongestPause());
        result.until = longest;
        result.damaged = true;
    } else if (result.until && longest.isBefore(*result.until)) {
        result.until = longest;
        result.capped = true;
    }
    return result;
}

QString failuresText(qint64 count, const std::optional<DateTime> &until) {
    Json entry = Json::object();
    entry["count"] = count;
    entry["until"] = until ? Json(json::toUtf8(until->toLocal().toIso8601())) : Json(nullptr);
    return QString::fromUtf8(json::dump(entry));
}

} // namespace

AppLockService::AppLockService(KeyValueStore &store, BiometricAuth &biometricAuth, Clock clock,
                               QObject *parent)
    : QObject(parent)
    , _store(store)
    , _biometricAuth(biometricAuth)
    , _clock(std::move(clock)) {}

DateTime AppLockService::_now() const {
    return _clock();
}

std::optional<DateTime> AppLockService::lockedUntil() const {
    if (_failureUntil && _now().isBefore(*_failureUntil)) return _failureUntil;
    return std::nullopt;
}

bool AppLockService::isValidPin(const QString &pin) {
    return pin.size() == 6 &&
           std::all_of(pin.cbegin(), pin.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QCoro::Task<> AppLockService::init() {
    // All four asked for at once: the store reads them one after the other, in this order,
    // without waiting for this thread's turns in between. Nothing changes until all are read.
    QCoro::Task<Read> pinRead = readEntry(_store, StoreKeys::lockPin);
    QCoro::Task<Read> biometricsRead = readEntry(_store, StoreKeys::lockBiometrics);
    QCoro::Task<Read> autoLockRead = readEntry(_store, StoreKeys::lockAutolock);
    QCoro::Task<Read> failuresRead = readEntry(_store, StoreKeys::lockFailures);
    // Each awaited to its end, also after one has failed, before the first failure goes on.
    std::exception_ptr failed;
    const Read pinEntry = co_await settled(pinRead, failed);
    const Read biometrics = co_await settled(biometricsRead, failed);
    const Read autoLock = co_await settled(autoLockRead, failed);
    const Read failuresEntry = co_await settled(failuresRead, failed);
    if (failed) std::rethrow_exception(failed);
    if (pinEntry.unreadable) throw FormatError(unreadablePin);
    std::optional<PinHash> pinHash;
    if (pinEntry.text) pinHash = readPinHash(*pinEntry.text);
    // The optional settings fall back to their defaults when unreadable, as when they do not
    // parse; an unreadable failure count is damaged.

    qint64 autoLockSeconds = 0;
    if (autoLock.text) {
        bool ok = false;
        const qint64 value = autoLock.text->toLongLong(&ok, 10);
        if (ok) autoLockSeconds = value;
    }
    StoredFailures failures = readFailures(failuresEntry, _now());
    bool biometricsEnabled = biometrics.text == u"true"_s;

    if (!pinHash) {
        // Entries without a PIN are what an erase cut short left behind: they go before a new
        // PIN can be set, so that no account of the old one shows behind it.
        bool leftovers = biometrics.present() || autoLock.present() || failuresEntry.present();
        if (!leftovers) {
            const Read accounts = co_await readEntry(_store, StoreKeys::accounts);
            leftovers = accounts.present();
        }
        if (leftovers) {
            co_await _eraseStore();
            biometricsEnabled = false;
            autoLockSeconds = 0;
            failures = StoredFailures{};
        }
    } else if (failures.capped) {
        // Written back, so that a restart does not start the hour again. Not written, the
        // lock-out still ends within the hour of this run.
        try {
            co_await _store.write(StoreKeys::lockFailures,
                                  failuresText(failures.count, failures.until));
        } catch (const std::exception &) {
        }
    }

    _pinHash = std::move(pinHash);
    _biometricsEnabled = biometricsEnabled;
    _autoLockSeconds = autoLockSeconds;
    _failureCount = failures.count;
    _failureUntil = failures.until;
    _failuresDamaged = failures.damaged;
    _state = _pinHash ? AppLockState::locked : AppLockState::needsSetup;
    Q_EMIT changed();
}

QCoro::Task<> AppLockService::setPin(QString pin) {
    if (!isValidPin(pin)) throw ArgumentError(u"pin"_s, u"PIN musi mieć 6 cyfr"_s);
    PinHash hash = co_await _hasher.hash(std::move(pin));
    // Written before it replaces the PIN in memory: a failed write keeps the old PIN.
    co_await _store.write(StoreKeys::lockPin, QString::fromUtf8(json::dump(hash.toJson())));
    _pinHash = std::move(hash);
    co_await _resetFailures();
    _state = AppLockState::unlocked;
    Q_EMIT changed();
}

QCoro::Task<PinResult> AppLockService::unlockWithPin(QString pin) {
    if (!_pinHash) throw StateError(u"PIN nie jest ustawiony"_s);
    if (lockedUntil()) co_return PinLockedOut{};

    const PinHash stored = *_pinHash;
    const quint64 erases = _erases;
    const bool matches = co_await _hasher.verify(std::move(pin), stored);
    // Everything was erased (or is being erased), or a new PIN set, while this PIN was being
    // checked.
    if (_pinHash != stored || _erases != erases) throw StateError(u"PIN nie jest ustawiony"_s);
    if (matches) {
        co_await _resetFailures();
        if (_erases != erases) throw StateError(u"PIN nie jest ustawiony"_s);
        _state = AppLockState::unlocked;
        Q_EMIT changed();
        co_return pinOk;
    }

    // Counted in memory before the write, so a failing store cannot be used to try PINs
    // without a pause.
    if (_failureCount < std::numeric_limits<qint64>::max()) ++_failureCount;
    const qint64 failures = _failureCount;
    PinResult result = PinLockedOut{};
    if (failures < freeAttempts)
        result = PinWrong{static_cast<int>(freeAttempts - failures)};
    else
        _failureUntil = _now().addSeconds(pauseSeconds(failures)).toLocal();

    const QString entry = failuresText(failures, _failureUntil);
    co_await _store.write(StoreKeys::lockFailures, entry);
    _failuresDamaged = false;
    Q_EMIT changed();
    co_return result;
}

QCoro::Task<bool> AppLockService::unlockWithBiometrics() {
    if (!_biometricsEnabled || _state != AppLockState::locked) co_return false;
    const quint64 erases = _erases;
    const bool verified = co_await _biometricAuth.authenticate(unlockReason);
    // Erased (or being erased) or unlocked by other means while the system was asking.
    if (_state != AppLockState::locked || _erases != erases) co_return false;
    if (verified) {
        co_await _resetFailures();
        if (_erases != erases) co_return false;
        _state = AppLockState::unlocked;
        Q_EMIT changed();
    }
    co_return verified;
}

QCoro::Task<bool> AppLockService::setBiometricsEnabled(bool enabled) {
    if (enabled) {
        if (!co_await _biometricAuth.isAvailable()) co_return false;
        if (!co_await _biometricAuth.authenticate(enableBiometricsReason)) co_return false;
    }
    // Kept out of the co_await expression: g++ 12 leaks the awaited frame when a conditional
    // expression builds one of its arguments.
    const QString value = enabled ? u"true"_s : u"false"_s;
    co_await _store.write(StoreKeys::lockBiometrics, value);
    _biometricsEnabled = enabled;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<> AppLockService::setAutoLockSeconds(qint64 seconds) {
    co_await _store.write(StoreKeys::lockAutolock, QString::number(seconds));
    _autoLockSeconds = seconds;
    Q_EMIT changed();
}

QCoro::Task<bool> AppLockService::changePin(QString current, QString next) {
    if (!_pinHash || !isValidPin(next) || lockedUntil()) co_return false;
    const PinHash stored = *_pinHash;
    if (!co_await _hasher.verify(std::move(current), stored)) co_return false;
    PinHash hash = co_await _hasher.hash(std::move(next));
    co_await _store.write(StoreKeys::lockPin, QString::fromUtf8(json::dump(hash.toJson())));
    _pinHash = std::move(hash);
    Q_EMIT changed();
    co_return true;
}

void AppLockService::lock() {
    if (_state != AppLockState::unlocked) return;
    _state = AppLockState::locked;
    Q_EMIT changed();
}

QCoro::Task<> AppLockService::resetEverything() {
    ++_erases;
    co_await _eraseStore();
    _pinHash.reset();
    _biometricsEnabled = false;
    _failureCount = 0;
    _failureUntil.reset();
    _failuresDamaged = false;
    _autoLockSeconds = 0;
    _state = AppLockState::needsSetup;
    Q_EMIT changed();
}

QCoro::Task<> AppLockService::_eraseStore() {
    // The accounts first and the PIN last, each deletion done before the next starts: an
    // erase cut short leaves either a PIN with nothing behind it, or entries without a PIN,
    // which init() takes for leftovers.
    for (const QString &key : {StoreKeys::accounts, StoreKeys::lockFailures,
                               StoreKeys::lockBiometrics, StoreKeys::lockAutolock})
        co_await _store.remove(key);
    // The PIN, and any entry outside the catalogue.
    co_await _store.deleteAll();
}

QCoro::Task<> AppLockService::_resetFailures() {
    _failureCount = 0;
    _failureUntil.reset();
    _failuresDamaged = false;
    co_await _store.remove(StoreKeys::lockFailures);
}

} // namespace quenvo

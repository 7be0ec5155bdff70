#pragma once

#include "core/errors.h"
#include "core/otp_account.h"
#include "data/key_value_store.h"
#include "data/turn_queue.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

namespace quenvo {

// An equal account (same issuer, name and secret) is already in the list.
class DuplicateAccountException : public Error {
public:
    DuplicateAccountException();
};

// Owns the account list while the application is unlocked. Every change is written to the
// store first; only when the write has succeeded is the list replaced and `changed()` emitted,
// so what the screens show is always what was last stored.
//
// Changes run one at a time, in the order in which they were requested, each from the list
// that the previous one left; a change requested while `load` runs waits for it. A change
// still waiting when the list is unloaded (or when the load it waited for failed), and any
// change while no list is loaded, is refused with a StateError instead of being applied to
// the empty list.
class AccountRepository : public QObject {
    Q_OBJECT

public:
    // `store` must outlive the repository.
    explicit AccountRepository(KeyValueStore &store, QObject *parent = nullptr);

    // A snapshot: later changes of the repository leave it as it is.
    QList<OtpAccount> accounts() const { return _accounts; }
    bool loaded() const { return _loaded; }

    // Throws the store's error, FormatError for text that is not JSON, TypeError for JSON that
    // is not an array of objects, and OtpAccount::fromJson's errors for a bad element; the
    // list then stays as it was.
    QCoro::Task<> load();
    // Forgets the list; the store is not touched.
    void unload();

    // Throws DuplicateAccountException unless `allowDuplicate`.
    QCoro::Task<> add(OtpAccount account, bool allowDuplicate = false);
    // Replaces every account with the identifier of `account`.
    QCoro::Task<> update(OtpAccount account);
    QCoro::Task<> remove(QString id);
    // Throws NotFoundError for an unknown identifier.
    QCoro::Task<OtpAccount> incrementCounter(QString id);
    // Appends the accounts not yet present, with fresh identifiers; returns how many.
    QCoro::Task<int> importAll(QList<OtpAccount> accounts);

Q_SIGNALS:
    void changed();

private:
    // Throws StateError when the list changed hands since `epoch` or is not loaded.
    void _refuseIfStale(quint64 epoch) const;
    QCoro::Task<> _save(QList<OtpAccount> accounts, quint64 epoch);

    KeyValueStore &_store;
    QList<OtpAccount> _accounts;
    bool _loaded = false;
    // Raised whenever the list stops being the stored one (unload, a failed load), so that
    // a change requested before cannot write its stale base back.
    quint64 _epoch = 0;
    // Raised by unload alone: a load requested before it is moot, one queued behind a failed
    // load is not.
    quint64 _unloads = 0;
    TurnQueue _turns;
};

} // namespace quenvo

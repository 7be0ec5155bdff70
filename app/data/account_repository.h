#pragma once

#include "core/errors.h"
#include "core/otp_account.h"
#include "data/key_value_store.h"
#include "data/turn_queue.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>

#include <optional>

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
//
// Another process (a second window of the same user) may write the same entry. So before
// each write the store is asked for the entry's revision; when it is not the one this
// repository last read or wrote, the stored list is read, and when it differs it is taken (and
// announced with `changed()`), the change is made to it instead, and `savedOnNewerList()`
// follows the write. A revision or stored list that cannot be read then fails the change, and
// nothing is written over it.
//
// Issuers and names are stored without invisible controls (text::isInvisibleControl).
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
    // A change was written over a list that another process had stored meanwhile.
    void savedOnNewerList();

private:
    // Throws StateError when the list changed hands since `epoch` or is not loaded.
    void _refuseIfStale(quint64 epoch) const;
    // Takes the stored list when it is not the one last read or written; true when it did.
    QCoro::Task<bool> _catchUp(quint64 epoch);
    QCoro::Task<> _save(QList<OtpAccount> accounts, quint64 epoch, bool onNewerList);

    // An account's JSON text as it was last stored.
    struct Encoded {
        OtpAccount account;
        QByteArray json;
    };
    // The stored form of `accounts`; the JSON of an account unchanged since the last save is
    // taken from `_encoded`, not encoded again. `fresh` receives the others'.
    QByteArray _encode(const QList<OtpAccount> &accounts, QList<Encoded> &fresh) const;
    // Makes the forms of `accounts` the known ones after they were stored, overwriting those
    // that go.
    void _keepEncoded(const QList<OtpAccount> &accounts, QList<Encoded> fresh);
    void _forgetEncoded();

    KeyValueStore &_store;
    QList<OtpAccount> _accounts;
    bool _loaded = false;
    // The entry's revision as last read or written; none for no entry.
    std::optional<QByteArray> _storedRevision;
    // By identifier, for the accounts of the list as last written.
    QHash<QString, Encoded> _encoded;
    // Raised whenever the list stops being the stored one (unload, a failed load), so that
    // a change requested before cannot write its stale base back.
    quint64 _epoch = 0;
    // Raised by unload alone: a load requested before it is moot, one queued behind a failed
    // load is not.
    quint64 _unloads = 0;
    TurnQueue _turns;
};

} // namespace quenvo

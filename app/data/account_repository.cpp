#include "account_repository.h"

#include "core/crypto.h"
#include "core/json.h"
#include "core/text.h"

#include <QSet>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

QList<OtpAccount> decode(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return {};
    QByteArray bytes = text->toUtf8();
    const std::optional<Json> parsed = json::parse(bytes);
    crypto::wipe(bytes);
    if (!parsed) throw FormatError(u"Zapisana lista kont nie jest poprawnym tekstem JSON"_s);
    if (!parsed->is_array()) throw TypeError(u"Zapisana lista kont musi być tablicą JSON"_s);
    QList<OtpAccount> accounts;
    accounts.reserve(static_cast<qsizetype>(parsed->size()));
    // One bad element rejects the whole list.
    for (const Json &element : *parsed)
        accounts.append(OtpAccount::fromJson(element));
    return accounts;
}

template<typename Encoded> void wipeAll(QList<Encoded> &encoded) {
    for (Encoded &each : encoded)
        crypto::wipe(each.json);
}

// What is stored of a name: nothing that could reorder the text around it or hide in it.
OtpAccount withStoredNames(const OtpAccount &account) {
    QString issuer = text::withoutInvisibleControls(account.issuer());
    QString name = text::withoutInvisibleControls(account.name());
    if (issuer == account.issuer() && name == account.name()) return account;
    return account.copyWith(std::move(issuer), std::move(name));
}

bool containsSame(const QList<OtpAccount> &accounts, const OtpAccount &account) {
    return std::any_of(accounts.cbegin(), accounts.cend(),
                       [&](const OtpAccount &other) { return other.isSameAs(account); });
}

QList<OtpAccount> replaced(const QList<OtpAccount> &accounts, const OtpAccount &account) {
    QList<OtpAccount> next;
    next.reserve(accounts.size());
    for (const OtpAccount &other : accounts)
        next.append(other.id() == account.id() ? account : other);
    return next;
}

} // namespace

DuplicateAccountException::DuplicateAccountException()
    : Error(QString(), "duplicate account"_ba) {}

AccountRepository::AccountRepository(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , _store(store)
    , _turns(this) {}

QCoro::Task<> AccountRepository::load() {
    // Only an unload makes a load moot; one that waited for a failed load still has to run.
    const quint64 unloads = _unloads;
    const TurnQueue::Turn turn = co_await _turns.next();
    // Unloaded before or while reading: the application was locked, the list stays empty.
    if (unloads != _unloads) co_return;
    QList<OtpAccount> accounts;
    std::optional<QByteArray> revision;
    try {
        // Asked before the text: a write in between then shows as a change on the next turn.
        revision = co_await _store.revision(StoreKeys::accounts);
        const std::optional<QString> text = co_await _store.read(StoreKeys::accounts);
        accounts = decode(text);
    } catch (...) {
        // The changes that waited for this load have no list to start from.
        if (!_loaded) ++_epoch;
        throw;
    }
    if (unloads != _unloads) co_return;
    _accounts = std::move(accounts);
    _storedRevision = std::move(revision);
    _loaded = true;
    Q_EMIT changed();
}

void AccountRepository::unload() {
    ++_epoch;
    ++_unloads;
    _forgetEncoded();
    _accounts = {};
    _loaded = false;
    Q_EMIT changed();
}

QCoro::Task<> AccountRepository::add(OtpAccount account, bool allowDuplicate) {
    const quint64 epoch = _epoch;
    const TurnQueue::Turn turn = co_await _turns.next();
    const bool onNewerList = co_await _catchUp(epoch);
    account = withStoredNames(account);
    if (!allowDuplicate && containsSame(_accounts, account)) throw DuplicateAccountException();
    QList<OtpAccount> next = _accounts;
    next.append(std::move(account));
    co_await _save(std::move(next), epoch, onNewerList);
}

QCoro::Task<> AccountRepository::update(OtpAccount account) {
    const quint64 epoch = _epoch;
    const TurnQueue::Turn turn = co_await _turns.next();
    const bool onNewerList = co_await _catchUp(epoch);
    co_await _save(replaced(_accounts, withStoredNames(account)), epoch, onNewerList);
}

QCoro::Task<> AccountRepository::remove(QString id) {
    const quint64 epoch = _epoch;
    const TurnQueue::Turn turn = co_await _turns.next();
    const bool onNewerList = co_await _catchUp(epoch);
    QList<OtpAccount> next;
    next.reserve(_accounts.size());
    for (const OtpAccount &account : std::as_const(_accounts))
        if (account.id() != id) next.append(account);
    co_await _save(std::move(next), epoch, onNewerList);
}

QCoro::Task<OtpAccount> AccountRepository::incrementCounter(QString id) {
    const quint64 epoch = _epoch;
    const TurnQueue::Turn turn = co_await _turns.next();
    const bool onNewerList = co_await _catchUp(epoch);
    const auto found = std::find_if(_accounts.cbegin(), _accounts.cend(),
                                    [&](const OtpAccount &account) { return account.id() == id; });
    if (found == _accounts.cend()) throw NotFoundError(u"Nie znaleziono konta"_s);
    if (found->counter() == std::numeric_limits<qint64>::max())
        throw ArgumentError(u"counter"_s, u"Licznik osiągnął największą wartość"_s);
    OtpAccount next = found->copyWith(std::nullopt, std::nullopt, found->counter() + 1);
    co_await _save(replaced(_accounts, next), epoch, onNewerList);
    co_return next;
}

QCoro::Task<int> AccountRepository::importAll(QList<OtpAccount> accounts) {
    const quint64 epoch = _epoch;
    const TurnQueue::Turn turn = co_await _turns.next();
    const bool onNewerList = co_await _catchUp(epoch);
    QList<OtpAccount> working = _accounts;
    int added = 0;
    for (const OtpAccount &incoming : std::as_const(accounts)) {
        const OtpAccount account = withStoredNames(incoming);
        // Accounts taken in by this import count too, so a repeat within it is skipped.
        if (containsSame(working, account)) continue;
        Json object = account.toJson();
        object["id"] = json::toUtf8(OtpAccount::newId());
        working.append(OtpAccount::fromJson(object));
        ++added;
    }
    if (added > 0) co_await _save(std::move(working), epoch, onNewerList);
    co_return added;
}

void AccountRepository::_refuseIfStale(quint64 epoch) const {
    // Without a loaded list a change would start from nothing and overwrite what is stored.
    if (epoch != _epoch || !_loaded)
        throw StateError(u"Lista kont nie jest już wczytana; zmiana nie została zapisana"_s);
}

QCoro::Task<bool> AccountRepository::_catchUp(quint64 epoch) {
    _refuseIfStale(epoch);
    std::optional<QByteArray> revision = co_await _store.revision(StoreKeys::accounts);
    _refuseIfStale(epoch);
    if (revision == _storedRevision) co_return false;
    const std::optional<QString> text = co_await _store.read(StoreKeys::accounts);
    _refuseIfStale(epoch);
    // Throws for a list that cannot be read: nothing is written over it.
    QList<OtpAccount> accounts = decode(text);
    _storedRevision = std::move(revision);
    // Written again, but to the same list (the same text, or another process's equal change).
    if (accounts == _accounts) co_return false;
    _accounts = std::move(accounts);
    Q_EMIT changed();
    co_return true;
}

QByteArray AccountRepository::_encode(const QList<OtpAccount> &accounts,
                                      QList<Encoded> &fresh) const {
    QList<QByteArray> elements;
    elements.reserve(accounts.size());
    qsizetype size = 2;
    for (const OtpAccount &account : accounts) {
        const auto known = _encoded.constFind(account.id());
        QByteArray json;
        if (known != _encoded.cend() && known->account == account) {
            json = known->json;
        } else {
            json = json::dump(account.toJson());
            fresh.append({account, json});
        }
        size += json.size() + 1;
        elements.append(std::move(json));
    }
    // The compact JSON array of the elements, in one buffer that nothing else shares.
    QByteArray text;
    text.reserve(size);
    text.append('[');
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0) text.append(',');
        text.append(elements.at(i));
    }
    text.append(']');
    return text;
}

void AccountRepository::_keepEncoded(const QList<OtpAccount> &accounts, QList<Encoded> fresh) {
    for (Encoded &encoded : fresh) {
        const QString id = encoded.account.id();
        const auto known = _encoded.find(id);
        if (known == _encoded.end()) {
            _encoded.emplace(id, std::move(encoded));
        } else {
            crypto::wipe(known->json);
            *known = std::move(encoded);
        }
    }
    // Forms of accounts that went are wiped. (Counting alone would not tell: a stored list may
    // repeat an identifier.)
    QSet<QString> ids;
    ids.reserve(accounts.size());
    for (const OtpAccount &account : accounts)
        ids.insert(account.id());
    for (auto it = _encoded.begin(); it != _encoded.end();) {
        if (ids.contains(it.key())) {
            ++it;
        } else {
            crypto::wipe(it->json);
            it = _encoded.erase(it);
        }
    }
}

void AccountRepository::_forgetEncoded() {
    for (Encoded &encoded : _encoded)
        crypto::wipe(encoded.json);
    _encoded.clear();
}

QCoro::Task<> AccountRepository::_save(QList<OtpAccount> accounts, quint64 epoch,
                                       bool onNewerList) {
    QList<Encoded> fresh;
    QByteArray text = _encode(accounts, fresh);
    QByteArray revision;
    try {
        // Straight as UTF-8: the store writes these bytes, and overwrites them when done.
        revision = co_await _store.writeUtf8(StoreKeys::accounts, std::move(text));
    } catch (...) {
        wipeAll(fresh);
        throw;
    }
    // Unloaded during the write: the store holds the change, the list in memory stays empty.
    if (epoch != _epoch) {
        wipeAll(fresh);
        co_return;
    }
    _keepEncoded(accounts, std::move(fresh));
    _accounts = std::move(accounts);
    _storedRevision = std::move(revision);
    Q_EMIT changed();
    if (onNewerList) Q_EMIT savedOnNewerList();
}

} // namespace quenvo

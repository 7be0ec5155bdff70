/*
 * Serves the account rows to the views and keeps them in step with new account lists and a moving
 * clock. setAccounts turns the difference between two lists into row removals, insertions and
 * changes, and setNow announces which roles a new time affects. data() computes what a role asks
 * for on demand, taking codes from a cache that _code fills. The accounts and the cache are
 * parallel lists: an insertion or removal in one must be made in the other between the same begin
 * and end calls.
 */
#include "accounts/account_list_model.h"

#include "accounts/account_avatar.h"
#include "core/otp.h"
#include "core/text.h"

#include <QColor>
#include <QSet>

using namespace Qt::StringLiterals;

namespace quenvo {

AccountListModel::AccountListModel(QObject *parent)
    : QAbstractListModel(parent)
    , _now(DateTime::now()) {}

int AccountListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: the rows have no children of their own.
    return parent.isValid() ? 0 : int(_accounts.size());
}

QHash<int, QByteArray> AccountListModel::roleNames() const {
    return {
        {AccountIdRole, "accountId"},
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {HotpRole, "hotp"},
        {AvatarLetterRole, "avatarLetter"},
        {AvatarColourRole, "avatarColour"},
        {PeriodRole, "period"},
        {CodeRole, "code"},
        {ShownCodeRole, "shownCode"},
        {RemainingRole, "remaining"},
        {ProgressRole, "progress"},
        {ExpiringRole, "expiring"},
        {AccessibleLabelRole, "accessibleLabel"},
    };
}

QVariant AccountListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const OtpAccount &account = _accounts.at(row);
    const bool hotp = account.type() == OtpType::hotp;
    switch (Role(role)) {
    case AccountIdRole:
        return account.id();
    // So that no name, not even one stored with a direction override, reorders the row.
    case TitleRole:
        return text::shownName(account.displayTitle());
    case SubtitleRole:
        return text::shownName(account.displaySubtitle());
    case HotpRole:
        return hotp;
    case AvatarLetterRole:
        return avatarLetter(avatarSource(account));
    case AvatarColourRole:
        return avatarColour(avatarSource(account));
    case PeriodRole:
        return account.period();
    case CodeRole:
        return _code(row);
    case ShownCodeRole:
        return formatCode(_code(row));
    case RemainingRole:
        // A HOTP code does not run out with time, so its time roles read 0, and false for
        // expiring.
        return hotp ? 0 : Otp::secondsRemaining(_now, account.period());
    case ProgressRole:
        return hotp ? 0.0
                    : double(Otp::secondsRemaining(_now, account.period())) /
                          double(account.period());
    case ExpiringRole:
        return !hotp && Otp::secondsRemaining(_now, account.period()) <= expiringSeconds;
    case AccessibleLabelRole:
        return accessibleLabel(account, _code(row));
    }
    return {};
}

// Fills the cache from a const read, which is why _codes is mutable. The reference points into
// _codes, so it must not be kept across a change of the rows.
const QString &AccountListModel::_code(int row) const {
    const OtpAccount &account = _accounts.at(row);
    CachedCode &cached = _codes[row];
    // A TOTP code is the same for every instant of its time step.
    const qint64 step = account.type() == OtpType::hotp ? 0 : Otp::timeStep(_now, account.period());
    // An empty code marks an entry not computed yet. For HOTP the step stays 0, so only a changed
    // counter makes the code be computed again.
    if (cached.code.isEmpty() || cached.step != step || cached.counter != account.counter()) {
        cached.code = account.codeAt(_now);
        cached.step = step;
        cached.counter = account.counter();
    }
    return cached.code;
}

QString AccountListModel::accessibleLabel(const OtpAccount &account, const QString &code) {
    // Spaces make a screen reader say the digits one by one: "123456" becomes "1 2 3 4 5 6".
    QString spaced;
    for (const QChar digit : code) {
        if (!spaced.isEmpty()) spaced += u' ';
        spaced += digit;
    }
    return account.displayTitle() + u' ' + account.displaySubtitle() + u", kod "_s + spaced +
           u". Stuknij, aby skopiować."_s;
}

void AccountListModel::setAccounts(const QList<OtpAccount> &accounts) {
    QSet<QString> incoming;
    for (const OtpAccount &account : accounts)
        incoming.insert(account.id());
    // Both lists keep the repository's order, so one walk over them lines the rows up.
    int row = 0;
    // After each pass the row equals the incoming account. Stored [A, B, C] with incoming [A, C,
    // D] keeps A, removes B at row 1, keeps C and inserts D at row 2. A different order still ends
    // right: [A, B] with incoming [B, A] inserts B at 0, keeps A, and the old B goes with the
    // leftover rows below.
    for (const OtpAccount &account : accounts) {
        while (row < _accounts.size() && _accounts.at(row).id() != account.id() &&
               !incoming.contains(_accounts.at(row).id())) {
            beginRemoveRows({}, row, row);
            _accounts.removeAt(row);
            _codes.removeAt(row);
            endRemoveRows();
        }
        if (row < _accounts.size() && _accounts.at(row).id() == account.id()) {
            if (!(_accounts.at(row) == account)) {
                _accounts[row] = account;
                // The cache check compares only step and counter, so the entry is dropped here in
                // case another field that decides the code changed.
                _codes[row] = {};
                Q_EMIT dataChanged(index(row), index(row));
            }
        } else {
            beginInsertRows({}, row, row);
            _accounts.insert(row, account);
            _codes.insert(row, {});
            endInsertRows();
        }
        ++row;
    }
    if (row < _accounts.size()) {
        beginRemoveRows({}, row, int(_accounts.size()) - 1);
        _accounts.remove(row, _accounts.size() - row);
        _codes.remove(row, _codes.size() - row);
        endRemoveRows();
    }
}

void AccountListModel::setNow(const DateTime &now) {
    if (now == _now) return;
    // The old time is kept to compare time steps after _now has moved on.
    const DateTime before = _now;
    _now = now;
    if (_accounts.isEmpty()) return;
    Q_EMIT dataChanged(index(0), index(int(_accounts.size()) - 1),
                       {RemainingRole, ProgressRole, ExpiringRole});
    // The code itself changes only for the rows whose time step changed, in runs of rows.
    const QList<int> codeRoles{CodeRole, ShownCodeRole, AccessibleLabelRole};
    int first = -1;
    // Runs one row past the end, where changed stays false, so a run reaching the last row is
    // announced too. With four rows of which 1 to 3 changed, first becomes 1 and row 4 emits 1 to
    // 3.
    for (int row = 0; row <= int(_accounts.size()); ++row) {
        bool changed = false;
        if (row < int(_accounts.size())) {
            const OtpAccount &account = _accounts.at(row);
            changed = account.type() == OtpType::totp && Otp::timeStep(before, account.period()) !=
                                                             Otp::timeStep(now, account.period());
        }
        if (changed && first < 0) {
            first = row;
        } else if (!changed && first >= 0) {
            Q_EMIT dataChanged(index(first), index(row - 1), codeRoles);
            first = -1;
        }
    }
}

} // namespace quenvo

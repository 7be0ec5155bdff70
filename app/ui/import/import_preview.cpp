/*
 * Holds found accounts as the rows of a flat Qt list model in which no account appears twice.
 * add() compares the new accounts with the rows and with the stored accounts, and markPresent()
 * repeats the second comparison when the stored ones change. Both keep a present row unticked, so
 * the checked accounts read back at the end leave it out.
 */
#include "import/import_preview.h"

#include "core/text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

bool listed(const OtpAccount &account, const QList<OtpAccount> &list) {
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const OtpAccount &other) { return other.isSameAs(account); });
}

} // namespace

QString ImportPreview::presentMarker() {
    return u"już jest"_s;
}

int ImportPreview::rowCount(const QModelIndex &parent) const {
    // A valid parent is a row, and the rows of a flat list have no children.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ImportPreview::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    const Row &row = _rows[index.row()];
    switch (role) {
    case titleRole:
        return text::shownName(row.account.displayTitle());
    case subtitleRole: {
        // The name, where the title is the issuer, and whether it is listed already.
        QString subtitle =
            row.account.issuer().isEmpty() ? QString() : text::shownName(row.account.name());
        // A present account named "ala" with an issuer gives "ala · już jest"; without an issuer
        // the name is the title already and the marker stands alone.
        if (!row.present) return subtitle;
        return subtitle.isEmpty() ? presentMarker() : subtitle + u" · "_s + presentMarker();
    }
    case checkedRole:
        return row.checked;
    case presentRole:
        return row.present;
    default:
        return {};
    }
}

QHash<int, QByteArray> ImportPreview::roleNames() const {
    return {{titleRole, "title"},
            {subtitleRole, "subtitle"},
            {checkedRole, "checked"},
            {presentRole, "present"}};
}

int ImportPreview::add(const QList<OtpAccount> &accounts, const QList<OtpAccount> &stored) {
    // Gathered apart because the model has to announce the exact range before the rows go in.
    // Checking against this list too drops a duplicate within `accounts`.
    QList<Row> fresh;
    for (const OtpAccount &account : accounts) {
        const auto same = [&](const Row &row) { return row.account.isSameAs(account); };
        if (std::any_of(_rows.cbegin(), _rows.cend(), same) ||
            std::any_of(fresh.cbegin(), fresh.cend(), same))
            continue;
        const bool present = listed(account, stored);
        fresh.append({account, !present, present});
    }
    if (fresh.isEmpty()) return 0;
    // The last row is inclusive: 3 rows and 2 fresh ones give 3 to 4. Without the return above,
    // none fresh would give the invalid range 3 to 2.
    beginInsertRows({}, int(_rows.size()), int(_rows.size() + fresh.size() - 1));
    _rows.append(fresh);
    endInsertRows();
    return int(fresh.size());
}

void ImportPreview::markPresent(const QList<OtpAccount> &stored) {
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        Row &row = _rows[i];
        const bool present = listed(row.account, stored);
        // A row whose state stays the same is left alone, so a tick the user removed survives.
        if (present == row.present) continue;
        row.present = present;
        // A row whose stored equal has gone is ticked again, as add() would tick it.
        row.checked = !present;
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed, {subtitleRole, checkedRole, presentRole});
    }
}

void ImportPreview::setChecked(int row, bool checked) {
    if (row < 0 || row >= _rows.size()) return;
    Row &shown = _rows[row];
    if (shown.present || shown.checked == checked) return;
    shown.checked = checked;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {checkedRole});
}

QList<OtpAccount> ImportPreview::checkedAccounts() const {
    QList<OtpAccount> accounts;
    for (const Row &row : _rows)
        if (row.checked) accounts.append(row.account);
    return accounts;
}

int ImportPreview::checkedCount() const {
    return int(
        std::count_if(_rows.cbegin(), _rows.cend(), [](const Row &row) { return row.checked; }));
}

int ImportPreview::presentCount() const {
    return int(
        std::count_if(_rows.cbegin(), _rows.cend(), [](const Row &row) { return row.present; }));
}

} // namespace quenvo

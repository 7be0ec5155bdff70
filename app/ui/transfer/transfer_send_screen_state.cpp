/*
 * Keeps the user's ticks as a set of account identifiers and works out counts, rows and the
 * package by matching that set against the repository's current accounts. Continuing asks for
 * confirmation, seals the chosen accounts under a fresh code, then stores code, payload, frames
 * and expiry together; from then on the stored code locks the selection. A repeating timer steps
 * through the frames, and saving writes the same payload to a file. Both coroutines check after a
 * wait that the screen is still mounted before they touch its members again.
 */
#include "transfer/transfer_send_screen_state.h"

#include "core/errors.h"
#include "core/packages.h"
#include "core/qr_frames.h"
#include "data/account_repository.h"
#include "framework/file_helpers.h"
#include "framework/start_flow.h"

#include <QLocale>
#include <QTime>

using namespace Qt::StringLiterals;

namespace quenvo {

int TransferAccountModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(_rows.size());
}

QHash<int, QByteArray> TransferAccountModel::roleNames() const {
    return {
        {AccountIdRole, "accountId"},
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {SelectedRole, "selected"},
    };
}

QVariant TransferAccountModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = _rows.at(index.row());
    switch (Role(role)) {
    case AccountIdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case SelectedRole:
        return row.selected;
    }
    return {};
}

void TransferAccountModel::setAccounts(const QList<OtpAccount> &accounts,
                                       const QSet<QString> &selected) {
    // A full reset, because accounts may have been added, removed or reordered since the rows were
    // built.
    beginResetModel();
    _rows.clear();
    _rows.reserve(accounts.size());
    for (const OtpAccount &account : accounts)
        _rows.append({account.id(), account.displayTitle(), account.displaySubtitle(),
                      selected.contains(account.id())});
    endResetModel();
}

void TransferAccountModel::setSelected(const QSet<QString> &selected) {
    for (int i = 0; i < _rows.size(); ++i) {
        Row &row = _rows[i];
        const bool ticked = selected.contains(row.id);
        // Rows already in the right state send no signal, so toggling one account of twenty
        // reports a single row.
        if (row.selected == ticked) continue;
        row.selected = ticked;
        const QModelIndex changed = index(i);
        Q_EMIT dataChanged(changed, changed, {SelectedRole});
    }
}

TransferSendScreenState::TransferSendScreenState(QObject *parent)
    : ScreenState(parent)
    , _sealer([](QList<OtpAccount> accounts, QString code, Clock clock) {
        return sealTransfer(std::move(accounts), std::move(code), std::move(clock));
    }) {}

// The frame timer goes with the screen.
TransferSendScreenState::~TransferSendScreenState() = default;

void TransferSendScreenState::setSealer(Sealer sealer) {
    _sealer = std::move(sealer);
}

void TransferSendScreenState::opened() {
    AccountRepository &repository = services().repository();
    // The set is filled before the first refresh, so the rows start ticked. An account added while
    // the screen is open is not in the set and appears unticked.
    for (const OtpAccount &account : repository.accounts())
        _selected.insert(account.id());
    connect(&repository, &AccountRepository::changed, this, &TransferSendScreenState::_refreshRows);
    _refreshRows();
}

void TransferSendScreenState::_refreshRows() {
    // Identifiers of accounts that have left the repository stay in the set; the readers of the
    // set filter them out.
    _rows.setAccounts(services().repository().accounts(), _selected);
    Q_EMIT changed();
}

bool TransferSendScreenState::isSelected(const QString &accountId) const {
    return _selected.contains(accountId);
}

QList<OtpAccount> TransferSendScreenState::_chosen() const {
    QList<OtpAccount> chosen;
    // Walking the repository rather than the set gives the list's order and drops identifiers
    // whose account is gone.
    for (const OtpAccount &account : services().repository().accounts())
        if (_selected.contains(account.id())) chosen.append(account);
    return chosen;
}

int TransferSendScreenState::selectedCount() const {
    int count = 0;
    // With a, b and c ticked and b since deleted from the repository, this gives 2, although the
    // set still holds three identifiers.
    for (const OtpAccount &account : services().repository().accounts())
        count += _selected.contains(account.id()) ? 1 : 0;
    return count;
}

QString TransferSendScreenState::continueText() const {
    return _busy ? u"Szyfrowanie…"_s : u"Dalej (%1)"_s.arg(selectedCount());
}

QString TransferSendScreenState::instructions() const {
    QString until;
    if (_validUntil) {
        const DateTime::Fields local = _validUntil->toLocal().fields();
        // Seconds are dropped, not rounded: an expiry at 14:05:40 is shown as 14:05, never later
        // than the real one.
        until = QLocale(QLocale::Polish)
                    .toString(QTime(local.hour, local.minute), QLocale::ShortFormat);
    }
    return u"Na drugim urządzeniu wybierz „Odbierz konta”, zeskanuj kody QR lub otwórz plik i "
           u"przepisz ten kod. Ważne do "_s +
           until + u"."_s;
}

QString TransferSendScreenState::frameCounter() const {
    if (_frames.size() < 2) return {};
    // The index counts from zero, so index 1 of 3 frames reads "Kod 2 z 3".
    return u"Kod %1 z %2 (zmienia się sam)"_s.arg(_frameIndex + 1).arg(_frames.size());
}

void TransferSendScreenState::toggle(const QString &accountId) {
    // Ticks are frozen while sealing runs and once a code exists, so the selection keeps matching
    // the package.
    if (_busy || _code) return;
    // remove() answers false when the identifier was not in the set, which is the case where it
    // has to be ticked.
    if (!_selected.remove(accountId)) _selected.insert(accountId);
    _rows.setSelected(_selected);
    Q_EMIT changed();
}

void TransferSendScreenState::continueClicked() {
    if (!canContinue() || _code) return;
    startFlow(generate());
}

void TransferSendScreenState::saveClicked() {
    startFlow(saveFile());
}

void TransferSendScreenState::back() {
    finish();
}

QCoro::Task<> TransferSendScreenState::generate() {
    const ScreenContext ctx = context();
    // Taken before the dialog opens: the accounts sealed are the ones counted in its title, even
    // if the repository changes while the user decides.
    QList<OtpAccount> chosen = _chosen();
    if (chosen.isEmpty() || _busy || _code) co_return;
    const QString title = u"Przenieść konta (%1)?"_s.arg(chosen.size());
    const bool confirmed = co_await confirmDialog(ctx, title);
    // A second dialog may have been answered first.
    if (!confirmed || !ctx.mounted() || _busy || _code) co_return;

    _busy = true;
    Q_EMIT changed();
    const QString code = generateTransferCode();
    // The package's "created" and the time shown come from one reading of the clock, so the
    // screen never promises a minute more than the package gives.
    const DateTime sealedAt = services().now();
    Clock sealingClock = [sealedAt] { return sealedAt; };
    QString sealed;
    std::optional<QString> failure;
    try {
        QCoro::Task<QString> sealing = _sealer(std::move(chosen), code, std::move(sealingClock));
        sealed = co_await std::move(sealing);
    } catch (const std::exception &error) {
        // The failure is only noted here, so that the mounted check and the clearing of the busy
        // state below serve both outcomes.
        failure = withReason(u"Nie udało się zaszyfrować kont."_s, error);
    }
    if (!ctx.mounted()) co_return;
    _busy = false;
    // No code has been stored yet, so the selection is usable again and another attempt generates
    // a new code.
    if (failure) {
        Q_EMIT changed();
        snack(ctx, *failure);
        co_return;
    }

    _code = code;
    _payload = sealed;
    _frames = toQrFrames(sealed);
    _frameIndex = 0;
    _validUntil = sealedAt.addSeconds(packages::transferLifetimeSeconds).toLocal();
    _cycleTimer.cancel();
    // A single frame stays on show and needs no timer.
    if (_frames.size() >= 2)
        _cycleTimer = services().timers().periodic(frameInterval, [this] { _nextFrame(); });
    Q_EMIT changed();
}

void TransferSendScreenState::_nextFrame() {
    if (_frames.size() < 2) return;
    // Wraps after the last frame: with three frames the index runs 0, 1, 2, 0.
    _frameIndex = (_frameIndex + 1) % int(_frames.size());
    Q_EMIT changed();
}

QCoro::Task<> TransferSendScreenState::saveFile() {
    const ScreenContext ctx = context();
    if (!_payload) co_return;
    QByteArray bytes = _payload->toUtf8();
    bool saved = false;
    std::optional<QString> failure;
    try {
        QCoro::Task<bool> saving = saveFileBytes(ctx, fileName.toString(), std::move(bytes));
        saved = co_await std::move(saving);
    } catch (const FileError &error) {
        // This message is shown as it is, while other exceptions get a sentence saying what
        // failed.
        failure = error.message();
    } catch (const std::exception &error) {
        failure = withReason(u"Nie udało się zapisać pliku."_s, error);
    }
    if (!ctx.mounted()) co_return;
    // When nothing was saved and nothing failed, no notice appears.
    if (failure)
        snack(ctx, *failure);
    else if (saved)
        snack(ctx, u"Zapisano plik. Przenieś go na drugie urządzenie i wpisz tam kod transferu."_s);
}

} // namespace quenvo

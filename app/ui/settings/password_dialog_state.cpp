#include "settings/password_dialog_state.h"

#include "core/packages.h"
#include "framework/start_flow.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// Tells the dialog's state that the dialog has gone. Holds copies of its results, not the
// state, which may be gone first.
QCoro::Task<> watchDialog(QCoro::Task<std::optional<QVariant>> shown,
                          std::shared_ptr<PendingResult> accepted, PendingResult closed) {
    co_await std::move(shown);
    accepted->finish(std::nullopt);
    closed.finish(std::nullopt);
}

} // namespace

QString PasswordDialogState::defaultTitle() {
    return u"Hasło do kopii zapasowej"_s;
}

PasswordDialogState::PasswordDialogState(bool confirm, QObject *parent)
    : PasswordDialogState(confirm, defaultTitle(), parent) {}

PasswordDialogState::PasswordDialogState(bool confirm, QString title, QObject *parent)
    : QObject(parent)
    , _confirm(confirm)
    , _title(std::move(title)) {
    // The flow owns it; the dialog only looks at it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

PasswordDialogState::~PasswordDialogState() {
    if (isOpen()) Q_EMIT closeRequested();
}

void PasswordDialogState::submit(const QString &password, const QString &repeat) {
    if (_accepted->isFinished()) return;
    QString error;
    if (_confirm && password.size() < packages::minBackupPasswordLength)
        error = u"Hasło musi mieć co najmniej 10 znaków."_s;
    else if (_confirm && password != repeat)
        error = u"Hasła się różnią."_s;
    if (!error.isEmpty()) {
        _error = std::move(error);
        Q_EMIT changed();
        return;
    }
    _error.clear();
    _accepted->finish(password);
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> PasswordDialogState::ask(ScreenContext ctx) {
    QVariantMap properties{{u"dialogState"_s, QVariant::fromValue(this)}};
    // A click outside would throw away what was typed; Escape and "Anuluj" close it.
    QCoro::Task<std::optional<QVariant>> shown =
        showDialog(std::move(ctx), Component::passwordDialog, std::move(properties),
                   /*dismissible=*/false);
    _opened = true;
    startFlow(watchDialog(std::move(shown), _accepted, _closed));
    co_return co_await nextPassword();
}

QCoro::Task<std::optional<QString>> PasswordDialogState::nextPassword() {
    PendingResult accepted = *_accepted;
    const std::optional<QVariant> password = co_await accepted;
    if (!password) co_return std::nullopt;
    co_return password->toString();
}

void PasswordDialogState::refuse(QString why) {
    _progress.clear();
    _error = std::move(why);
    // A dialog already gone answers the next wait with none at once.
    const bool closed = _closed.isFinished();
    *_accepted = PendingResult();
    if (closed) _accepted->finish(std::nullopt);
    Q_EMIT changed();
}

void PasswordDialogState::setProgress(QString what) {
    _progress = std::move(what);
    Q_EMIT changed();
}

QCoro::Task<> PasswordDialogState::close() {
    if (!isOpen()) co_return;
    Q_EMIT closeRequested();
    PendingResult closed = _closed;
    co_await closed;
}

} // namespace quenvo

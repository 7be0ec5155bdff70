#include "services/system_clipboard.h"

#include "core/errors.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace quenvo {

QCoro::Task<> GuiClipboard::setText(QString text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw StateError(u"Schowek systemowy jest niedostępny."_s);
    clipboard->setText(text, QClipboard::Clipboard);
    // QClipboard reports no failure (on Windows another program may hold the clipboard
    // open); reading our own text back is the only confirmation there is.
    if (clipboard->text(QClipboard::Clipboard) != text)
        throw StateError(u"Nie udało się zapisać schowka systemowego."_s);
    _tracksOwnership = clipboard->ownsClipboard();
    co_return;
}

bool GuiClipboard::holds(const QString &text) const {
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    if (_tracksOwnership && !clipboard->ownsClipboard()) return false;
    return clipboard->text(QClipboard::Clipboard) == text;
}

} // namespace quenvo

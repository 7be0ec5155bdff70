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
    co_return;
}

} // namespace quenvo

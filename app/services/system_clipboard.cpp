#include "services/system_clipboard.h"

#include "core/errors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#ifdef Q_OS_WIN
#include "services/windows/win32_clipboard.h"
#endif

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

const QString notWritten = u"Nie udało się zapisać schowka systemowego."_s;

} // namespace

#ifdef Q_OS_WIN

QCoro::Task<> GuiClipboard::setText(QString text) {
    const std::wstring wide = text.toStdWString();
    if (!win32_clipboard::setSecretText(wide)) throw StateError(notWritten);
    // The read-back is the confirmation that the code is there.
    if (win32_clipboard::text() != wide) throw StateError(notWritten);
    _sequence = win32_clipboard::sequenceNumber();
    _tracksOwnership = true;
    co_return;
}

bool GuiClipboard::holds(const QString &text) const {
    if (_tracksOwnership && win32_clipboard::sequenceNumber() != _sequence) return false;
    return win32_clipboard::text() == text.toStdWString();
}

#else

QCoro::Task<> GuiClipboard::setText(QString text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw StateError(u"Schowek systemowy jest niedostępny."_s);
    auto *data = new QMimeData;
    data->setText(text);
    // Clipboard managers that honour it keep the text out of their history.
    data->setData(u"x-kde-passwordManagerHint"_s, QByteArrayLiteral("secret"));
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // QClipboard reports no failure; reading our own text back is the only confirmation
    // there is.
    if (clipboard->text(QClipboard::Clipboard) != text) throw StateError(notWritten);
    _tracksOwnership = clipboard->ownsClipboard();
    co_return;
}

bool GuiClipboard::holds(const QString &text) const {
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    if (_tracksOwnership && !clipboard->ownsClipboard()) return false;
    return clipboard->text(QClipboard::Clipboard) == text;
}

#endif

} // namespace quenvo

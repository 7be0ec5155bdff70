#include "add/link_input.h"

#include "core/otp_auth_uri.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quenvo {

QString LinkInput::tooLongMessage() {
    return OtpAuthUri::tooLongMessage();
}

bool LinkInput::tooLong(const QString &text) {
    return OtpAuthUri::tooLong(text);
}

namespace {

// null, not undefined, in QML.
QVariant refused() {
    return QVariant::fromValue(nullptr);
}

} // namespace

QVariant LinkInput::pastableText(const QString &current, int start, int end) {
    const QClipboard *clipboard = QGuiApplication::clipboard();
    QString text = clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
    // The pasted text alone first, so that a huge one is never copied again.
    if (tooLong(text)) return refused();
    const QStringView before = QStringView(current).first(qBound(0, start, int(current.size())));
    const QStringView after = QStringView(current).sliced(qBound(0, end, int(current.size())));
    QString combined;
    combined.reserve(before.size() + text.size() + after.size());
    combined.append(before).append(text).append(after);
    if (tooLong(combined)) return refused();
    return text;
}

} // namespace quenvo

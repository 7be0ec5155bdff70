/*
 * Derives an account's avatar, a letter and a colour, from one source text, so both follow from
 * the same name. Callers take the text from avatarSource and hand it to avatarLetter and
 * avatarColour; the colour goes through a hash and a palette index.
 */
#include "accounts/account_avatar.h"

#include "core/otp_account.h"
#include "core/text.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace quenvo {

QString avatarSource(const OtpAccount &account) {
    const QString &source = account.issuer().isEmpty() ? account.name() : account.issuer();
    // A name stored by an earlier version may start with an invisible control.
    return text::withoutInvisibleControls(source).trimmed();
}

QString avatarLetter(QStringView source) {
    if (source.isEmpty()) return u"?"_s;
    const QString text = source.toString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    // toNextBoundary gives -1 when it finds no boundary, and then the whole text is used.
    return text.left(end > 0 ? end : text.size()).toUpper();
}

int avatarColourIndex(QStringView source) {
    // The remainder keeps the index within the palette, 0 to 7.
    return int(stableHash(source.toString().toLower()) % avatarPalette.size());
}

QColor avatarColour(QStringView source) {
    return QColor::fromRgba(avatarPalette.at(std::size_t(avatarColourIndex(source))));
}

quint32 stableHash(QStringView text) {
    quint32 hash = 2166136261U;
    for (const char byte : text.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619U;
    }
    return hash;
}

} // namespace quenvo

#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <array>

namespace quenvo {

class OtpAccount;

// The avatar's colours, by index.
inline constexpr std::array<QRgb, 8> avatarPalette{
    0xFF1565C0, 0xFF2E7D32, 0xFF6A1B9A, 0xFFC62828, 0xFFEF6C00, 0xFF00838F, 0xFF4E342E, 0xFF283593,
};

// The text the avatar is drawn from: the issuer, or the name when the issuer is empty, trimmed.
QString avatarSource(const OtpAccount &account);
// The first user-perceived character of `source` in upper case; "?" for an empty source.
QString avatarLetter(QStringView source);
// An index into the palette from a hash of the lower-cased source that is the same in every
// run and on every machine (qHash is seeded per process).
int avatarColourIndex(QStringView source);
// The palette colour of `source`.
QColor avatarColour(QStringView source);

// FNV-1a (32 bits) over the UTF-8 bytes of `text`.
quint32 stableHash(QStringView text);

} // namespace quenvo

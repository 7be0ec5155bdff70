#pragma once

#include <QString>
#include <QStringView>

namespace quenvo::text {

// White space as ECMAScript's \s: ASCII spaces and line breaks, the Unicode space
// separators, no-break space and the byte-order mark. U+0085 is not part of it.
constexpr bool isWhiteSpace(char16_t c) noexcept {
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
    case u'\uFEFF':
        return true;
    default:
        return c >= u'\u2000' && c <= u'\u200A';
    }
}

// Removes white space (as above) at both ends.
QString trimmed(QStringView text);

} // namespace quenvo::text

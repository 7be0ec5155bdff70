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

// Invisible characters that can make a text read as another: the bidirectional embeddings,
// overrides, isolates and marks, the zero-width space, the word joiner and its kin. The
// zero-width joiner and non-joiner stay: emoji sequences and several scripts need them.
constexpr bool isInvisibleControl(char16_t c) noexcept {
    return c == u'\u200B' || (c >= u'\u200E' && c <= u'\u200F') ||
           (c >= u'\u202A' && c <= u'\u202E') || (c >= u'\u2060' && c <= u'\u2064') ||
           (c >= u'\u2066' && c <= u'\u2069') || c == u'\u061C' || c == u'\u180E' || c == u'\uFEFF';
}

// `text` without the characters above.
QString withoutInvisibleControls(QStringView text);

// `text` between a first-strong isolate and its end, so that shown among other text it
// neither reorders that text nor is reordered by it. An empty text stays empty.
QString isolated(QStringView text);

// An issuer or account name as shown: isolated, and without invisible controls, which a name
// stored by an earlier version may still hold.
QString shownName(QStringView name);

} // namespace quenvo::text

/*
 * Trims text, drops invisible controls and wraps names for display, testing one UTF-16 unit at a
 * time.
 */
#include "text.h"

namespace quenvo::text {

QString trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString withoutInvisibleControls(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!isInvisibleControl(c.unicode())) result.append(c);
    return result;
}

QString isolated(QStringView text) {
    if (text.isEmpty()) return {};
    return u'\u2068' + text.toString() + u'\u2069';
}

QString shownName(QStringView name) {
    // Controls go first: the isolate marks count as invisible controls themselves and would be
    // stripped again in the other order.
    return isolated(withoutInvisibleControls(name));
}

} // namespace quenvo::text

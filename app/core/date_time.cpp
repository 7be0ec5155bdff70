/*
 * Converts between microseconds since the epoch, calendar fields and ISO-8601 text. The calendar
 * arithmetic is done here on plain integers; Qt is asked only for the local zone's offset. Writing
 * goes from the instant through fields to text. Parsing tries a cheap reader for the common UTC
 * form, falls back to a regular expression, and then runs the same range checks and conversion on
 * either result. Text that cannot be read gives an empty optional, while instants out of range
 * passed by callers raise ArgumentError.
 */
#include "date_time.h"

#include "errors.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace quenvo {
namespace {

constexpr qint64 microsPerSecond = 1'000'000;
constexpr qint64 secondsPerDay = 86'400;

constexpr qint64 floorDiv(qint64 a, qint64 b) {
    // C++ division rounds towards zero, which is wrong before 1970: -1 / 86400 is 0, but that
    // second belongs to day -1, which this returns.
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (year 0 is 1 BC).
constexpr qint64 daysFromCivil(qint64 y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // Months from March repeat the lengths 31, 30, 31, 30, 31, which add up to 153 days per five
    // months; the integer division reproduces that pattern.
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. Check for
    // 1970-01-01: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

constexpr Civil civilFromDays(qint64 z) {
    // The inverse of daysFromCivil, with the same March-based years and 400-year eras.
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // Takes out the leap days so that 365 divides evenly. The last term matters only on the final
    // day of an era: doe 146096 gives 145999 / 365 = 399, where without it the result would be
    // 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0; values 10 and 11 are January and February, which is why the
    // year goes up by one again below.
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr bool isLeapYear(qint64 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr int daysInMonth(qint64 y, int m) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be known to lie in 1..12, as it indexes the table.
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Offset of the system's local zone from UTC at a given instant, in seconds.
qint64 localOffsetAt(qint64 secondsSinceEpoch) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch);
    return local.isValid() ? local.offsetFromUtc() : 0;
}

// The instant whose local wall-clock reading is `wallSeconds` (counted as if it were UTC).
// Inside a daylight-saving gap this lands on the offset in force just after it.
qint64 localToInstant(qint64 wallSeconds) {
    // The first offset is looked up as if the reading were UTC and may come from the wrong side of
    // a clock change, so it is looked up again at the guess. If the offset goes from 3600 to 7200
    // at instant 0, reading 1800 gives guess -5400, where the offset is 3600, and so -1800. The
    // guess alone would be an hour off.
    const qint64 guess = wallSeconds - localOffsetAt(wallSeconds);
    return wallSeconds - localOffsetAt(guess);
}

QString pad(qint64 value, int width) {
    // Expects a value that is not negative; one wider than the field is kept whole.
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc) {
    if (microseconds > maxMicroseconds || microseconds < -maxMicroseconds)
        throw ArgumentError(u"microseconds"_s, u"Poza zakresem dat"_s);
    return {microseconds, isUtc};
}

DateTime DateTime::now() {
    return nowUtc().toLocal();
}

DateTime DateTime::nowUtc() {
    using namespace std::chrono;
    const auto since = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    return {since.count(), true};
}

DateTime DateTime::addMicroseconds(qint64 microseconds) const {
    // Goes through the checked factory, so a result beyond the supported range throws. The UTC
    // mark is kept.
    return fromMicrosecondsSinceEpoch(_microseconds + microseconds, _isUtc);
}

DateTime DateTime::addSeconds(qint64 seconds) const {
    return addMicroseconds(seconds * microsPerSecond);
}

DateTime::Fields DateTime::fields() const {
    // Rounding down keeps micros in 0..999999 before the epoch too: -1 microsecond is second -1
    // plus 999999.
    qint64 seconds = floorDiv(_microseconds, microsPerSecond);
    const auto micros = static_cast<int>(_microseconds - seconds * microsPerSecond);
    // Offsets are whole seconds, so micros stays valid after the shift.
    if (!_isUtc) seconds += localOffsetAt(seconds);
    const qint64 days = floorDiv(seconds, secondsPerDay);
    const auto secondOfDay = static_cast<int>(seconds - days * secondsPerDay);
    const Civil date = civilFromDays(days);
    return {static_cast<int>(date.year), date.month,       date.day,      secondOfDay / 3600,
            secondOfDay / 60 % 60,       secondOfDay % 60, micros / 1000, micros % 1000};
}

QString DateTime::toIso8601() const {
    const Fields f = fields();
    QString year;
    if (f.year >= 0 && f.year <= 9999)
        year = pad(f.year, 4);
    else
        year = QChar(f.year < 0 ? u'-' : u'+') + pad(std::abs(f.year), 6);
    QString text = year + u'-' + pad(f.month, 2) + u'-' + pad(f.day, 2) + u'T' + pad(f.hour, 2) +
                   u':' + pad(f.minute, 2) + u':' + pad(f.second, 2) + u'.' + pad(f.millisecond, 3);
    // 120000 microseconds are written as .120, and 120005 as .120005.
    if (f.microsecond != 0) text += pad(f.microsecond, 3);
    if (_isUtc) text += u'Z';
    return text;
}

namespace {

// The fields of a date-time text, before their ranges are checked.
struct Iso8601Parts {
    qint64 year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Points into the parsed text or the regex match, which must outlive this struct.
    QStringView fraction;
    bool hasZone = false;
    QChar offsetSign; // none for Z
    qint64 offsetHours = 0;
    qint64 offsetMinutes = 0;
};

// YYYY-MM-DDTHH:MM:SS, an optional fraction and Z: what this system and most others write,
// read without the general pattern, which costs far more.
std::optional<Iso8601Parts> commonUtcForm(QStringView text) {
    const qsizetype size = text.size();
    // 20 characters is the form without a fraction. An empty result here means only that the
    // general pattern should have a try, not that the text is wrong.
    if (size < 20 || text.back() != u'Z') return std::nullopt;
    const auto digits = [text](qsizetype at, qsizetype count) -> std::optional<int> {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') return std::nullopt;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':')
        return std::nullopt;
    const auto year = digits(0, 4);
    const auto month = digits(5, 2);
    const auto day = digits(8, 2);
    const auto hour = digits(11, 2);
    const auto minute = digits(14, 2);
    const auto second = digits(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    QStringView fraction;
    if (size > 20) {
        // Skips the 19 characters before the dot, the dot and the final Z: a text of 24 characters
        // leaves 3 digits.
        fraction = text.sliced(20, size - 21);
        // Only its digits are checked here: a long fraction would overflow a sum of them.
        const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        if (text[19] != u'.' || fraction.isEmpty() ||
            !std::all_of(fraction.begin(), fraction.end(), isDigit))
            return std::nullopt;
    }
    Iso8601Parts parts;
    parts.year = *year;
    parts.month = *month;
    parts.day = *day;
    parts.hour = *hour;
    parts.minute = *minute;
    parts.second = *second;
    parts.fraction = fraction;
    parts.hasZone = true;
    return parts;
}

} // namespace

std::optional<DateTime> DateTime::parseIso8601(QStringView text) {
    // Groups 1 to 3 are the date, 4 to 7 the time and its fraction, 8 the whole zone, 9 to 11 its
    // sign, hours and minutes. The year takes up to six digits, but backtracks when dashes are
    // absent: "20240115" fails with years 202401 and 20240, then matches as 2024, 01, 15.
    static const QRegularExpression pattern(
        uR"(^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2}))"
        uR"((?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?)"
        // \z, not $: PCRE's $ also matches before a final line break.
        uR"(( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?\z)"_s);
    // Nothing longer can be a date-time; this also bounds the work on hostile input.
    if (text.size() > 64) return std::nullopt;
    std::optional<Iso8601Parts> found = commonUtcForm(text);
    // Declared outside the branch because the fraction view taken from it is read further down.
    QRegularExpressionMatch m;
    if (!found) {
        m = pattern.match(text.toString());
        if (!m.hasMatch()) return std::nullopt;
        // A group that took no part is empty and converts to 0, so a date alone means midnight.
        const auto number = [&m](int group) { return m.capturedView(group).toLongLong(); };
        found = Iso8601Parts{number(1),
                             static_cast<int>(number(2)),
                             static_cast<int>(number(3)),
                             static_cast<int>(number(4)),
                             static_cast<int>(number(5)),
                             static_cast<int>(number(6)),
                             m.capturedView(7),
                             m.capturedLength(8) > 0,
                             m.capturedLength(9) > 0 ? m.capturedView(9).front() : QChar(),
                             number(10),
                             number(11)};
    }
    const Iso8601Parts &p = *found;

    qint64 micros = 0;
    // Reads exactly six digits, filling with zeros: "5" becomes 500000 and "1234567" becomes
    // 123456.
    for (int i = 0; i < 6; ++i)
        micros = micros * 10 + (i < p.fraction.size() ? p.fraction[i].unicode() - u'0' : 0);

    // The month is tested first, since daysInMonth relies on it. Second 60 and hour 24 are
    // refused.
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > daysInMonth(p.year, p.month) ||
        p.hour > 23 || p.minute > 59 || p.second > 59)
        return std::nullopt;

    const qint64 days = daysFromCivil(p.year, p.month, p.day);
    // One day wider than the real limit, because an offset may still bring the instant back into
    // range. It also keeps the multiplications below within 64 bits; the exact limit is checked at
    // the end.
    if (days > 100'000'001 || days < -100'000'001) return std::nullopt;
    qint64 seconds =
        days * secondsPerDay + qint64(p.hour) * 3600 + qint64(p.minute) * 60 + p.second;

    if (p.hasZone && !p.offsetSign.isNull()) {
        if (p.offsetHours > 23 || p.offsetMinutes > 59) return std::nullopt;
        const qint64 offset = p.offsetHours * 3600 + p.offsetMinutes * 60;
        // A positive offset is ahead of UTC and is subtracted: 12:00+02:00 becomes 10:00 UTC.
        seconds -= p.offsetSign == u'-' ? -offset : offset;
    } else if (!p.hasZone) {
        seconds = localToInstant(seconds);
    }

    const qint64 result = seconds * microsPerSecond + micros;
    if (result > maxMicroseconds || result < -maxMicroseconds) return std::nullopt;
    return DateTime(result, p.hasZone);
}

} // namespace quenvo

#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace quenvo {

// An instant with microsecond resolution, marked as UTC or local time. The mark decides
// only how the instant is written and broken into fields; equality needs both to match.
class DateTime {
public:
    // Instants within 100,000,000 days of the epoch, as in ECMAScript.
    static constexpr qint64 maxMicroseconds = 8'640'000'000'000'000'000;

    struct Fields {
        int year;
        int month;
        int day;
        int hour;
        int minute;
        int second;
        int millisecond;
        int microsecond;
    };

    DateTime() = default;

    // Throws ArgumentError outside +-maxMicroseconds.
    static DateTime fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc = false);
    static DateTime now();
    static DateTime nowUtc();

    // The ISO-8601 forms we read: a date ([+-]YYYY[YY]-MM-DD, dashes optional), optionally
    // 'T' or ' ' and a time (HH, HH:MM, HH:MM:SS, with a '.' or ',' fraction, colons
    // optional), optionally 'Z' or a +-HH[:MM] offset. With a zone the result is UTC, without
    // one it is local time. Fractions beyond microseconds are cut off.
    static std::optional<DateTime> parseIso8601(QStringView text);

    qint64 microsecondsSinceEpoch() const { return _microseconds; }
    bool isUtc() const { return _isUtc; }

    DateTime toUtc() const { return {_microseconds, true}; }
    DateTime toLocal() const { return {_microseconds, false}; }
    DateTime addMicroseconds(qint64 microseconds) const;
    DateTime addSeconds(qint64 seconds) const;

    bool isBefore(const DateTime &other) const { return _microseconds < other._microseconds; }
    bool isAfter(const DateTime &other) const { return _microseconds > other._microseconds; }
    bool isAtSameMomentAs(const DateTime &other) const {
        return _microseconds == other._microseconds;
    }
    // Microseconds from this instant to `other` (negative when `other` is earlier).
    qint64 microsecondsTo(const DateTime &other) const {
        return other._microseconds - _microseconds;
    }

    // Broken into fields in its own zone (UTC or the system's local zone).
    Fields fields() const;

    // YYYY-MM-DDTHH:MM:SS.mmm, then uuu when the microseconds are not zero, then Z for UTC.
    // Years outside 0..9999 are written with a sign and six digits.
    QString toIso8601() const;

    friend bool operator==(const DateTime &, const DateTime &) = default;

private:
    DateTime(qint64 microseconds, bool isUtc)
        : _microseconds(microseconds)
        , _isUtc(isUtc) {}

    qint64 _microseconds = 0;
    bool _isUtc = true;
};

// The time source a service is given; tests pass a virtual one.
using Clock = std::function<DateTime()>;

inline Clock systemClock() {
    return [] { return DateTime::now(); };
}

} // namespace quenvo

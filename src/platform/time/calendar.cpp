/*
 * Converts between calendar fields, tick counts and text, and supplies the current time from the
 * system or from values set by hand. A DateTime stores ticks of 100 nanoseconds plus a kind;
 * calendar fields are worked out from the ticks on request. Building from fields and parsing text
 * both end in TryCreate, which checks the ranges. Conversions between local and universal time all
 * go through OffsetAt, so a zone offset set by hand affects each of them.
 */
#include "platform/time/calendar.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace Engine {

namespace {

// Shifts between the tick scale's day count and the 1970-based count that the civil-date functions
// use.
constexpr int64_t kDaysTo1970 = DateTime::UnixEpochTicks / TimeSpan::TicksPerDay;

// Days since 1970-01-01 from a proleptic Gregorian date, and back
// (H. Hinnant's civil-date algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps it out of the month formula.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of a year that starts on 1 March. From March on, month lengths repeat in groups of five
    // that add up to 153 days, which this integer formula reproduces.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01.
    // For 2000-03-01, era is 5 and doe is 0, so the result is 730485 - 719468 = 11017.
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year, month, day;
};

// Undoes DaysFromCivil step by step: 11017 becomes 730485, which is era 5 with doe 0, and so
// 2000-03-01.
Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out of the day count, so that dividing by 365 gives the right year even
    // on a leap day.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March as 0, so 10 and 11 are January and February, and the next line gives
    // those back to the following calendar year.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

Civil CivilOf(int64_t ticks) { return CivilFromDays(ticks / TimeSpan::TicksPerDay - kDaysTo1970); }

TimeSpan Scaled(double value, int64_t ticksPerUnit) {
    // The range is tested on the double before rounding, because llround has no defined result for
    // a value that does not fit. 1.5 seconds gives 15,000,000 ticks.
    double ticks = value * static_cast<double>(ticksPerUnit);
    // Anything past the whole date range cannot be added to any moment.
    if (!std::isfinite(ticks) || std::fabs(ticks) > static_cast<double>(DateTime::MaxTicks))
        throw std::out_of_range("time span out of range");
    return TimeSpan(std::llround(ticks));
}

void CheckTicks(int64_t ticks) {
    if (ticks < 0 || ticks > DateTime::MaxTicks) throw std::out_of_range("date-time out of range");
}

// The clock's state; atomics so that a callback on another thread may read the
// time while a test sets it.
constexpr int64_t kSystem = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> fixedUtcTicks{kSystem};
std::atomic<int64_t> fixedOffsetTicks{kSystem};

int64_t SystemUtcTicks() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return DateTime::UnixEpochTicks +
           std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(since).count();
}

// The offset depends on the moment, as daylight saving may apply. If the system cannot convert the
// time, the offset is 0 and local time equals universal time.
int64_t SystemOffsetTicks(int64_t utcTicks) {
    std::time_t t = static_cast<std::time_t>((utcTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    // tm_gmtoff is in seconds and positive east of Greenwich, so adding it to universal time gives
    // local time.
    return static_cast<int64_t>(local.tm_gmtoff) * TimeSpan::TicksPerSecond;
}

// An offset set by hand applies to every moment alike, with no daylight saving change.
int64_t OffsetAt(int64_t utcTicks) {
    int64_t fixed = fixedOffsetTicks.load();
    return fixed != kSystem ? fixed : SystemOffsetTicks(utcTicks);
}

// Makes zone conversions near either end of the range stop at the limit, where the DateTime
// constructor would throw.
int64_t ClampTicks(int64_t ticks) { return ticks < 0 ? 0 : ticks > DateTime::MaxTicks ? DateTime::MaxTicks : ticks; }

int64_t LocalToUtc(int64_t localTicks) {
    // The offset belongs to the universal moment, which is not known yet: guess
    // with the local value, then correct once (enough across a zone change).
    int64_t guess = ClampTicks(localTicks - OffsetAt(localTicks));
    // If the offset goes from one to two hours at 01:00 universal time, local 01:30 is first
    // guessed as 23:30 the day before; the offset valid there then gives 00:30.
    return ClampTicks(localTicks - OffsetAt(guess));
}

// Pads with zeros up to width; a longer value is written whole.
void Append(std::string& out, int value, int width) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%0*d", width, value);
    out.append(buf, static_cast<size_t>(n));
}

// at must not be past the end of s, or substr throws. A remainder shorter than the token just
// compares unequal.
bool StartsWith(std::string_view s, size_t at, std::string_view token) { return s.substr(at, token.size()) == token; }

}  // namespace

TimeSpan TimeSpan::FromDays(double v) { return Scaled(v, TicksPerDay); }
TimeSpan TimeSpan::FromHours(double v) { return Scaled(v, TicksPerHour); }
TimeSpan TimeSpan::FromMinutes(double v) { return Scaled(v, TicksPerMinute); }
TimeSpan TimeSpan::FromSeconds(double v) { return Scaled(v, TicksPerSecond); }
TimeSpan TimeSpan::FromMilliseconds(double v) { return Scaled(v, TicksPerMillisecond); }

// Every DateTime made from ticks passes this check, so the calendar functions can count on ticks
// that are not negative.
DateTime::DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) { CheckTicks(ticks); }

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind) {
    // TryCreate builds its result with the tick constructor, so the two do not call each other in
    // a circle.
    auto made = TryCreate(year, month, day, hour, minute, second, millisecond, kind);
    if (!made) throw std::out_of_range("date-time field out of range");
    *this = *made;
}

std::optional<DateTime> DateTime::TryCreate(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateTimeKind kind) {
    // The month is tested before DaysInMonth uses it. A second of 60 is refused, so leap seconds
    // cannot be expressed.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        return std::nullopt;
    int64_t days = DaysFromCivil(year, month, day) + kDaysTo1970;
    int64_t ticks = days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
                    second * TimeSpan::TicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
    return DateTime(ticks, kind);
}

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Returns 0 for a month outside 1 to 12. February has 29 days in 2000 but 28 in 1900, since a
// century year must divide by 400.
int DateTime::DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

DateTime DateTime::Now() { return WallClock::Now(); }
DateTime DateTime::UtcNow() { return WallClock::UtcNow(); }
DateTime DateTime::Today() { return WallClock::Now().Date(); }

int DateTime::Year() const { return CivilOf(ticks_).year; }
int DateTime::Month() const { return CivilOf(ticks_).month; }
int DateTime::Day() const { return CivilOf(ticks_).day; }

DateTime DateTime::Add(TimeSpan span) const {
    int64_t d = span.Ticks();
    // Compares the span with the room left on that side before adding, so a result outside the
    // range throws instead of being formed.
    if ((d > 0 && ticks_ > MaxTicks - d) || (d < 0 && ticks_ < -d)) throw std::out_of_range("date-time out of range");
    return DateTime(ticks_ + d, kind_);
}

// An unspecified kind is taken as universal here, whereas ToUniversalTime takes it as local.
// Calling both on such a value therefore shifts it twice.
DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    return DateTime(ClampTicks(ticks_ + OffsetAt(ticks_)), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    return DateTime(LocalToUtc(ticks_), DateTimeKind::Utc);
}

// Goes through ToUniversalTime, so an unspecified kind counts as local here, unlike in
// ToFileTimeUtc.
int64_t DateTime::ToFileTime() const { return ToUniversalTime().ToFileTimeUtc(); }

int64_t DateTime::ToFileTimeUtc() const {
    // Unspecified counts as universal here, as on the game's platform.
    int64_t utc = kind_ == DateTimeKind::Local ? LocalToUtc(ticks_) : ticks_;
    if (utc < FileTimeEpochTicks) throw std::out_of_range("date-time before the start of file time");
    return utc - FileTimeEpochTicks;
}

DateTime DateTime::FromFileTime(int64_t fileTime) { return FromFileTimeUtc(fileTime).ToLocalTime(); }

DateTime DateTime::FromFileTimeUtc(int64_t fileTime) {
    // Subtracts from the limit rather than adding to fileTime, which could overflow for a very
    // large input.
    if (fileTime < 0 || fileTime > MaxTicks - FileTimeEpochTicks) throw std::out_of_range("file time out of range");
    return DateTime(fileTime + FileTimeEpochTicks, DateTimeKind::Utc);
}

// Replaces known tokens and copies every other character as it is, so there is no way to quote a
// token. Case matters: "MM" is the month and "mm" the minute.
std::string DateTime::ToString(std::string_view format) const {
    Civil c = CivilOf(ticks_);
    std::string out;
    out.reserve(format.size() + 8);
    for (size_t i = 0; i < format.size();) {
        // Must be tested before "yy", which would otherwise match twice and print the short year
        // two times.
        if (StartsWith(format, i, "yyyy")) {
            Append(out, c.year, 4);
            i += 4;
        } else if (StartsWith(format, i, "yy")) {
            Append(out, c.year % 100, 2);
            i += 2;
        } else if (StartsWith(format, i, "MM")) {
            Append(out, c.month, 2);
            i += 2;
        } else if (StartsWith(format, i, "dd")) {
            Append(out, c.day, 2);
            i += 2;
        } else if (StartsWith(format, i, "HH")) {
            Append(out, Hour(), 2);
            i += 2;
        } else if (StartsWith(format, i, "hh")) {
            // On a 12-hour clock both midnight and noon read 12, and 13 becomes 01.
            Append(out, Hour() % 12 == 0 ? 12 : Hour() % 12, 2);
            i += 2;
        } else if (StartsWith(format, i, "mm")) {
            Append(out, Minute(), 2);
            i += 2;
        } else if (StartsWith(format, i, "ss")) {
            Append(out, Second(), 2);
            i += 2;
        } else {
            out += format[i];
            i += 1;
        }
    }
    return out;
}

// Walks format and text side by side. Fields missing from the format keep their defaults, so
// "HH:mm" gives a time on 1 January of year 1.
std::optional<DateTime> DateTime::TryParseExact(std::string_view text, std::string_view format, DateTimeKind kind) {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    size_t at = 0;
    // Reads exactly width ASCII digits, with no sign or spaces. On failure neither the position
    // nor the target changes.
    auto digits = [&](size_t width, int& into) {
        if (at + width > text.size()) return false;
        int v = 0;
        for (size_t k = 0; k < width; ++k) {
            char ch = text[at + k];
            if (ch < '0' || ch > '9') return false;
            v = v * 10 + (ch - '0');
        }
        into = v;
        at += width;
        return true;
    };
    for (size_t i = 0; i < format.size();) {
        bool ok;
        if (StartsWith(format, i, "yyyy")) {
            ok = digits(4, year);
            i += 4;
        } else if (StartsWith(format, i, "MM")) {
            ok = digits(2, month);
            i += 2;
        } else if (StartsWith(format, i, "dd")) {
            ok = digits(2, day);
            i += 2;
        } else if (StartsWith(format, i, "HH")) {
            ok = digits(2, hour);
            i += 2;
        } else if (StartsWith(format, i, "mm")) {
            ok = digits(2, minute);
            i += 2;
        } else if (StartsWith(format, i, "ss")) {
            ok = digits(2, second);
            i += 2;
        }
        // A two-digit year or a 12-hour field without AM/PM cannot be read back.
        else if (StartsWith(format, i, "yy") || StartsWith(format, i, "hh"))
            return std::nullopt;
        else {
            ok = at < text.size() && text[at] == format[i];
            at += 1;
            i += 1;
        }
        if (!ok) return std::nullopt;
    }
    // Text left over after the format ends is an error, not ignored.
    if (at != text.size()) return std::nullopt;
    // The fields have only been read as digits so far; TryCreate rejects impossible ones such as
    // 31 February.
    return TryCreate(year, month, day, hour, minute, second, 0, kind);
}

DateTime WallClock::UtcNow() {
    int64_t fixed = fixedUtcTicks.load();
    return DateTime(fixed != kSystem ? fixed : SystemUtcTicks(), DateTimeKind::Utc);
}

DateTime WallClock::Now() { return UtcNow().ToLocalTime(); }

// Stores the ticks without looking at the kind, so the value has to be in universal time already.
// The clock then stands still until it is advanced or set again.
void WallClock::SetUtcNow(DateTime utc) { fixedUtcTicks.store(utc.Ticks()); }

void WallClock::Advance(TimeSpan span) {
    // From the system clock, advancing first freezes it at the present.
    fixedUtcTicks.store(UtcNow().Add(span).Ticks());
}

void WallClock::UseSystemClock() { fixedUtcTicks.store(kSystem); }
void WallClock::SetTimeZoneOffset(TimeSpan offset) { fixedOffsetTicks.store(offset.Ticks()); }
void WallClock::UseSystemTimeZone() { fixedOffsetTicks.store(kSystem); }
TimeSpan WallClock::UtcOffset(DateTime utc) { return TimeSpan(OffsetAt(utc.Ticks())); }

void WallClock::Reset() {
    UseSystemClock();
    UseSystemTimeZone();
}

}  // namespace Engine

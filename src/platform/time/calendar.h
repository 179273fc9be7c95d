// The wall clock and the calendar: date-time values in 100-nanosecond ticks
// since 0001-01-01, file times, and the few fixed date texts the game reads and
// writes. The clock is the system's by default; tests fix the time and the
// zone so that day changes and cooldowns can be stepped without waiting.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

enum class DateTimeKind { Unspecified, Utc, Local };

// A signed duration in ticks.
class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}

    // Rounded to the nearest tick; throws std::out_of_range past the tick range.
    static TimeSpan FromDays(double days);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    constexpr int64_t Ticks() const { return ticks_; }
    double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }

    constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks_ + o.ticks_); }
    constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks_ - o.ticks_); }
    constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    int64_t ticks_ = 0;
};

// A moment from 0001-01-01 00:00:00 to 9999-12-31 23:59:59.9999999. The kind
// only says how to read the value; comparison and difference look at the ticks
// alone. Operations that would leave the range throw std::out_of_range.
class DateTime {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;
    // Ticks at 1601-01-01, the start of file time, and at 1970-01-01.
    static constexpr int64_t FileTimeEpochTicks = 504'911'232'000'000'000;
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

    // Texts: the fixed culture chosen for the game's "default" date-time text,
    // and the fixed forms the game names.
    static constexpr std::string_view InvariantFormat = "MM/dd/yyyy HH:mm:ss";
    static constexpr std::string_view DayFormat = "dd-MM-yyyy";
    static constexpr std::string_view ScreenshotFormat = "yyMMdd-hhmmss";
    static constexpr std::string_view SnapshotFormat = "yyyy-MM-dd_HH-mm-ss";

    constexpr DateTime() = default;
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);
    // The same without throwing: empty for a field out of range (30 February).
    static std::optional<DateTime> TryCreate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                             int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    // The wall clock's current local time, universal time and local midnight.
    static DateTime Now();
    static DateTime UtcNow();
    static DateTime Today();

    int64_t Ticks() const { return ticks_; }
    DateTimeKind Kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }
    // Midnight of the same day, same kind.
    DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

    DateTime Add(TimeSpan span) const;
    DateTime AddTicks(int64_t ticks) const { return Add(TimeSpan(ticks)); }
    DateTime AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }
    DateTime AddHours(double hours) const { return Add(TimeSpan::FromHours(hours)); }
    DateTime AddMinutes(double minutes) const { return Add(TimeSpan::FromMinutes(minutes)); }
    DateTime AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
    DateTime AddMilliseconds(double ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }

    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value.ticks_, kind); }
    // Unspecified reads as universal time for ToLocalTime and as local time for
    // ToUniversalTime, as the conversions of the game's platform did.
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;

    // File time: ticks since 1601-01-01 universal time. ToFileTime converts a
    // local (or unspecified) value first; FromFileTime gives local time.
    // A moment before 1601 throws std::out_of_range.
    int64_t ToFileTime() const;
    int64_t ToFileTimeUtc() const;
    static DateTime FromFileTime(int64_t fileTime);
    static DateTime FromFileTimeUtc(int64_t fileTime);

    // Fixed-width patterns made of yyyy, yy, MM, dd, HH (24-hour), hh (12-hour,
    // 01-12), mm, ss; every other character stands for itself.
    std::string ToString(std::string_view format) const;
    // The exact reverse for yyyy, MM, dd, HH, mm, ss and literal characters:
    // every field has exactly its width in digits, nothing may precede or
    // follow. Empty on any mismatch or an impossible date.
    static std::optional<DateTime> TryParseExact(std::string_view text, std::string_view format,
                                                 DateTimeKind kind = DateTimeKind::Unspecified);

    // "MM/dd/yyyy HH:mm:ss": the game's "default culture" text, fixed so that
    // a saved text reads back on any device.
    std::string ToInvariantString() const { return ToString(InvariantFormat); }
    static std::optional<DateTime> TryParseInvariant(std::string_view text,
                                                     DateTimeKind kind = DateTimeKind::Unspecified) {
        return TryParseExact(text, InvariantFormat, kind);
    }
    // "dd-MM-yyyy" to that day's local midnight.
    static std::optional<DateTime> TryParseDay(std::string_view text) {
        return TryParseExact(text, DayFormat, DateTimeKind::Local);
    }

    DateTime operator+(TimeSpan span) const { return Add(span); }
    DateTime operator-(TimeSpan span) const { return Add(-span); }
    TimeSpan operator-(DateTime other) const { return TimeSpan(ticks_ - other.ticks_); }
    bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
    std::strong_ordering operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

private:
    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// The source of "now". By default the system clock and the system's time zone
// (with its daylight-saving rules); tests fix either or both.
class WallClock {
public:
    static DateTime UtcNow();
    static DateTime Now();

    // Stops the clock at a universal moment (any kind is read as universal);
    // it moves only by Advance until UseSystemClock.
    static void SetUtcNow(DateTime utc);
    static void Advance(TimeSpan span);
    static void UseSystemClock();

    // A fixed offset of local time from universal time, with no daylight saving.
    static void SetTimeZoneOffset(TimeSpan offset);
    static void UseSystemTimeZone();
    // The offset of local time at a universal moment.
    static TimeSpan UtcOffset(DateTime utc);

    // Both back to the system.
    static void Reset();
};

}  // namespace Engine

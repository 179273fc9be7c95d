/*
 * Checks the calendar type and the clock it reads. A DateTime is a count of 100 ns ticks from 1
 * January of year 1 together with a kind, and the tests go from ticks to fields, text and file
 * times and back, looking at what each form loses and which input it refuses. WallClock supplies
 * the present moment and the zone offset; tests set both to get fixed answers, and conversions
 * between local and universal time depend on that offset. Equality looks at ticks alone, so kinds
 * are checked separately.
 */
#include "platform/time/calendar.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <stdexcept>

using namespace Engine;

namespace {

class CalendarTest : public ::testing::Test {
protected:
    // The clock and the offset are set through static calls, so a test that fixed them would
    // otherwise pass them on to the next one.
    void TearDown() override { WallClock::Reset(); }
};

DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return DateTime(y, mo, d, h, mi, s, 0, DateTimeKind::Utc);
}

}  // namespace

TEST_F(CalendarTest, TicksOfWellKnownMoments) {
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    EXPECT_EQ(DateTime(1601, 1, 1).Ticks(), DateTime::FileTimeEpochTicks);
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    // One millisecond is 10,000 ticks, so 999 ms into the last second still leaves 9,999 ticks
    // before the maximum.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks(), DateTime::MaxTicks - 9999);
    EXPECT_EQ(DateTime::MaxValue().Year(), 9999);
}

TEST_F(CalendarTest, FieldsRoundTripAcrossTheWholeRange) {
    // The fixed seed draws the same moments again on the next run, so a failure can be repeated.
    std::mt19937_64 rng(1234);
    std::uniform_int_distribution<int64_t> pick(0, DateTime::MaxTicks);
    for (int i = 0; i < 20000; ++i) {
        DateTime t(pick(rng));
        auto back =
            DateTime::TryCreate(t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second(), t.Millisecond());
        ASSERT_TRUE(back.has_value()) << t.Ticks();
        // The fields stop at milliseconds, so finer ticks are lost: 12,345 ticks come back as
        // 10,000.
        ASSERT_EQ(back->Ticks(), t.Ticks() - t.Ticks() % TimeSpan::TicksPerMillisecond);
    }
}

TEST_F(CalendarTest, InvalidFieldsAreRejected) {
    struct Case {
        int y, mo, d, h, mi, s;
        bool valid;
    };
    const Case cases[] = {
        {2024, 2, 29, 0, 0, 0, true},   {2023, 2, 29, 0, 0, 0, false},   {2000, 2, 29, 0, 0, 0, true},
        {1900, 2, 29, 0, 0, 0, false},  {2023, 4, 31, 0, 0, 0, false},   {2023, 13, 1, 0, 0, 0, false},
        {0, 1, 1, 0, 0, 0, false},      {10000, 1, 1, 0, 0, 0, false},   {2023, 1, 1, 24, 0, 0, false},
        {2023, 1, 1, 23, 60, 0, false}, {2023, 1, 1, 23, 59, 60, false}, {2023, 1, 0, 0, 0, 0, false},
    };
    // 2000 is a leap year because 400 divides it, while 1900 is not. Second 60 is refused, so leap
    // seconds cannot be expressed. TryCreate answers a bad field with an empty result where the
    // constructor throws, so both are tried on the same row.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s);
        EXPECT_EQ(DateTime::TryCreate(c.y, c.mo, c.d, c.h, c.mi, c.s).has_value(), c.valid);
        if (!c.valid) {
            EXPECT_THROW(DateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), std::out_of_range);
        }
    }
}

TEST_F(CalendarTest, ArithmeticAndDifferences) {
    DateTime t(2023, 12, 31, 23, 30, 0);
    EXPECT_EQ(t.AddHours(1), DateTime(2024, 1, 1, 0, 30, 0));
    EXPECT_EQ(t.AddDays(-365).Year(), 2022);
    // 1.5 minutes are 90 s, so 23:30:00 becomes 23:31:30.
    EXPECT_EQ(t.AddMinutes(1.5).Second(), 30);
    EXPECT_EQ(t.AddSeconds(0.25).Millisecond(), 250);
    EXPECT_EQ(t.Date(), DateTime(2023, 12, 31));
    EXPECT_EQ(t.TimeOfDay().TotalMinutes(), 23 * 60 + 30);

    TimeSpan d = DateTime(2024, 3, 2, 6, 0, 0) - DateTime(2024, 2, 28, 6, 0, 0);  // a leap day between
    // From 28 February to 2 March is three days in 2024, hence 72 hours; without the leap day it
    // would be 48. The totals give the whole span in one unit, not the part left over from larger
    // units.
    EXPECT_EQ(d.TotalHours(), 72);
    EXPECT_EQ(d.TotalMinutes(), 72 * 60);
    EXPECT_EQ(d.TotalSeconds(), 72 * 3600);
    EXPECT_EQ((DateTime(2024, 1, 1) - DateTime(2024, 1, 2)).TotalDays(), -1);
    EXPECT_LT(t.Date(), t);  // the date part is earlier on the same day

    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), std::out_of_range);
    EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), std::out_of_range);
    // So large a value has to be checked while it is still a double, because converting it to an
    // integer first would be undefined behaviour.
    EXPECT_THROW(t.AddDays(1e300), std::out_of_range);
}

TEST_F(CalendarTest, ComparisonIgnoresTheKind) {
    DateTime a(2024, 5, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    DateTime b(2024, 5, 1, 12, 0, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(a, b);
    EXPECT_EQ(DateTime::SpecifyKind(a, DateTimeKind::Local).Kind(), DateTimeKind::Local);
}

TEST_F(CalendarTest, FixedClockAndZone) {
    WallClock::SetUtcNow(Utc(2024, 3, 10, 23, 30));
    WallClock::SetTimeZoneOffset(TimeSpan::FromHours(1));
    EXPECT_EQ(WallClock::UtcNow(), Utc(2024, 3, 10, 23, 30));
    EXPECT_EQ(WallClock::UtcNow().Kind(), DateTimeKind::Utc);
    DateTime local = DateTime::Now();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(local, DateTime(2024, 3, 11, 0, 30, 0));
    // Local midnight is the next day already; as a file time it is 23:00 universal.
    EXPECT_EQ(DateTime::Today(), DateTime(2024, 3, 11));
    EXPECT_EQ(DateTime::Today().ToFileTime(), Utc(2024, 3, 10, 23, 0).Ticks() - DateTime::FileTimeEpochTicks);

    WallClock::Advance(TimeSpan::FromHours(24));
    EXPECT_EQ(DateTime::Now(), DateTime(2024, 3, 12, 0, 30, 0));
    WallClock::SetTimeZoneOffset(TimeSpan::FromMinutes(-330));
    // The new offset applies to the moment the clock holds, 23:30 universal on the 11th; less 5 h
    // 30 min that is 18:00. Changing the zone does not move the clock itself.
    EXPECT_EQ(DateTime::Now(), DateTime(2024, 3, 11, 18, 0, 0));
}

TEST_F(CalendarTest, DefaultClockIsTheSystemClock) {
    int64_t system = static_cast<int64_t>(std::time(nullptr));
    int64_t ours = (WallClock::UtcNow().Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
    // The two clocks are read one after the other and in whole seconds, so a small difference is
    // allowed.
    EXPECT_LE(std::llabs(ours - system), 2);
    // Advancing the system clock freezes it there.
    DateTime later = WallClock::UtcNow() + TimeSpan::FromDays(2);
    WallClock::Advance(TimeSpan::FromDays(2));
    EXPECT_LE(std::llabs((WallClock::UtcNow() - later).TotalSeconds()), 2);
}

TEST_F(CalendarTest, ConversionsBetweenLocalAndUniversal) {
    WallClock::SetTimeZoneOffset(TimeSpan::FromHours(3));
    DateTime unspecified(2024, 6, 1, 12, 0, 0);
    // Unspecified reads as universal going local, as local going universal.
    EXPECT_EQ(unspecified.ToLocalTime(), DateTime(2024, 6, 1, 15, 0, 0));
    EXPECT_EQ(unspecified.ToUniversalTime(), DateTime(2024, 6, 1, 9, 0, 0));
    EXPECT_EQ(unspecified.ToUniversalTime().Kind(), DateTimeKind::Utc);
    DateTime utc = Utc(2024, 6, 1, 12);
    EXPECT_EQ(utc.ToUniversalTime(), utc);
    EXPECT_EQ(utc.ToLocalTime().ToUniversalTime(), utc);
    // Near the ends of the range a conversion stays in range.
    EXPECT_EQ(DateTime::SpecifyKind(DateTime::MaxValue(), DateTimeKind::Utc).ToLocalTime(), DateTime::MaxValue());
}

TEST_F(CalendarTest, FileTimeBothWays) {
    WallClock::SetTimeZoneOffset(TimeSpan::FromHours(2));
    DateTime local(2024, 1, 1, 2, 0, 0, 0, DateTimeKind::Local);
    // 02:00 at an offset of two hours is midnight universal, so the local and the universal form
    // of this moment must give one file time.
    int64_t ft = local.ToFileTime();
    EXPECT_EQ(ft, Utc(2024, 1, 1).Ticks() - DateTime::FileTimeEpochTicks);
    EXPECT_EQ(ft, Utc(2024, 1, 1).ToFileTime());
    EXPECT_EQ(DateTime::FromFileTime(ft), local);
    EXPECT_EQ(DateTime::FromFileTime(ft).Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTime::FromFileTimeUtc(ft), Utc(2024, 1, 1));
    EXPECT_EQ(DateTime::FromFileTimeUtc(ft).Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::FromFileTimeUtc(0), DateTime(1601, 1, 1));
    // A cooldown of 30 s in file-time units.
    EXPECT_EQ(local.AddSeconds(30).ToFileTime() - ft, 30 * 10'000'000LL);

    // File time counts from 1601, so a negative count and a date in 1600 are both refused. The
    // largest 64-bit count lies far past year 9999, and adding the 1601 offset to it would
    // overflow unless the range is checked first.
    EXPECT_THROW(DateTime::FromFileTime(-1), std::out_of_range);
    EXPECT_THROW(DateTime::FromFileTimeUtc(INT64_MAX), std::out_of_range);
    EXPECT_THROW(Utc(1600, 12, 31).ToFileTime(), std::out_of_range);
}

TEST_F(CalendarTest, ExactDayParse) {
    struct Case {
        const char* text;
        bool ok;
        int y = 0, m = 0, d = 0;
    };
    const Case cases[] = {
        {"24-10-2023", true, 2023, 10, 24},
        {"02-11-2023", true, 2023, 11, 2},
        {"29-02-2024", true, 2024, 2, 29},
        {"4-10-2023", false},
        {"", false},
        {"24-10-2023 ", false},
        {" 24-10-2023", false},
        {"31-02-2023", false},
        {"24/10/2023", false},
        {"2a-10-2023", false},
        {"24-10-23", false},
        {"00-10-2023", false},
        {"24-10-20231", false},
    };
    // The form is day, month and four-digit year with leading zeros, joined by hyphens and with no
    // blanks around it. 31-02-2023 has the right shape and still fails, because there is no such
    // day.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto day = DateTime::TryParseDay(c.text);
        ASSERT_EQ(day.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(*day, DateTime(c.y, c.m, c.d));
        EXPECT_EQ(day->Kind(), DateTimeKind::Local);
    }
}

TEST_F(CalendarTest, InvariantTextRoundTripsAndRejectsOtherText) {
    DateTime t(2024, 7, 4, 21, 5, 9, 500, DateTimeKind::Utc);
    EXPECT_EQ(t.ToInvariantString(), "07/04/2024 21:05:09");
    // The text holds whole seconds, so the 500 ms do not come back, and it holds no kind, so the
    // caller has to state it.
    auto back = DateTime::TryParseInvariant(t.ToInvariantString(), DateTimeKind::Utc);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, DateTime(2024, 7, 4, 21, 5, 9));
    EXPECT_EQ(back->Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::MinValue().ToInvariantString(), "01/01/0001 00:00:00");

    // The month comes first, so 13/01/2024 asks for month 13. Other rows lack the time, carry
    // extra text or use another layout, and none of them is read leniently.
    for (const char* bad : {"", "garbage", "13/01/2024 00:00:00", "01/01/2024 24:00:00", "7/4/2024 9:05:09 PM",
                            "07/04/2024", "07/04/2024 21:05:09Z", "04.07.2024 21:05:09"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DateTime::TryParseInvariant(bad).has_value());
    }
}

TEST_F(CalendarTest, FileNameStamps) {
    struct Case {
        int h;
        const char* stamp;
    };
    // The 12-hour clock without AM/PM: midnight and noon both read 12.
    const Case cases[] = {{0, "240105-120509"},
                          {9, "240105-090509"},
                          {12, "240105-120509"},
                          {13, "240105-010509"},
                          {23, "240105-110509"}};
    for (const Case& c : cases) {
        // 1 and 13 share a stamp just as 0 and 12 do, so a stamp does not identify one moment.
        EXPECT_EQ(DateTime(2024, 1, 5, c.h, 5, 9).ToString(DateTime::ScreenshotFormat), c.stamp) << c.h;
    }
    EXPECT_EQ(DateTime(2024, 1, 5, 13, 5, 9).ToString(DateTime::SnapshotFormat), "2024-01-05_13-05-09");
    EXPECT_EQ(DateTime(2009, 1, 5).ToString("yy"), "09");
    // A two-digit year or a 12-hour field cannot be read back unambiguously.
    EXPECT_FALSE(DateTime::TryParseExact("240105-010509", DateTime::ScreenshotFormat).has_value());
    // Four year digits and a 24-hour field lose nothing down to the second, so this form can be
    // read back.
    auto snap = DateTime::TryParseExact("2024-01-05_13-05-09", DateTime::SnapshotFormat);
    ASSERT_TRUE(snap.has_value());
    EXPECT_EQ(*snap, DateTime(2024, 1, 5, 13, 5, 9));
}

/*
 * Checks the small global helpers on a running engine: pausing, screenshots, cooldown arithmetic,
 * curves and geometry, file helpers and the profiler. The tests lean on the fixture's engine and
 * on a wall clock they set by hand, so time-based results are exact and repeatable. Much of the
 * helpers' state is static, and therefore one test sets it, restarts the runtime and expects
 * defaults again. The cooldown tests work in file-time ticks of 100 ns and probe one tick on
 * either side of a limit.
 */
#include "core/dev_tools.h"
#include "core/game_manager.h"
#include "core/gameplay_utils.h"
#include "core/persistant_data.h"
#include "platform/storage.h"
#include "platform/time/calendar.h"
#include "support/engine_fixture.h"

#include <climits>

using namespace Game::GlobalComponent;

namespace {

class UtilitiesTest : public TestSupport::EngineTest {};

TEST_F(UtilitiesTest, PauseTwiceKeepsTheFirstScale) {
    Engine::Time::SetTimeScale(0.5f);
    GameplayUtils::PauseGame();
    // A second pause must not store the scale again, or it would capture the paused scale and the
    // 0.5 to restore would be lost.
    GameplayUtils::PauseGame();
    EXPECT_TRUE(GameplayUtils::OnPause());
    EXPECT_TRUE(SoundManager::GameSoundMuted());
    GameplayUtils::ResumeGame();
    EXPECT_EQ(Engine::Time::TimeScale(), 0.5f);
    EXPECT_FALSE(SoundManager::GameSoundMuted());
}

// Each of these lasts one run; a fresh runtime is a fresh run.
TEST_F(UtilitiesTest, RunStateStartsFreshInTheNextRuntime) {
    Engine::Time::SetTimeScale(0.5f);
    GameplayUtils::PauseGame();
    LoadData::mainJsonString = "{}";
    GameManager::ShowDebugs = true;
    Profiler::Start("segment");

    RestartRuntime();

    EXPECT_FALSE(SoundManager::GameSoundMuted());
    // Resuming without a pause in this run exposes whichever scale is remembered: 0.5 would mean
    // the value had survived the restart.
    GameplayUtils::ResumeGame();
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);  // not the scale remembered by the earlier run
    EXPECT_FALSE(LoadData::mainJsonString);
    EXPECT_FALSE(GameManager::ShowDebugs);
    EXPECT_TRUE(Profiler::GetResults().empty());
}

TEST_F(UtilitiesTest, ScreenshotNamesUseTheTwentyFourHourClock) {
    // With a zero offset, local time equals UTC, so the expected names do not depend on the
    // machine's time zone.
    Engine::WallClock::SetTimeZoneOffset(Engine::TimeSpan(0));
    Engine::WallClock::SetUtcNow(Engine::DateTime(2024, 3, 9, 2, 4, 5, 0, Engine::DateTimeKind::Utc));
    std::string morning = GameplayUtils::ScreenshotPath();
    // Twelve hours turn 02:04:05 into 14:04:05. A twelve-hour clock would print 02 for both, and
    // the later picture would take the earlier one's name.
    Engine::WallClock::Advance(Engine::TimeSpan::FromHours(12));
    std::string evening = GameplayUtils::PerformScreenshot();
    // The persistent path followed by "/screen-...", whatever the path ends in.
    const std::string& folder = Engine::Storage::PersistentDataPath();
    EXPECT_EQ(morning, folder + "/screen-1920x1080-240309-020405.png");
    EXPECT_EQ(evening, folder + "/screen-1920x1080-240309-140405.png");
    EXPECT_TRUE(Engine::Storage::FileExists(evening));
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Screenshot saved to location: " + evening));
}

TEST_F(UtilitiesTest, Cooldowns) {
    Engine::WallClock::SetUtcNow(Engine::DateTime(2024, 1, 1, 12, 0, 0, 0, Engine::DateTimeKind::Utc));
    int64_t now = Engine::DateTime::Now().ToFileTime();
    EXPECT_FALSE(TimeManager::OnCoolDown(now, 0));
    EXPECT_TRUE(TimeManager::OnCoolDown(now, 1));
    int64_t start = now - static_cast<int64_t>(29.4 * 1e7);  // 30.6 s left of 60
    // The 30.6 seconds left are cut to 30; rounding would give 31.
    EXPECT_EQ(TimeManager::RemainingCooldawn(start, 60), 30);
    // A cooldown beyond the int range, or not a number, converts without undefined behaviour.
    EXPECT_EQ(TimeManager::RemainingCooldawn(now, 3e38f), INT_MAX);
    EXPECT_EQ(TimeManager::RemainingCooldawn(now, NAN), 0);
    // A day here means 24 hours elapsed, not a new calendar date: one tick less than a day before
    // noon is already yesterday, yet it does not count.
    EXPECT_TRUE(TimeManager::AnotherDay(now - Engine::TimeSpan::TicksPerDay));
    EXPECT_FALSE(TimeManager::AnotherDay(now - Engine::TimeSpan::TicksPerDay + 1));
}

// Today's file times are 16 ticks apart as doubles; the boundaries hold to the tick.
TEST_F(UtilitiesTest, CooldownBoundariesHoldToTheTick) {
    Engine::WallClock::SetUtcNow(Engine::DateTime(2024, 1, 1, 12, 0, 0, 0, Engine::DateTimeKind::Utc));
    const int64_t now = Engine::DateTime::Now().ToFileTime();
    struct Case {
        int64_t elapsedTicks;
        float cooldown;
        bool onCooldown;
        int remaining;
    };
    // The cooldown ends at equality, so 10,000,000 ticks into 1 s is over. The remaining seconds
    // are truncated towards zero: one tick left gives 0 although the cooldown still runs,
    // 300,000,001 ticks left give 30 and 299,999,999 give 29. One tick past the end also gives 0,
    // where rounding down would give -1.
    const Case cases[] = {
        {10'000'000 - 1, 1, true, 0},    {10'000'000, 1, false, 0},
        {1'000'000, 0.1f, true, 0},  // 0.1f is a little over a million ticks
        {1'000'001, 0.1f, false, 0},     {300'000'000 - 1, 60, true, 30},
        {300'000'000 + 1, 60, true, 29}, {600'000'000 + 1, 60, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsedTicks << " ticks into " << c.cooldown << " s");
        EXPECT_EQ(TimeManager::OnCoolDown(now - c.elapsedTicks, c.cooldown), c.onCooldown);
        EXPECT_EQ(TimeManager::RemainingCooldawn(now - c.elapsedTicks, c.cooldown), c.remaining);
    }
    // Start times read from a save that never set them, or from a damaged one.
    EXPECT_FALSE(TimeManager::OnCoolDown(0, 60));
    // Counting from file time zero, in 1601, some 13 billion seconds have passed, so the negative
    // remainder does not fit an int and is clamped to its minimum.
    EXPECT_EQ(TimeManager::RemainingCooldawn(0, 60), std::numeric_limits<int>::min());
    // Subtracting this start from the present would overflow 64 bits; the answer must still be
    // that a day has passed.
    EXPECT_TRUE(TimeManager::AnotherDay(std::numeric_limits<int64_t>::min()));
    EXPECT_TRUE(TimeManager::OnCoolDown(std::numeric_limits<int64_t>::max(), 1));
}

TEST_F(UtilitiesTest, CurvesRandomAndGeometry) {
    EXPECT_FLOAT_EQ(Interpolation::LerpS(0.0f, 10.0f, 0.5f), 5.0f);
    // LerpS3 runs from its second argument to its first: 0 gives 8 and 1 gives 2.
    EXPECT_FLOAT_EQ(Interpolation::LerpS3(2.0f, 8.0f, 0.0f), 8.0f);
    EXPECT_FLOAT_EQ(Interpolation::LerpS3(2.0f, 8.0f, 1.0f), 2.0f);
    EXPECT_EQ(NormalRandom::Range({1, 0, 100, 101}, 20), 0.0f);
    EXPECT_EQ(NormalRandom::Range({1, 0, -100, 100}, 0), 0.0f);
    Engine::Rect rc = Engine::Rect::MinMaxRect(0, 0, 10, 10);
    // Both edges meet at (10, 10), so x is 10 whichever edge is tried first.
    Engine::Vector3 hit =
        FastMath::LineIntersectionRect({5, 5, 0}, {15, 15, 0}, rc);  // crosses right and top at a corner
    EXPECT_FLOAT_EQ(hit.x, 10);
    // At x = 10 the segment is at y = 7.33, inside the right edge; it reaches y = 10 only at x =
    // 15.7, beyond the top edge.
    Engine::Vector3 right = FastMath::LineIntersectionRect({5, 5, 0}, {20, 12, 0}, rc);
    EXPECT_FLOAT_EQ(right.x, 10);
    // A segment wholly inside crosses no edge, which is reported as the zero vector.
    EXPECT_EQ(FastMath::LineIntersectionRect({1, 1, 0}, {2, 2, 0}, rc), Engine::Vector3::Zero());
    EXPECT_TRUE(FastMath::PointInRect({10, 0, 0}, rc));
}

TEST_F(UtilitiesTest, FilesAndStopwatches) {
    std::string a = DataFolder() + "/a.TXT", b = DataFolder() + "/b.txt";
    IO::WriteTextFile(a, "one");
    IO::WriteTextFile(b, "two");
    // With false as the last argument an existing target is refused and left as it was.
    EXPECT_FALSE(IO::CopyFile(a, b, false));
    EXPECT_EQ(IO::ReadTextFile(b), "two");
    EXPECT_EQ(IO::ReadTextFile(a), "one");
    // A missing file gives no value, which keeps it apart from an empty one.
    EXPECT_EQ(IO::ReadTextFile(DataFolder() + "/none"), std::nullopt);
    EXPECT_EQ(IO::GetExtension(a), ".txt");
    EXPECT_EQ(IO::ConvertFileSeparators("a\\b\\c"), "a/b/c");
    // The second argument is a bare name; the file stays in its folder.
    IO::RenameFile(a, "c.txt");
    EXPECT_TRUE(IO::FileExists(DataFolder() + "/c.txt"));
    Profiler::Start("k");
    Profiler::Stop("k");
    ASSERT_EQ(Profiler::GetResults().size(), 1u);
    EXPECT_NE(Profiler::GetResults()[0].find(" [ms] | "), std::string::npos);
}

}  // namespace

/*
 * Tests the daily reward calendar, the video that pays extra gems and the row of bonus tiles. The
 * calendar tests move a clock they set themselves and then reopen the calendar, so its day is
 * worked out again from the date and claim flags held in Preferences. The tile tests start from
 * the bonus index in the save store, the same value that a claim in the calendar moves on. Both
 * fixtures create the save store before they add any component that uses it.
 */
#include "core/base_profile.h"
#include "platform/ads.h"
#include "platform/storage.h"
#include "platform/time/calendar.h"
#include "platform/ui.h"
#include "services/ads_controller.h"
#include "services/files_ads_manager.h"
#include "services/rewarded_grant.h"
#include "support/advert_fixture.h"
#include "support/game_fixture.h"
#include "ui/daily_bonuses_manager.h"
#include "ui/daily_reward_system.h"
#include "ui/player_info_manager.h"

using Engine::DateTime;
using Engine::Preferences;
using Engine::WallClock;
using Game::Character::PlayerInfoManager;

namespace {

// Noon, with the zone offset held at zero, is what makes the first claim save exactly "03/10/2026
// 12:00:00".
const DateTime kStart(2026, 3, 10, 12, 0, 0);

class DailyRewardTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // A zero offset makes local time equal UTC, so the saved dates don't depend on the zone of
        // the machine running the tests.
        WallClock::SetTimeZoneOffset(Engine::TimeSpan(0));
        WallClock::SetUtcNow(kStart);
        MakeSaveStore();
        Make("Economy")->AddComponent<PlayerInfoManager>();
    }
    // A calendar with day views, as the menu holds it.
    DailyRewardSystem* Open() {
        // Calling Open again acts like coming back to the menu: the old calendar is destroyed at
        // once, so the new one has to take its state from Preferences instead of from a live
        // object.
        if (DailyRewardSystem* live = DailyRewardSystem::instance()) {
            Engine::DestroyImmediate(live->GetGameObject());
        }
        Engine::GameObject* go = Make("Calendar");
        // The calendar stays inactive while it is wired, so that its start-up code runs with the
        // prefab, the parent and the bonuses already in place.
        go->SetActive(false);
        auto* calendar = go->AddComponent<DailyRewardSystem>();
        Engine::GameObject* prefab = Make("Day");
        prefab->SetActive(false);
        auto* day = prefab->AddComponent<DayUI>();
        day->claimButton = Make("Claim", &prefab->transform())->AddComponent<Engine::Button>();
        calendar->dayPrefab = prefab;
        calendar->daysParent = &Make("Days")->transform();
        calendar->GemsRewardObj = Make("Gems");
        calendar->Bonuses.resize(7);
        go->SetActive(true);
        Frame();
        return calendar;
    }
    void Later(double hours) { WallClock::Advance(Engine::TimeSpan::FromHours(hours)); }
    // Lists the days that are open and unclaimed. Days count from 1 but claimedDays from 0, hence
    // d - 1. This is wider than what ClaimReward accepts: at day 3 with day 1 claimed it gives 2
    // and 3, yet a claim for 2 is refused.
    static std::vector<int> Claimable(DailyRewardSystem* c) {
        std::vector<int> days;
        for (int d = 1; d <= c->totalDays; ++d)
            if (c->currentDay >= d && !c->claimedDays[static_cast<size_t>(d - 1)]) days.push_back(d);
        return days;
    }
};

TEST_F(DailyRewardTest, ADayOpensTwentyFourHoursAfterTheLastClaimOneDayPerCheck) {
    DailyRewardSystem* c = Open();
    EXPECT_EQ(c->currentDay, 1);
    EXPECT_TRUE(DailyRewardSystem::DailyRewardAvailable());
    EXPECT_EQ(Preferences::GetString("LastClaimedDate"), "");  // first run: now, not saved yet
    c->ClaimReward(1);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Claimed reward for day 1"));
    // The flag keys count from 0, so day 1 is stored under "claimed0".
    EXPECT_EQ(Preferences::GetInt("claimed0"), 1);
    EXPECT_EQ(Preferences::GetString("LastClaimedDate"), "03/10/2026 12:00:00");
    EXPECT_EQ(Game::GlobalComponent::BaseProfile::ResolveValue<int32_t>("BonusIndex", 0), 1);
    EXPECT_TRUE(c->GemsRewardObj->ActiveSelf());

    struct Case {
        const char* what;
        // Added to the clock as the previous row left it, so the rows must stay in order: 23.99
        // and then 0.01 hours make up the 24 that open day 2.
        double hours;
        int day;
    };
    // After the last row the clock is still 24 + 120 - 48 = 96 hours past the claim, yet the day
    // stays at 3. The wait is therefore no longer counted from that claim once later days have
    // opened.
    const Case cases[] = {
        {"23.99 h later", 23.99, 1},
        {"24 h", 0.01, 2},
        {"five days away: one day on", 5 * 24, 3},
        {"the clock set back", -48, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Later(k.hours);
        c = Open();
        EXPECT_EQ(c->currentDay, k.day);
    }
    // A missed day shows both, but only the current one can be claimed.
    EXPECT_EQ(Claimable(c), (std::vector<int>{2, 3}));
    c->ClaimReward(2);
    EXPECT_FALSE(Log().Contains(Engine::LogLevel::Info, "Claimed reward for day 2"));
    c->ClaimReward(3);
    c->ClaimReward(3);  // claimed: ignored
    EXPECT_EQ(Claimable(c), (std::vector<int>{2}));
}

TEST_F(DailyRewardTest, AfterDaySevenTheCycleResetsAndAnUnreadableDateCountsAsLongAgo) {
    // The state is written straight to Preferences and must be there before Open reads it.
    Preferences::SetInt("CurrentDay", 7);
    Preferences::SetString("LastClaimedDate", "not a date");
    // Sets the flags of days 1 to 6 and leaves day 7 unclaimed, so the reset has to come from the
    // day count and not from a full set of claims.
    for (int i = 0; i < 6; ++i) Preferences::SetInt("claimed" + std::to_string(i), 1);
    DailyRewardSystem* c = Open();  // the unreadable date: day 8, reset to 1
    EXPECT_EQ(c->currentDay, 1);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Reward cycle reset!"));
    EXPECT_FALSE(Preferences::HasKey("claimed0"));
    c->ClaimReward(1);
    // The claim replaced the unreadable date with a real one, so the plain 24-hour rule applies
    // again.
    Later(24);
    EXPECT_EQ(Open()->currentDay, 2);
}

TEST_F(DailyRewardTest, TheExtraGemsArePaidForTheCalendarsOwnVideo) {
    TestSupport::MakeAdvertContainer(*this);
    // Gives the advert container 1.6 seconds of frames before the calendar asks it for a video.
    Frames(16, 0.1);
    DailyRewardSystem* c = Open();
    c->ClaimReward(1);
    c->AddExtraGemButton();
    // The grant is recorded when the button is pressed, before any gem is paid. The 6.2 seconds of
    // frames below let the video finish, after which the 50 gems are there and the record is back
    // to Nothing.
    EXPECT_EQ(RewardedGrant::Stored(), DailyRewardSystem::ExtraGemsCode);
    Frames(62, 0.1);
    EXPECT_EQ(PlayerInfoManager::Gems(), 50);
    EXPECT_EQ(RewardedGrant::Stored(), RewardedGrant::Nothing);
    EXPECT_TRUE(c->RewardPanelShown);
    EXPECT_FALSE(c->GemsRewardObj->ActiveSelf());
}

}  // namespace

namespace {

class DailyTilesTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
    }
    DailyRewardWindow* Tile(int index) {
        Engine::GameObject* go = Make("Tile" + std::to_string(index));
        go->SetActive(false);
        auto* tile = go->AddComponent<DailyRewardWindow>();
        tile->windowIndex = index;
        tile->checkIcon = Make("Check", &go->transform());
        tile->maskPanel = Make("Mask", &go->transform());
        tile->backgroundImage = Make("Background", &go->transform())->AddComponent<Engine::Image>();
        tile->onSprite = &on;
        tile->offSprite = &off;
        go->SetActive(true);
        return tile;
    }
    // Both halves must hold: a tile with its check shown but its mask still up does not count as
    // lit.
    static bool Lit(const DailyRewardWindow* tile) {
        return tile->checkIcon->ActiveSelf() && !tile->maskPanel->ActiveSelf();
    }
    Engine::Sprite on, off;
};

// Tiles up to the saved bonus index are lit; the index is read only in the
// menu (build index 1), elsewhere it reads 0.
TEST_F(DailyTilesTest, TilesUpToTheSavedBonusIndexAreLit) {
    // StoreValue takes the value first and the key second. The index and the active scene must
    // both be set before the manager is added, as the checks follow with no frame in between.
    Game::GlobalComponent::BaseProfile::StoreValue<int32_t>(2, "BonusIndex");
    Engine::SceneManager::SetActiveScene(Rt().CreateScene("Menu", 1));
    auto* bonuses = Make("Bonuses")->AddComponent<DailyBonusesManager>();
    ASSERT_TRUE(bonuses->inited);
    EXPECT_EQ(bonuses->currentBonusIndex, 2);
    EXPECT_EQ(DailyBonusesManager::instance(), bonuses);
    const std::pair<int, bool> cases[] = {{0, true}, {2, true}, {3, false}};
    for (auto [index, lit] : cases) {
        DailyRewardWindow* tile = Tile(index);
        EXPECT_EQ(Lit(tile), lit) << index;
        EXPECT_EQ(tile->backgroundImage->GetSprite(), lit ? &on : &off) << index;
        EXPECT_EQ(tile->maskPanel->ActiveSelf(), !lit) << index;
    }
    // The tile checks again each time it is shown.
    DailyRewardWindow* third = Tile(3);
    bonuses->currentBonusIndex = 3;
    third->gameObject().SetActive(false);
    third->gameObject().SetActive(true);
    EXPECT_TRUE(Lit(third));

    // Removes the menu's manager first, so the one made in the next scene is alone.
    Engine::DestroyImmediate(bonuses->GetGameObject());
    Engine::SceneManager::SetActiveScene(Rt().CreateScene("Game", 2));
    auto* outside = Make("Bonuses")->AddComponent<DailyBonusesManager>();
    EXPECT_FALSE(outside->inited);
    // The store still holds 2, but the manager outside the menu works with 0, so tile 0 is lit and
    // tile 1 is not.
    EXPECT_TRUE(Lit(Tile(0)));
    EXPECT_FALSE(Lit(Tile(1)));
}

TEST_F(DailyTilesTest, TheResetLetsTheBonusesPanelOpenAgain) {
    // Starts from 1 so that the 0 read below can only come from the reset, which has done its work
    // within one frame.
    Game::GlobalComponent::BaseProfile::StoreValue<int32_t>(1, "FirstTimeDailyReward");
    Make("Reset")->AddComponent<DailyRewardReset>();
    Frame();
    EXPECT_EQ(Game::GlobalComponent::BaseProfile::GetValue<int32_t>("FirstTimeDailyReward"), 0);
}

}  // namespace

/*
 * Tests the player's saved values, the listeners attached to them and the level-ups that
 * experience brings. The tests change a live value and compare it with the copy in the save store,
 * as the two drift apart between saves. The fixture creates the economy and the level manager on
 * first use. A test that wants stored starting values must therefore write them before it calls
 * Economy() or Levels(), which is when they are loaded.
 */
#include "core/base_profile.h"
#include "core/game_manager.h"
#include "platform/storage.h"
#include "quests/game_event_manager.h"
#include "quests/qwest_profile.h"
#include "support/engine_fixture.h"
#include "ui/player_info_manager.h"

#include <climits>

using namespace Game::Character;
using Game::Character::Stats::LevelManager;
using Game::GlobalComponent::BaseProfile;
using Game::GlobalComponent::PersistantData;
using T = PlayerInfoType;

namespace {

class EconomyTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Make("Store")->AddComponent<PersistantData>();
    }
    // Creates the manager on the first call and returns the same one afterwards, so a test can
    // fill the store beforehand.
    PlayerInfoManager& Economy() {
        if (!PlayerInfoManager::HasInstance()) Make("Economy")->AddComponent<PlayerInfoManager>();
        return PlayerInfoManager::Instance();
    }
    // The economy comes first because the level manager works out its next threshold from the
    // player's level.
    LevelManager& Levels() {
        Economy();
        if (!LevelManager::HasInstance()) Make("Levels")->AddComponent<LevelManager>();
        return LevelManager::Instance();
    }
    // The fallback of -99 is a value no test expects, so a key that was never saved cannot pass
    // for a saved 0.
    int Saved(T type) { return BaseProfile::ResolveValue<int32_t>(PlayerInfoManager::KeyOf(type), -99); }
};

TEST(LevelThresholds, DefaultsGiveTheKnownTable) {
    LevelManager levels;  // plain arithmetic: no scene needed
    // Each threshold is the one before times 1.1 with the fraction dropped at every step: 1331
    // gives 1464.1, kept as 1464, which gives 1610. Raising 1000 by the tenth power of 1.1 in one
    // go would give 2593 at level 10 instead of 2591.
    const std::pair<int, int> table[] = {{0, 1000},  {1, 1100},  {2, 1210},   {3, 1331},   {4, 1464},
                                         {5, 1610},  {6, 1771},  {7, 1948},   {8, 2142},   {9, 2356},
                                         {10, 2591}, {20, 6715}, {30, 17409}, {40, 45145}, {50, 117087}};
    for (auto [level, need] : table) EXPECT_EQ(levels.CalculateExpForLvl(level, 1000), need) << "level " << level;
}

TEST(VipArithmetic, SinglePrecisionInTheShopsOrder) {
    struct Case {
        int amount;
        float percent;
        int vipLevel;
        int expected;
    };
    // The bonus is percent times level, so 20 at level 10 triples 1000. Fractions are cut towards
    // zero: 104.5 becomes 104 and -104.5 becomes -104. 16777217 is the first whole number that a
    // float cannot hold exactly.
    const Case cases[] = {{100, 10, 3, 130}, {95, 10, 1, 104},   {1000, 20, 10, 3000},
                          {7, 10, 0, 7},     {-95, 10, 1, -104}, {16777217, 10, 1, 18454938}};
    for (const auto& c : cases)
        EXPECT_EQ(PlayerInfoManager::InfoItem::VipAmount(c.amount, c.percent, c.vipLevel), c.expected) << c.amount;
}

TEST_F(EconomyTest, DefaultsBoundsAndKeys) {
    auto& e = Economy();
    EXPECT_EQ(PlayerInfoManager::Level(), 1);
    EXPECT_EQ(PlayerInfoManager::KeyOf(T::VipLvL), "VipLvLPlayerInfo");
    EXPECT_TRUE(BaseProfile::HasKey("MoneyPlayerInfo"));  // the fallback was stored at load
    PlayerInfoManager::SetMoney(-50);
    EXPECT_EQ(PlayerInfoManager::Money(), 0);
    // Two of these add up to 4,000,000,000, more than an int can hold. The result must stop at the
    // bound and not wrap to a negative number.
    e.ChangeInfoValue(T::Money, 2000000000, false);
    e.ChangeInfoValue(T::Money, 2000000000, false);
    EXPECT_EQ(PlayerInfoManager::Money(), 2147000000);
    PlayerInfoManager::SetVipLevel(99);
    EXPECT_EQ(PlayerInfoManager::VipLevel(), 10);
    // Level 99 was held to 10, and 10 levels at 20 percent each give 200.
    EXPECT_FLOAT_EQ(e.GetVipMult(T::Experience), 200.0f);
    // Unlike money, this total may go below zero, down to the negative of its upper bound.
    PlayerInfoManager::AddSpendMoney(-300);
    EXPECT_EQ(PlayerInfoManager::TotalSpentMoney(), -300);
    PlayerInfoManager::AddSpendMoney(INT_MIN);  // summed in 64 bits, then held within the bounds
    EXPECT_EQ(PlayerInfoManager::TotalSpentMoney(), -PlayerInfoManager::UniversalMaxValue);
    PlayerInfoManager::AddSpendMoney(INT_MAX);
    PlayerInfoManager::AddSpendMoney(INT_MAX);
    EXPECT_EQ(PlayerInfoManager::TotalSpentMoney(), PlayerInfoManager::UniversalMaxValue);
}

TEST_F(EconomyTest, ThresholdSaving) {
    BaseProfile::StoreValue(int32_t{5000}, "MoneyPlayerInfo");
    auto& e = Economy();
    EXPECT_EQ(PlayerInfoManager::Money(), 5000);
    e.AddMoney(1);  // last saved is still the start value 0
    EXPECT_EQ(Saved(T::Money), 5001);
    // This makes 6000, only 999 above the saved 5001, so nothing is written. One more makes the
    // rise 1000 and saves 6001.
    e.AddMoney(999);
    EXPECT_EQ(Saved(T::Money), 5001);
    e.AddMoney(1);
    EXPECT_EQ(Saved(T::Money), 6001);
    e.AddMoney(-3000);  // falls never save
    EXPECT_EQ(Saved(T::Money), 6001);
    // Gems have a much lower threshold than money: a rise of one is saved at once.
    e.AddGems(1);
    EXPECT_EQ(Saved(T::Gems), 1);
    // Writes the current values whatever the thresholds say, so the fall to 3001 reaches the
    // store.
    e.SaveAllInfoValues();
    EXPECT_EQ(Saved(T::Money), 3001);
}

TEST_F(EconomyTest, ListenersInOrderTwiceAndNotAfterTheirOwnerIsGone) {
    auto& e = Economy();
    std::vector<std::string> calls;
    auto plain = [&](int v) { calls.push_back("plain" + std::to_string(v)); };
    e.AddOnValueChangedEvent(T::Gems, plain);
    // Registering the same listener again is not filtered out, so it is called twice for each
    // change.
    e.AddOnValueChangedEvent(T::Gems, plain);
    auto* hud = Make("Hud");
    e.AddOnValueChangedEvent(T::Gems, hud, [&](int v) { calls.push_back("hud" + std::to_string(v)); });
    e.AddGems(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"plain2", "plain2", "hud2"}));
    Engine::DestroyImmediate(hud);
    calls.clear();
    // Listeners get the new total, 3, and not the change of 1. The hud's listener went with its
    // owner, while those without an owner stay.
    e.AddGems(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"plain3", "plain3"}));
}

TEST_F(EconomyTest, LifetimeTotalsCountEarningsWithVipInTheGameScene) {
    auto& e = Economy();
    Rt().LoadSceneFromJson(Engine::Json::Parse(R"({"name": "Game", "roots": []})"), "Game",
                           Engine::LoadSceneMode::Additive);
    PlayerInfoManager::SetVipLevel(3);
    // Level 3 at 10 percent each turns 100 into 130. Spending 50 leaves 80 in hand, but the
    // lifetime total stays at 130 because it counts earnings only.
    e.ChangeInfoValue(T::Money, 100, true);
    e.AddMoney(-50);
    e.ChangeInfoValue(T::Gems, 4, true);
    EXPECT_EQ(PlayerInfoManager::Money(), 80);
    EXPECT_EQ(PlayerInfoManager::TotalReceivedMoney(), 130);
    EXPECT_EQ(PlayerInfoManager::AllRecievedGems(), 4);
}

TEST_F(EconomyTest, ThreeThousandExperienceAtLevelOneGivesLevelThree) {
    auto& levels = Levels();
    int ups = 0;
    levels.OnLevelUpAction.Add([&] { ++ups; });
    // Level 1 needs 1100, leaving 1900, and level 2 needs 1210, leaving 690. That is below the
    // 1331 for the next level, so the climb stops after two level-ups with one point each.
    levels.AddExperience(3000, false);
    EXPECT_EQ(PlayerInfoManager::Level(), 3);
    EXPECT_EQ(PlayerInfoManager::Experience(), 690);
    EXPECT_EQ(PlayerInfoManager::UpgradePoints(), 2);
    EXPECT_EQ(levels.ExpForNextLevel, 1331);
    EXPECT_EQ(ups, 2);
}

TEST_F(EconomyTest, VipBonusAppliesToTheFirstChangeOnlyAndTheHubHearsLevels) {
    auto* hub = Make("Hub")->AddComponent<Game::GlobalComponent::Qwest::GameEventManager>();
    std::vector<int> heard;
    hub->GetLevelEvent.Add([&](int l) { heard.push_back(l); });
    Game::GlobalComponent::GameManager::ShowDebugs = true;
    auto& levels = Levels();
    PlayerInfoManager::SetVipLevel(1);  // experience +20 %
    // The 100 left after the 1100 threshold is carried over as it is; with the bonus applied again
    // it would read 120.
    levels.AddExperience(1000, true);   // 1200: level 2 with 100 left
    EXPECT_EQ(PlayerInfoManager::Level(), 2);
    EXPECT_EQ(PlayerInfoManager::Experience(), 100);
    EXPECT_EQ(heard, std::vector<int>{2});
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "new lvl: 2"));
    // ShowDebugs is static and would stay on for the tests that run after this one.
    Game::GlobalComponent::GameManager::ShowDebugs = false;
}

TEST_F(EconomyTest, AtLevelFiftyTheLevelStaysButPointsStillCome) {
    BaseProfile::StoreValue(int32_t{50}, "LvLPlayerInfo");
    auto& levels = Levels();
    EXPECT_EQ(levels.ExpForNextLevel, 117087);
    // The full threshold is still taken off and pays a point, leaving 5, though the level cannot
    // rise past 50.
    levels.AddExperience(117087 + 5, false);
    EXPECT_EQ(PlayerInfoManager::Level(), 50);
    EXPECT_EQ(PlayerInfoManager::UpgradePoints(), 1);
    EXPECT_EQ(PlayerInfoManager::Experience(), 5);
}

TEST_F(EconomyTest, ANonPositiveFirstLevelThresholdEnds) {
    Economy();
    auto* levels = Make("Levels")->AddComponent<LevelManager>();
    levels->ExpForFirstLevel = 0;
    // The component has already worked out a threshold by now, so it is set again by hand. From a
    // first value of 0 every threshold is 0, and taking it off would never use up the experience;
    // the level-up has to stop with a warning.
    levels->ExpForNextLevel = levels->CalculateExpForLvl(PlayerInfoManager::Level(), 0);
    levels->AddExperience(10, false);
    EXPECT_EQ(PlayerInfoManager::Level(), 1);
    EXPECT_EQ(PlayerInfoManager::Experience(), 10);
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Warning, "no level-up"));
}

TEST_F(EconomyTest, ResetKeepsLifetimeTotalsAndGivesBackEveryGemReceived) {
    auto& e = Economy();
    // Set directly to differ from the 5 gems and 3000 money in hand, so the checks show which
    // figure the reset uses.
    PlayerInfoManager::SetAllRecievedGems(40);
    PlayerInfoManager::SetTotalReceivedMoney(900);
    e.AddGems(5);
    e.AddMoney(3000);
    PlayerInfoManager::SetLevel(7);
    // Saved before the reset, so the store holds the old values as well as the live manager.
    e.SaveAllInfoValues();
    PlayerInfoManager::ClearPlayerInfo();
    EXPECT_EQ(PlayerInfoManager::Gems(), 40);
    EXPECT_EQ(PlayerInfoManager::Money(), 0);
    EXPECT_EQ(PlayerInfoManager::Level(), 1);
    EXPECT_EQ(PlayerInfoManager::AllRecievedGems(), 40);
    EXPECT_EQ(PlayerInfoManager::TotalReceivedMoney(), 900);
}

TEST_F(EconomyTest, SceneUnloadDropsListenersAndSaves) {
    auto& e = Economy();
    Rt().LoadSceneFromJson(Engine::Json::Parse(R"({"name": "Menu", "roots": []})"), "Menu",
                           Engine::LoadSceneMode::Single);
    e.AddOnValueChangedEvent(T::Money, [](int) {});
    e.AddMoney(1500);
    EXPECT_EQ(Saved(T::Money), 1500);
    // A fall is not saved on its own, so the 1495 found later must have been written when the next
    // scene replaced this one.
    e.AddMoney(-5);
    Rt().LoadSceneFromJson(Engine::Json::Parse(R"({"name": "Other", "roots": []})"), "Other",
                           Engine::LoadSceneMode::Single);
    EXPECT_EQ(e.ListenerCount(T::Money), 0u);
    EXPECT_EQ(Saved(T::Money), 1495);
    EXPECT_EQ(&PlayerInfoManager::Instance(), &e);  // survives scene loads
}

TEST_F(EconomyTest, PauseSavesEverything) {
    auto& e = Economy();
    e.AddMoney(1000);
    e.AddMoney(-10);
    EXPECT_EQ(Saved(T::Money), 1000);
    // The store still holds 1000 after the fall, and the pause is what brings it to 990.
    Rt().SetApplicationPause(true);
    EXPECT_EQ(Saved(T::Money), 990);
}

}  // namespace

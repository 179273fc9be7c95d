// The bundled achievements as the content holds them.
#include "quests/achievement.h"
#include "support/game_fixture.h"

#include <vector>

using namespace Game::GlobalComponent::Qwest;

namespace {

// The Settings override makes the runtime read the bundled content folder, so an edit to the
// content alone can fail these tests.
class BundledAchievements : public TestSupport::GameTest {
protected:
    Engine::RuntimeSettings Settings() const override {
        Engine::RuntimeSettings s;
        s.contentFolder = OVERCITY_BUNDLED_CONTENT;
        return s;
    }
};

TEST_F(BundledAchievements, EveryTieredKindStartsAtItsFirstTargetAndTheKillsPayAsListed) {
    auto* data = Engine::LoadAsset<AchievementData>("Achievements");
    ASSERT_NE(data, nullptr);
    // Counts the entries that pass the cast, so that the loop cannot succeed by finding no tiered
    // kind.
    int tiered = 0;
    for (const auto& a : data->achievements) {
        ASSERT_NE(a.Get(), nullptr);
        auto* tiers = dynamic_cast<TieredAchievement*>(a.Get());
        if (!tiers) continue;
        ++tiered;
        SCOPED_TRACE(tiers->achievementName);
        // Fatal, because the next check reads the first element.
        ASSERT_FALSE(tiers->killtarget.empty());
        EXPECT_EQ(tiers->achiveParams.achiveTarget, tiers->killtarget[0]);
        // Targets and rewards are paired by index, so both lists need the same length.
        EXPECT_EQ(tiers->killtarget.size(), tiers->rewardvalue.size());
    }
    EXPECT_GE(tiered, 2);
    auto* kill = Engine::LoadAsset<KillAchievement>("KillAchievement");
    ASSERT_NE(kill, nullptr);
    // These literals repeat the content on purpose: rebalancing the kill tiers means changing them
    // here as well.
    EXPECT_EQ(kill->killtarget, (std::vector<int32_t>{10, 50, 100}));
    EXPECT_EQ(kill->rewardvalue, (std::vector<int32_t>{100, 500, 1000}));
    EXPECT_NE(Engine::LoadAsset<SuicideAchievment>("SuicideAchievment"), nullptr);
    EXPECT_NE(Engine::LoadAsset<TaxiDriverAchievement>("TaxiDriverAchievement"), nullptr);
}

}  // namespace

// The reward: what it grants and how it announces each part, at VIP levels 0 and 1.
#include "ai/factions_manager.h"
#include "combat/weapon_controller.h"
#include "core/base_profile.h"
#include "quest_fixture.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "ui/shop_manager.h"

using namespace QuestTesting;
using Game::Character::PlayerInfoType;

namespace {

// Sets up one weapon item with its ammunition and a faction manager, so that a reward can reach
// money, relations and items in the same scene.
class RewardTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        hero = Hero();
        factions = Make("Factions")->AddComponent<FactionsManager>();
        Engine::GameObject* registry = Make("Items");
        auto* pistol = Make("PistolWeapon")->AddComponent<Game::Weapons::RangedWeapon>();
        pistol->AmmoType = Game::Weapons::AmmoTypes::Magnum357;
        // The item is placed under the registry and given its ID and weapon before ItemsManager is
        // added to that object. Keep this order when adding items.
        weapon = Make("Pistol", &registry->transform())->AddComponent<GameItemWeapon>();
        weapon->ID = 40;
        weapon->Weapon = pistol;
        weapon->ShopVariables.Name = "Magnum";
        registry->AddComponent<ItemsManager>();
        ammo = Make("Ammo")->AddComponent<Game::Weapons::AmmoManager>();
        // The count starts at 0 and one grant of ammunition adds 12, which is how the weapon test
        // tells a second grant from the first.
        ammo->Containers.push_back({Game::Weapons::AmmoTypes::Magnum357, 12, 0});
    }
    Player* hero = nullptr;
    FactionsManager* factions = nullptr;
    GameItemWeapon* weapon = nullptr;
    Game::Weapons::AmmoManager* ammo = nullptr;
};

TEST_F(RewardTest, EachPartIsGrantedAndAnnouncedWithTheVipBonus) {
    // The gain columns hold what is really paid, apart from the text. VIP level 1 adds 10% to
    // money and 20% to experience: 150 pays 165 and 300 pays 360. For 95 the bonus reads 9.5, but
    // the sum of 104.5 is paid as 104.
    struct Case {
        const char* name;
        int vip;
        int money, experience;
        bool gems, transformer;
        const char* message;
        int moneyGain, gemGain, experienceGain;
    } cases[] = {
        {"money", 0, 150, 0, false, false, "150 money", 150, 0, 0},
        {"money at VIP 1", 1, 150, 0, false, false, "150 + 15 money", 165, 0, 0},
        {"a bonus with a fraction", 1, 95, 0, false, false, "95 + 9.5 money", 104, 0, 0},
        {"gems announce a bonus they do not get", 1, 5, 0, true, false, "+5 + 0.5 Gems", 0, 5, 0},
        {"money in transformer form", 0, 150, 0, false, true, "+150 EXP", 150, 0, 0},
        {"experience", 0, 0, 300, false, false, "+300 EXP", 0, 0, 300},
        {"experience at VIP 1", 1, 0, 300, false, false, "+300 + 60 EXP", 0, 0, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Balances go back to zero for each case, so the gains can be compared with them directly.
        PlayerInfoManager::SetMoney(0);
        PlayerInfoManager::SetGems(0);
        PlayerInfoManager::SetExperience(0);
        PlayerInfoManager::SetVipLevel(c.vip);
        // The form changes only the wording: the 150 still goes to money and experience stays 0.
        hero->IsTransformer = c.transformer;
        // Messages pile up over the cases, so each one checks only that it added exactly one.
        size_t before = Messages().size();
        UniversalReward reward;
        reward.MoneyReward = c.money;
        reward.ExperienceReward = c.experience;
        reward.RewardInGems = c.gems;
        EXPECT_TRUE(reward.IsHaveReward());
        reward.GiveReward();
        ASSERT_EQ(Messages().size(), before + 1);
        EXPECT_EQ(Messages().back(), c.message);
        EXPECT_EQ(PlayerInfoManager::Money(), c.moneyGain);
        EXPECT_EQ(PlayerInfoManager::Gems(), c.gemGain);
        EXPECT_EQ(PlayerInfoManager::Experience(), c.experienceGain);
    }
}

TEST_F(RewardTest, RelationsAloneAreARewardChangedAndSaved) {
    UniversalReward reward;
    reward.RelationRewards = {{Faction::Gang, 3}, {Faction::Mafia, -2}};
    EXPECT_TRUE(reward.IsHaveReward());
    reward.GiveReward();
    // Changes of relations are applied without a message, unlike the other parts.
    EXPECT_TRUE(Messages().empty());
    EXPECT_FLOAT_EQ(factions->GetPlayerRelationsValue(Faction::Gang), 3);
    EXPECT_FLOAT_EQ(factions->GetPlayerRelationsValue(Faction::Mafia), -2);
    // Reads the stored profile instead of the manager, which proves that GiveReward also saved the
    // relations: two numbers for two factions.
    auto saved = Game::GlobalComponent::BaseProfile::ResolveArray<int32_t>("PlayerRelationsFactions");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), 2u);
    EXPECT_FALSE(UniversalReward().IsHaveReward());
}

TEST_F(RewardTest, AWeaponGivesItselfOnceThenAmmunition) {
    UniversalReward reward;
    reward.ItemRewardID = 40;
    // The first grant marks the weapon as bought and leaves the ammunition at 0. The second finds
    // it owned, so the stored value stays 1 and 12 rounds are added.
    reward.GiveReward();
    EXPECT_TRUE(ShopManager::BoughtAlredy(weapon));
    EXPECT_EQ(ShopManager::GetBIValue(40, false), 1);
    EXPECT_EQ(ammo->GetAmmoCount(Game::Weapons::AmmoTypes::Magnum357), 0);
    reward.GiveReward();
    EXPECT_EQ(ShopManager::GetBIValue(40, false), 1);
    EXPECT_EQ(ammo->GetAmmoCount(Game::Weapons::AmmoTypes::Magnum357), 12);
    // Both grants are announced alike, by ShopVariables.Name and not by the object's name,
    // "Pistol".
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Magnum", "Magnum"}));
    // An identifier the registry does not know is no item.
    reward.ItemRewardID = 41;
    // No other part of the reward is set, so the unknown item alone decides the answer.
    EXPECT_FALSE(reward.IsHaveReward());
}

}  // namespace

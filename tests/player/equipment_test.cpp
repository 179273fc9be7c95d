#include "core/base_profile.h"
#include "core/persistant_data.h"
#include "player/body_armor_manager.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"
#include "ui/shop_manager.h"

#include <vector>

using Game::GlobalComponent::BaseProfile;
using Game::GlobalComponent::PersistantData;

namespace {

class EquipmentTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
    }
    void TearDown() override {
        if (Engine::GameObject* m = managers.Get()) Engine::DestroyImmediate(m);
        EngineTest::TearDown();
    }
    BodyArmorManager* Armour(float heroMaxHealth) {
        Engine::GameObject* heroObject = Make("Hero");
        heroObject->AddComponent<Player>()->Health.Max = heroMaxHealth;
        managers = Make("Managers");
        managers->SetActive(false);
        managers->AddComponent<PlayerManager>()->CharacterObj = heroObject;
        managers->AddComponent<PlayerInteractionsManager>();
        BodyArmorManager* armour = managers->AddComponent<BodyArmorManager>();
        managers->SetActive(true);
        return armour;
    }
    Engine::Ref<Engine::GameObject> managers;
};

TEST_F(EquipmentTest, ArmourIsStoredWhenDisabledAndReadWhenEnabled) {
    BodyArmorManager* armour = Armour(100);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 0);
    armour->BodyArmor.Set(35);
    armour->SetEnabled(false);
    EXPECT_FLOAT_EQ(BaseProfile::ResolveValue<float>("BodyArmor", -1), 35);
    BaseProfile::StoreValue(60.0f, "BodyArmor");
    armour->SetEnabled(true);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 60);
}

TEST_F(EquipmentTest, ArmourMaximumIsThePlayersMaximumHealth) {
    BaseProfile::StoreValue(150.0f, "BodyArmor");
    BodyArmorManager* armour = Armour(200);
    Frame();
    EXPECT_FLOAT_EQ(armour->BodyArmor.Max, 200);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 150);
}

TEST_F(EquipmentTest, BoughtItemsAreReadFromTheProfileOnFirstUse) {
    BaseProfile::StoreArray(std::vector<int32_t>{4, 9}, "BoughtItemsKeys");
    BaseProfile::StoreArray(std::vector<int32_t>{2, 5}, "BoughtItemsValues");
    BaseProfile::StoreArray(std::vector<int32_t>{4, 6}, "GemsBoughtItemsKeys");
    BaseProfile::StoreArray(std::vector<int32_t>{7}, "GemsBoughtItemsValues");  // cut short
    EXPECT_EQ(ShopManager::GetBIValue(9, false), 5);
    EXPECT_EQ(ShopManager::GetBIValue(4, true), 7);
    EXPECT_EQ(ShopManager::GetBIValue(6, true), 0);
    EXPECT_EQ(ShopManager::GetBIValue(1, false), 0);
}

TEST_F(EquipmentTest, SettingACountSavesBothTables) {
    ShopManager::SetBIValue(3, 1, false);
    ShopManager::SetBIValue(8, 4, true);
    ShopManager::SetBIValue(3, 2, false);
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("BoughtItemsKeys"), (std::vector<int32_t>{3}));
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("BoughtItemsValues"), (std::vector<int32_t>{2}));
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("GemsBoughtItemsKeys"), (std::vector<int32_t>{8}));
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("GemsBoughtItemsValues"), (std::vector<int32_t>{4}));
}

TEST_F(EquipmentTest, ClearedItemsAreNotWrittenBackByTheNextCount) {
    ShopManager::SetBIValue(3, 2, false);
    ShopManager::SetBIValue(8, 4, true);
    ShopManager::ClearBI(true);
    EXPECT_EQ(ShopManager::GetBIValue(3, false), 0);
    EXPECT_EQ(ShopManager::GetBIValue(8, true), 4);
    ShopManager::SetBIValue(5, 1, false);
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("BoughtItemsKeys"), (std::vector<int32_t>{5}));
}

}  // namespace

/*
 * Checks that body armour, health refills and the counts of bought items stay in step with the
 * saved profile. The fixture builds a manager object that reads the armour amount from the
 * profile, and its refills spend items whose counts the shop keeps in two tables, one for gem
 * purchases and one for the rest. Tests that need a starting entry write it before the code that
 * reads it runs, then compare live values with stored ones. Armour must be called before Own,
 * which uses the pick-up manager that Armour creates.
 */
#include "core/base_profile.h"
#include "core/persistant_data.h"
#include "player/body_armor_manager.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"
#include "ui/game_item.h"
#include "ui/player_equipment_item_display.h"
#include "ui/shop_manager.h"
#include "world/pick_up_manager.h"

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
    // The managers go first, while the rest of the fixture still stands. The reference is null in
    // the shop-only tests, which don't call Armour.
    void TearDown() override {
        if (Engine::GameObject* m = managers.Get()) Engine::DestroyImmediate(m);
        EngineTest::TearDown();
    }
    BodyArmorManager* Armour(float heroMaxHealth) {
        Engine::GameObject* heroObject = Make("Hero");
        heroObject->AddComponent<Player>()->Health.Max = heroMaxHealth;
        managers = Make("Managers");
        // Kept inactive while it is assembled, so its components first become active together,
        // with CharacterObj set and the other managers present.
        managers->SetActive(false);
        managers->AddComponent<PlayerManager>()->CharacterObj = heroObject;
        managers->AddComponent<PlayerInteractionsManager>();
        BodyArmorManager* armour = managers->AddComponent<BodyArmorManager>();
        pickUps = managers->AddComponent<PickUpManager>();
        managers->SetActive(true);
        hero = heroObject->GetComponent<Player>();
        return armour;
    }
    // Owned armour items and health kits; the kits are sold for gems.
    void Own(int armourItems, int kits) {
        auto* armourItem = Make("ArmourItem")->AddComponent<Game::Items::GameItem>();
        armourItem->ID = kArmour;
        auto* kit = Make("Kit")->AddComponent<Game::Items::GameItem>();
        kit->ID = kKit;
        // This flag and the true passed with the kit's count below belong together: health refills
        // are expected to spend from the gem table.
        kit->ShopVariables.gemPrice = true;
        pickUps->BodyArmorGameItem = armourItem;
        pickUps->HealthKitGameItem = kit;
        ShopManager::SetBIValue(kArmour, armourItems, false);
        ShopManager::SetBIValue(kKit, kits, true);
    }
    static constexpr int32_t kArmour = 41, kKit = 42;
    Engine::Ref<Engine::GameObject> managers;
    PickUpManager* pickUps = nullptr;
    Player* hero = nullptr;
};

TEST_F(EquipmentTest, ArmourIsStoredWhenDisabledAndReadWhenEnabled) {
    BodyArmorManager* armour = Armour(100);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 0);
    armour->BodyArmor.Set(35);
    armour->SetEnabled(false);
    // A fallback of -1 can't be mistaken for a stored amount, so a missing entry fails here.
    EXPECT_FLOAT_EQ(BaseProfile::ResolveValue<float>("BodyArmor", -1), 35);
    // Changing the entry while the manager is disabled tells a fresh read, 60, from the 35 it held
    // before.
    BaseProfile::StoreValue(60.0f, "BodyArmor");
    armour->SetEnabled(true);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 60);
}

TEST_F(EquipmentTest, ArmourMaximumIsThePlayersMaximumHealth) {
    // Stored before Armour, because activating the manager reads the entry.
    BaseProfile::StoreValue(150.0f, "BodyArmor");
    BodyArmorManager* armour = Armour(200);
    Frame();
    EXPECT_FLOAT_EQ(armour->BodyArmor.Max, 200);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 150);
}

TEST_F(EquipmentTest, AStoredAmountAboveTheMaximumStaysUntilTheFirstChange) {
    BaseProfile::StoreValue(150.0f, "BodyArmor");
    BodyArmorManager* armour = Armour(100);
    Frame();
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 150);
    // 150 - 30 = 120 is still above the maximum of 100, so the change ends at 100.
    armour->Change(-30);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 100);
}

TEST_F(EquipmentTest, EmptiedArmourIsRefilledFromAnOwnedItemAndSavedAtOnce) {
    BodyArmorManager* armour = Armour(100);
    Own(2, 0);
    std::vector<int> told;
    // Added after Own, so the counts set up there are not recorded, only the one change made by
    // the refill.
    auto id = PlayerEquipmentItemDisplay::OnAmountChanged().Add(
        [&](Game::Items::GameItem*, int32_t amount) { told.push_back(amount); });
    armour->BodyArmor.Set(20);
    // 20 - 50 falls below zero and empties the armour. One of the two items is spent and the
    // amount becomes the full 100; the 30 points of excess damage are not carried over.
    armour->Change(-50);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 100);
    EXPECT_EQ(ShopManager::GetBIValue(kArmour, false), 1);
    EXPECT_EQ(told, std::vector<int>{1});
    // Stored with the count, not only when the manager is disabled.
    EXPECT_FLOAT_EQ(BaseProfile::ResolveValue<float>("BodyArmor", -1), 100);
    // The handler holds a reference to the local vector, so it must be gone before the test
    // returns.
    PlayerEquipmentItemDisplay::OnAmountChanged().Remove(id);
}

TEST_F(EquipmentTest, WithoutOwnedItemsNothingIsRefilled) {
    BodyArmorManager* armour = Armour(100);
    Own(0, 0);
    armour->BodyArmor.Set(10);
    // 10 - 50 stops at 0. The slider and the explicit refill are then tried as well, since each
    // can spend an item when one is owned.
    armour->Change(-50);
    armour->EnableSlider(true);
    armour->ResurrectBodyArmor();
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 0);
    hero->Health.Current = 40;
    armour->ResurrectHealth();
    EXPECT_FLOAT_EQ(hero->Health.Current, 40);
}

TEST_F(EquipmentTest, RefillsConsumeOnlyWhenSomethingIsMissing) {
    BodyArmorManager* armour = Armour(100);
    Own(3, 2);
    Frame();
    hero->Health.Current = hero->Health.Max;
    armour->ResurrectHealth();  // full health: the kit stays
    EXPECT_EQ(ShopManager::GetBIValue(kKit, true), 2);
    hero->Health.Current = 30;
    armour->ResurrectHealth();
    EXPECT_FLOAT_EQ(hero->Health.Current, 100);
    EXPECT_EQ(ShopManager::GetBIValue(kKit, true), 1);

    armour->BodyArmor.Set(100);
    armour->ResurrectBodyArmor();  // full armour: the item stays
    EXPECT_EQ(ShopManager::GetBIValue(kArmour, false), 3);
    // With 40 points missing, one item fills the armour to 100 and the count goes from 3 to 2.
    armour->BodyArmor.Set(60);
    armour->ResurrectBodyArmor();
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 100);
    EXPECT_EQ(ShopManager::GetBIValue(kArmour, false), 2);
    armour->EnableSlider(false);
    EXPECT_EQ(ShopManager::GetBIValue(kArmour, false), 2);
    armour->BodyArmor.Set(0);
    // Showing the slider with empty armour refills it too, taking the count from 2 to 1; hiding it
    // above spent nothing.
    armour->EnableSlider(true);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Current, 100);
    EXPECT_EQ(ShopManager::GetBIValue(kArmour, false), 1);
}

TEST_F(EquipmentTest, ArmourIsStoredWhenTheGameIsPaused) {
    BodyArmorManager* armour = Armour(100);
    armour->BodyArmor.Set(45);
    armour->OnApplicationPause(true);
    EXPECT_FLOAT_EQ(BaseProfile::ResolveValue<float>("BodyArmor", -1), 45);
}

TEST_F(EquipmentTest, BoughtItemsAreReadFromTheProfileOnFirstUse) {
    // Keys and values pair up by position, and the two tables are separate: id 4 counts 2 here but
    // 7 among the gem items. They are stored before the first count is asked for, which is when
    // they are read.
    BaseProfile::StoreArray(std::vector<int32_t>{4, 9}, "BoughtItemsKeys");
    BaseProfile::StoreArray(std::vector<int32_t>{2, 5}, "BoughtItemsValues");
    BaseProfile::StoreArray(std::vector<int32_t>{4, 6}, "GemsBoughtItemsKeys");
    BaseProfile::StoreArray(std::vector<int32_t>{7}, "GemsBoughtItemsValues");  // cut short
    EXPECT_EQ(ShopManager::GetBIValue(9, false), 5);
    EXPECT_EQ(ShopManager::GetBIValue(4, true), 7);
    // Key 6 has no value at its position, so it counts as 0 instead of reading past the end.
    EXPECT_EQ(ShopManager::GetBIValue(6, true), 0);
    EXPECT_EQ(ShopManager::GetBIValue(1, false), 0);
}

TEST_F(EquipmentTest, SettingACountSavesBothTables) {
    ShopManager::SetBIValue(3, 1, false);
    ShopManager::SetBIValue(8, 4, true);
    // Setting id 3 again replaces its count, so the saved arrays hold one entry for it, not two.
    ShopManager::SetBIValue(3, 2, false);
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("BoughtItemsKeys"), (std::vector<int32_t>{3}));
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("BoughtItemsValues"), (std::vector<int32_t>{2}));
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("GemsBoughtItemsKeys"), (std::vector<int32_t>{8}));
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("GemsBoughtItemsValues"), (std::vector<int32_t>{4}));
}

TEST_F(EquipmentTest, ClearedItemsAreNotWrittenBackByTheNextCount) {
    ShopManager::SetBIValue(3, 2, false);
    ShopManager::SetBIValue(8, 4, true);
    // With true, the ordinary table is cleared and the gem table is left alone.
    ShopManager::ClearBI(true);
    EXPECT_EQ(ShopManager::GetBIValue(3, false), 0);
    EXPECT_EQ(ShopManager::GetBIValue(8, true), 4);
    // This save writes the ordinary table again, so an old count for id 3 left in memory would
    // reappear beside id 5.
    ShopManager::SetBIValue(5, 1, false);
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("BoughtItemsKeys"), (std::vector<int32_t>{5}));
}

}  // namespace

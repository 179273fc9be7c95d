/*
 * Drives a gun held by a gang member through reloading, line-of-fire checks and a shotgun blast,
 * and checks how an ammo container follows the stored count. The fixture leaves the gun
 * uninitialised, so each test that fires sets the ammunition first and then calls Init or lets the
 * weapon controller do it. Game time moves only with Frame, so a test must step past the 0.25 s
 * cooldown before it asks for a state or shoots. The magazine and the reserve are one stock:
 * reloading and putting the gun away move rounds between them without losing any.
 */
#include "ai/factions_manager.h"
#include "combat/ammo_manager.h"
#include "combat/target_manager.h"
#include "combat/weapon_controller.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/hit_entity.h"
#include "support/game_fixture.h"
#include "ui/game_item_kinds.h"
#include "ui/inventory_manager.h"
#include "ui/shop_manager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Game::Weapons;
using Engine::Vector3;

namespace {

class GunTest : public TestSupport::GameTest {
protected:
    Engine::RuntimeSettings Settings() const override { return TestContentSettings(); }
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        Engine::GameObject* body = Make("Npc");
        body->SetLayer(9);
        owner = body->AddComponent<HitEntity>();
        owner->Faction = Faction::Gang;
        gun = Make("Gun", &body->transform())->AddComponent<RangedWeapon>();
        gun->AttackDelay = 0.25f;
        // The capacity is larger than every reserve used below, so a reload takes the whole
        // reserve and leaves it at 0.
        gun->AmmoCartridgeCapacity = 30;
    }
    RangedWeapon* gun = nullptr;
    HitEntity* owner = nullptr;
};

TEST_F(GunTest, AnEmptyMagazineReloadsFromTheReserveOnceAndASwitchGivesItBack) {
    gun->AmmoOutOfCartridgeCount = 5;
    gun->ammoInCartridgeCount = 1;  // Init would reload an empty one at once
    gun->Init();
    gun->ammoInCartridgeCount = 0;
    Frame(0.3);  // past the first cooldown
    int reloads = 0;
    gun->RechargeStartedEvent.Add([&](Weapon*) { ++reloads; });
    // Asking for the state is what starts the reload. The second question finds it running and
    // gives the same answer without raising the event again.
    EXPECT_EQ(gun->GetRangedAttackState(), RangedAttackState::Recharge);
    EXPECT_EQ(gun->GetRangedAttackState(), RangedAttackState::Recharge);
    EXPECT_EQ(reloads, 1);
    // Sixty frames of 0.02 s make 1.2 s, enough for the reload to finish.
    for (int i = 0; i < 60; ++i) Frame(0.02);
    EXPECT_FALSE(gun->IsRecharging);
    EXPECT_EQ(gun->ammoInCartridgeCount, 5);
    EXPECT_EQ(gun->AmmoOutOfCartridgeCount, 0);
    EXPECT_EQ(gun->AmmoCountText(), "5 / 0");
    // Putting the gun away returns the 5 loaded rounds to the reserve.
    gun->DeInit();
    EXPECT_EQ(gun->ammoInCartridgeCount, 0);
    EXPECT_EQ(gun->AmmoOutOfCartridgeCount, 5);
    gun->IsFiniteAmmo = false;
    // Without finite ammo the text is a single number and leaves out the reserve, which still
    // holds 5.
    EXPECT_EQ(gun->AmmoCountText(), "0");
}

TEST_F(GunTest, AFriendInTheLineOfFireStopsTheGunEvenWhileItReloads) {
    auto data = std::make_unique<FactionData>();
    data->NpcRelationsList = {{Faction::Gang, Faction::Yakuza, Relations::Friendly}};
    MakeFactions(data.get());
    Engine::GameObject* friendObject = Make("Friend");
    friendObject->SetLayer(9);
    friendObject->transform().SetPosition({0, 0, 5});
    friendObject->AddComponent<Engine::BoxCollider>();
    auto* ally = friendObject->AddComponent<HitEntity>();
    gun->AttackDistance = 20;
    gun->ammoInCartridgeCount = 3;
    gun->Init();
    // The flag is set by hand with no reload behind it, so it stays until the test clears it. Both
    // outcomes can then be compared while the gun counts as reloading.
    gun->IsRecharging = true;
    Frame(0.3);
    struct Case {
        Faction faction;
        RangedAttackState state;
    } cases[] = {{Faction::Yakuza, RangedAttackState::ShootInFriendly}, {Faction::Police, RangedAttackState::Recharge}};
    for (const Case& c : cases) {
        ally->Faction = c.faction;
        EXPECT_EQ(gun->GetRangedAttackState(), c.state);
    }
    gun->IsRecharging = false;
    EXPECT_EQ(gun->GetRangedAttackState(), RangedAttackState::Shoot);
}

TEST_F(GunTest, AShotgunShotIsOneCartridgeAndOneInventoryUseForEightCasts) {
    Engine::GameObject* eye = Make("Camera");
    eye->SetTag("MainCamera");
    eye->AddComponent<Engine::Camera>();
    Make("Aim")->AddComponent<TargetManager>()->ShootingLayerMask = ~0;
    auto* inventory = Make("Inventory")->AddComponent<Game::Items::InventoryManager>();
    inventory->AddItemToInventory("cal12", 3, true);
    auto* holder = owner->GetGameObject()->AddComponent<WeaponController>();
    holder->WeaponSet.Slots.resize(1);
    holder->WeaponSet.Slots[0].WeaponInstance = gun;
    gun->RangedWeaponType = RangedWeaponType::Shotgun;
    gun->AmmoType = AmmoTypes::cal12;
    gun->ScatterAngle = 5;
    gun->StartUp();
    gun->AmmoOutOfCartridgeCount = 10;
    holder->Initialization();  // the gun is current and loads its magazine
    // The magazine has room for 30, but the reserve held 10.
    ASSERT_EQ(gun->ammoInCartridgeCount, 10);
    int casts = 0;
    gun->AfterAttackEvent.Add([&](Weapon*) { ++casts; });
    Frame(0.3);
    holder->Attack();
    // The two calls together make one shot. The attack event fires for each of the 8 casts, while
    // the magazine drops from 10 to 9 and the inventory from 3 to 2.
    holder->AttackWithWeapon();
    EXPECT_EQ(gun->ammoInCartridgeCount, 9);
    EXPECT_EQ(casts, 8);
    EXPECT_EQ(inventory->inventoryData.items[0].quantity, 2);
}

TEST_F(GunTest, AStoredZeroKeepsALiveReserveAboveTwenty) {
    auto* manager = Make("Ammo")->AddComponent<AmmoManager>();
    auto* item = Make("Mm9")->AddComponent<Game::Items::GameItemAmmo>();
    item->ID = 3;
    item->AmmoType = AmmoTypes::mm9;
    item->ShopVariables.PerStackAmount = 30;
    manager->CreateContainer(item);
    JointAmmoContainer* container = manager->GetContainer(AmmoTypes::mm9);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->ammoCount, 30);  // nothing bought: the pack stays
    struct Case {
        // A stored 0 leaves a live 30 alone but clears a live 10. A stored 7 replaces the live
        // count even when that is higher.
        int stored, live, after;
    } cases[] = {{0, 30, 30}, {0, 10, 0}, {7, 30, 7}};
    for (const Case& c : cases) {
        ::ShopManager::SetBIValue(item->ID, c.stored, false);
        container->ammoCount = c.live;
        container->UpdateAmmo();
        EXPECT_EQ(container->ammoCount, c.after);
    }
    container->ammoCount = 44;
    container->SaveAmmo();
    EXPECT_EQ(::ShopManager::GetBIValue(item->ID, false), 44);
    // A second creation of the kind adds nothing; an item adds a pack.
    manager->CreateContainer(item);
    EXPECT_EQ(manager->ammoContainers.size(), 1u);
    manager->AddAmmo(item);
    // The saved 44 plus one pack of 30.
    EXPECT_EQ(manager->GetAmmoCount(AmmoTypes::mm9), 74);
}

}  // namespace

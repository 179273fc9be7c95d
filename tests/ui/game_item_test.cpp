/*
 * Tests shop items against the things they act on. Hiders keep a flag in the save store, ability
 * items set switches on the player's AnimationController or Player, weapon and vehicle items read
 * figures from the objects they sell, and ammunition items register a container. The items are
 * made and called directly, with Enable, Init or OnEnable standing for the moments when the game
 * would run them. The manager or target an item relies on has to exist before that call.
 */
#include "combat/ammo_manager.h"
#include "combat/weapon_controller.h"
#include "core/persistant_data.h"
#include "player/animation_controller.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"
#include "ui/game_item_kinds.h"
#include "vehicles/drivable_vehicle.h"

#include <memory>

using namespace Game::Items;
using Game::GlobalComponent::PersistantData;

namespace {

class GameItemTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
    }
};

TEST_F(GameItemTest, AHiderKeepsItsChangesStraightInTheSaveStore) {
    // A plain object and not a scene component, so the test calls OnEnable itself. KeySave must be
    // set first, since the stored state is looked up by it.
    SimpleGameItemHider hider;
    hider.KeySave = "HideRocketLauncher";
    hider.m_IsHide = true;
    hider.OnEnable();  // nothing stored yet: the editor value stands
    EXPECT_TRUE(hider.IsHide());
    EXPECT_FALSE(hider.BeChanged);
    // Taken as a starting point because the count is compared by its growth, whatever was saved
    // before.
    uint64_t saves = PersistantData::SaveCount();
    hider.SetHide(false);
    EXPECT_EQ(PersistantData::GetInt("HideRocketLauncher"), 0);
    EXPECT_EQ(PersistantData::SaveCount(), saves + 1);
    hider.SetHide(false);  // no change: nothing written
    EXPECT_EQ(PersistantData::SaveCount(), saves + 1);

    SimpleGameItemHider again;  // as loaded in a later scene
    again.KeySave = "HideRocketLauncher";
    // The editor value says hidden and the stored 0 says visible; the stored one wins, and
    // BeChanged records that it did.
    again.m_IsHide = true;
    again.OnEnable();
    EXPECT_FALSE(again.IsHide());
    EXPECT_TRUE(again.BeChanged);
    // Removes the key and goes back to the editor value, so a later load would find nothing
    // stored.
    again.Clear();
    EXPECT_TRUE(again.IsHide());
    EXPECT_FALSE(PersistantData::HasKey("HideRocketLauncher"));
}

TEST_F(GameItemTest, AbilitiesSwitchThePlayersPowers) {
    Engine::GameObject* hero = Make("Hero");
    auto* player = hero->AddComponent<Player>();
    auto* animation = hero->AddComponent<AnimationController>();
    Engine::GameObject* managers = Make("Managers");
    // The manager is kept inactive until CharacterObj is set, because it finds the Player on that
    // object when it wakes.
    managers->SetActive(false);
    managers->AddComponent<PlayerManager>()->CharacterObj = hero;
    managers->SetActive(true);
    ASSERT_EQ(PlayerManager::Instance()->Player(), player);

    Engine::GameObject* flyButton = Make("FlyButton");
    flyButton->SetActive(false);
    auto* flight = Make("Flight")->AddComponent<GameItemFly>();
    flight->FlyButton = flyButton;
    auto* upgrade = Make("Upgrade")->AddComponent<GameItemFly>();
    // Either item could show the shared button. It stays hidden after the upgrade's Enable and
    // appears after the flight's, which tells the two kinds apart.
    upgrade->ExplosionInvulnerInFly = upgrade->CollisionInvulnerInFly = true;
    upgrade->FlyButton = flyButton;

    upgrade->Enable();  // an upgrade of flight, not flight itself: explosion immunity only
    EXPECT_TRUE(animation->ExplosionInvulStatus());
    EXPECT_FALSE(animation->CollisionInvulStatus());
    EXPECT_FALSE(animation->useSuperFly);
    EXPECT_FALSE(flyButton->ActiveSelf());
    flight->Enable();
    EXPECT_TRUE(animation->useSuperFly);
    EXPECT_TRUE(flyButton->ActiveSelf());
    flight->Disable();
    EXPECT_FALSE(animation->useSuperFly);

    auto* ropeInFlight = Make("RopeInFlight")->AddComponent<GameItemRope>();
    // The flag sends the item to a different switch: the rope in flight turns on while the
    // ordinary rope stays off. The landing blast below works the same way with its own flag.
    ropeInFlight->UseInFly = true;
    ropeInFlight->Enable();
    EXPECT_TRUE(animation->useRopeWhileFlying);
    EXPECT_FALSE(animation->useRope);
    auto* landingBlast = Make("LandingBlast")->AddComponent<GameItemSuperLanding>();
    landingBlast->SuperLandingExplosion = true;
    landingBlast->Enable();
    EXPECT_TRUE(player->UseSuperLandingExplosion);
    EXPECT_FALSE(animation->useSuperheroLandings);
    Make("Climb")->AddComponent<GameItemWallClimb>()->Enable();
    EXPECT_TRUE(animation->enableClimbWalls);

    EXPECT_TRUE(flight->CanBeEquiped());
    // The robot has a Player but no AnimationController, unlike the hero.
    Engine::GameObject* robot = Make("Robot");
    PlayerManager::Instance()->SetCurrentPlayer(robot->AddComponent<Player>());  // another body: no abilities
    EXPECT_FALSE(flight->CanBeEquiped());
}

TEST_F(GameItemTest, WeaponAndVehicleItemsKeepTheShopsMaxima) {
    struct Gun {
        float damage, delay;
    };
    // The largest damage, 500, comes out as DamageLimit. The delays of 0 are passed over in the
    // minimum, which is why the smallest is 0.2 and not 0.
    for (Gun g : {Gun{120, 0}, Gun{500, 0.3f}, Gun{80, 0.2f}, Gun{60, 0}}) {
        auto* weapon = Make("Gun")->AddComponent<Game::Weapons::RangedWeapon>();
        weapon->Damage = g.damage;
        weapon->AttackDelay = g.delay;
        auto* item = Make("GunItem")->AddComponent<GameItemWeapon>();
        item->Weapon = weapon;
        item->Init();
        // The item is matched by the address of its weapon, so the parameter has to be passed as
        // the same pointer type, const void*.
        EXPECT_TRUE(item->SameParametrWithOther({Param(static_cast<const void*>(weapon))}));
    }
    EXPECT_EQ(GameItemWeapon::maxDamage(), GameItemWeapon::DamageLimit);
    EXPECT_FLOAT_EQ(GameItemWeapon::minAttackDelay(), 0.2f);

    Engine::GameObject* car = Make("Car");
    auto* vehicle = car->AddComponent<Game::Vehicle::DrivableVehicle>();
    vehicle->MaxSpeed = 180;
    vehicle->Acceleration = 4;
    // The health sits on a child of the car, so the item has to search below the prefab's root to
    // find the 900.
    Make("Status", &car->transform())->AddComponent<HitEntity>()->Health.Max = 900;
    auto* item = Make("CarItem")->AddComponent<GameItemVehicle>();
    item->VehiclePrefab = car;
    using Game::Character::Stats::StatsList;
    // Init overwrites the three vehicle figures, here left at 0, with those of the prefab. Health
    // is not one of them and keeps its 7.
    item->StatAttributes = {{StatsList::DrivingMaxSpeed, 0},
                            {StatsList::CarAcceleration, 0},
                            {StatsList::CarHealth, 0},
                            {StatsList::Health, 7}};
    item->Init();
    EXPECT_FLOAT_EQ(item->StatAttributes[0].value, 180);
    EXPECT_FLOAT_EQ(item->StatAttributes[1].value, 4);
    EXPECT_FLOAT_EQ(item->StatAttributes[2].value, 900);
    EXPECT_FLOAT_EQ(item->StatAttributes[3].value, 7);
    // The maxima are static and shared by all vehicle items, so they outlast the item that set
    // them.
    EXPECT_FLOAT_EQ(GameItemVehicle::maxSpeed(), 180);
    EXPECT_FLOAT_EQ(GameItemVehicle::maxHealth(), 900);
}

TEST_F(GameItemTest, AmmunitionItemsMakeTheirContainerOnce) {
    auto* ammo = Make("AmmoManager")->AddComponent<Game::Weapons::AmmoManager>();
    auto* pistolAmmo = Make("PistolAmmo")->AddComponent<GameItemAmmo>();
    pistolAmmo->AmmoType = Game::Weapons::AmmoTypes::mm9;
    pistolAmmo->Init();
    // The second call finds the container for this ammunition type already there, so the manager
    // still holds one.
    pistolAmmo->Init();
    ASSERT_EQ(ammo->ammoContainers.size(), 1u);
    EXPECT_EQ(ammo->ammoContainers[0]->AmmoType(), Game::Weapons::AmmoTypes::mm9);
    EXPECT_TRUE(pistolAmmo->SameParametrWithOther({Param(Game::Weapons::AmmoTypes::mm9)}));
    EXPECT_FALSE(pistolAmmo->SameParametrWithOther({Param(Game::Weapons::AmmoTypes::cal12)}));
}

}  // namespace

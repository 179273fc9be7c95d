// The bundled city NPCs in the game scene: each template comes from the pool
// with its calm controller, turns fighter when alarmed, and dies into its
// ragdoll and drops, without an error on the way.
#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "ai/simple_humanoid_controller.h"
#include "ai/smart_humanoid_controller.h"
#include "ai/smart_humanoid_weapon_controller.h"
#include "combat/ranged_weapon.h"
#include "combat/weapon_controller.h"
#include "core/pool_manager.h"
#include "platform/navigation.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"
#include "ui/player_info_manager.h"
#include "world/pick_up.h"
#include "world/sector_manager.h"

#include <memory>
#include <string>

namespace {

using Game::GlobalComponent::PoolManager;
using NPCControllerType = BaseNPC::NPCControllerType;

// Runs the tests in the bundled scene but with a faction manager on a table of its own, made
// before the play up to the hero, so the outcomes do not depend on the relations set in the scene.
class NpcContent : public TestSupport::BundledHeroTest {
protected:
    void SetUp() override {
        BundledHeroTest::SetUp();
        LoadBundledGame();
        data = std::make_unique<FactionData>();
        // Gang starts well below -10, the value at which the police count as hostile to the
        // player, while Police and Civilian start neutral.
        data->PlayerDefaultRelations = {{Faction::Gang, -20}, {Faction::Police, 0}, {Faction::Civilian, 0}};
        data->NpcRelationsList = {{Faction::Civilian, Faction::Police, Relations::Friendly}};
        MakeFactions(data.get());
        PlayToTheHero(10);
    }
    // Lent to the manager as a raw pointer, so the fixture keeps it for the whole test.
    std::unique_ptr<FactionData> data;
};

// Takes each template through one whole life: out of the pool, quiet, alarmed, killed and back in
// the pool. A failed ASSERT ends the whole loop, so later templates are then not checked.
TEST_F(NpcContent, EveryNpcTemplateWalksFightsAndDies) {
    ASSERT_NE(hero, nullptr);
    struct Case {
        const char* name;
        NPCControllerType quiet;
    };
    const Case cases[] = {{"Pedestrian", NPCControllerType::Pedestrian},
                          {"CowardCivilian", NPCControllerType::Simple},
                          {"GangFighter", NPCControllerType::Simple},
                          {"PoliceOfficer", NPCControllerType::Simple}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::GameObject* npcTemplate = Engine::LoadTemplate(c.name);
        ASSERT_NE(npcTemplate, nullptr);
        auto* status = PoolManager::Instance().GetFromPool<HumanoidStatusNPC>(npcTemplate, Engine::Vector3(x, 0, 20));
        // Each NPC gets its own spot ten units further on, clear of what the one before left
        // behind.
        x += 10;
        auto* root = status->GetComponent<HumanoidNPC>();
        ASSERT_NE(root, nullptr);
        // The quiet controller has to be there as soon as the pool hands the NPC out, before a
        // single frame has run.
        EXPECT_EQ(root->CurrentControllerType(), c.quiet);
        Frames(15, 0.02);
        status->OnStatusAlarm(hero);
        // Checked without a frame in between: the alarm switches the controller within the call.
        EXPECT_EQ(root->CurrentControllerType(), NPCControllerType::Smart);
        // The type value alone does not prove which object is attached; the cast checks the class
        // of the controller itself.
        auto* fighter = dynamic_cast<SmartHumanoidController*>(root->CurrentController());
        ASSERT_NE(fighter, nullptr);
        EXPECT_NE(fighter->WeaponController.Get(), nullptr);
        Frames(30, 0.02);
        // The damage is far above what is needed, so a single hit kills whatever the template's
        // health.
        status->OnHit(DamageType::Bullet, hero, 1000, Engine::Vector3(), Engine::Vector3(0, 0, 1), 0);
        EXPECT_TRUE(status->Dead);
        // Dying returns the body to the pool within the same hit, so the status is already a
        // pooled object here and must not be used as a living NPC.
        EXPECT_FALSE(PoolManager::Instance().IsInUse(status->GetGameObject()));
        Frames(5, 0.02);
    }
}

TEST_F(NpcContent, TheHerosBulletHurtsEveryNpcTemplate) {
    ASSERT_NE(hero, nullptr);
    Game::Weapons::WeaponController* holder = hero->WeaponController();
    holder->ChooseSlot(2);
    // The cast gives null for an empty slot and for a weapon that does not shoot, and the
    // assertion stops the test on either.
    auto* pistol = dynamic_cast<Game::Weapons::RangedWeapon*>(holder->CurrentWeapon());
    ASSERT_NE(pistol, nullptr);
    for (const char* name : {"Pedestrian", "CowardCivilian", "GangFighter", "PoliceOfficer"}) {
        SCOPED_TRACE(name);
        // Eight units away along z from wherever the hero stands; the scene decides the hero's
        // place, so a fixed position would not do.
        auto* status = PoolManager::Instance().GetFromPool<HumanoidStatusNPC>(
            Engine::LoadTemplate(name), hero->transform().Position() + Engine::Vector3(0, 0, 8));
        ASSERT_NE(status, nullptr);
        Frames(15, 0.02);  // past the pistol's cooldown
        // The templates may differ in health, so the shot is measured against the value just
        // before it.
        const float health = status->Health.Current;
        pistol->Attack(hero, status);
        EXPECT_LT(status->Health.Current, health) << "no trigger or model collider swallows the shot";
        // Every target stands on the same spot; one left there could catch the bullet meant for
        // the next.
        PoolManager::Instance().ReturnToPool(status->GetGameObject());
    }
}

// A sight sphere is a collider as well, and the walker's obstacle check must not take it for
// something in its way.
TEST_F(NpcContent, AWalkerKeepsWalkingPastAFighterAndItsSenses) {
    ASSERT_NE(hero, nullptr);
    auto spawn = [&](const char* name, Engine::Vector3 offset) {
        return PoolManager::Instance().GetFromPool<HumanoidStatusNPC>(Engine::LoadTemplate(name),
                                                                      hero->transform().Position() + offset);
    };
    HumanoidStatusNPC* fighter = spawn("GangFighter", Engine::Vector3(-6, 0, 30));
    // Switched directly and not by an alarm, so the fighter starts without being told of a target
    // and has to sense the walker by itself.
    fighter->GetComponent<HumanoidNPC>()->ChangeController(NPCControllerType::Smart);
    HumanoidStatusNPC* walker = spawn("CowardCivilian", Engine::Vector3(0, 0, 30));
    auto* legs = dynamic_cast<SimpleHumanoidController*>(walker->GetComponent<HumanoidNPC>()->CurrentController());
    ASSERT_NE(legs, nullptr);
    const Engine::Vector3 start = walker->transform().Position();
    legs->SetMovePoint(start + Engine::Vector3(0, 0, 20));
    // Three seconds of walking towards a point twenty units off; more than two units covered shows
    // that it was not held up.
    Frames(150, 0.02);
    EXPECT_GT((walker->transform().Position() - start).Magnitude(), 2.0f)
        << "another NPC's sight sphere is no obstacle in front";
    auto* smart = dynamic_cast<SmartHumanoidController*>(fighter->GetComponent<HumanoidNPC>()->CurrentController());
    ASSERT_NE(smart, nullptr);
    // This makes the distance check meaningful: the fighter senses the walker, so the walker
    // really was inside the sphere. It must also be the only one sensed.
    ASSERT_EQ(smart->TargetInSightSensor().size(), 1u) << "while it still sees the walker";
    EXPECT_EQ(smart->TargetInSightSensor()[0].Get(), walker);
}

TEST_F(NpcContent, TheBlockIsWalkableAndActiveWhereItsPeopleStand) {
    Engine::NavMeshData* mesh = Engine::NavigationSystem::Get().Mesh(0);
    ASSERT_NE(mesh, nullptr) << "the scene builds its navigation mesh";
    const Engine::Vector3 spots[] = {{0, 0, 20}, {30, 0, 20}, {-40, 0, -30}, {60, 0, -60}};
    for (Engine::Vector3 spot : spots) {
        SCOPED_TRACE(spot.x);
        Engine::NavMeshHit hit;
        // The sample may lie at most half a unit from the spot, so a mesh that merely comes near
        // does not pass.
        EXPECT_TRUE(mesh->SamplePosition(spot, hit, 0.5f, Engine::NavMesh::AllAreas));
        EXPECT_TRUE(SectorManager::Instance().IsInActiveSector(spot));
    }
    // The ledge is a block to go round, not to walk through.
    Engine::NavMeshPath path;
    // The two points are 16 apart in a straight line. A path through the block would have that
    // length, so anything above 16.5 means a way round it.
    ASSERT_TRUE(mesh->CalculatePath({-20, 0, 6}, {-4, 0, 6}, Engine::NavMesh::AllAreas, path));
    EXPECT_GT(Engine::NavMeshData::PathLength(path), 16.5f);
}

TEST_F(NpcContent, AlarmedFightersShootTheHeroWithTheirPistols) {
    ASSERT_NE(hero, nullptr);
    float x = 0;
    for (const char* name : {"GangFighter", "PoliceOfficer"}) {
        SCOPED_TRACE(name);
        Engine::Vector3 at = hero->transform().Position() + Engine::Vector3(x, 0, 8);
        // Moves the second shooter three units to the side of the first.
        x += 3;
        auto* status = PoolManager::Instance().GetFromPool<HumanoidStatusNPC>(Engine::LoadTemplate(name), at);
        ASSERT_NE(status, nullptr);
        status->OnStatusAlarm(hero);
        auto* fighter =
            dynamic_cast<SmartHumanoidController*>(status->GetComponent<HumanoidNPC>()->CurrentController());
        ASSERT_NE(fighter, nullptr);
        // No frame has run since the alarm, so the pistol must already be the current weapon when
        // the controller switches.
        auto* pistol = dynamic_cast<Game::Weapons::RangedWeapon*>(fighter->WeaponController->CurrentWeapon());
        ASSERT_NE(pistol, nullptr) << "the gun is drawn first";
        EXPECT_EQ(pistol->AmmoType, Game::Weapons::AmmoTypes::mm9);
        // 48 rounds in four magazines are twelve each, and the count includes the loaded one.
        EXPECT_EQ(pistol->AmmoCount(), 48) << "four magazines, the first one loaded";
        // The controller takes its attack distance from the weapon it has drawn; a value of its
        // own could make it stop out of range.
        EXPECT_FLOAT_EQ(fighter->RangeAttackDistance, pistol->RangedFireDistanceNPC);
        const float health = hero->Health.Current;
        // 250 frames of 0.02 give five seconds to aim and fire; the ammunition and the health are
        // checked separately, since a shot can miss.
        Frames(250, 0.02);
        EXPECT_LT(pistol->AmmoCount(), 48) << "it fired";
        EXPECT_LT(hero->Health.Current, health) << "and hit";
        // The first shooter has to go before the second round, or its bullets could account for
        // the hero's lost health there.
        PoolManager::Instance().ReturnToPool(status->GetGameObject());
        // Gives the second shooter a hero with full health, so the rounds do not add up to the
        // hero's death.
        hero->Health.Current = hero->Health.Max;
    }
}

// The scene's own people start their lives as pooled ones do: full health,
// known to the registry (so that an alarm reaches them), the calm
// controller; a killed fighter leaves the world and its money to pick up.
TEST_F(NpcContent, TheDocksGangAndThePedestriansPlacedInTheSceneLiveAsPooledOnes) {
    ASSERT_NE(hero, nullptr);
    auto placed = [](const char* name) {
        Engine::GameObject* object = Engine::GameObject::Find(name);
        return object ? object->GetComponent<HumanoidStatusNPC>() : nullptr;
    };
    struct Case {
        const char* name;
        NPCControllerType quiet;
    };
    for (const Case& c :
         {Case{"DocksFighter1", NPCControllerType::Simple}, Case{"DocksFighter2", NPCControllerType::Simple},
          Case{"Pedestrian1", NPCControllerType::Pedestrian}, Case{"Pedestrian2", NPCControllerType::Pedestrian}}) {
        SCOPED_TRACE(c.name);
        HumanoidStatusNPC* status = placed(c.name);
        ASSERT_NE(status, nullptr);
        EXPECT_FALSE(status->Dead);
        // The maximum is checked to be above zero as well, since 0 of 0 would also pass as full
        // health.
        EXPECT_EQ(status->Health.Current, status->Health.Max);
        EXPECT_GT(status->Health.Max, 0);
        EXPECT_EQ(status->GetComponent<HumanoidNPC>()->CurrentControllerType(), c.quiet);
        // Objects placed in the scene did not come out of the pool, yet the pool has to count them
        // as in use so that their death can return them.
        EXPECT_TRUE(PoolManager::Instance().IsInUse(status->GetGameObject()));
    }

    HumanoidStatusNPC* first = placed("DocksFighter1");
    HumanoidStatusNPC* second = placed("DocksFighter2");
    // Ten points hurt but do not kill; the fighter has to survive this hit to raise the alarm.
    first->OnHit(DamageType::Bullet, hero, 10, first->transform().Position(), Engine::Vector3(0, 0, 1), 0);
    EXPECT_EQ(first->Health.Current, first->Health.Max - 10);
    EXPECT_EQ(second->GetComponent<HumanoidNPC>()->CurrentControllerType(), NPCControllerType::Smart)
        << "the hit fighter's alarm reaches the other one through the registry";

    auto* economy = Game::Character::PlayerInfoManager::InstanceOrNull();
    ASSERT_NE(economy, nullptr);
    // Taken before the fatal hit, because the body leaves the world and its position can no longer
    // be relied on for finding the drop.
    const Engine::Vector3 at = first->transform().Position();
    first->OnHit(DamageType::Bullet, hero, 1000, at, Engine::Vector3(0, 0, 1), 0);
    EXPECT_TRUE(first->Dead);
    EXPECT_FALSE(first->GetGameObject()->ActiveSelf()) << "the dead body leaves the world for its ragdoll";
    EXPECT_FALSE(PoolManager::Instance().IsInUse(first->GetGameObject()));
    MoneyPickup* money = nullptr;
    // The scene may hold other money, so only a pickup within two units of the death counts.
    for (MoneyPickup* p : Engine::FindObjectsOfType<MoneyPickup>())
        if ((p->transform().Position() - at).Magnitude() < 2) money = p;
    ASSERT_NE(money, nullptr) << "the fighter drops its money beside it";
    Frames(1, 0.02);  // its amount is drawn at its start
    const int amount = money->value;
    // Only the range can be checked because the amount is drawn at random; the exact amount is
    // then compared with what the hero receives.
    EXPECT_GE(amount, 90);
    EXPECT_LE(amount, 130);
    const int before = economy->GetInfoValue(Game::Character::PlayerInfoType::Money);
    // Puts the hero half a unit below the pickup, so that the two touch; the next frames let the
    // contact be noticed.
    hero->transform().SetPosition(money->transform().Position() - Engine::Vector3(0, 0.5f, 0));
    Frames(5, 0.02);
    EXPECT_TRUE(money->WasTaken());
    EXPECT_EQ(economy->GetInfoValue(Game::Character::PlayerInfoType::Money), before + amount);
}

}  // namespace

// The bundled hero's fists and launcher in the game scene: a punch hurts a
// pedestrian in front of him, and a rocket at the barrel sets it off.
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "combat/explosion.h"
#include "combat/range_weapon_projectile.h"
#include "combat/weapon_controller.h"
#include "core/pool_manager.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Game::GlobalComponent::PoolManager;
using namespace Game::Weapons;

class CombatContent : public TestSupport::BundledHeroTest {
protected:
    void SetUp() override {
        BundledHeroTest::SetUp();
        LoadBundledGame();
        // MakeFactions gets a raw pointer, so the fixture owns the relations and keeps them alive
        // through the test body.
        data = std::make_unique<FactionData>();
        data->PlayerDefaultRelations = {{Faction::Gang, -20}, {Faction::Police, 0}, {Faction::Civilian, 0}};
        MakeFactions(data.get());
        PlayToTheHero(10);
        holder = hero->GetComponent<WeaponController>();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use holder without
        // checking it again.
        ASSERT_NE(holder, nullptr);
    }
    std::unique_ptr<FactionData> data;
    WeaponController* holder = nullptr;
};

TEST_F(CombatContent, APunchHurtsThePedestrianInFrontOfTheHero) {
    auto* fists = dynamic_cast<MeleeWeapon*>(holder->CurrentWeapon());
    ASSERT_NE(fists, nullptr);
    ASSERT_EQ(fists->MeleeAnimations.size(), 2u);
    Engine::Transform& body = hero->transform();
    // The pedestrian shares the hero's rotation and stands 0.8 ahead of him, so the punch comes
    // from behind.
    auto* pedestrian = PoolManager::Instance().GetFromPool<HumanoidStatusNPC>(
        Engine::LoadTemplate("Pedestrian"), body.Position() + body.Forward() * 0.8f, body.Rotation());
    Frames(2, 0.02);
    // Read after two frames, so a health change during the spawn is not taken for the punch's.
    const float before = pedestrian->Health.Current;
    holder->MeleeWeaponAttack(static_cast<int>(fists->MeleeAnimations[0].AnimationState));
    // 40 frames of 0.02 s give the strike 0.8 s both to land and to close its damage trigger
    // again.
    Frames(40, 0.02);
    EXPECT_LT(pedestrian->Health.Current, before);
    EXPECT_FALSE(fists->MeleeAnimations[0].DamageTrigger->AttackStatus()) << "closed after the strike";
}

TEST_F(CombatContent, ARocketAtTheBarrelSetsItOff) {
    holder->ChooseSlot(4);
    auto* launcher = dynamic_cast<RangeWeaponProjectile*>(holder->CurrentWeapon());
    ASSERT_NE(launcher, nullptr);
    Engine::GameObject* barrelObject = Engine::GameObject::Find("Barrel");
    ASSERT_NE(barrelObject, nullptr);
    auto* barrel = barrelObject->GetComponent<EffectDyingHitEntity>();
    ASSERT_NE(barrel, nullptr);
    Frames(150, 0.02);  // the first reload
    // A direction, not a point: from the muzzle to a spot 0.6 above the barrel object's position.
    const Engine::Vector3 aim =
        barrelObject->transform().Position() + Engine::Vector3(0, 0.6f, 0) - launcher->Muzzle->Position();
    // Read after the 3 s of reload, so the drop by one is the shot alone.
    const int rockets = launcher->AmmoCount();
    launcher->Attack(hero, aim);
    EXPECT_EQ(launcher->AmmoCount(), rockets - 1);
    // Two seconds for the rocket's flight and the blast.
    Frames(100, 0.02);
    EXPECT_TRUE(barrel->IsDead());
}

}  // namespace

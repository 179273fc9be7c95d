// The bundled hero as the game scene places it: its template's layout, its
// upgrade table, its controller and skeleton, the scene's bars and camera.
#include "camera/camera_manager.h"
#include "camera/config.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "player/animation_controller.h"
#include "player/character_sensor.h"
#include "player/character_stat_display.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "player/surface_sensor.h"
#include "support/game_fixture.h"

#include <algorithm>

using Game::Character::Stats::StatsList;

namespace {

// The base SetUp has to come first because StartGame runs on what it prepared. Each test therefore
// reads the hero after the game has started, not the bare template.
class HeroContent : public TestSupport::BundledHeroTest {
protected:
    void SetUp() override {
        BundledHeroTest::SetUp();
        StartGame();
    }
};

TEST_F(HeroContent, TheTemplateLaysOutTheBodyInItsOrder) {
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->gameObject().Name(), "Hero");
    // The player's step runs before the locomotion controller's own step.
    const auto& components = hero->gameObject().Components();
    // Finds a component's position by pointer identity. A component that isn't in the list yields
    // the list's size, so a missing hero could never compare as less than the legs.
    auto index = [&](auto* c) {
        return std::find_if(components.begin(), components.end(), [&](const auto& p) { return p.get() == c; }) -
               components.begin();
    };
    auto* legs = hero->GetComponent<AnimationController>();
    ASSERT_NE(legs, nullptr);
    EXPECT_LT(index(hero), index(legs));
    EXPECT_EQ(hero->GetComponent<Engine::Rigidbody>()->Mass(), 80);
    EXPECT_NE(hero->GetComponent<Engine::CapsuleCollider>(), nullptr);
    EXPECT_NE(hero->GetComponent<PlayerSurfaceSensor>(), nullptr);
    EXPECT_NE(hero->CharacterSensor.Get(), nullptr);
    EXPECT_NE(hero->agent.Get(), nullptr);
    // The template carries an agent, but it must be switched off once the game has started.
    EXPECT_FALSE(hero->agent->Enabled());
    EXPECT_NE(hero->GetHips(), nullptr);  // "metarig/hips" of the model
    // The model's avatar went to the main state machine, whose layer 0 starts in "Grounded".
    EXPECT_TRUE(legs->MainAnimator()->HasAvatar());
    EXPECT_TRUE(legs->MainAnimator()->GetCurrentAnimatorStateInfo(0).IsName("Grounded"));
    ASSERT_NE(hero->Ragdoll.Get(), nullptr);
    EXPECT_NE(hero->Ragdoll->transform().Find("metarig/hips"), nullptr);
    // Each footstep name has to resolve to a clip with a positive length. The name is streamed so
    // that a failure tells which clip it was.
    for (const std::string& clip : hero->footsteps) EXPECT_GT(Engine::AudioClip::Find(clip)->length, 0) << clip;
}

TEST_F(HeroContent, EveryStatThatIsReadHasARowAndTheBarsShowThem) {
    for (StatsList stat :
         {StatsList::Health, StatsList::HealthRegeneration, StatsList::Stamina, StatsList::DrivingMaxSpeed,
          StatsList::CarAcceleration, StatsList::MeleeWeaponDamage, StatsList::MeleeWeaponAttackSpeed,
          StatsList::ScatterBullets, StatsList::SuperFlySpeedMult, StatsList::SuperFlySprintStaminaCost,
          StatsList::ExplosionDamageMult, StatsList::ExplosionForceMult, StatsList::HealthPickupChance,
          StatsList::BodyArmorPickupChance}) {
        bool found = false;
        // A row counts only with exactly six values, so a short or long row fails like a missing
        // one. If a stat had two rows, the later one would decide.
        for (const auto& row : hero->stats.upgradeValues)
            if (row.stat == stat) found = row.values.size() == 6;
        EXPECT_TRUE(found) << static_cast<int>(stat);
    }
    EXPECT_EQ(hero->Health.Current, 100);
    EXPECT_EQ(hero->stats.stamina.Max, 100);
    // The display is held through a more general type, so the cast also proves that the scene
    // wired in a StatBar.
    auto* healthBar = dynamic_cast<StatBar*>(hero->Health.StatDisplay.Get());
    ASSERT_NE(healthBar, nullptr);
    EXPECT_FLOAT_EQ(healthBar->GetComponent<Engine::Slider>()->Value(), 1);
    hero->Health.Change(-25);
    // The slider shows current over maximum: 100 / 100 gives 1, and after losing 25 it is 75 / 100
    // = 0.75.
    EXPECT_FLOAT_EQ(healthBar->GetComponent<Engine::Slider>()->Value(), 0.75f);
    EXPECT_NE(hero->stats.stamina.StatDisplay.Get(), nullptr);
}

TEST_F(HeroContent, TheHeroStandsOnTheGroundWithTheDefaultView) {
    // The hero has to have settled within 2 cm of height zero; an exact match would be too strict
    // for a simulated body.
    EXPECT_NEAR(hero->transform().Position().y, 0, 0.02f);
    EXPECT_TRUE(hero->GetComponent<AnimationController>()->AnimOnGround());
    auto* cameras = Game::Character::CameraManager::Instance();
    ASSERT_NE(cameras->GetCurrentCameraMode(), nullptr);
    EXPECT_EQ(cameras->GetCurrentCameraMode()->Configuration()->GetCurrentMode(), "Default");
    EXPECT_EQ(cameras->GetCameraModeByType(Game::Character::Modes::Type::Dead)->gameObject().Name(), "Dead");
    // Compares addresses: the camera must follow this hero's own transform, not one at the same
    // place.
    EXPECT_EQ(cameras->CameraTarget.Get(), &hero->transform());
}

}  // namespace

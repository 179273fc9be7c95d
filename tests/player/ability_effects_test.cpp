/*
 * Tests visual effects tied to abilities and to the hero's looks by building small scenes,
 * stepping frames and reading back the visible result: particles playing, objects active, scale,
 * cloth on or off. Effects are started by a call, an event or plain activation, and time then
 * moves on through Frame() or Frames(). Several objects are put together while inactive, so that
 * their fields are filled in before activation. Durations are the difference between two Now()
 * readings, compared with a tolerance because time moves in whole frames.
 */
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "player/animation_controller.h"
#include "player/base_fx.h"
#include "player/hero_appearance.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"
#include "ui/player_info_manager.h"

namespace {

class AbilityEffectsTest : public TestSupport::GameTest {
protected:
    Engine::ParticleSystem* Particles(const std::string& name, Engine::Transform* parent = nullptr) {
        return Make(name, parent)->AddComponent<Engine::ParticleSystem>();
    }
    float Now() const { return Engine::Time::TimeSinceStart(); }
};

TEST_F(AbilityEffectsTest, AnAreaGrowsWithinItsBoundsAndScalesItsParticles) {
    Engine::GameObject* holder = Make("Area");
    Engine::ParticleSystem* ring = Particles("Ring", &holder->transform());
    auto* area = Make("AreaVFX")->AddComponent<AreaVFX>();
    area->GameObjects.emplace_back(holder);
    area->MinRadius = 1;
    area->MaxRadius = 3;
    area->GrowPerSecond = 2;
    area->ScaleMultiplier = {1, 0, 2};
    Frame();
    EXPECT_TRUE(area->IsActive());
    // Growth from 1 to 3 at 2 per second takes (3 - 1) / 2 = 1 second. The loop below relies on
    // the radius stepping past 3 before it stops; an effect that clamped to exactly 3 would keep
    // it running forever.
    float start = Now();
    while (area->currRadius <= 3) Frame();
    EXPECT_NEAR(Now() - start, 1.0f, 0.05f);
    float stopped = area->currRadius;
    // The overshoot is at most one frame of growth: 0.05 at 2 per second leaves room for a frame
    // of 0.025 seconds.
    EXPECT_LT(stopped, 3.05f);
    Frames(30);
    EXPECT_FLOAT_EQ(area->currRadius, stopped);
    // A multiplier of 0 leaves its axis at scale 1 instead of flattening it, so {1, 0, 2} gives
    // (r, 1, 2r).
    EXPECT_EQ(ring->transform().LocalScale(), Engine::Vector3(stopped, 1, 2 * stopped));

    area->StartEffect();  // back to the default radius
    EXPECT_FLOAT_EQ(area->currRadius, 1);
}

TEST_F(AbilityEffectsTest, AnAreaFollowsItsSampleCollider) {
    Engine::GameObject* holder = Make("Area");
    Engine::ParticleSystem* ring = Particles("Ring", &holder->transform());
    auto* sphere = Make("Blast")->AddComponent<Engine::SphereCollider>();
    sphere->SetIsTrigger(true);
    sphere->SetRadius(2);
    auto* area = Make("AreaVFX")->AddComponent<AreaVFX>();
    area->GameObjects.emplace_back(holder);
    area->SampleCollider = sphere;
    // At 5 per second a single frame covers only a small part of the 2.5 between the two radii, so
    // reaching 4.5 in one Frame() shows that the collider's radius is taken over directly.
    area->GrowPerSecond = 5;
    Frame();
    sphere->SetRadius(4.5f);
    Frame();
    EXPECT_FLOAT_EQ(area->currRadius, 4.5f);
    EXPECT_EQ(ring->transform().LocalScale(), Engine::Vector3(4.5f, 4.5f, 4.5f));
}

TEST_F(AbilityEffectsTest, AStackableTrailedComboEffectRunsTwiceItsDuration) {
    Engine::ParticleSystem* glow = Particles("Glow");
    Engine::ParticleSystem* burst = Particles("Burst");
    Engine::GameObject* trailObject = Make("Trail");
    auto* trail = trailObject->AddComponent<Engine::TrailRenderer>();
    trailObject->SetActive(false);
    auto* fx = Make("FX")->AddComponent<TrailedComboVFX>();
    fx->ParticleEffects.emplace_back(glow);
    fx->OneshotParticles.emplace_back(burst);
    fx->Trails.emplace_back(trail);
    fx->EffectDuration = 2;
    fx->StackableDuration = true;
    Frame();
    // Stopped by hand, so that the IsPlaying() check below can only be met by StartEffect().
    glow->Stop();
    float start = Now();
    // With StackableDuration the second start adds its 2 seconds to the first, 2 + 2 = 4, instead
    // of restarting the countdown. The burst emits once per start, hence its total of 2.
    fx->StartEffect();
    fx->StartEffect();
    EXPECT_TRUE(glow->IsPlaying());
    EXPECT_EQ(burst->EmittedTotal(), 2);
    EXPECT_TRUE(trailObject->ActiveSelf());
    while (fx->IsActive()) Frame();
    EXPECT_NEAR(Now() - start, 4, 0.05f);
    EXPECT_FALSE(glow->IsPlaying());
    EXPECT_FALSE(trailObject->ActiveSelf());
}

TEST_F(AbilityEffectsTest, ObjectEffectsShowWhileActive) {
    Engine::GameObject* aura = Make("Aura");
    aura->SetActive(false);
    auto* fx = Make("FX")->AddComponent<BaseGameObjectsVFX>();
    fx->GameObjects.emplace_back(aura);
    fx->EffectDuration = 0;  // no automatic end
    Frame();
    fx->StartEffect();
    Frames(200);
    EXPECT_TRUE(aura->ActiveSelf());
    fx->StopEffect();
    EXPECT_FALSE(aura->ActiveSelf());
    // No end time is left behind that a later frame could act on.
    EXPECT_EQ(fx->timeToStop, 0);
}

TEST_F(AbilityEffectsTest, TheFlightEffectFollowsSuperFlightAndStopsOnReEnable) {
    Engine::GameObject* heroObject = Make("Hero");
    heroObject->AddComponent<Player>();
    auto* controller = heroObject->AddComponent<AnimationController>();
    Engine::GameObject* managers = Make("Managers");
    managers->SetActive(false);
    managers->AddComponent<PlayerManager>()->CharacterObj = heroObject;
    managers->AddComponent<PlayerInteractionsManager>();
    managers->SetActive(true);
    Engine::ParticleSystem* wind = Particles("Wind");
    auto* fx = Make("FlyFX")->AddComponent<VFXTriggerableOnFly>();
    fx->ParticleSystems.emplace_back(wind);
    Frame();
    EXPECT_FALSE(wind->IsPlaying());
    controller->StartSuperFlyEvent.Raise();
    EXPECT_TRUE(wind->IsPlaying());
    // Disabling the hero ends the effect without a stop event. A start raised while he is disabled
    // must not surface when he returns.
    heroObject->SetActive(false);
    EXPECT_FALSE(wind->IsPlaying());
    controller->StartSuperFlyEvent.Raise();
    heroObject->SetActive(true);
    EXPECT_FALSE(wind->IsPlaying());
    controller->StartSuperFlyEvent.Raise();
    controller->StopSuperFlyEvent.Raise();
    EXPECT_FALSE(wind->IsPlaying());
    // The wind sits on its own object and outlives the effect, so a handler still attached to the
    // event would show up here as particles playing.
    Engine::DestroyImmediate(fx->GetGameObject());
    controller->StartSuperFlyEvent.Raise();
    EXPECT_FALSE(wind->IsPlaying());
}

// ---------------------------------------------------------------- appearance

TEST_F(AbilityEffectsTest, TheCloakResumesAfterItsFrames) {
    Engine::GameObject* model = Make("Model");
    model->SetActive(false);
    auto* cloth = model->AddComponent<Engine::Cloth>();
    auto* resetter = model->AddComponent<CloakResetter>();
    // Set before activation. With 3, the cloth is still off after frames 1, 2 and 3 and is back on
    // after the fourth.
    resetter->Frames = 3;
    model->SetActive(true);
    for (int frame = 1; frame <= 3; ++frame) {
        Frame();
        EXPECT_FALSE(cloth->Enabled()) << frame;
    }
    Frame();
    EXPECT_TRUE(cloth->Enabled());
}

TEST_F(AbilityEffectsTest, ModelsHideWhileTheHeroSitsAndTheLevelUpEffectWaitsForFoot) {
    auto* access = Make("Access")->AddComponent<PlayerInteractionsManager>();
    MakeSaveStore();
    Make("Economy")->AddComponent<Game::Character::PlayerInfoManager>();
    auto* levels = Make("Levels")->AddComponent<Game::Character::Stats::LevelManager>();
    Engine::GameObject* helmet = Make("Helmet");
    Engine::GameObject* glow = Make("Glow");
    Engine::GameObject* model = Make("Model");
    auto* hide = model->AddComponent<HideMe>();
    hide->Models.emplace_back(helmet);
    // Switched off before the enabler is added, so that Effect is already assigned when activation
    // hides the glow.
    model->SetActive(false);
    auto* levelUp = model->AddComponent<OnLevelUpEffectEnabler>();
    levelUp->Effect = glow;
    model->SetActive(true);
    EXPECT_FALSE(glow->ActiveSelf());

    access->sitInVehicle = true;
    access->inVehicle = true;
    Frame();
    EXPECT_FALSE(helmet->ActiveSelf());
    levels->OnLevelUpAction.Raise();
    EXPECT_FALSE(glow->ActiveSelf());

    access->sitInVehicle = false;
    access->inVehicle = false;
    Frame();
    EXPECT_TRUE(helmet->ActiveSelf());
    levels->OnLevelUpAction.Raise();
    EXPECT_TRUE(glow->ActiveSelf());
    // The level manager lives on after the model, so a listener left behind would be called on a
    // destroyed component.
    Engine::DestroyImmediate(model);
    EXPECT_FALSE(levels->OnLevelUpAction.HasListeners());
}

}  // namespace

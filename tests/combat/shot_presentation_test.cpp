// Shot presentation: the muzzle flash and its timeout, tracer particles, the
// NPC's swallowed shoot trigger, hit effects by quality, beams and the meter.
#include "ai/smart_humanoid_weapon_controller.h"
#include "combat/dps_meter.h"
#include "combat/hit_effects.h"
#include "combat/laser_tracer.h"
#include "combat/ranged_weapon.h"
#include "combat/weapon_manager.h"
#include "core/pool_manager.h"
#include "platform/animation.h"
#include "platform/rendering.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

using namespace Game::Weapons;
using Engine::Vector3;

namespace {

// Each test starts with a save store and a pool manager in place, because the blood and laser
// tests follow their copies through the pool's ItemsInUse. The pool is made before any effect that
// borrows from it.
class PresentationTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        pool = Make("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
    }
    // The emitter sits on a child object, so an effect added to the parent has to find its
    // particles below itself. Tests call this before they add the effect component, so the child
    // is there from the start.
    Engine::ParticleSystem* Emitter(Engine::GameObject* parent) {
        return Make("Particles", &parent->transform())->AddComponent<Engine::ParticleSystem>();
    }
    Game::GlobalComponent::PoolManager* pool = nullptr;
};

TEST_F(PresentationTest, TheFlashLightsForItsDurationThenGoesOutWithTheTracers) {
    Engine::GameObject* managerObject = Make("Weapons");
    // The object stays inactive while its fields are filled in, so that activation sees the light,
    // the flash and both sounds together. The light is already dark right after activation, with
    // no frame in between.
    managerObject->SetActive(false);
    auto* manager = managerObject->AddComponent<WeaponManager>();
    auto* light = Make("FlashLight", &managerObject->transform())->AddComponent<Engine::Light>();
    manager->FlashLight = light;
    manager->MuzzleFlash = &Make("MuzzleFlash", &light->transform())->transform();
    manager->GunShotSfx = Make("GunSfx")->AddComponent<GunSFX>();
    manager->LaserShotSfx = Make("LaserSfx")->AddComponent<GunSFX>();
    managerObject->SetActive(true);
    EXPECT_EQ(light->intensity, 0);
    Engine::GameObject* tracerObject = Make("Tracer");
    Engine::ParticleSystem* particles = Emitter(tracerObject);
    tracerObject->AddComponent<TraceSFX>();

    Engine::GameObject* muzzle = Make("Muzzle");
    muzzle->transform().SetPosition({1, 2, 3});
    // The second round repeats the whole cycle on a light already used and a flash object already
    // switched off. It would fail if a shot did not switch the flash object back on or restart the
    // timeout.
    for (int shot = 0; shot < 2; ++shot) {
        SCOPED_TRACE(shot);
        manager->StartShootSFX(&muzzle->transform(), ShotSFXType::Laser);
        manager->StartTraceSfx(&muzzle->transform(), nullptr, {0, 0, 1}, 7);
        EXPECT_EQ(light->transform().Parent(), &muzzle->transform());
        EXPECT_EQ(light->intensity, 1);
        EXPECT_TRUE(manager->MuzzleFlash->gameObject().ActiveInHierarchy()) << "each shot shows the flash again";
        EXPECT_EQ(manager->LaserShotSfx->transform().Position(), Vector3(1, 2, 3));
        EXPECT_EQ(particles->ParticleCount(), 10);
        // 0.1 s less five 0.02 s frames is still a hair above 0 in single precision.
        Frames(5, 0.02);
        EXPECT_TRUE(manager->isFlashing);
        // The sixth frame brings the elapsed time to 0.12 s, past the 0.1 s duration. One timeout
        // ends the light, the flash object and the tracer particles together.
        Frame(0.02);
        EXPECT_FALSE(manager->isFlashing);
        EXPECT_EQ(light->intensity, 0);
        EXPECT_FALSE(manager->MuzzleFlash->gameObject().ActiveSelf());
        EXPECT_EQ(particles->ParticleCount(), 0) << "tracer particles cleared";
    }
    EXPECT_EQ(manager->GetShotSFX(ShotSFXType::Gun), manager->GunShotSfx.Get());
    // None has no sound of its own and falls back to the gun's, so callers get a usable object for
    // it.
    EXPECT_EQ(manager->GetShotSFX(ShotSFXType::None), manager->GunShotSfx.Get());
    // During the shots the light hung under the muzzle. The reset leaves it and the laser sound
    // under the manager's own object again.
    manager->ResetShootSFX();
    EXPECT_EQ(light->transform().Parent(), &managerObject->transform());
    EXPECT_EQ(manager->LaserShotSfx->transform().Parent(), &managerObject->transform());
}

TEST_F(PresentationTest, AnNpcShotSwallowsTheNextShootTriggerOnce) {
    Engine::GameObject* hero = Make("Hero");
    auto* animator = hero->AddComponent<Engine::Animator>();
    // The graph has a single transition, from Idle to Shooting, and no way back. Being in Shooting
    // at the end therefore proves that a trigger got through, and being in Idle proves that none
    // did. Both states share one clip because only the state name is read.
    animator->SetController(Engine::AnimatorController::FromJson(
        Engine::Json::Parse(R"({"parameters": [{"name": "Shoot", "type": "trigger"}],
            "clips": {"Idle": {"length": 1, "loop": true}},
            "layers": [{"name": "Base", "default": "Idle",
                "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Shooting", "clip": "Idle"}],
                "transitions": [{"from": "Idle", "to": "Shooting", "conditions": [{"parameter": "Shoot", "mode": "if"}]}]}]})"),
        "Shooter"));
    auto* manager = Make("Weapons")->AddComponent<WeaponManager>();
    manager->m_playerAnimator = animator;
    // The flag is static and one-shot: the next PlayShootAnimation clears it instead of setting
    // the trigger. The second call finds it cleared and animates as usual.
    Game::Enemy::NPCShootingAssistant::NPCAttack = true;
    manager->PlayShootAnimation();
    EXPECT_FALSE(Game::Enemy::NPCShootingAssistant::NPCAttack);
    // The animator acts on triggers during a frame, so the state is read after one has run.
    // Without it, Idle would prove nothing.
    Frame(0.02);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    manager->PlayShootAnimation();
    Frame(0.02);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Shooting"));
}

TEST_F(PresentationTest, BloodNeedsAQualityLevelAboveTheLowestAndSparksAlwaysShow) {
    Engine::GameObject* bloodTemplate = Make("Blood");
    bloodTemplate->SetActive(false);
    auto* blood = Make("BloodEffect")->AddComponent<BloodHitEffect>();
    blood->BloodSFXPrefabs = {bloodTemplate};
    Engine::GameObject* sparksObject = Make("SparksEffect");
    Engine::ParticleSystem* sparks = Emitter(sparksObject);
    sparksObject->AddComponent<SparksHitEffect>();
    struct Case {
        int level;
        int shown;
    };
    // Level 6 has to come first. No frame runs between the cases, so blood lent out at level 8
    // would still be in use and spoil the expected 0. The configuration may not exist before the
    // first blood is shown, and a null one counts as 0.
    for (Case c : {Case{6, 0}, Case{8, 1}}) {
        SCOPED_TRACE(c.level);
        Engine::QualitySettings::SetQualityLevel(c.level);
        BloodHitEffect::Instance()->Emit({0, 1, 0});
        SparksHitEffect::Instance()->Emit({0, 1, 0});
        const auto* config = pool->Config("Blood");
        EXPECT_EQ(config ? config->ItemsInUse : 0, c.shown);
    }
    // One particle came from each of the two Emit calls, so the sparks ignored the quality level.
    EXPECT_EQ(sparks->ParticleCount(), 2);
    Frames(6 * 30);
    EXPECT_EQ(pool->Config("Blood")->ItemsInUse, 0) << "back after 5 s";
}

TEST_F(PresentationTest, ABeamIsJaggedPerSegmentAndHiddenAfterItsLifeTime) {
    Engine::GameObject* laser = Make("Laser");
    laser->SetActive(false);
    laser->AddComponent<Engine::LineRenderer>();
    Engine::GameObject* gunObject = Make("Gun");
    gunObject->SetActive(false);
    auto* gun = gunObject->AddComponent<RangedWeapon>();
    Engine::GameObject* muzzle = Make("Muzzle", &gunObject->transform());
    gun->Muzzle = &muzzle->transform();
    auto* tracer = gunObject->AddComponent<LaserTracer>();
    tracer->LaserPrefab = laser;
    tracer->SegmentLength = 1;
    tracer->LaserScatter = 0.1f;
    tracer->LifeTime = 0.1f;
    gunObject->SetActive(true);
    struct Case {
        float length;
        int points;
        float segment;
    };
    // A 10 m beam with 1 m segments has 10 segments and 11 points. At 10.5 m the last part segment
    // counts as a whole one, giving 11 segments and 12 points. A segment length of 0 or below
    // yields a plain two-point line, so it must not reach a division.
    for (Case c : {Case{10, 11, 1}, Case{10.5f, 12, 1}, Case{10, 2, 0}, Case{10, 2, -1}}) {
        SCOPED_TRACE(c.length);
        tracer->SegmentLength = c.segment;
        gun->LastHitPosition = {0, 0, c.length};
        // The direction is 2 long on purpose. With a hit position known, the beam ends at that
        // position whatever the direction's length.
        gun->LastHitDirectionVector = {0, 0, 2};
        gun->AfterAttackEvent.Raise(gun);
        Engine::LineRenderer* line = tracer->currentLaser.Get();
        ASSERT_TRUE(line);
        ASSERT_EQ(line->PositionCount(), c.points);
        EXPECT_EQ(line->GetPosition(c.points - 1), Vector3(0, 0, c.length));
        // Inner points scatter sideways by at most LaserScatter but keep their distance along the
        // beam, so point 3 stays at z = 3. The end point is exact. The two-point lines have no
        // point 3 to read.
        if (c.points > 2) {
            EXPECT_NEAR(line->GetPosition(3).z, 3, 1e-5f);
            EXPECT_LE(std::abs(line->GetPosition(3).x), 0.1f);
        }
    }
    // Never hit anything: 100 m along the last direction.
    gun->LastHitPosition = Vector3::Zero();
    // The vector is 3 long, yet the beam must end at y = 100 and not 300, so the direction is
    // normalised before it is scaled.
    gun->LastHitDirectionVector = {0, 3, 0};
    gun->AfterAttackEvent.Raise(gun);
    Engine::LineRenderer* line = tracer->currentLaser.Get();
    EXPECT_EQ(line->GetPosition(line->PositionCount() - 1), Vector3(0, 100, 0));
    // Six frames make 0.12 s, more than the 0.1 s life time. Expiry empties the line, while
    // disabling the tracer drops its reference and leaves no laser in use in the pool.
    Frames(6, 0.02);
    EXPECT_EQ(line->PositionCount(), 0) << "hidden after its life time";
    tracer->SetEnabled(false);
    EXPECT_FALSE(tracer->currentLaser);
    EXPECT_EQ(pool->Config("Laser")->ItemsInUse, 0);
}

TEST_F(PresentationTest, TheMeterAddsDamageWithoutTakingItAndReportsEachPeriod) {
    Engine::GameObject* dummy = Make("Dummy");
    auto* meter = dummy->AddComponent<DPSMeter>();
    meter->time = 1;
    // The period is set to 1 s before initialisation. The two hits add up to 30 + 20 = 50, and 50
    // over 1 s gives a DPS of 50 as well. Health stays full because the meter records damage
    // without applying it.
    meter->Initialization(true);
    meter->OnHit(DamageType::Bullet, nullptr, 30, {}, {}, 0);
    meter->OnHit(DamageType::Bullet, nullptr, 20, {}, {}, 0);
    EXPECT_EQ(meter->Health.Current, meter->Health.Max);
    // Sixty frames make 1.2 s, enough to close the first period but not a second. The sum is back
    // at 0 because the report starts a new period.
    Frames(60, 0.02);
    bool reported = false;
    for (const Engine::LogEntry& e : Log().Entries()) reported |= e.text == "Total damage: 50 DPS: 50";
    EXPECT_TRUE(reported);
    EXPECT_EQ(meter->curDmg, 0);
    EXPECT_TRUE(meter->TimerStarted) << "it keeps running";
}

}  // namespace

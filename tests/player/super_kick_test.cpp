// The super kick: when its button shows (stamina, cooldown, distance), and
// what a kick does to each kind of target, with the kick flag that holds
// vehicle entry back.
#include "player/super_kick.h"
#include "player/ragdoll_status.h"
#include "support/hero_fixture.h"
#include "vehicles/drivable_vehicle.h"
#include "world/pseudo_dynamic_object.h"

using Engine::Vector3;

namespace {

// A motorbike as the kick sees it: a drivable vehicle of that kind.
class Bike : public Game::Vehicle::DrivableVehicle {
public:
    Game::Vehicle::VehicleType GetVehicleType() const override { return Game::Vehicle::VehicleType::Motorbike; }
};

// Layer number shared by the zone's mask (1 << 10) and by the targets the tests build; a target on
// another layer is not in that mask.
constexpr int Kickable = 10;  // BigDynamic

class Kick : public TestSupport::HeroTest {
protected:
    // The zone is wired inside the callback given to MakeHero. It hangs 1.2 m ahead of the hero
    // and is 2 m deep, so it reaches from z 0.2 to 2.2, and the default crate at z 1.5 lies
    // inside.
    void MakeKicker() {
        MakeHero({}, [this](Player& p, AnimationController&) {
            Engine::GameObject* zone = Make("KickZone", &p.transform());
            zone->transform().SetLocalPosition({0, 1, 1.2f});
            auto* box = zone->AddComponent<Engine::BoxCollider>();
            box->SetSize({1.5f, 2, 2});
            box->SetIsTrigger(true);
            kick = zone->AddComponent<SuperKick>();
            kick->KickableLayers = 1 << Kickable;
            button = Make("KickButton");
            button->SetActive(false);
            kick->SuperKickButton = button;
        });
        Steps(10);
    }
    // A free body in the trigger, without gravity so that only the kick moves it.
    Engine::Rigidbody* Crate(Vector3 at = {0, 1, 1.5f}) {
        Engine::GameObject* go = Box("Crate", at, {0.5f, 0.5f, 0.5f}, Kickable);
        auto* r = go->AddComponent<Engine::Rigidbody>();
        // The speeds expected further down do not divide by this mass: 1050 x 0.02 gives 21, not
        // 21 / 30.
        r->SetMass(30);
        r->SetUseGravity(false);
        return r;
    }
    // Holds the button for a single frame. An accepted press returns with the kick still pending,
    // which lets a test look at the flag or remove the target before the blow.
    void PressKick() {
        Hold("SuperKick");
        Frame(Step);
        Hold("SuperKick", false);
    }
    // From the press to the kick and the physics step that carries its push.
    void KickThrough() {
        PressKick();
        // The limit of 40 frames ends the wait even if the flag never clears, so the caller's
        // check fails instead of the test hanging. A refused press skips the loop.
        for (int i = 0; i < 40 && SuperKick::isInKickState; ++i) Frame(Step);
        Frame(Step);
    }

    SuperKick* kick = nullptr;
    Engine::GameObject* button = nullptr;
};

TEST_F(Kick, TheButtonShowsWithFiftyStaminaAndTheKickSpendsIt) {
    MakeKicker();
    Crate();
    player->StaminaRefillDelay = 1000;  // no refill during the test
    player->stats.stamina.Set(49);
    Steps(3);
    // With 49 stamina the target already counts as kickable; only the button and the press are
    // held back. This flag therefore says nothing about stamina.
    EXPECT_TRUE(kick->isAbleToKick);
    EXPECT_FALSE(button->ActiveSelf());
    PressKick();
    EXPECT_FALSE(SuperKick::isInKickState);
    player->stats.stamina.Set(50);
    Steps(2);
    EXPECT_TRUE(button->ActiveSelf());
    PressKick();
    EXPECT_TRUE(SuperKick::isInKickState);
    // The kick costs the whole 50, and the refill delay set above keeps the value from creeping up
    // again.
    EXPECT_NEAR(player->stats.stamina.Current, 0, 0.5f);
    Frame(Step);
    EXPECT_FALSE(button->ActiveSelf());
}

TEST_F(Kick, ASecondKickWaitsThreeSeconds) {
    MakeKicker();
    Crate();
    Steps(3);
    KickThrough();
    Crate();  // a fresh one in place of the one sent flying
    Steps(20);
    // Full stamina and a fresh target leave the cooldown as the reason for the refusal.
    player->stats.stamina.Set(100);
    PressKick();
    EXPECT_FALSE(SuperKick::isInKickState);
    // These 120 steps are 2.4 s; the 20 before them and the frames of the first kick bring the
    // wait past three seconds.
    Steps(120);
    player->stats.stamina.Set(100);
    Steps(2);
    EXPECT_TRUE(kick->KickConditions());
}

TEST_F(Kick, ATargetFartherThanFiveMetresIsForgottenUntilItComesBack) {
    MakeKicker();
    Engine::Rigidbody* crate = Crate();
    Steps(3);
    ASSERT_EQ(kick->lastTarget.Get(), &crate->gameObject());
    // Just over the 5 m limit. Both the remembered target and the able flag have to clear, and
    // both come back once the crate returns to the zone.
    crate->SetPosition({0, 1, 5.1f});
    Steps(2);
    EXPECT_EQ(kick->lastTarget.Get(), nullptr);
    EXPECT_FALSE(kick->isAbleToKick);
    crate->SetPosition({0, 1, 1.5f});
    Steps(2);
    EXPECT_TRUE(kick->isAbleToKick);
}

TEST_F(Kick, ABodyIsShovedTheSameForAnyMassWithThePlainFactor) {
    MakeKicker();
    Engine::Rigidbody* crate = Crate();
    kick->multipliers.none = 1.5f;
    kick->currentMultipler = 7;  // left from an earlier kick: not used
    Steps(3);
    KickThrough();
    EXPECT_FALSE(SuperKick::isInKickState);
    EXPECT_EQ(kick->currentMultipler, 1.5f);
    // (700 forward + 250 up) x 1.5 x one 0.02 s step.
    Vector3 v = crate->Velocity();
    EXPECT_NEAR(v.z, 21, 0.5f);
    EXPECT_NEAR(v.y, 7.5f, 0.5f);
    EXPECT_LT(crate->AngularVelocity().y, 0);  // the torque about -up
}

TEST_F(Kick, AKickThatWouldKillMarksTheKillAsTheKicks) {
    MakeKicker();
    Engine::Rigidbody* crate = Crate();
    auto* entity = crate->gameObject().AddComponent<HitEntity>();
    entity->Health.Setup(100, 100);
    Steps(3);
    KickThrough();
    EXPECT_EQ(entity->KilledByAbillity, Game::Weapons::WeaponNameList::SuperKick);
    // The factor is left at its default here, so only a lower bound is checked. Unlike a limb, a
    // target with its own health is still pushed.
    EXPECT_GT(crate->Velocity().z, 10);
}

TEST_F(Kick, ALimbOfALyingBodyTakesAKillingBlowAndIsNotPushed) {
    MakeKicker();
    Engine::GameObject* body = Make("LyingBody");
    auto* status = body->AddComponent<RagdollStatus>();
    status->Health.Setup(100, 100);
    Engine::Rigidbody* limb = Crate();
    auto* part = limb->gameObject().AddComponent<RagdollDamageReciever>();
    // The health sits on another object, so the blow has to reach it through this link.
    part->RdStatus = status;
    // With a factor of 1 a push would give 700 x 0.02 = 14 m/s, far above the limit of 1 checked
    // below.
    kick->multipliers.none = kick->multipliers.ragdoll = 1;
    Steps(3);
    KickThrough();
    EXPECT_FALSE(SuperKick::isInKickState);
    EXPECT_TRUE(status->Dead);
    EXPECT_EQ(status->LastDamageType, DamageType::MeleeHit);
    EXPECT_LT(limb->Velocity().Magnitude(), 1) << "a limb is finished, not shoved";
}

TEST_F(Kick, ABikeIsShovedWithTheMotorcycleFactorAndKeepsItsWheelsBrakes) {
    MakeKicker();
    Engine::Rigidbody* bike = Crate();
    bike->gameObject().AddComponent<Bike>();
    Engine::GameObject* wheel = Make("Wheel", &bike->transform());
    auto* brake = wheel->AddComponent<Engine::WheelCollider>();
    brake->SetBrakeTorque(300);
    kick->multipliers.motorcycle = 0.5f;
    // Deliberately far from the motorcycle's factor: taking the car's by mistake would give 700 x
    // 4 x 0.02 = 56 m/s instead of 7.
    kick->multipliers.car = 4;
    Steps(3);
    KickThrough();
    EXPECT_EQ(kick->currentMultipler, 0.5f);
    // (700 forward) x 0.5 x one 0.02 s step.
    EXPECT_NEAR(bike->Velocity().z, 7, 0.5f);
    EXPECT_EQ(brake->BrakeTorque(), 300) << "the car's brake release is for cars";
}

TEST_F(Kick, APropTurnsDynamicAndFlies) {
    MakeKicker();
    Engine::GameObject* prop = Box("Bin", {0, 1, 1.5f}, {0.5f, 0.5f, 0.5f}, Kickable);
    auto* pdo = prop->AddComponent<PseudoDynamicObject>();
    kick->multipliers.PDO = 1;
    Steps(3);
    KickThrough();
    // Has to hold before the next line, which uses the prop's rigidbody without a null check; the
    // test itself adds none.
    ASSERT_TRUE(pdo->IsDynamic());
    EXPECT_NEAR(prop->GetComponent<Engine::Rigidbody>()->Velocity().z, 14, 0.5f);
    EXPECT_FALSE(SuperKick::isInKickState);
}

TEST_F(Kick, NothingToPushOrATargetGoneClearsTheKickFlag) {
    MakeKicker();
    // A collider with no rigidbody or prop component added: the kick finds nothing to push, yet
    // must still end.
    Box("Post", {0, 1, 1.5f}, {0.3f, 2, 0.3f}, Kickable);
    Steps(3);
    KickThrough();
    EXPECT_FALSE(SuperKick::isInKickState);

    // 3.2 s, enough to outlast the cooldown of the first kick.
    Steps(160);
    player->stats.stamina.Set(100);
    kick->Reset();
    // Set beside the post, which still stands: the post ends at x 0.15 and the crate begins at
    // 0.25, so they do not overlap.
    Engine::Rigidbody* crate = Crate({0.5f, 1, 1.5f});
    Steps(3);
    ASSERT_TRUE(kick->KickConditions());
    PressKick();
    ASSERT_TRUE(SuperKick::isInKickState);
    // The target vanishes between the press and the blow, so the pending kick has to cope with a
    // missing object and still clear the flag.
    Engine::Destroy(&crate->gameObject());
    Steps(30);
    EXPECT_FALSE(SuperKick::isInKickState);
}

TEST_F(Kick, AKickerDestroyedWithAKickPendingLeavesNoFlag) {
    MakeKicker();
    Crate();
    Steps(3);
    PressKick();
    ASSERT_TRUE(SuperKick::isInKickState);
    // Only the component goes, not its object. The flag is static and outlives it, so one left set
    // would carry over into whatever runs next.
    Engine::Destroy(kick);
    Frame(Step);
    EXPECT_FALSE(SuperKick::isInKickState);
}

}  // namespace

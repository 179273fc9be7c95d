// Super-flight and gliding on the hero's body: flight follows the fly button,
// the stick steers it, a released stick drifts, the pitch is flattened near
// the ground, walls are slid along; knock-down immunity is counted; a fast
// fall from a height glides with the flight camera.
#include "support/hero_fixture.h"

#include <cmath>

using Engine::Vector3;

namespace {

class Flight : public TestSupport::HeroTest {
protected:
    // The fixture's flight camera.
    CameraMode* FlyCamera() { return cameras->GetCameraModeByType(Game::Character::Modes::Type::Fly); }
    // A flyer past the player's first fly-switch delay.
    Player* MakeFlyer(Vector3 at = {}) {
        MakeHero(at, [](Player&, AnimationController& c) { c.useSuperFly = true; });
        Steps(20);
        return player;
    }
    void PressFly() {
        Hold("Fly");
        Steps(2);  // the slot takes it in the frame, the step after reads it
        Hold("Fly", false);
    }
    Engine::Transform& CameraTransform() { return cameras->VantorCamera->transform(); }
};

TEST_F(Flight, TheFlyButtonStartsAndStopsFlightWithItsEventsAndDrag) {
    MakeFlyer();
    Steps(5);
    int starts = 0, stops = 0;
    controller->StartSuperFlyEvent.Add([&] { ++starts; });
    controller->StopSuperFlyEvent.Add([&] { ++stops; });
    float drag = body->Drag();
    PressFly();
    Steps(2);
    EXPECT_TRUE(controller->isSuperFlying);
    EXPECT_EQ(controller->defAnimState, AnimState::Fly);
    EXPECT_EQ(body->Drag(), 1);
    EXPECT_FALSE(body->UseGravity());
    EXPECT_EQ(starts, 1);
    Steps(20);
    PressFly();
    Steps(2);
    EXPECT_FALSE(controller->isSuperFlying);
    EXPECT_EQ(controller->defAnimState, AnimState::Move);
    EXPECT_EQ(body->Drag(), drag);
    EXPECT_EQ(stops, 1);
    // The body keeps its yaw only and stands its capsule up.
    Vector3 e = player->transform().EulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_EQ(capsule->Direction(), 1);
}

TEST_F(Flight, AReleasedStickWritesNoVelocityAndTheBodyDriftsUnderDrag) {
    MakeFlyer({0, 30, 0});
    PressFly();
    Steps(3);
    ASSERT_TRUE(controller->isSuperFlying);
    body->SetVelocity({0, 0, 10});
    float last = 10;
    for (int i = 0; i < 10; ++i) {
        Frame(Step);
        float z = body->Velocity().z;
        EXPECT_LT(z, last);
        EXPECT_GT(z, last * 0.97f);  // only the drag of 1 slows it
        last = z;
    }
    EXPECT_NEAR(body->Velocity().y, 0, 1e-3f);
}

TEST_F(Flight, TheStickFliesAlongTheCameraAtTheStatSpeed) {
    MakeFlyer({0, 30, 0});
    PressFly();
    Stick(0, 1);
    Steps(15);
    // The walk share of the full stick times the flight speed, along the camera.
    EXPECT_NEAR(body->Velocity().z, 0.6f * controller->superFlySpeed, 0.05f);
    EXPECT_NEAR(body->Velocity().x, 0, 0.05f);
}

// Looking 30 degrees up, the requested pitch reads about 330: near the ground
// the limit of 5 turns it into a slight dive; high up the pitch is taken.
// (On the ground the lying capsule soon lifts the body clear of the sensor.)
struct PitchCase {
    float height;
    int steps;
    bool nearGround;
    float lo, hi;
};
// The test list names each case by this: the default print shows the
// case's bytes, pointers and padding included, which differ between runs.
void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.height << " m, " << c.steps << " steps"; }
class FlightPitch : public Flight, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(FlightPitch, ASprintPitchIsLimitedNearTheGroundAsReported) {
    PitchCase c = GetParam();
    MakeFlyer({0, c.height, 0});
    CameraTransform().SetRotation(Engine::Quaternion::Euler(-30, 0, 0));
    PressFly();
    Steps(3);
    ASSERT_TRUE(controller->isSuperFlying);
    // Sprint held, stick still: the body turns but writes no velocity.
    Hold("Sprint");
    Steps(c.steps);
    EXPECT_EQ(sensor->AboveGround(), c.nearGround);
    float pitch = player->transform().EulerAngles().x;
    EXPECT_GE(pitch, c.lo);
    EXPECT_LE(pitch, c.hi);
}
INSTANTIATE_TEST_SUITE_P(Heights, FlightPitch,
                         ::testing::Values(PitchCase{0.1f, 2, true, 4.99f, 5.01f}, PitchCase{40, 10, false, 329, 331}));

TEST_F(Flight, FlyingIntoAWallSlidesAlongItAndTurnsTheTurnAnimationAround) {
    MakeFlyer({0, 30, 0});
    Engine::GameObject* wall =
        Box("Wall", {0, 30, 3}, {20, 20, 1}, Engine::LayerMask::NameToLayer("SimpleStaticObject"));
    // Looking into the wall and a little to the right.
    CameraTransform().SetRotation(Engine::Quaternion::Euler(0, 30, 0));
    PressFly();
    Steps(3);
    Engine::Collision contact;
    contact.gameObject = wall;
    contact.impulse = {0, 0, -40};
    controller->OnCollisionStay(contact);
    Stick(0, 1);
    Steps(12);  // the pad filter settles
    EXPECT_TRUE(controller->FlyNearWalls());
    EXPECT_EQ(controller->turnAnimMult, -1);
    Vector3 v = body->Velocity();
    EXPECT_NEAR(v.z, 0, 1e-3f);  // nothing into the wall
    EXPECT_GT(v.x, 0.5f);        // the rest of the camera's forward, along it
    // Leaving the wall ends the slide after the one reset step.
    controller->OnCollisionExit(contact);
    Steps(2);
    EXPECT_FALSE(controller->FlyNearWalls());
    EXPECT_EQ(controller->turnAnimMult, 1);
}

TEST_F(Flight, ImmunityCountersUndoOnlyWhatThisFlightRaised) {
    MakeFlyer({0, 30, 0});
    player->SetRDCollInvul(true);  // a buff's
    controller->SetCollisionInvulStatus(true);
    PressFly();
    Steps(2);
    ASSERT_TRUE(controller->isSuperFlying);
    // Cleared in flight: the flight's count goes at once, the buff's stays.
    controller->SetCollisionInvulStatus(false);
    EXPECT_TRUE(player->RDCollInvul());
    player->SetRDCollInvul(false);
    EXPECT_FALSE(player->RDCollInvul());
    // Set in flight: this flight raised nothing, so its stop lowers nothing.
    player->SetRDExpInvul(true);
    controller->SetExplosionInvulStatus(true);
    Steps(20);
    PressFly();
    Steps(2);
    ASSERT_FALSE(controller->isSuperFlying);
    EXPECT_TRUE(player->RDExpInvul());
    // A flight with the flag raises one count and its stop lowers it.
    player->SetRDExpInvul(false);
    Steps(20);
    PressFly();
    Steps(2);
    EXPECT_TRUE(player->RDExpInvul());
    Steps(20);
    PressFly();
    Steps(2);
    EXPECT_FALSE(player->RDExpInvul());
}

TEST_F(Flight, TwoChangesWithinTheCooldownToggleTheFlyButtonsOnce) {
    MakeFlyer({0, 30, 0});
    Engine::GameObject* a = Make("FlyStick");
    Engine::GameObject* b = Make("WalkStick");
    b->SetActive(false);
    controller->flyInputs = {a, b};
    PressFly();  // toggled: a off, b on
    Steps(17);   // 0.36 s after the start: past the player's own delay
    PressFly();  // within 1 s: not toggled
    Steps(1);
    ASSERT_FALSE(controller->isSuperFlying);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_TRUE(b->ActiveSelf());
    // Once the cooldown has passed with the first hidden, all are shown again.
    Steps(40);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_TRUE(b->ActiveSelf());
}

struct GlideCase {
    float height;
    bool glides;
};
void PrintTo(const GlideCase& c, std::ostream* os) { *os << c.height << " m"; }
class FlightGlide : public Flight, public ::testing::WithParamInterface<GlideCase> {};

TEST_P(FlightGlide, AFastFallGlidesOnlyWithFiveMetresClear) {
    GlideCase c = GetParam();
    MakeHero({0, c.height, 0});
    CameraMode* fly = FlyCamera();
    // A trigger below does not count as ground.
    Box("Zone", {0, c.height - 2, 0}, {4, 1, 4}, 0, true);
    Steps(1);
    body->SetVelocity({0, -12, 0});
    Steps(1);
    EXPECT_EQ(controller->IsGliding(), c.glides);
    EXPECT_EQ(cameras->GetCurrentCameraMode() == fly, c.glides);
    if (!c.glides) return;
    // The heading sets the horizontal speed; the fall is kept.
    EXPECT_NEAR(body->Velocity().z, controller->superheroAirSpeed + 0.1f, 0.2f);
    EXPECT_LT(body->Velocity().y, -10);
    // Continued below 5 m; landing ends it and resets the camera.
    for (int i = 0; i < 100 && !controller->AnimOnGround(); ++i) Frame(Step);
    EXPECT_TRUE(controller->AnimOnGround());
    EXPECT_FALSE(controller->IsGliding());
    EXPECT_FALSE(controller->flyCameraEnabled);
    EXPECT_EQ(cameras->GetCurrentCameraMode(), thirdPerson);
}
INSTANTIATE_TEST_SUITE_P(Heights, FlightGlide, ::testing::Values(GlideCase{4.5f, false}, GlideCase{6, true}));

}  // namespace

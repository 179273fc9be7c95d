// The locomotion controller on the hero's body: ground movement, the sprint
// ramp, jumps and their refusals, falls and landings, root motion, turning.
#include "support/hero_fixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using Engine::Vector3;

namespace {

class Locomotion : public TestSupport::HeroTest {
protected:
    float Yaw() const { return player->transform().EulerAngles().y; }
    // Steps until the pad filter has settled on a held stick.
    void Settle() { Steps(12); }
};

TEST_F(Locomotion, AFullStickWalksAtTheWalkShareAndRampsInFloatSteps) {
    MakeHero({}, [](Player&, AnimationController& c) { c.debugLog = true; });
    Steps(5);
    Stick(0, 1);
    Settle();
    // Through the real Move slot and its pad filter, a full stick is exactly 1.
    ASSERT_EQ(controller->input.inputMove.y, 0.6f);
    EXPECT_FLOAT_EQ(controller->GetForwardAmount(), 0.6f);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "move .6"));

    // The ramp adds 0.01 every 0.2 s while below 0.8. In float, 0.6 plus
    // twenty 0.01 is still below 0.8, so it takes a 21st step.
    float expected = 0.6f;
    int increments = 0;
    while (expected < 0.8f) {
        expected += 0.01f;
        ++increments;
    }
    ASSERT_EQ(increments, 21);
    std::vector<int> gaps;
    int since = -1000;  // the first gap started before this loop
    float last = controller->moveToSprintMultiplier;
    for (int i = 0; i < 400 && controller->moveToSprintMultiplier < 0.8f; ++i) {
        Frame(Step);
        ++since;
        if (controller->moveToSprintMultiplier != last) {
            if (since > 0) gaps.push_back(since);
            since = 0;
            last = controller->moveToSprintMultiplier;
        }
    }
    EXPECT_EQ(controller->moveToSprintMultiplier, expected);
    EXPECT_EQ(controller->moveToSprintMultiplier, 0.809999824f);
    // A wait of 0.2 s ends on the first frame its sum of 0.02 s frames reaches
    // 0.2, which may be one frame late.
    ASSERT_GE(gaps.size(), 10u);
    for (int gap : gaps) EXPECT_TRUE(gap == 10 || gap == 11) << gap;
    Steps(30);
    EXPECT_EQ(controller->moveToSprintMultiplier, 0.809999824f);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "move 1"));

    // Below the walk share the multiplier drops back and the ramp may start again.
    Stick(0, 0.5f);
    Settle();
    EXPECT_EQ(controller->moveToSprintMultiplier, 0.6f);
}

TEST_F(Locomotion, GroundedRootMotionScalesWithForward) {
    MakeHero();
    Stick(0, 1);
    Steps(60);
    // The walk share of the stick blends walk (1.5 m/s at 0.5) and run (5 m/s
    // at 1) by the damped "Forward".
    float forward = animator->GetFloat("Forward");
    EXPECT_GT(forward, 0.6f);
    EXPECT_NEAR(body->Velocity().z, 1.5f + 3.5f * (forward - 0.5f) * 2, 0.05f);
    Hold("Sprint");
    Steps(40);
    EXPECT_NEAR(body->Velocity().z, 5.0f, 0.05f);
    EXPECT_NEAR(player->transform().Position().y, 0, 0.02f);
    EXPECT_TRUE(controller->AnimOnGround());
    // A still stick stands still.
    Hold("Sprint", false);
    Stick(0, 0);
    Steps(30);
    EXPECT_NEAR(body->Velocity().Magnitude(), 0, 0.01f);
}

TEST_F(Locomotion, ABackwardStickTurnsAtTheStationarySpeed) {
    MakeHero();
    Steps(5);
    player->SetEnabled(false);  // drive the controller directly
    AnimationController::Input in;
    in.camMove = Vector3(0, 0, -1);
    in.inputMove = Vector3(0, -1, 0);
    in.lookPos = Vector3(0, 0, 100);
    float before = Yaw();
    controller->Move(in);
    // Lerp clamps: a forward amount of -0.6 turns at the stationary 180 deg/s.
    ASSERT_FLOAT_EQ(controller->GetForwardAmount(), -0.6f);
    float turned = Engine::Mathf::DeltaAngle(before, Yaw());
    EXPECT_NEAR(std::fabs(turned), 180 * 3.14159265f * Engine::Time::DeltaTime(), 0.01f);
}

TEST_F(Locomotion, TheTurnOnTheSpotStartsBeyondAHundredDegrees) {
    MakeHero();
    Steps(5);
    player->SetEnabled(false);
    AnimationController::Input in;
    in.lookPos = Vector3(100, 0, 0.5f);  // about 90 degrees to the right
    controller->Move(in);
    EXPECT_EQ(controller->CurAnimState(), AnimState::Move);
    float before = Yaw();
    controller->Move(in);
    EXPECT_NEAR(Engine::Mathf::DeltaAngle(before, Yaw()), 0, 1e-4f);
    in.lookPos = Vector3(100, 0, -50);  // about 117 degrees
    controller->Move(in);
    EXPECT_GT(Engine::Mathf::DeltaAngle(before, Yaw()), 0.1f);
}

struct JumpCase {
    const char* name;
    std::function<void(Locomotion&, TestSupport::HeroTest&)> arrange;
    bool jumps;
    bool beforeTheRequest = false;  // else right before the step that reads it
};
// The test list names each case by this: the default print shows the
// case's bytes, pointers and padding included, which differ between runs.
void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

class Jumps : public Locomotion, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(Jumps, RefusedUnlessGroundedRestedAndFreeAbove) {
    MakeHero();
    Steps(30);
    int jumps = 0;
    controller->JumpEvent.Add([&jumps] { ++jumps; });
    if (GetParam().beforeTheRequest) GetParam().arrange(*this, *this);
    Hold("Jump");
    Frame(Step);
    if (!GetParam().beforeTheRequest) GetParam().arrange(*this, *this);
    Frame(Step);
    EXPECT_EQ(jumps, GetParam().jumps ? 1 : 0);
    EXPECT_EQ(controller->CurAnimState() == AnimState::Jump, GetParam().jumps);
    if (GetParam().jumps) {
        EXPECT_FLOAT_EQ(controller->Velocity().y, controller->jumpPower);
    }
}

const JumpCase kJumpCases[] = {
    {"Free", [](Locomotion&, TestSupport::HeroTest&) {}, true},
    {"NotInTheGroundedState", [](Locomotion&, TestSupport::HeroTest& t) { t.animator->Play("Airborne"); }, false},
    {"WithinAQuarterSecondOfTheAir",
     [](Locomotion&, TestSupport::HeroTest& t) { t.controller->lastAirTime = Engine::Time::TimeSinceStart() + 0.02f; },
     false},
    {"UnderALowCeiling",
     [](Locomotion&, TestSupport::HeroTest& t) {
         t.Box("Ceiling", {0, 2.2f + 0.5f, 0}, {4, 1, 4});
     },
     false},
    {"UnderAHigherCeiling",
     [](Locomotion&, TestSupport::HeroTest& t) {
         t.Box("Ceiling", {0, 2.4f + 0.5f, 0}, {4, 1, 4});
     },
     true},
    {"Crouching",
     [](Locomotion&, TestSupport::HeroTest& t) {
         t.Hold("Crouch");
         t.Steps(2);
     },
     false, true},
};

INSTANTIATE_TEST_SUITE_P(Locomotion, Jumps, ::testing::ValuesIn(kJumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Locomotion, AJumpRisesPastTheProbeAndLandsOnceWithTheSampledFall) {
    MakeHero();
    Steps(30);
    std::vector<Vector3> landings;
    controller->OnFallImpactCallback = [&landings](Vector3 v) { landings.push_back(v); };
    Hold("Jump");
    Frame(Step);
    Frame(Step);
    Hold("Jump", false);
    ASSERT_EQ(controller->CurAnimState(), AnimState::Jump);
    // Rising faster than half the jump power skips the ground probe, though
    // the ground is still within the sensor's reach.
    Frame(Step);
    EXPECT_TRUE(sensor->AboveGround());
    EXPECT_FALSE(controller->AnimOnGround());

    bool seenGrounded = false;
    for (int i = 0; i < 200 && landings.empty(); ++i) Frame(Step);
    ASSERT_EQ(landings.size(), 1u);
    // The fall velocity, sampled at most five steps before the touch-down.
    float impact = std::sqrt(2 * 9.81f * (6 * 6 / (2 * 9.81f)));
    EXPECT_LT(landings[0].y, -impact + 5 * 9.81f * 0.02f + 0.3f);
    EXPECT_GT(landings[0].y, -impact - 0.3f);
    // The landing stops the body where it is, and the landing transition is
    // already the current state: a jump is held back by the airborne delay only.
    EXPECT_NEAR(controller->Velocity().x, 0, 1e-5f);
    EXPECT_NEAR(controller->Velocity().z, 0, 1e-5f);
    Frame(Step);
    seenGrounded = animator->GetCurrentAnimatorStateInfo(0).IsName("Grounded");
    EXPECT_TRUE(seenGrounded);
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_FALSE(controller->CanJump());
    controller->lastAirTime -= 1;
    EXPECT_TRUE(controller->CanJump());
    Steps(60);
    EXPECT_EQ(landings.size(), 1u);
}

TEST_F(Locomotion, WalkingOffALedgeFallsAndLandsOnce) {
    Box("Ledge", {0, 1.5f, 0}, {4, 3, 4});
    MakeHero({0, 3, 0});
    Steps(10);
    ASSERT_TRUE(controller->AnimOnGround());
    std::vector<Vector3> landings;
    controller->OnFallImpactCallback = [&landings](Vector3 v) { landings.push_back(v); };
    Stick(0, 1);
    for (int i = 0; i < 300 && player->transform().Position().y > 0.5f; ++i) Frame(Step);
    Stick(0, 0);
    Steps(60);
    EXPECT_NEAR(player->transform().Position().y, 0, 0.05f);
    EXPECT_EQ(landings.size(), 1u);
    EXPECT_TRUE(controller->AnimOnGround());
}

TEST_F(Locomotion, CrouchShrinksTheCapsuleAndAnUnchangedCapsuleKeepsItsShape) {
    MakeHero();
    Steps(10);
    Engine::PhysicsCore::Collider* core = capsule->Core();
    Stick(0, 1);
    Steps(30);
    EXPECT_EQ(capsule->Core(), core);  // set every step, rebuilt never
    Stick(0, 0);
    Hold("Crouch");
    Steps(40);
    EXPECT_EQ(controller->CurAnimState(), AnimState::Crouch);
    EXPECT_NEAR(capsule->Height(), 1.8f * 0.6f, 0.011f);
    EXPECT_NEAR(capsule->Center().y, 1.8f * 0.6f / 2, 0.011f);
    Hold("Crouch", false);
    Steps(40);
    EXPECT_NEAR(capsule->Height(), 1.8f, 0.011f);
}

TEST_F(Locomotion, AHumanoidThatIsNotThePlayerMovesWithoutAnAttackPicture) {
    Engine::GameObject* walker = Make("Walker");
    walker->SetActive(false);
    walker->transform().SetPosition({10, 5, 0});
    auto* rb = walker->AddComponent<Engine::Rigidbody>();
    rb->SetMass(50);
    walker->AddComponent<Engine::CapsuleCollider>();
    auto* c = walker->AddComponent<AnimationController>();
    walker->AddComponent<Engine::Animator>()->SetController(HeroController());
    auto* s = walker->AddComponent<SurfaceSensor>();
    s->TransformPositionOffset = {0, 0.2f, 0};
    s->CheckingRayLenght = 0.5f;
    c->useGravityMults = true;
    c->jumpGravityMultiplier = 2;
    walker->SetActive(true);
    c->Initialization();
    AnimationController::Input in;  // no attack picture, as an AI preset passes it
    in.lookPos = Vector3(10, 0, 10);
    in.camMove = Vector3(0, 0, 1);
    for (int i = 0; i < 5; ++i) {
        c->Move(in);
        Frame(Step);
    }
    EXPECT_FALSE(c->IsAming());
    EXPECT_FALSE(c->AnimOnGround());
    EXPECT_LT(rb->Velocity().y, -0.5f);
}

}  // namespace

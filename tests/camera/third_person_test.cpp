// The third-person modes on a rig with scripted input slots: the smoothed
// target point, turning, following, the swing-back, auto-aim, the time they
// run on, and the mode base they share.
#include "camera_rig.h"

#include "combat/target_manager.h"
#include "platform/input.h"

#include <cmath>

using namespace Engine;
using namespace Game::Character;
using CameraTests::RigTest;
using Engine::Mathf::Deg2Rad;
using Engine::Mathf::Rad2Deg;

namespace {

constexpr double Dt = 1.0 / 30;

float Yaw(Vector3 forward) { return std::atan2(forward.x, forward.z); }

class ThirdPersonTest : public RigTest {
protected:
    void SetUp() override {
        RigTest::SetUp();
        BuildRig(true, true);
    }
    Transform& Cam() const { return camera->transform(); }
    // Past the hold behind the hero that follows an activation.
    void PastTheHold() { Frames(40, Dt); }
};

TEST_F(ThirdPersonTest, AHardSpringFollowsTheFilteredHeroEveryFrame) {
    PastTheHold();
    for (int i = 0; i < 12; ++i) {
        hero->transform().SetPosition({0.3f * float(i), 0, 0.5f * float(i)});
        Frame(Dt);
        EXPECT_EQ(mode->targetPos, mode->targetFilter.GetValue()) << i;
    }
    // The camera stands the configured distance behind the look-at point.
    Frames(60, Dt);
    EXPECT_NEAR(Vector3::Distance(Cam().Position(), mode->cameraTarget), 2, 1e-3f);
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 60);
}

TEST_F(ThirdPersonTest, TheDeadZoneEllipseHoldsThePointInsideAndPullsItToTheRim) {
    store->SetVector2("Default", "DeadZone", {2, 3});
    PastTheHold();
    EXPECT_NEAR(Yaw(Cam().Forward()), 0, 1e-4f);  // looking along +z
    ASSERT_NEAR(mode->targetPos.Magnitude(), 0, 1e-4f);
    hero->transform().SetPosition({0, 0, 2.5f});  // inside the ellipse
    Frames(20, Dt);
    EXPECT_NEAR(mode->targetPos.Magnitude(), 0, 1e-4f);
    hero->transform().SetPosition({0, 0, 3.5f});  // 0.5 past the rim
    Frames(20, Dt);
    EXPECT_NEAR(mode->targetPos.z, 0.5f, 1e-3f);
    EXPECT_NEAR(mode->targetPos.x, 0, 1e-4f);
}

TEST_F(ThirdPersonTest, WithoutAValidRotateSlotTheRotationTimerStaysAtZero) {
    store->SetFloat("Default", "AutoYRotation", 1);
    store->SetFloat("Default", "DefaultYRotation", 30);
    slots->move = Vector2(1, 0);  // steering sideways
    PastTheHold();
    float yaw = Yaw(Cam().Forward());
    for (int i = 0; i < 30; ++i) {
        hero->transform().SetPosition({0.2f * float(i), 0, 0});
        Frame(Dt);
    }
    EXPECT_FLOAT_EQ(mode->rotationInputTimeout, 0);
    EXPECT_GT(mode->targetVelocity, 1);
    EXPECT_NEAR(Yaw(Cam().Forward()), yaw, 1e-5f);  // no sideways follow
    EXPECT_NEAR(mode->rotY, -30 * Deg2Rad, 1e-4f);  // the default pitch from the hold, no return step
    EXPECT_FALSE(mode->hasRotated);
}

TEST_F(ThirdPersonTest, TheViewSwingsAfterASidewaysHeroAndItsPitchSinksToTheDefault) {
    store->SetFloat("Default", "AutoYRotation", 1);
    store->SetFloat("Default", "DefaultYRotation", 20);
    mode->AutoReset = false;
    slots->rotate = Vector2(0, 0.1f);  // look up
    PastTheHold();
    slots->rotate = Vector2(0, 0);
    slots->move = Vector2(1, 0);
    Frames(30, Dt);  // a second without touching the camera
    float yaw = Yaw(Cam().Forward());
    float pitch = mode->rotY;
    for (int i = 0; i < 30; ++i) {
        hero->transform().SetPosition({0.1f * float(i), 0, 0});
        Frame(Dt);
    }
    EXPECT_GT(Yaw(Cam().Forward()), yaw + 0.01f);  // turned after the hero, to the right
    EXPECT_LT(mode->rotY, pitch);                  // sinking toward 20° down
    EXPECT_GT(mode->rotY, -20 * Deg2Rad);
}

TEST_F(ThirdPersonTest, AStillHeroKeepsThePitchThePlayerChose) {
    store->SetFloat("Default", "AutoYRotation", 1);
    mode->AutoReset = false;
    PastTheHold();
    slots->rotate = Vector2(0, -0.05f);  // drag down
    Frame(Dt);
    slots->rotate = Vector2(0, 0);
    float chosen = mode->rotY;
    ASSERT_LT(chosen, -0.1f);
    Frames(90, Dt);
    EXPECT_NEAR(mode->rotY, chosen, 1e-5f);
    // A jump of the point counts as at most 5 units in the frame.
    hero->transform().SetPosition({200, 0, 0});
    Frames(2, Dt);
    EXPECT_NEAR(mode->targetVelocity, 5 / float(Dt), 1e-2f);
}

TEST_F(ThirdPersonTest, TheCollisionRatioIsLoweredToTheShareOfTheDistanceAllowed) {
    PastTheHold();
    StaticBox("Wall", {0, 0, -1.6f}, {6, 6, 0.2f});  // 1.5 behind the point: 1.0 allowed of 2
    Frames(5, Dt);
    EXPECT_NEAR(mode->collisionDistance, 1.0f, 1e-3f);
    EXPECT_NEAR(mode->collisionTargetDist, 0.5f, 1e-3f);
    Frames(120, Dt);
    EXPECT_NEAR(mode->targetDistance, 1.0f, 1e-2f);
    EXPECT_EQ(camera->NearClipPlane(), 0.07f);
}

TEST_F(ThirdPersonTest, TheLargeCharacterModeLimitsThePitchByItsStore) {
    manager->SetMode(bigMode);
    bigStore->SetFloat("Default", "RotationYMin", -30);
    bigStore->SetFloat("Default", "RotationYMax", 60);
    Frames(90, Dt);
    slots->rotate = Vector2(0, -0.25f);  // 1.25 rad, about 72° down
    Frame(Dt);
    EXPECT_NEAR(-bigMode->rotY * Rad2Deg, 60, 1e-3f);
    slots->rotate = Vector2(0, 0.5f);  // far up
    Frame(Dt);
    EXPECT_NEAR(-bigMode->rotY * Rad2Deg, -30, 1e-3f);
}

TEST_F(ThirdPersonTest, TheHoldBehindTheHeroLastsOneRealSecondInSlowMotion) {
    struct Case {
        bool big;
        float heldUntil;  // real seconds at time scale 0.5
    };
    for (const Case& c : {Case{false, 1.0f}, Case{true, 2.0f}}) {
        SCOPED_TRACE(c.big ? "big" : "third person");
        Modes::ThirdPersonCameraMode* m = c.big ? bigMode : mode;
        manager->SetMode(m);
        hero->transform().SetEulerAngles({0, 0, 0});
        Frames(60, Dt);  // the switch blend is over
        ASSERT_FALSE(manager->transition);
        hero->transform().SetEulerAngles({0, 90, 0});
        m->Reset();  // the hold starts now
        Time::SetTimeScale(0.5f);
        slots->rotate = Vector2(0.02f, 0);  // the player keeps dragging sideways
        int frames = 0;
        while (frames < 200) {
            Frame(Dt);
            ++frames;
            bool held = std::fabs(Yaw(Cam().Forward()) - Mathf::PI / 2) < 1e-3f;
            if (!held) break;
        }
        EXPECT_NEAR(frames * Dt, c.heldUntil, 2 * Dt);
        Time::SetTimeScale(1);
        slots->rotate.reset();
    }
}

TEST_F(ThirdPersonTest, TheSwingBackEndsBehindAHeroFacingMinusZ) {
    hero->transform().SetRotation(Quaternion(0, 1, 0, 0));  // facing exactly -z: yaw π
    manager->ResetCameraMode();
    mode->Reset();
    slots->rotate = Vector2(0, 0);
    PastTheHold();
    slots->rotate = Vector2(0.05f, 0);  // one drag across ±π, to the side where yaws read near -π
    Frame(Dt);
    slots->rotate = Vector2(0, 0);
    ASSERT_TRUE(mode->hasRotated);
    ASSERT_LT(Yaw(Cam().Forward()), 0);  // the camera's yaw now reads near -π
    Frames(150, Dt);
    EXPECT_FALSE(mode->hasRotated);
    EXPECT_NEAR(Vector3::Angle(Cam().Forward(), hero->transform().Forward()), 0, 6);
}

TEST_F(ThirdPersonTest, AnAimPressTurnsTowardTheTargetForAFifthOfASecond) {
    PastTheHold();
    Frame(Dt);  // the modes run without an aiming service
    GameObject* enemy = Make("Enemy");
    enemy->transform().SetPosition({10, 0, 10});
    auto* aim = Make("Aiming")->AddComponent<TargetManager>();
    aim->UseAutoAim = true;
    aim->AutoAimTarget = &enemy->transform();
    aim->autoAimOffset = {0, 1, 0};
    mode->AutoReset = false;
    slots->aim = true;
    std::vector<float> yaws;
    for (int i = 0; i < 12; ++i) {
        Frame(Dt);
        yaws.push_back(Yaw(Cam().Forward()));
    }
    EXPECT_GT(yaws[0], 0);  // turning to the right, toward the enemy
    EXPECT_TRUE(mode->currentAutoAimPerformed);
    EXPECT_NEAR(mode->currentAutoAimDuration, 0.2f, Dt);
    // Released: ready for the next press.
    slots->aim = false;
    Frame(Dt);
    EXPECT_FALSE(mode->currentAutoAimPerformed);
    EXPECT_FLOAT_EQ(mode->currentAutoAimDuration, 0);
    // An inactive target is never turned to.
    enemy->SetActive(false);
    slots->aim = true;
    Frame(Dt);
    EXPECT_FLOAT_EQ(mode->currentAutoAimDuration, 0);
}

TEST_F(ThirdPersonTest, TheModeBaseHeadOrthographicSwitchAndZoom) {
    PastTheHold();
    // The head: the collision's offset, 1.2 while crouching, from the last look-at point without a target.
    EXPECT_EQ(mode->GetTargetHeadPos(), hero->transform().Position() + Vector3(0, 1.6f, 0));
    collisionStore->SetFloat("Default", "HeadOffset", 3);
    slots->crouch = true;
    Frames(10, Dt);
    EXPECT_EQ(mode->GetTargetHeadPos(), hero->transform().Position() + Vector3(0, 1.2f, 0));
    mode->Target.Reset();
    EXPECT_EQ(mode->GetTargetHeadPos(), mode->cameraTarget + Vector3(0, 1.2f, 0));
    mode->Target = &hero->transform();
    slots->crouch = false;

    // Orthographic at distance 10: size 5; back, the camera stands 10 behind the look-at point.
    mode->cameraTarget = Cam().Position() + Cam().Forward() * 10;
    mode->EnableOrthoCamera(true);
    EXPECT_TRUE(mode->IsOrthoCamera());
    EXPECT_FLOAT_EQ(camera->OrthographicSize(), 5);
    Cam().SetPosition({0, 50, 0});
    mode->EnableOrthoCamera(false);
    EXPECT_NEAR(Vector3::Distance(Cam().Position(), mode->cameraTarget), 10, 1e-4f);
    for (float d : {0.5f, 1.0f, float(M_E)}) {
        mode->cameraTarget = Cam().Position() + Cam().Forward() * d;
        EXPECT_NEAR(mode->GetZoomFactor(), d > 1 ? d / 2 : d, 1e-5f) << d;
    }
    // The configuration's "Orthographic" overrides the key every frame.
    InputScript::PressKey(KeyCode::O);
    Frame(Dt);
    InputScript::ReleaseKey(KeyCode::O);
    Frame(Dt);
    EXPECT_FALSE(camera->Orthographic());
}

TEST_F(ThirdPersonTest, AModeSetUpBeforeTheCollisionServiceDoesNotCollide) {
    // A second rig in a scene of its own, with no service.
    DestroyImmediate(collision->GetGameObject());
    DestroyImmediate(rig);
    BuildRig(false);
    StaticBox("Wall", {0, 0, -1.0f}, {6, 6, 0.2f});
    Frames(90, Dt);
    EXPECT_FLOAT_EQ(mode->collisionDistance, 2);
    EXPECT_FLOAT_EQ(mode->collisionTargetDist, 1);
    EXPECT_EQ(mode->GetTargetHeadPos(), hero->transform().Position() + Vector3(0, 1.6f, 0));
    size_t warnings = 0;
    for (const LogEntry& e : Log().Entries())
        warnings += e.text.find("no camera collision service") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
}

}  // namespace

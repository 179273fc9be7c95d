// The camera kit's math, debug markers and debug-window widgets.
#include "camera/camera_math.h"
#include "camera/debug_draw.h"
#include "camera/debug_utils.h"
#include "camera/gui_utils.h"

#include "platform/debug_gui.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "support/engine_fixture.h"

#include <cmath>

using namespace Engine;
using Game::Character::Utils::DebugDraw;
using Game::Character::Utils::GUIUtils;
using Game::Character::Utils::Math;

namespace {

TEST(CameraMath, SmoothDampAtZeroTimesAndOnOvershoot) {
    struct Case {
        const char* what;
        float current, target, velocity, smoothTime, deltaTime;
        // The velocity after a landing with the minimal smoothing time depends on the inner
        // formula, so that case asks only that it be finite.
        float expected, expectedVelocity;  // NaN: any finite velocity
    };
    const Case cases[] = {
        // A smoothing time of 0 takes the minimal time and lands on the target.
        {"smoothing time 0", 0, 10, 0, 0, 1.0f / 30, 10, NAN},
        // No time passes: nothing moves, the velocity is kept.
        {"frame time 0", 2, 10, 3, 0.5f, 0, 2, 3},
        // A velocity that would carry past the target stops on it.
        {"overshoot", 0, 1, 100, 0.3f, 0.1f, 1, 0},
        {"overshoot downwards", 1, 0, -100, 0.3f, 0.1f, 0, 0},
    };
    for (const Case& c : cases) {
        float v = c.velocity;
        // The speed limit is infinite, so no clamp on speed hides the cases under test. The
        // velocity goes in as v and comes back changed in the same variable.
        float r = Math::SmoothDamp(c.current, c.target, v, c.smoothTime, Mathf::Infinity, c.deltaTime);
        EXPECT_NEAR(r, c.expected, 1e-3f) << c.what;
        // NaN compares unequal even to itself, so the marker has to be found with isnan.
        if (std::isnan(c.expectedVelocity))
            EXPECT_TRUE(std::isfinite(v)) << c.what;
        else
            EXPECT_NEAR(v, c.expectedVelocity, 1e-2f) << c.what;
    }
    // The vector and angle forms share the guard.
    Vector3 vel;
    Vector3 r = Vector3::SmoothDamp({0, 0, 0}, {1, 2, 3}, vel, 0, Mathf::Infinity, 1.0f / 30);
    EXPECT_NEAR((r - Vector3(1, 2, 3)).Magnitude(), 0, 1e-3f);
    // Dividing by a smoothing time of 0 would leave infinities or NaN in the velocity and spoil
    // later frames, even if the position looked right.
    EXPECT_FALSE(std::isnan(vel.x));
    float av = 0;
    float a = Mathf::SmoothDampAngle(350, 10, av, 0, Mathf::Infinity, 1.0f / 30);
    // The result is not wrapped: the short way from 350 to 10 is +20, so it ends at 370 and not at
    // 10.
    EXPECT_NEAR(a, 370, 1e-3f);  // the short way round
}

TEST(CameraMath, SphericalConversionsAndRanges) {
    // Unit vectors only, because yaw and pitch carry no length and the way back could not restore
    // one.
    for (Vector3 v : {Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(-0.3f, 0.5f, -0.8f).Normalized(),
                      Vector3(0.2f, -0.9f, 0.1f).Normalized()}) {
        float yaw, pitch;
        Math::ToSpherical(v, yaw, pitch);
        Vector3 back;
        Math::ToCartesian(yaw, pitch, back);
        EXPECT_NEAR((back - v).Magnitude(), 0, 1e-5f) << v.x << " " << v.y << " " << v.z;
    }
    float yaw, pitch;
    Math::ToSpherical({0, 0, -1}, yaw, pitch);
    // Straight back reads as +π and not -π.
    EXPECT_FLOAT_EQ(yaw, Mathf::PI);
    // Looking straight up, yaw has no meaning, so only the pitch is checked.
    Math::ToSpherical({0, 1, 0}, yaw, pitch);
    EXPECT_FLOAT_EQ(pitch, Mathf::PI / 2);

    float angle = 4;
    Math::ToPIRange(angle);
    // 4 lies past π, so one full turn is taken off and about -2.28 remains. The case of -4 below
    // mirrors it.
    EXPECT_FLOAT_EQ(angle, 4 - 2 * Mathf::PI);
    angle = -4;
    Math::ToPIRange(angle);
    EXPECT_FLOAT_EQ(angle, -4 + 2 * Mathf::PI);
    // Equal bounds would mean a division by zero; a value above such an empty range gives 1.
    EXPECT_FLOAT_EQ(Math::NormalizeValueInRange(5, 3, 3), 1);
    EXPECT_FLOAT_EQ(Math::NormalizeValueInRange(5, 0, 10), 0.5f);
    EXPECT_FLOAT_EQ(Math::NormalizeValueInRange(-5, 0, 10), 0);
    // The fraction is limited to 1 first: unlimited, 2 in the range 1 to 3 would give 5.
    EXPECT_FLOAT_EQ(Math::DeNormalizeValueInRange(2, 1, 3), 3);
    EXPECT_FLOAT_EQ(Math::ConvergeToValue(1, 0, 0.5f, 4), 1);  // never past the target
    // The arguments are target, current value, time and speed: the step is 0.1 × 4 = 0.4, taking 1
    // down to 0.6. In the line above, a step of 2 would pass the target and is cut at 1.
    EXPECT_FLOAT_EQ(Math::ConvergeToValue(0, 1, 0.1f, 4), 0.6f);
    EXPECT_FLOAT_EQ(Math::ExpN(2, 3), 8);

    Quaternion rolled = Quaternion::Euler(20, 30, 45);
    Math::CorrectRotationUp(rolled);
    EXPECT_NEAR(rolled.EulerAngles().z, 0, 1e-3f);
    // Taking out the roll must leave the viewing direction as it was.
    EXPECT_NEAR((rolled * Vector3::Forward() - Quaternion::Euler(20, 30, 45) * Vector3::Forward()).Magnitude(), 0,
                1e-5f);
}

class CameraKit : public TestSupport::EngineTest {};

TEST_F(CameraKit, NearPlaneCornersInTheirOrder) {
    // The screen size fixes the aspect ratio, on which the sideways spread of the corners depends.
    Storage::SetScreenSize(1600, 900);
    GameObject* go = Make("Cam");
    go->transform().SetPosition({1, 2, 3});
    go->transform().SetEulerAngles({10, 40, 0});
    auto* cam = go->AddComponent<Camera>();
    cam->SetNearClipPlane(0.5f);
    auto corners = Math::GetNearPlanePoints(*cam);
    // The order is lower right, upper right, upper left, lower left. The third component is the
    // depth from the camera, equal to the near plane's 0.5.
    const Vector3 viewport[] = {{1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}, {0, 0, 0.5f}};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((corners[size_t(i)] - cam->ViewportToWorldPoint(viewport[i])).Magnitude(), 0, 1e-3f) << i;
}

TEST_F(CameraKit, TwentyOneMarkersInOneFrameReuseTheOneWithFewestFramesLeft) {
    DebugDraw* draw = DebugDraw::Instance();
    EXPECT_EQ(draw->GetGameObject()->Name(), "DebugDraw");
    // The marker at x = 7 gets 10 frames, while the others get from 100 down to 81, so exactly one
    // has the fewest left.
    for (int i = 0; i < 20; ++i) draw->Sphere({float(i), 0, 0}, 2, Color::Red(), 100 - (i == 7 ? 90 : i));
    for (auto& slot : draw->Objects()) {
        ASSERT_NE(slot.obj.Get(), nullptr);
        EXPECT_EQ(slot.obj->GetComponent<Collider>(), nullptr);         // no collider on a marker
        EXPECT_EQ(slot.obj->transform().LocalScale(), Vector3::One());  // a new marker keeps unit scale
    }
    // The last empty slot is filled first: the first marker sits in the last slot.
    EXPECT_EQ(draw->Objects()[19].obj->transform().Position(), Vector3(0, 0, 0));
    // All 20 slots are taken, so this call has to take over a marker instead of creating one.
    draw->Sphere({50, 0, 0}, 3, Color::Blue(), 5);
    int markers = 0;
    for (auto& slot : draw->Objects()) markers += slot.obj.Get() != nullptr;
    EXPECT_EQ(markers, 20);
    // This is a reference to slot 0, not a copy, so the checks after the frames below read its
    // current state.
    const auto& reused = draw->Objects()[0];  // sorted by frames left
    EXPECT_EQ(reused.timer, 5);
    EXPECT_EQ(reused.obj->transform().Position(), Vector3(50, 0, 0));
    EXPECT_EQ(reused.obj->transform().LocalScale(), Vector3(3, 3, 3));
    EXPECT_EQ(reused.obj->GetComponent<MeshRenderer>()->SharedMaterial()->GetColor(), Color::Blue());
    int atSeven = 0;  // the marker that had 10 frames left is the one reused
    for (auto& slot : draw->Objects()) atSeven += slot.obj->transform().Position() == Vector3(7, 0, 0);
    EXPECT_EQ(atSeven, 0);

    // Frames count down; a marker hides below zero and is the first reused.
    Frames(6);
    // Six frames take the timer from 5 to -1, the first value below zero.
    EXPECT_FALSE(reused.obj->ActiveSelf());
    // The object itself is remembered because the next call may sort the slots again, after which
    // slot 0 could hold another marker.
    GameObject* hidden = reused.obj.Get();
    draw->Sphere({1, 1, 1}, 1, Color::Green(), 3);
    EXPECT_TRUE(hidden->ActiveSelf());
    EXPECT_EQ(hidden->transform().Position(), Vector3(1, 1, 1));
    DebugDraw::Enabled = false;
    // The switch acts on the marker root when a frame runs, not at the assignment.
    Frame();
    EXPECT_FALSE(draw->debugRoot->ActiveSelf());
}

TEST_F(CameraKit, VectorFieldsReadUntilATextIsNoNumber) {
    DebugGuiScript::Answer("Offset.x", "1");
    DebugGuiScript::Answer("Offset.y", "abc");
    DebugGuiScript::Answer("Offset.z", "3");
    Vector3 v;
    EXPECT_TRUE(GUIUtils::Vector3("Offset", v));
    // Reading stops at the bad y: x is taken, while z stays 0 although its text is a valid number.
    // The call still reports a change because x was read.
    EXPECT_EQ(v, Vector3(1, 0, 0));
    // No change typed: no change reported.
    EXPECT_FALSE(GUIUtils::Vector3("Offset", v));
    float f = 5;
    DebugGuiScript::Answer("Speed", 50);
    EXPECT_TRUE(GUIUtils::SliderEdit("Speed", 0.0f, 10.0f, f));
    EXPECT_EQ(f, 10);  // clamped to the range
    int selected = 1;
    const std::string labels[] = {"a", "b"};
    EXPECT_FALSE(GUIUtils::Selection("Pick", labels, selected));
    EXPECT_EQ(selected, 1);
}

TEST_F(CameraKit, CentroidOfMeshRenderersElseSkinnedElsePosition) {
    GameObject* body = Make("Body");
    body->transform().SetPosition({9, 9, 9});
    EXPECT_EQ(Game::Character::Utils::Debug::GetCentroid(body), Vector3(9, 9, 9));
    GameObject* skin = Make("Skin", &body->transform());
    // Positions are set in world space, so the parent standing at (9, 9, 9) does not shift the
    // expected centroid.
    skin->transform().SetPosition({1, 0, 0});
    skin->AddComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(Game::Character::Utils::Debug::GetCentroid(body), Vector3(1, 0, 0));
    for (Vector3 p : {Vector3(0, 2, 0), Vector3(0, 4, 2)}) {
        GameObject* part = Make("Part", &body->transform());
        part->transform().SetPosition(p);
        part->AddComponent<MeshRenderer>();
    }
    // The mean of (0, 2, 0) and (0, 4, 2). The skinned child is still there but no longer counts;
    // with it, y would be 2.
    EXPECT_EQ(Game::Character::Utils::Debug::GetCentroid(body), Vector3(0, 3, 1));
    // A null object gives the zero vector instead of failing.
    EXPECT_EQ(Game::Character::Utils::Debug::GetCentroid(nullptr), Vector3());
}

}  // namespace

/*
 * Checks player input from the sample filters up to the slots that gameplay reads. Tests press
 * virtual buttons or hold virtual axes, run a frame so that the manager's input step fills the
 * slots, and then read a slot by type with a default to fall back on. The defaults are mostly
 * chosen to differ from the expected value, which tells a written slot from an empty one. Virtual
 * controls and the manager's instance are reached statically, so a value set between frames shows
 * in a slot only after the next frame. The last test casts a screen point into the scene to find a
 * waypoint.
 */
#include "camera/camera_manager.h"
#include "player/input_filter.h"
#include "player/input_manager.h"
#include "player/mobile_controls.h"

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "support/engine_fixture.h"

#include <cmath>

using namespace Engine;
using namespace Game::Character::Input;
using Game::Character::CameraManager;

// ---------------------------------------------------------------- filters

TEST(InputFilterTest, CoefficientOneIsThePlainMeanOfTheNewestNine) {
    // Built for ten samples, the filter counts only the newest nine, and those not yet added count
    // as zero. After three ones the mean is 3/9, about 0.333.
    InputFilter f(10, 1);
    for (int k = 1; k <= 8; ++k) {
        f.AddSample({1, 0});
        EXPECT_FLOAT_EQ(f.GetValue().x, k / 9.0f) << k;
        EXPECT_NE(f.GetValue().x, 1.0f);
    }
    f.AddSample({1, 0});
    EXPECT_EQ(f.GetValue(), Vector2(1, 0));  // the ninth sample: exactly 1
}

TEST(InputFilterTest, ConstantInputsComeBackExactly) {
    // The stick's full deflection, 0 and powers of two are exact in float32,
    // so a reader may compare the filtered stick with ==.
    for (float v : {1.0f, -1.0f, 0.5f, 2.0f, 0.0f}) {
        InputFilter f(10, 0.6f);
        // Ten samples are one more than the nine counted, so none of the initial zeros is left in
        // the value.
        for (int i = 0; i < 10; ++i) f.AddSample({v, -v});
        EXPECT_EQ(f.GetValue(), Vector2(v, -v)) << v;
    }
    PositionFilter p(10, 0.5f);
    for (int i = 0; i < 10; ++i) p.AddSample({1, 2, 0.25f});
    EXPECT_EQ(p.GetValue(), Vector3(1, 2, 0.25f));
}

TEST(InputFilterTest, AReleasedStickDecaysToExactlyZeroAtTheNinthZero) {
    InputFilter f(10, 0.6f);
    for (int i = 0; i < 10; ++i) f.AddSample({0, 1});
    float previous = 1;
    // The newest sample weighs 1, the one before it 0.6, then 0.36 and so on, divided by their sum
    // of about 2.475. The first zero therefore takes the value from 1 to about 0.596, and the
    // eighth leaves about 0.0068.
    for (int k = 1; k <= 8; ++k) {
        f.AddSample({0, 0});
        EXPECT_GT(f.GetValue().y, 0.0f) << k;
        EXPECT_LT(f.GetValue().y, previous) << k;
        previous = f.GetValue().y;
    }
    // Only the oldest counted sample is still 1: weight 0.6^8 of the nine.
    EXPECT_NEAR(previous, std::pow(0.6, 8) * 0.4 / (1 - std::pow(0.6, 9)), 1e-6);
    // The last 1 leaves the nine counted samples here, so the result is exactly zero and not just
    // a small remainder.
    f.AddSample({0, 0});
    EXPECT_EQ(f.GetValue(), Vector2(0, 0));
}

TEST(InputFilterTest, ResetFillsTheSamplesAndKeepsTheValue) {
    InputFilter f(10, 0.6f);
    f.AddSample({1, 1});
    Vector2 before = f.GetValue();
    // Reset overwrites the stored samples without working out the value again, so a reader sees
    // the old value until the next AddSample.
    f.Reset({0, 0});
    EXPECT_EQ(f.GetValue(), before);
    for (int i = 0; i < f.NumSamples(); ++i) EXPECT_EQ(f.GetSamples()[static_cast<size_t>(i)], Vector2(0, 0));
    f.AddSample({0, 0});
    EXPECT_EQ(f.GetValue(), Vector2(0, 0));
}

// ---------------------------------------------------------------- slots

namespace {

// Reads the fire slot in each physics step, with the frame it ran in.
struct FireReader : Component {
    // Frame number and fire value, one entry for each physics step.
    std::vector<std::pair<int, bool>> reads;
    void FixedUpdate() override {
        reads.emplace_back(Time::FrameCount(), InputManager::Instance()->GetInput(InputType::Fire, false));
    }
};

// A mode that leaves the camera alone: the manager runs the input step only
// while some mode is current.
struct StillMode : CameraMode {
    ModeType Type() const override { return ModeType::None; }
};

// Scene with a camera root, a camera manager and, below it, an object carrying both the input
// preset and the input manager.
class InputSlotsTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = Make("GameCamera");
        root->SetTag("MainCamera");
        root->AddComponent<Camera>();
        auto* cameras = root->AddComponent<CameraManager>();
        GameObject* input = Make("CameraInput", &root->transform());
        // Kept inactive until both components are on it, so the preset is already there when the
        // manager wakes up.
        input->SetActive(false);
        preset = input->AddComponent<ThirdPersonInput>();
        manager = input->AddComponent<InputManager>();
        input->SetActive(true);
        cameras->SetMode(Make("Still")->AddComponent<StillMode>());
    }
    // A stand-in widget that owns virtual axes.
    void HoldAxis(const char* name, float value) {
        // The fixture's address serves as the axis owner. Later SetAxis calls on the same axis
        // must pass the same owner.
        VirtualInput::RegisterAxis(name, this);
        VirtualInput::SetAxis(name, value, this);
    }
    // Without a default, GetInput gives the slot itself, so Valid can tell an empty slot from one
    // that holds false or zero.
    bool Valid(InputType t) const { return manager->GetInput(t).Valid; }

    GameObject* root = nullptr;
    ThirdPersonInput* preset = nullptr;
    InputManager* manager = nullptr;
};

}  // namespace

TEST_F(InputSlotsTest, IdleControlsGiveValidFalseButtonsAndAStillStick) {
    EXPECT_EQ(InputManager::Instance(), manager);
    EXPECT_EQ(manager->GetInputPresetCurrent(), preset);
    Frame();
    for (InputType t : {InputType::Reset, InputType::Aim, InputType::Fire, InputType::Crouch, InputType::Walk,
                        InputType::Jump, InputType::Sprint, InputType::MeleeArm, InputType::MeleeFoot,
                        InputType::ShootRope, InputType::Fly, InputType::Action}) {
        EXPECT_TRUE(Valid(t)) << static_cast<int>(t);
        // The default is true, so false can only come from a slot that was really written.
        EXPECT_FALSE(manager->GetInput(t, true)) << static_cast<int>(t);
    }
    EXPECT_EQ(manager->GetInput(InputType::Move, Vector2(9, 9)), Vector2(0, 0));
    EXPECT_EQ(manager->GetInput(InputType::Rotate, Vector2(9, 9)), Vector2(0, 0));
    for (InputType t : {InputType::Pan, InputType::Zoom, InputType::Die, InputType::WaypointPos, InputType::InputLast})
        EXPECT_FALSE(Valid(t)) << static_cast<int>(t);
    // A slot read as another kind than its own gives the default.
    EXPECT_TRUE(manager->GetInput(InputType::Move, true));
    // Fire holds a button value, so asking for a Vector2 returns the default although the slot is
    // valid.
    EXPECT_EQ(manager->GetInput(InputType::Fire, Vector2(3, 4)), Vector2(3, 4));
}

TEST_F(InputSlotsTest, APressReachesItsSlotInItsFrameAndThePhysicsStepsAfterIt) {
    auto* reader = Make("Reader")->AddComponent<FireReader>();
    Frame(0.02);
    VirtualInput::SetButtonDown("Fire");  // between frames: the next frame's press
    // Frame() moves the count on before its steps run, so the press belongs to the next number.
    int pressFrame = Time::FrameCount() + 1;
    Frame(0.02);
    EXPECT_TRUE(manager->GetInput(InputType::Fire, false));  // written by this frame's input step
    Frame(0.02);
    // Each 0.02 s frame runs one physics step. The steps come before the input step of their
    // frame, so a press is seen by physics one frame later.
    ASSERT_EQ(reader->reads.size(), 3u);
    EXPECT_EQ(reader->reads[1], std::make_pair(pressFrame, false));  // the press frame's step ran first
    EXPECT_EQ(reader->reads[2], std::make_pair(pressFrame + 1, true));

    // Down and up within one frame: only the button's down edge sees it.
    VirtualInput::SetButtonUp("Fire");
    Frame(0.02);
    VirtualInput::SetButtonDown("Jump");
    VirtualInput::SetButtonUp("Jump");
    Frame(0.02);
    // The slot samples the button's held state, which is already up again, while the down edge
    // below still reports the press in this frame.
    EXPECT_FALSE(manager->GetInput(InputType::Jump, true));
    EXPECT_TRUE(VirtualInput::GetButtonDown("Jump"));
}

// Fire belongs to the Character group and Rotate does not, so one frame shows a slot left empty
// beside one that is written.
TEST_F(InputSlotsTest, ADisabledGroupReadsItsDefaultsWhileTheOthersAreWritten) {
    VirtualInput::SetButtonDown("Fire");
    HoldAxis("Horizontal_R", 0.25f);
    manager->EnableInputGroup(InputGroup::Character, false);
    Frame();
    EXPECT_FALSE(Valid(InputType::Fire));
    EXPECT_FALSE(manager->GetInput(InputType::Fire, false));
    EXPECT_EQ(manager->GetInput(InputType::Rotate, Vector2()), Vector2(0.25f, 0));

    manager->EnableInputGroup(InputGroup::None, true);  // changes nothing
    Frame();
    EXPECT_FALSE(Valid(InputType::Fire));
    // Fire was never released, so the slot picks up the held button on the first frame after its
    // group is back on.
    manager->EnableInputGroup(InputGroup::All, true);
    Frame();
    EXPECT_TRUE(manager->GetInput(InputType::Fire, false));
}

TEST_F(InputSlotsTest, TheStickEntersTheFilterEvenWhileItsSlotIsOff) {
    manager->EnableInputGroup(InputGroup::CameraMove, false);
    HoldAxis("Vertical", 1);
    // Nine frames fill every sample the filter counts. If the stick were filtered only while the
    // slot is on, the first read after enabling would be below 1.
    Frames(9);
    EXPECT_FALSE(Valid(InputType::Move));
    manager->EnableInputGroup(InputGroup::CameraMove, true);
    Frame();
    EXPECT_EQ(manager->GetInput(InputType::Move, Vector2()), Vector2(0, 1));
    // A release decays over the filter's samples rather than stopping at once.
    VirtualInput::SetAxis("Vertical", 0, this);
    Frame();
    // One zero among the nine counted samples lowers the value, but the older ones still hold it
    // above half.
    float y = manager->GetInput(InputType::Move, Vector2()).y;
    EXPECT_GT(y, 0.5f);
    EXPECT_LT(y, 1.0f);
}

TEST_F(InputSlotsTest, MouseLookStandsInOnlyForAStillLookPadAndALockedCursor) {
    HoldAxis("Mouse X", 0.5f);
    Frame();
    EXPECT_EQ(manager->GetInput(InputType::Rotate, Vector2(9, 9)), Vector2(0, 0));  // a device: never locked
    InputScript::SetCursorLock(CursorLockMode::Locked);
    Frame();
    EXPECT_EQ(manager->GetInput(InputType::Rotate, Vector2()), Vector2(0.5f, 0));
    // Both axes are now held. The result is -1, neither 0.5 nor the sum of -0.5, so the look pad
    // replaces the mouse and is not added to it.
    HoldAxis("Horizontal_R", -1);
    Frame();
    EXPECT_EQ(manager->GetInput(InputType::Rotate, Vector2()), Vector2(-1, 0));
}

TEST_F(InputSlotsTest, APresetWithoutAComponentLeavesTheOldOneRunning) {
    // Writes the public field directly, leaving the manager to notice the change in a later frame.
    manager->inputPreset = InputPreset::RTS;
    VirtualInput::SetButtonDown("Jump");
    Frames(2);
    EXPECT_EQ(manager->GetInputPresetCurrent(), preset);
    EXPECT_EQ(manager->inputPreset, InputPreset::RTS);
    // The press still arrives, which shows that the old preset is not only current but still being
    // run.
    EXPECT_TRUE(manager->GetInput(InputType::Jump, false));
    manager->SetInputPreset(InputPreset::Orbit);  // nothing to switch to
    EXPECT_EQ(manager->GetInputPresetCurrent(), preset);
    manager->inputPreset = InputPreset::ThirdPerson;
    Frame();
    EXPECT_EQ(manager->inputPreset, InputPreset::ThirdPerson);
}

TEST_F(InputSlotsTest, StartActivatesTheTouchLayerUnderTheCameraRoot) {
    // Start runs within the first frame, so the touch layer is looked up only after it.
    Frame();
    EXPECT_TRUE(manager->MobileInput);
    EXPECT_TRUE(InputWrapper::Mobile);
    MobileControls* layer = MobileControls::Instance();
    EXPECT_EQ(layer->transform().Parent(), &root->transform());
    EXPECT_EQ(layer->Name(), "MobileControls");
    EXPECT_TRUE(layer->IsActiveAndEnabled());
    EXPECT_FALSE(InputWrapper::GetButton("Jump"));
    EXPECT_EQ(InputWrapper::GetPan("Pan"), Vector2());
}

TEST_F(InputSlotsTest, AManagerMadeOnDemandHasNoPresetAndKeepsEverySlotEmpty) {
    // Announced before the frames that log it, since the error is part of the expected behaviour.
    ExpectError("has no input preset");
    // Destroys the fixture's manager and preset together with their object, so from here on only
    // the manager returned by Instance() may be used.
    DestroyImmediate(manager->GetGameObject());
    Frame();
    InputManager* made = InputManager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name(), "CameraInput");
    EXPECT_EQ(made->transform().Parent(), &root->transform());
    EXPECT_EQ(made->GetInputPresetCurrent(), nullptr);

    // Marks the slot valid by hand, so the check below proves that the frames clear it and not
    // merely that nobody wrote it.
    made->GetInputArray()[static_cast<size_t>(InputType::Fire)].Valid = true;
    VirtualInput::SetButtonDown("Fire");
    Frames(3);
    EXPECT_FALSE(made->GetInput(InputType::Fire).Valid);
    // Several frames pass without a preset, yet the error is logged once and not once per frame.
    EXPECT_EQ(Log().Count(LogLevel::Error), 1u);
}

// ---------------------------------------------------------------- waypoints

TEST_F(InputSlotsTest, AWaypointIsTheNearestSolidHitUnderTheScreenPoint) {
    root->transform().SetPosition({0, 10, 0});
    root->transform().SetEulerAngles({90, 0, 0});  // looking straight down
    Vector2 centre(960, 540);
    // A value no result here would give, so the zero after a miss shows that the call overwrites
    // its output even when it returns false.
    Vector3 point(7, 7, 7);
    EXPECT_FALSE(GameInput::FindWaypointPosition(centre, point));
    EXPECT_EQ(point, Vector3());

    // top is the height of the upper face. The box is 1 m high, so its centre lies 0.5 lower: a
    // top of 5 spans y from 4 to 5.
    auto box = [&](const char* name, float top, const char* tag, bool trigger) {
        GameObject* go = Make(name);
        go->SetTag(tag);
        go->transform().SetPosition({0, top - 0.5f, 0});
        auto* c = go->AddComponent<BoxCollider>();
        c->SetSize({4, 1, 4});
        c->SetIsTrigger(trigger);
        // No frame runs before the query, so the new position has to be handed to physics here.
        Physics::SyncTransforms();
        return go;
    };
    // Only colliders the camera does not count as solid: no ground.
    box("Glass", 5, "CameraTransparent", false);
    box("Zone", 4, "Untagged", true);
    point = Vector3(7, 7, 7);
    EXPECT_FALSE(GameInput::FindWaypointPosition(centre, point));
    EXPECT_EQ(point, Vector3());

    // The farthest of the three boxes from the camera at y = 10. The ray has to pass the tagged
    // box at 5 and the trigger at 4 before it stops at y = 1.
    box("Ground", 1, "Untagged", false);
    ASSERT_TRUE(GameInput::FindWaypointPosition(centre, point));
    EXPECT_NEAR(point.y, 1, 1e-4f);
}

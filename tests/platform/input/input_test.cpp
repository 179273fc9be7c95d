#include "platform/input.h"

#include "support/engine_fixture.h"

using namespace Engine;

namespace {

class InputTest : public TestSupport::EngineTest {};

// Reads the button during Update, as the game's controls do.
struct ButtonReader : Component {
    std::vector<bool> downs;
    std::vector<bool> helds;
    bool pressNextUpdate = false;
    void Update() override {
        if (pressNextUpdate) {
            VirtualInput::SetButtonDown("Jump");
            pressNextUpdate = false;
        }
        downs.push_back(VirtualInput::GetButtonDown("Jump"));
        helds.push_back(VirtualInput::GetButton("Jump"));
    }
};

}  // namespace

TEST_F(InputTest, VirtualButtonPressedThisFrameOnlyOnItsFrame) {
    auto* reader = Make("reader")->AddComponent<ButtonReader>();
    Frame();
    VirtualInput::SetButtonDown("Jump");  // between frames: belongs to the next frame
    Frame();
    Frame();
    VirtualInput::SetButtonDown("Jump");  // held already: not a new press
    Frame();
    EXPECT_EQ(reader->downs, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(reader->helds, (std::vector<bool>{false, true, true, true}));

    VirtualInput::SetButtonUp("Jump");
    Frame();
    EXPECT_TRUE(VirtualInput::GetButtonUp("Jump"));
    EXPECT_FALSE(VirtualInput::GetButton("Jump"));
    Frame();
    EXPECT_FALSE(VirtualInput::GetButtonUp("Jump"));

    // A press made inside a frame's Update counts for that frame.
    reader->pressNextUpdate = true;
    Frame();
    Frame();
    EXPECT_TRUE(reader->downs[reader->downs.size() - 2]);
    EXPECT_FALSE(reader->downs.back());
}

TEST_F(InputTest, AxisBelongsToTheLastRegistrant) {
    int stickA = 0, stickB = 0;
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.0f);
    VirtualInput::SetAxis("Horizontal", 1, &stickA);  // unregistered: ignored
    EXPECT_FALSE(VirtualInput::AxisExists("Horizontal"));

    VirtualInput::RegisterAxis("Horizontal", &stickA);
    VirtualInput::SetAxis("Horizontal", 0.5f, &stickA);
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.5f);

    VirtualInput::RegisterAxis("Horizontal", &stickB);
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.0f);
    VirtualInput::SetAxis("Horizontal", 0.9f, &stickA);  // not the owner any more
    VirtualInput::SetAxis("Horizontal", -0.25f, &stickB);
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), -0.25f);

    VirtualInput::UnregisterAxis("Horizontal", &stickA);  // ignored
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), -0.25f);
    VirtualInput::UnregisterAxis("Horizontal", &stickB);
    EXPECT_FALSE(VirtualInput::AxisExists("Horizontal"));
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputTest, ScriptedKeysAndCursorTakeEffectAtFrameStart) {
    InputScript::PressKey(KeyCode::W);
    InputScript::SetCursorLock(CursorLockMode::Locked);
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    EXPECT_EQ(Cursor::LockState(), CursorLockMode::None);
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    EXPECT_EQ(Cursor::LockState(), CursorLockMode::Locked);
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
    InputScript::ReleaseKey(KeyCode::W);
    InputScript::SetMouseButton(1, true);
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, TouchPhasesAndDeltas) {
    InputScript::TouchBegin(3, {100, 200});
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    InputScript::TouchMove(3, {110, 190});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, -10));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2());
    InputScript::TouchEnd(3);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);
}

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

TEST_F(InputTest, InputMapAxesAndButtonsFromKeysAndMouse) {
    // The built-in desktop layout.
    InputScript::PressKey(KeyCode::D);
    InputScript::PressKey(KeyCode::Space);
    InputScript::SetMousePosition({100, 50, 0});
    Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    InputScript::PressKey(KeyCode::LeftArrow);  // both ways at once cancel out
    InputScript::SetMousePosition({120, 40, 0});
    InputScript::ScrollMouse(-1);
    InputScript::SetMouseButton(0, true);
    Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), -0.1f);
    EXPECT_TRUE(Input::GetButton("Jump"));
    EXPECT_FALSE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButtonDown("Fire"));  // an axis name works as a button
    EXPECT_EQ(Input::GetAxis("Fire"), 1.0f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);  // no motion, no wheel this frame
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);

    // A map of the content's own; a scripted axis still reads as set.
    Input::SetInputMap(Json::Parse(R"({"axes": {"Vertical": {"positive": ["[8]"], "negative": ["nope"]}},
                                      "buttons": {"Sprint": ["left shift", "tab"]}})"));
    InputScript::PressKey(KeyCode::Keypad8);
    InputScript::PressKey(KeyCode::Tab);
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 1.0f);
    EXPECT_TRUE(Input::GetButtonDown("Sprint"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);  // not in this map
    InputScript::PressKey(KeyCode::LeftShift);
    InputScript::ReleaseKey(KeyCode::Tab);
    InputScript::SetAxis("Vertical", -0.5f);
    Frame();
    EXPECT_FALSE(Input::GetButtonDown("Sprint"));  // another key of a held button is no new press
    EXPECT_FALSE(Input::GetButtonUp("Sprint"));
    EXPECT_EQ(Input::GetAxis("Vertical"), -0.5f);
}

TEST_F(InputTest, JsonScriptAppliedOverFrames) {
    InputScript::LoadJson(Json::Parse(R"([
        {"at": 0.1, "key": "w", "down": true},
        {"at": 0.1, "touch": 2, "position": [10, 20], "down": true},
        {"at": 0.0, "button": "Jump", "down": true},
        {"at": 0.2, "touch": 2, "position": [15, 20]},
        {"at": 0.2, "axis": "Horizontal_R", "value": 0.5},
        {"at": 0.3, "key": "w", "down": false},
        {"at": 0.3, "touch": 2, "down": false},
        {"at": 0.3, "button": 1, "down": true}
    ])"));
    EXPECT_EQ(InputScript::PendingSteps(), 8);
    std::vector<std::string> seen;
    double clock = 0;
    for (int frame = 0; frame < 4; ++frame) {
        InputScript::ApplyDue(clock);
        Frame(0.1);
        clock += 0.1;
        std::string s;
        if (Input::GetButtonDown("Jump")) s += "jump ";
        if (Input::GetKeyDown(KeyCode::W)) s += "w-down ";
        if (Input::GetKeyUp(KeyCode::W)) s += "w-up ";
        if (Input::GetMouseButtonDown(1)) s += "mouse1 ";
        for (const Touch& t : Input::Touches())
            s += "touch" + std::to_string(t.fingerId) + ":" + std::to_string(static_cast<int>(t.phase)) + " ";
        if (Input::GetAxis("Horizontal_R") != 0) s += "axis";
        seen.push_back(s);
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"jump ", "w-down touch2:0 ", "touch2:1 axis", "w-up mouse1 touch2:3 axis"}));
    EXPECT_EQ(InputScript::PendingSteps(), 0);
    EXPECT_EQ(InputScript::ApplyDue(10), 0);

    // A malformed step loads nothing and names itself.
    struct Bad {
        const char* json;
        const char* message;
    };
    for (Bad b : {Bad{R"([{"key": "w", "down": true}])", "step 0: \"at\""},
                  Bad{R"([{"at": 1, "key": "w", "down": true}, {"at": 1, "key": "nokey", "down": true}])",
                      "step 1: unknown key"},
                  Bad{R"([{"at": 1, "touch": 0, "down": true}])", "[x, y]"},
                  Bad{R"([{"at": 1, "button": 5, "down": true}])", "mouse buttons"},
                  Bad{R"([{"at": 1}])", "a step has"}, Bad{R"({"at": 1})", "a list of steps"}}) {
        try {
            InputScript::LoadJson(Json::Parse(b.json));
            ADD_FAILURE() << b.json;
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(InputScript::PendingSteps(), 0);
}

TEST_F(InputTest, PressAndReleaseWithinOneFrameReadAsDownAndUpInThatFrame) {
    struct Read {
        bool held, down, up;
        bool operator==(const Read&) const = default;
    };
    auto keys = [] {
        return std::vector<Read>{
            {Input::GetKey(KeyCode::Space), Input::GetKeyDown(KeyCode::Space), Input::GetKeyUp(KeyCode::Space)},
            {Input::GetButton("Jump"), Input::GetButtonDown("Jump"), Input::GetButtonUp("Jump")},
            {Input::GetMouseButton(0), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0)},
            {Input::GetButton("Crouch"), Input::GetButtonDown("Crouch"), Input::GetButtonUp("Crouch")},
        };
    };
    InputScript::PressKey(KeyCode::Space);
    InputScript::ReleaseKey(KeyCode::Space);
    InputScript::SetMouseButton(0, true);
    InputScript::SetMouseButton(0, false);
    InputScript::SetButton("Crouch", true);  // a scripted named button
    InputScript::SetButton("Crouch", false);
    Frame();
    std::vector<Read> tapped(4, Read{false, true, true});
    EXPECT_EQ(keys(), tapped);
    Frame();
    std::vector<Read> idle(4, Read{false, false, false});
    EXPECT_EQ(keys(), idle);
}

TEST_F(InputTest, TouchThatBeginsAndEndsInOneFrameEndsInTheNext) {
    InputScript::TouchBegin(1, {10, 10});
    InputScript::TouchEnd(1);
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, VirtualButtonPressedAfterUpdateBelongsToTheNextFrame) {
    struct LatePresser : Component {
        bool press = false;
        void LateUpdate() override {
            if (press) VirtualInput::SetButtonDown("Jump");
            press = false;
        }
    };
    auto* reader = Make("reader")->AddComponent<ButtonReader>();
    auto* presser = Make("presser")->AddComponent<LatePresser>();
    Frame();
    presser->press = true;
    Frame();  // pressed in this frame's LateUpdate
    Frame();  // seen by this frame's Update
    Frame();
    EXPECT_EQ(reader->downs, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(reader->helds, (std::vector<bool>{false, false, true, true}));
}

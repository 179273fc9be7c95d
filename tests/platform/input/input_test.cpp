/*
 * Drives the input layer frame by frame and checks what game code would read from it. Virtual
 * controls are set directly through VirtualInput or a VirtualButton component, while InputScript
 * stands in for the devices, either by direct calls or by the steps of a JSON script that ApplyDue
 * runs. Scripted keys, buttons and touches show only after the next Frame, so the order is input
 * first, then Frame, then the queries. The ControlStepsTest cases also install a stub locator,
 * which turns steps such as stick, fire or hold into touches at known positions.
 */
#include "platform/input.h"

#include "platform/ui.h"

#include "support/engine_fixture.h"

using namespace Engine;

namespace {

class InputTest : public TestSupport::EngineTest {};

// Reads the button during Update, as the game's controls do.
struct ButtonReader : Component {
    // One entry is added per Update, so an index into either vector is a frame number counted from
    // 0 since the component was made.
    std::vector<bool> downs;
    std::vector<bool> helds;
    bool pressNextUpdate = false;
    void Update() override {
        // The press comes before the two reads below, so the same Update must already see it.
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
    // A frame without a press gives the false at index 0 of both vectors.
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
    // Two frames ran since the press was requested: the entry before the last is the frame that
    // made it, and the last one shows that the press does not repeat while the button stays held.
    EXPECT_TRUE(reader->downs[reader->downs.size() - 2]);
    EXPECT_FALSE(reader->downs.back());
}

TEST_F(InputTest, AxisBelongsToTheLastRegistrant) {
    // Only the addresses of these two matter: they identify the owner of an axis. Their values are
    // not used.
    int stickA = 0, stickB = 0;
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.0f);
    VirtualInput::SetAxis("Horizontal", 1, &stickA);  // unregistered: ignored
    EXPECT_FALSE(VirtualInput::AxisExists("Horizontal"));

    VirtualInput::RegisterAxis("Horizontal", &stickA);
    VirtualInput::SetAxis("Horizontal", 0.5f, &stickA);
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.5f);

    // Registering a name that already has an owner hands the axis over and clears its value, so
    // the 0.5 written by stickA must not remain.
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

TEST_F(InputTest, AnAxisRegisteredAgainByNameViewStartsAtZeroForItsNewOwner) {
    int pad = 0;
    std::string name = "Horizontal_R";
    // The view covers the first 10 characters of a longer string and has no terminator after them.
    // Code that read on to the end of the string would register "Horizontal_R" instead, and the
    // lookups by "Horizontal" below would miss it.
    VirtualInput::RegisterAxis(std::string_view(name).substr(0, 10), &pad);  // "Horizontal"
    VirtualInput::SetAxis("Horizontal", 1, &pad);
    VirtualInput::UnregisterAxis("Horizontal", &pad);
    VirtualInput::SetAxis("Horizontal", 0.5f, &pad);  // unregistered: no owner takes writes
    // With the owner gone, a null owner must not count as a match for "nobody", or this write
    // would leave 0.5 behind.
    VirtualInput::SetAxis("Horizontal", 0.5f, nullptr);
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.0f);
    VirtualInput::RegisterAxis("Horizontal", &pad);
    EXPECT_TRUE(VirtualInput::AxisExists("Horizontal"));
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.0f);
}

// The button component, pressed and released by designer event lists.
TEST_F(InputTest, VirtualButtonPressesByNameAndReleasesWhatItHeldWhenDisabledOrUnfocused) {
    GameObject* go = Make("JumpButton");
    auto* button = go->AddComponent<VirtualButton>();
    button->ButtonName = "Jump";
    auto* trigger = go->AddComponent<EventTrigger>();
    auto call = [&](const char* method, Json::Value arg) {
        PersistentCall c;
        c.target = go;
        c.method = method;
        c.argument = std::move(arg);
        return c;
    };
    // A null argument makes Press use the component's own ButtonName, "Jump", while a string names
    // another button. One pointer press therefore holds two buttons.
    trigger->Add(EventTriggerType::PointerDown).callback.calls = {call("Press", nullptr), call("Press", "Fire")};
    trigger->Add(EventTriggerType::PointerUp).callback.calls = {call("Release", nullptr)};
    PointerEventData e;
    trigger->OnPointerDown(e);
    EXPECT_TRUE(VirtualInput::GetButton("Jump"));
    EXPECT_TRUE(VirtualInput::GetButton("Fire"));
    // The only call on pointer up is Release without a name, which lets go of "Jump" alone. "Fire"
    // stays held, and the component still remembers that it was the one to press it.
    trigger->OnPointerUp(e);
    EXPECT_FALSE(VirtualInput::GetButton("Jump"));
    EXPECT_TRUE(button->Holds("Fire"));

    // Hidden mid-press: nothing it pressed stays held.
    trigger->OnPointerDown(e);
    // Both buttons are down again at this point. Deactivating the object gets no pointer up event,
    // so the component has to release by itself all that it holds.
    go->SetActive(false);
    EXPECT_FALSE(VirtualInput::GetButton("Jump"));
    EXPECT_FALSE(VirtualInput::GetButton("Fire"));
    go->SetActive(true);

    // Focus loss releases too; focus back presses nothing.
    button->Press("Aim");
    VirtualInput::SetButtonDown("Sprint");  // held by someone else: left alone
    Rt().SetApplicationFocus(false);
    EXPECT_FALSE(VirtualInput::GetButton("Aim"));
    EXPECT_TRUE(VirtualInput::GetButton("Sprint"));
    Rt().SetApplicationFocus(true);
    EXPECT_FALSE(VirtualInput::GetButton("Aim"));
}

TEST_F(InputTest, ScriptedKeysAndCursorTakeEffectAtFrameStart) {
    InputScript::PressKey(KeyCode::W);
    InputScript::SetCursorLock(CursorLockMode::Locked);
    // The calls above are only queued. Readers keep the old state until a frame starts, so input
    // cannot change in the middle of a frame.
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
    // The delta is the new position minus the previous frame's: (110 - 100, 190 - 200) = (10,
    // -10).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, -10));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2());
    InputScript::TouchEnd(3);
    Frame();
    // A lifted touch stays listed for one frame so that readers can see its Ended phase. It leaves
    // the list in the next frame.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
    // An index past the end yields a default touch rather than an error, here with no touches left
    // at all.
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
    // Mouse axes are the motion since the last frame times 0.1: from (100, 50) to (120, 40) is
    // (20, -10), which reads as 2 and -1. The position set before the first Frame gives this
    // motion its starting point. The wheel is scaled the same way, -1 to -0.1.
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
    // The map's "[8]" is the keypad's 8. The name "nope" matches no key and does not stop the rest
    // of the map from working.
    InputScript::PressKey(KeyCode::Keypad8);
    InputScript::PressKey(KeyCode::Tab);
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 1.0f);
    EXPECT_TRUE(Input::GetButtonDown("Sprint"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);  // not in this map
    // Shift goes down in the same frame in which tab goes up. Both feed "Sprint", so the button is
    // held without a break and reports neither edge.
    InputScript::PressKey(KeyCode::LeftShift);
    InputScript::ReleaseKey(KeyCode::Tab);
    // Keypad 8 is still held and would give 1, so reading -0.5 shows that the scripted value wins
    // over the map.
    InputScript::SetAxis("Vertical", -0.5f);
    Frame();
    EXPECT_FALSE(Input::GetButtonDown("Sprint"));  // another key of a held button is no new press
    EXPECT_FALSE(Input::GetButtonUp("Sprint"));
    EXPECT_EQ(Input::GetAxis("Vertical"), -0.5f);
}

TEST_F(InputTest, JsonScriptAppliedOverFrames) {
    // The steps are not listed in time order: the one at 0.0 is third, yet it must run first. A
    // "button" given as a string is a named button, one given as a number is a mouse button.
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
        // Steps due at the clock's time are applied before the frame, so the frame that follows
        // already shows them.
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
    // The clock reads 0, 0.1, 0.2 and 0.3 for the four entries. The digit after the touch is its
    // phase: 0 began, 1 moved, 3 ended. The axis appears in the last two entries because a
    // scripted value stays until it is set again.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"jump ", "w-down touch2:0 ", "touch2:1 axis", "w-up mouse1 touch2:3 axis"}));
    EXPECT_EQ(InputScript::PendingSteps(), 0);
    EXPECT_EQ(InputScript::ApplyDue(10), 0);

    // A malformed step loads nothing and names itself.
    struct Bad {
        const char* json;
        const char* message;
    };
    // In the second entry a valid step comes before the bad one, so it also tests that loading is
    // all or nothing. 4294967296 is 2 to the 32nd and would become 0, a valid finger or button, if
    // cut to 32 bits; 1e300 and -1e39 lie outside a float's range of about 3.4e38 either way.
    for (Bad b : {Bad{R"([{"key": "w", "down": true}])", "step 0: \"at\""},
                  Bad{R"([{"at": 1, "key": "w", "down": true}, {"at": 1, "key": "nokey", "down": true}])",
                      "step 1: unknown key"},
                  Bad{R"([{"at": 1, "touch": 0, "down": true}])", "[x, y]"},
                  Bad{R"([{"at": 1, "button": 5, "down": true}])", "mouse buttons"},
                  Bad{R"([{"at": 1}])", "a step has"}, Bad{R"({"at": 1})", "a list of steps"},
                  // Numbers beyond their field: never wrapped onto another finger or button.
                  Bad{R"([{"at": 1, "touch": 4294967296, "position": [1, 2], "down": true}])",
                      "\"touch\" must be a whole number from 0"},
                  Bad{R"([{"at": 1, "touch": 0, "position": [1, 2], "down": true, "tapCount": 0}])",
                      "\"tapCount\" must be a whole number from 1"},
                  Bad{R"([{"at": 1, "touch": 0, "position": [1e300, 2], "down": true}])", "within the float range"},
                  Bad{R"([{"at": 1, "axis": "Horizontal", "value": -1e39}])", "within the float range"},
                  Bad{R"([{"at": 1, "button": 4294967296, "down": true}])", "mouse buttons"}}) {
        try {
            InputScript::LoadJson(Json::Parse(b.json));
            // Reached only if LoadJson did not throw, so an accepted script fails the test and is
            // printed.
            ADD_FAILURE() << b.json;
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(InputScript::PendingSteps(), 0);
}

namespace {

// The game's controls as a stub: a stick at (300, 300) of range 100, a jump
// button, a look pad, a fire button and a question whose "yes" is shown;
// anything else is not shown.
std::optional<ScreenControl> StubControls(ScreenControlKind kind, std::string_view name) {
    switch (kind) {
    case ScreenControlKind::Stick: return ScreenControl{{300, 300}, 100};
    case ScreenControlKind::LookPad: return ScreenControl{{1400, 500}, 0};
    case ScreenControlKind::FireButton: return ScreenControl{{1700, 300}, 0};
    case ScreenControlKind::Button:
        // Other names count as not shown, which lets a hold on "Fly" load and then fail when it
        // runs.
        if (name == "Jump") return ScreenControl{{1800, 100}, 0};
        return std::nullopt;
    case ScreenControlKind::Answer:
        // "no" is left out on purpose of the shown answers, so that answering it raises the error
        // for a missing question.
        if (name == "yes") return ScreenControl{{900, 400}, 0};
        return std::nullopt;
    }
    return std::nullopt;
}

// Runs scripts whose steps name on-screen controls. The locator is shared by all of InputScript,
// so each test installs the stub and puts the earlier locator back afterwards; otherwise later
// tests would find the stub's controls.
class ControlStepsTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        previous_ = InputScript::SetScreenControlLocator(&StubControls);
    }
    void TearDown() override {
        InputScript::SetScreenControlLocator(previous_);
        InputTest::TearDown();
    }
    // One frame of the runner: the script's due steps, then the frame.
    std::string Step() {
        // The first call runs at time 0 and the nth at 0.1 * (n - 1). Multiplying a counter avoids
        // the rounding error that repeated adding would build up.
        InputScript::ApplyDue(0.1 * frames_++);
        Frame(0.1);
        std::string s;
        // Each touch is written as finger:phase@x,y, with the fractions of the position cut off:
        // 1438.4 prints as 1438.
        for (const Touch& t : Input::Touches())
            s += std::to_string(t.fingerId) + ":" + std::to_string(static_cast<int>(t.phase)) + "@" +
                 std::to_string(static_cast<int>(t.position.x)) + "," + std::to_string(static_cast<int>(t.position.y)) +
                 " ";
        return s;
    }
    int frames_ = 0;
    ScreenControlLocator previous_ = nullptr;
};

}  // namespace

TEST_F(ControlStepsTest, StepsBecomeTouchesOnTheShownControls) {
    std::vector<std::string> applied;
    InputScript::stepApplied().Add([&](const std::string& s) { applied.push_back(s); });
    InputScript::LoadJson(Json::Parse(R"([
        {"at": 0, "stick": [0.5, 0]},
        {"at": 0, "hold": "Jump"},
        {"at": 0.2, "stick": [0.05, 0]},
        {"at": 0.3, "release": "Jump"},
        {"at": 0.3, "stick": "up"},
        {"at": 0.5, "look": [0.01, 0]},
        {"at": 0.8, "look": "up"}
    ])"),
                          "session.json");
    std::vector<std::string> seen;
    // One entry per 0.1 s, so a step at 0.5 shows first at index 5. Stick values are shares of the
    // range: 0.5 * 100 puts the finger at 350, 0.05 at 305. The look drag gets finger 100 again
    // because the stick gave it up at 0.3, and it moves on every frame until "up" ends it where it
    // is.
    for (int i = 0; i < 11; ++i) seen.push_back(Step());
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "100:0@300,300 101:0@1800,100 ",  // the stick's and the button's fingers land
                        "100:1@350,300 101:2@1800,100 ",  // the stick moves to half its range
                        "100:1@305,300 101:2@1800,100 ",  // 5 px: taken, the drag has begun
                        "100:3@305,300 101:3@1800,100 ",  // both lifted
                        "",
                        "100:0@1400,500 ",  // the look drag lands, then moves 19.2 px a frame
                        "100:1@1419,500 ",
                        "100:1@1438,500 ",
                        "100:3@1438,500 ",
                        "",
                        "",
                    }));
    ASSERT_EQ(applied.size(), 7u);
    // The reported text is the step without its "at" field.
    EXPECT_EQ(applied[1], R"({"hold":"Jump"})");
}

TEST_F(ControlStepsTest, ASmallStickDeflectionFirstPassesTheDragThreshold) {
    // The target is 0.05 * 100 = 5 px off the centre, at y 295. So short a move would not start a
    // drag, so the finger first goes to 289, 11 px away, then settles at 295 and rests there. The
    // test above needs no such detour for its 5 px, since its drag had already begun.
    InputScript::LoadJson(Json::Parse(R"([{"at": 0, "stick": [0, -0.05]}])"));
    EXPECT_EQ(Step(), "100:0@300,300 ");
    EXPECT_EQ(Step(), "100:1@300,289 ");
    EXPECT_EQ(Step(), "100:1@300,295 ");
    EXPECT_EQ(Step(), "100:2@300,295 ");
}

TEST_F(ControlStepsTest, FireAimsByASharePerFrameAndFocusReachesComponents) {
    struct FocusLog : Component {
        std::vector<bool> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f); }
    };
    auto* focus = Make("Focus")->AddComponent<FocusLog>();
    InputScript::LoadJson(Json::Parse(R"([
        {"at": 0, "fire": "down", "aim": [0, 0.005]},
        {"at": 0.2, "fire": "up"},
        {"at": 0.2, "focus": false},
        {"at": 0.3, "focus": true}
    ])"));
    // The finger lands first and the aim starts one frame later. The scale is that of the look
    // drag, where 0.01 gave 19.2 px: 0.005 gives 9.6, so y becomes 309.6 and prints as 309.
    // Lifting at 0.2 adds no further move.
    EXPECT_EQ(Step(), "100:0@1700,300 ");
    EXPECT_EQ(Step(), "100:1@1700,309 ");
    EXPECT_EQ(Step(), "100:3@1700,309 ");
    // Runs the step at 0.3 that gives the focus back; without it the log would hold only false.
    Step();
    EXPECT_EQ(focus->seen, (std::vector<bool>{false, true}));
}

TEST_F(ControlStepsTest, FrameStepsAnswersPauseAndQuit) {
    struct PauseLog : Component {
        std::vector<bool> seen;
        void OnApplicationPause(bool p) override { seen.push_back(p); }
    };
    auto* pause = Make("Pause")->AddComponent<PauseLog>();
    std::vector<std::string> applied;
    InputScript::stepApplied().Add([&](const std::string& s) { applied.push_back(s); });
    InputScript::LoadJson(Json::Parse(R"([
        {"frame": 3, "answer": "yes"},
        {"at": 0, "pause": true},
        {"frame": 2, "pause": false},
        {"at": 0.1, "focus": false},
        {"frame": 0, "focus": true},
        {"frame": 4, "quit": true}
    ])"));
    EXPECT_EQ(InputScript::PendingSteps(), 6);
    // Without a frame number only the time steps run.
    EXPECT_EQ(InputScript::ApplyDue(0), 1);
    std::vector<std::string> touches;
    for (int frame = 1; frame <= 4; ++frame) {
        // Frame numbers start at 1 here, yet the step for frame 0 still runs in the first pass: a
        // step is due once its frame is reached or passed, just as with times.
        InputScript::ApplyDue(0.1 * frame, frame);
        Frame(0.1);
        std::string s;
        for (const Touch& t : Input::Touches())
            s += std::to_string(t.fingerId) + ":" + std::to_string(static_cast<int>(t.phase)) + "@" +
                 std::to_string(static_cast<int>(t.position.x)) + " ";
        touches.push_back(s);
    }
    // Among steps due in one call, the file's order: the time step at 0.1
    // before the frame-0 step listed after it.
    EXPECT_EQ(applied, (std::vector<std::string>{R"({"pause":true})", R"({"focus":false})", R"({"focus":true})",
                                                 R"({"pause":false})", R"({"answer":"yes"})", R"({"quit":true})"}));
    EXPECT_EQ(pause->seen, (std::vector<bool>{true, false}));
    // The answer is a tap on its button: down in frame 3, up in frame 4.
    EXPECT_EQ(touches, (std::vector<std::string>{"", "", "100:0@900 ", "100:3@900 "}));
    // Quitting is only a request that can be queried, so the loop and the checks above finish
    // normally.
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(ControlStepsTest, BadControlStepsNameTheirSourceAndStep) {
    struct Bad {
        const char* json;
        const char* message;
    };
    // The message has to be only a part of the exception's text. The first entry includes the
    // source name given to LoadJson, the others check the step number or the wording.
    for (Bad b :
         {Bad{R"([{"at": 0, "stick": [2, 0]}])", "session.json step 0: \"stick\" is [x, y]"},
          Bad{R"([{"at": 0, "stick": "down"}])", "\"stick\" is [x, y]"},
          Bad{R"([{"at": 0, "look": [0.1]}])", "\"look\" is [dx, dy]"},
          Bad{R"([{"at": 0, "fire": "left"}])", "\"fire\" is \"down\" or \"up\""},
          Bad{R"([{"at": 0, "fire": "down", "aim": "up"}])", "\"aim\" is [dx, dy]"},
          Bad{R"([{"at": 0, "hold": 3}])", "\"hold\" names a button"},
          Bad{R"([{"at": 0, "focus": "no"}])", "\"focus\" is true or false"},
          Bad{R"([{"at": 0, "answer": "maybe"}])", "step 0: \"answer\" is \"yes\" or \"no\""},
          Bad{R"([{"at": 0, "pause": 1}])", "step 0: \"pause\" is true or false"},
          Bad{R"([{"at": 0, "quit": false}])", "step 0: \"quit\" is true"},
          Bad{R"([{"frame": -1, "quit": true}])", "step 0: \"frame\" must be a whole number from 0"},
          Bad{R"([{"frame": 1.5, "quit": true}])", "step 0: \"frame\" must be a whole number from 0"},
          Bad{R"([{"at": 0, "frame": 0, "quit": true}])", "step 0: a step has \"at\" or \"frame\", not both"}}) {
        try {
            InputScript::LoadJson(Json::Parse(b.json), "session.json");
            ADD_FAILURE() << b.json;
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
    // Errors found when a step runs: a button that is not shown, or not held.
    for (auto [json, message] :
         {std::pair{R"([{"at": 0, "hold": "Fly"}])", "step 0: no button \"Fly\" is shown"},
          std::pair{R"([{"at": 0, "release": "Jump"}])", "step 0: \"Jump\" is not held"},
          std::pair{R"([{"at": 0, "answer": "no"}])", "step 0: no question to answer is shown"}}) {
        // Loading succeeds for these, because whether a control is shown or held is known only
        // when the step runs. "Jump" is shown by the stub, but nothing has pressed it, so its
        // release fails.
        InputScript::LoadJson(Json::Parse(json), "session.json");
        try {
            InputScript::ApplyDue(0);
            ADD_FAILURE() << json;
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST_F(InputTest, PressAndReleaseWithinOneFrameReadAsDownAndUpInThatFrame) {
    struct Read {
        bool held, down, up;
        // Needed to compare whole vectors of readings with EXPECT_EQ.
        bool operator==(const Read&) const = default;
    };
    // Reads four sources at once: a key, the button that the built-in map ties to that key, a
    // mouse button and a scripted named button. All four must treat a quick tap alike.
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
    // The button is no longer held when the frame reads it, but both edges are reported. Looking
    // only at the final state would lose the tap entirely.
    std::vector<Read> tapped(4, Read{false, true, true});
    EXPECT_EQ(keys(), tapped);
    Frame();
    std::vector<Read> idle(4, Read{false, false, false});
    EXPECT_EQ(keys(), idle);
}

TEST_F(InputTest, TouchThatBeginsAndEndsInOneFrameEndsInTheNext) {
    InputScript::TouchBegin(1, {10, 10});
    // Unlike a key, a touch has a single phase per frame and cannot report both its begin and its
    // end. The end therefore waits one frame.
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
        // LateUpdate runs after the Update in which the reader samples, so a press counted for
        // this frame would never be seen as a new one.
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
    // The press falls in the frame of index 1, whose Update had already run, and must show as down
    // at index 2 only.
    EXPECT_EQ(reader->downs, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(reader->helds, (std::vector<bool>{false, false, true, true}));
}

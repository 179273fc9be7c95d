// The game scene's controls as the bundled content lays them out.
#include "camera/camera_manager.h"
#include "player/control_buttons.h"
#include "player/control_panels.h"
#include "player/controls.h"
#include "player/input_manager.h"
#include "player/joy_pad.h"
#include "player/joystick.h"
#include "player/look_controls_switcher.h"
#include "player/touch_pad.h"
#include "player/wheel.h"
#include "ui/menu_panel_manager.h"

#include "platform/input.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

#include <cmath>
#include <map>
#include <set>

using namespace Engine;
using Game::Vehicle::VehicleType;
using namespace Game::Character::Input;

namespace {

// Loads the bundled scene for each test and offers two views of its controls: the input names that
// live widgets publish, and the widgets that can be touched. CheckShownPanel uses both on
// whichever panel is showing.
class GameControlsContentTest : public TestSupport::BundledGameTest {
protected:
    void SetUp() override {
        BundledGameTest::SetUp();
        LoadBundledGame();
        Frame();
        controls = GameObject::Find("UI/Canvas/Game/Controls");
        // A fatal failure during set-up makes the test framework skip the test body, so the tests
        // can use both pointers unchecked.
        ASSERT_NE(controls, nullptr);
        manager = ControlsPanelManager::Instance();
        ASSERT_NE(manager, nullptr);
    }

    // The names every live widget publishes, by widget object.
    std::multimap<std::string, std::string> LiveNames() const {
        // A multimap keeps both entries when two widgets publish one name; a plain map would hide
        // the duplicate that CheckShownPanel looks for.
        std::multimap<std::string, std::string> names;
        auto add = [&](const Component* c, const std::string& name) {
            // Disabled widgets and empty names are left out, so a name shared with a widget on a
            // hidden panel is no clash.
            if (c->IsActiveAndEnabled() && !name.empty()) names.emplace(name, c->Name());
        };
        for (auto* w : controls->GetComponentsInChildren<Joystick>()) {
            // A stick limited to one axis may still carry a name for the other, so only the axes
            // it uses are counted.
            if (w->UsesX()) add(w, w->horizontalAxisName);
            if (w->UsesY()) add(w, w->verticalAxisName);
        }
        for (auto* w : controls->GetComponentsInChildren<TouchPad>()) {
            add(w, w->HorizontalAxisName);
            add(w, w->VerticalAxisName);
        }
        for (auto* w : controls->GetComponentsInChildren<JoyPad>()) {
            add(w, w->HorizontalAxisName);
            add(w, w->VerticalAxisName);
        }
        for (auto* w : controls->GetComponentsInChildren<Wheel>()) add(w, w->horizontalAxisName);
        for (auto* w : controls->GetComponentsInChildren<ControlButtonManager>()) add(w, w->AxisName);
        for (auto* w : controls->GetComponentsInChildren<VirtualButton>()) add(w, w->ButtonName);
        for (auto* w : controls->GetComponentsInChildren<LookControlsSwitcher>())
            for (const std::string& n : w->InputButtons) add(w, n);
        return names;
    }

    // Every live widget that takes its own touches.
    std::vector<Component*> TouchableWidgets() const {
        std::vector<Component*> out;
        // The handler interface is not part of Component, hence the dynamic cast. The image must
        // also accept raycasts, or a touch at its centre could not hit the widget itself.
        for (Component* c : controls->GetComponentsInChildren<Component>())
            if (c->IsActiveAndEnabled() && dynamic_cast<IPointerDownHandler*>(c) && c->GetComponent<Image>() &&
                c->GetComponent<Image>()->RaycastTarget())
                out.push_back(c);
        return out;
    }

    // Checks the panel now showing, so the caller must switch panels first. The label is added to
    // each failure message, as several panels are checked within one test.
    void CheckShownPanel(const char* what) {
        SCOPED_TRACE(what);
        auto names = LiveNames();
        std::set<std::string> seen;
        for (auto& [name, widget] : names)
            EXPECT_TRUE(seen.insert(name).second) << "\"" << name << "\" is published twice, " << widget;
        for (Component* w : TouchableWidgets()) {
            // One probe at the middle of each widget stands for the whole of it; an overlap that
            // misses the centre is not noticed.
            Rect r = w->GetComponent<RectTransform>()->ScreenRect();
            Vector2 centre(r.x + r.width / 2, r.y + r.height / 2);
            auto hits = EventSystem::RaycastAll(centre);
            // This leaves only the helper: the remaining widgets of the panel go unchecked, but
            // the calling test carries on.
            ASSERT_FALSE(hits.empty()) << w->Name();
            // The object that would handle the press is compared, not the one hit, so a hit on a
            // different object passes if its press goes to this widget.
            EXPECT_EQ(EventSystem::HandlerObject<IPointerDownHandler>(hits.front().gameObject), w->GetGameObject())
                << w->Name() << " is covered by " << hits.front().gameObject->Name();
        }
    }

    GameObject* controls = nullptr;
    ControlsPanelManager* manager = nullptr;
};

}  // namespace

TEST_F(GameControlsContentTest, TheSceneStartsOnTheWalkingControlsBeforeTheCamera) {
    auto roots = SceneManager::GetActiveScene().GetRootGameObjects();
    ASSERT_GE(roots.size(), 2u);
    auto at = [&](const char* name) {
        return std::find_if(roots.begin(), roots.end(), [&](GameObject* g) { return g->Name() == name; });
    };
    EXPECT_LT(at("UI"), at("GameCamera"));  // widgets write their axes before the input step reads them

    InputManager* input = InputManager::Instance();
    EXPECT_EQ(input->Name(), "CameraInput");
    EXPECT_EQ(input->transform().Parent()->GetGameObject()->Name(), "GameCamera");
    EXPECT_NE(dynamic_cast<ThirdPersonInput*>(input->GetInputPresetCurrent()), nullptr);

    auto* character = dynamic_cast<SubPanelsController*>(manager->ActivePanel());
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetPanelType(), ControlsType::Character);
    // The menu's panel manager and the controls manager each keep a current panel, and the two
    // must agree from the start.
    EXPECT_EQ(controls->GetComponent<Game::UI::MenuPanelManager>()->GetCurrentPanel(), character->GetAnimator());
    ASSERT_EQ(character->ControlPanels.size(), 2u);
    // Sub-panel 0 is the walking layout and 1 the flying one, which the next test selects by that
    // index.
    EXPECT_TRUE(character->ControlPanels[0]->ActiveSelf());
    EXPECT_FALSE(character->ControlPanels[1]->ActiveSelf());
    for (const char* name : {"Horizontal", "Vertical", "Horizontal_R", "Vertical_R"})
        EXPECT_TRUE(VirtualInput::AxisExists(name)) << name;
    // Passing true includes inactive objects, so pads on hidden panels are checked as well.
    for (auto* aim : controls->GetComponentsInChildren<JoyPad>(true))
        if (aim->GetGameObject()->Name() == "Fire") {
            EXPECT_FALSE(aim->Enabled());
        }
    for (ControlsType t :
         {ControlsType::Character, ControlsType::Car, ControlsType::Moto, ControlsType::Bike, ControlsType::Tank})
        EXPECT_NE(manager->GetControlPanel(t), nullptr) << static_cast<int>(t);
}

TEST_F(GameControlsContentTest, EveryPanelPublishesEachNameOnceAndNothingCoversItsWidgets) {
    CheckShownPanel("walking");
    auto names = LiveNames();
    for (const char* button : {"Jump", "Crouch", "Walk", "Sprint", "Jab", "Cross", "ShootRope", "Fly", "Action",
                               "Reset", "SuperKick", "Aim", "Fire"})
        EXPECT_EQ(names.count(button), 1u) << button;
    // The names collected above belong to the walking layout; CheckShownPanel collects them afresh
    // after each switch.
    Controls::SetControlsSubPanel(ControlsType::Character, 1);
    CheckShownPanel("flying");
    for (VehicleType v : {VehicleType::Car, VehicleType::Motorbike, VehicleType::Bicycle, VehicleType::Tank}) {
        Controls::SetControlsByVehicle(v);
        Frames(60);  // the get-out button shows after the get-in animation
        CheckShownPanel(manager->ActivePanel()->Name().c_str());
    }
}

TEST_F(GameControlsContentTest, TheCarSteersByItsWheelAndTheStickGivesOnlyThrottle) {
    Controls::SetControlsByVehicle(VehicleType::Car);
    Frame();
    auto names = LiveNames();
    ASSERT_EQ(names.count("Horizontal"), 1u);
    EXPECT_EQ(names.find("Horizontal")->second, "SteeringWheel");
    EXPECT_EQ(names.count("Vertical"), 1u);
    // A finger on the wheel's rim turned a quarter round to the right steers
    // right; the throttle stick moved sideways does not steer.
    auto* wheel = controls->GetComponentInChildren<Wheel>();
    ASSERT_NE(wheel, nullptr);
    Rect r = wheel->GetComponent<RectTransform>()->ScreenRect();
    Vector2 centre(r.x + r.width / 2, r.y + r.height / 2);
    // Nine tenths of the half height keeps the finger near the rim but inside the widget's
    // rectangle.
    float radius = r.height / 2 * 0.9f;
    InputScript::TouchBegin(0, centre + Vector2(0, radius));
    Frame();
    for (int i = 1; i <= 9; ++i) {
        // The finger starts at the top, 90 degrees, and moves clockwise in nine steps of 10
        // degrees: 80 after the first, 0 after the last, which is the right-hand side.
        float a = (90 - 10 * i) * Mathf::Deg2Rad;
        InputScript::TouchMove(0, centre + Vector2(std::cos(a), std::sin(a)) * radius);
        Frame();
    }
    // The axis is the turned angle as a share of the wheel's limit: with a limit of 180, for
    // example, a quarter turn would read 0.5.
    EXPECT_NEAR(VirtualInput::GetAxis("Horizontal"), 90.0f / wheel->MaxMinRotationAngle, 0.02f);
    // The finger is lifted and a frame run before the panel changes, so the wheel is not hidden
    // while still held.
    InputScript::TouchEnd(0);
    Frame();
    // Back on foot the walking stick owns the steering axis again.
    Controls::SetControlsByType(ControlsType::Character);
    Frame();
    names = LiveNames();
    ASSERT_EQ(names.count("Horizontal"), 1u);
    EXPECT_NE(names.find("Horizontal")->second, "SteeringWheel");
}

TEST_F(GameControlsContentTest, ALookDragReachesTheRotateSlotInTheSameFrame) {
    InputManager* input = InputManager::Instance();
    InputScript::TouchBegin(0, {1400, 600});
    Frame();
    InputScript::TouchMove(0, {1400 + 96, 600});
    Frame();
    // A single frame after the move is enough: the 96 pixel drag already reads as 0.05.
    EXPECT_NEAR(input->GetInput(InputType::Rotate, Vector2()).x, 0.05f, 1e-5f);
    InputScript::TouchEnd(0);
    Frame();
    // The fallback of (1, 1) differs from the expected result, so the zero must come from the slot
    // itself and not from an empty one.
    EXPECT_EQ(input->GetInput(InputType::Rotate, Vector2(1, 1)), Vector2(0, 0));
}

namespace {

// Reads the fire slot in each physics step, as the player will.
struct FireSlotReader : Component {
    // One entry per physics step, in order, so the test can tell which step first saw the button.
    std::vector<bool> reads;
    void FixedUpdate() override { reads.push_back(InputManager::Instance()->GetInput(InputType::Fire, false)); }
};

}  // namespace

TEST_F(GameControlsContentTest, ScriptedTouchesWalkLookAndFireThroughTheSlots) {
    InputManager* input = InputManager::Instance();
    auto* reader = Make("Reader")->AddComponent<FireSlotReader>();
    // Times are in seconds and the steps below run at 30 per second, so 0.5 falls on frame 15, 1.0
    // on frame 30 and 1.3 on frame 39.
    InputScript::LoadJson(Json::Parse(R"([
        {"at": 0, "stick": [0, 1]},
        {"at": 0.5, "stick": "up"},
        {"at": 0.5, "look": [0.01, 0]},
        {"at": 0.7, "look": "up"},
        {"at": 1.0, "fire": "down", "aim": [0, 0.005]},
        {"at": 1.2, "fire": "up"},
        {"at": 1.3, "hold": "Crouch"}
    ])"),
                          "session");
    int frame = 0;
    auto step = [&] {
        // Events due are applied before the frame runs, so a touch takes effect in the frame whose
        // start time it matches.
        InputScript::ApplyDue(frame++ / 30.0);
        Frame(1.0 / 30.0);
    };
    // Frames 0 to 13 end at about 0.43 s, before the stick is released at 0.5 s.
    for (int i = 0; i < 14; ++i) step();
    EXPECT_EQ(input->GetInput(InputType::Move, Vector2()), Vector2(0, 1));  // the full stick, exactly
    while (frame < 18) step();
    EXPECT_NEAR(input->GetInput(InputType::Rotate, Vector2()).x, 0.01f, 1e-6f);
    while (frame < 30) step();
    // Frame 29, at about 0.97 s, was the last one run. The fallback of true shows that the slot
    // really holds false.
    EXPECT_FALSE(input->GetInput(InputType::Fire, true));

    size_t before = reader->reads.size();
    step();  // the fire button goes down at this frame's start
    EXPECT_TRUE(input->GetInput(InputType::Fire, false));
    EXPECT_TRUE(input->GetInput(InputType::Aim, false));
    EXPECT_FALSE(reader->reads.back());  // this frame's physics step ran before its input step
    step();
    // At least two physics steps must have run since the count was taken, so the last read comes
    // from after the press.
    ASSERT_GT(reader->reads.size(), before + 1);
    EXPECT_TRUE(reader->reads.back());
    step();
    // The scripted aim motion is only 0.005, yet the slot reads 1: while aiming, its length is
    // dropped and its direction kept.
    EXPECT_NEAR(input->GetInput(InputType::Rotate, Vector2()).y, 1, 1e-6f);  // aiming: the motion's direction
    while (frame < 40) step();
    // Frame 39 has now run, past the fire release at 1.2 s and exactly at the Crouch press at 1.3
    // s.
    EXPECT_FALSE(input->GetInput(InputType::Fire, true));
    EXPECT_TRUE(input->GetInput(InputType::Crouch, false));
}

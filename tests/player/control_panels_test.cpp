/*
 * Checks which on-screen control panel is shown when the player's controls change, and what
 * becomes of the widgets and axes behind it. The fixture builds a small controls tree with one
 * object per panel, hands the character panel to the menu manager as the first to open, and
 * switches the tree on. The tests then go through the static Controls calls, by type, by vehicle
 * or by sub-panel, and read the outcome from the panel manager, the menu manager, the widgets'
 * enabled flags and the virtual axes. A second, bare fixture covers a scene with no manager and a
 * manager with no start panel.
 */
#include "player/control_panels.h"
#include "player/control_buttons.h"
#include "player/controls.h"
#include "player/joy_pad.h"
#include "player/joystick.h"
#include "player/touch_pad.h"
#include "ui/menu_panel_manager.h"

#include "platform/animation.h"
#include "support/engine_fixture.h"

using namespace Engine;
using Game::UI::MenuPanelManager;
using Game::Vehicle::VehicleType;

namespace {

// A panel that counts what it is told.
struct RecordingPanel : ControlPanel {
    // The overrides leave out the base versions, so opening or closing this panel changes nothing
    // but the counts.
    int opened = 0, closed = 0;
    void OnOpen() override { ++opened; }
    void OnClose() override { ++closed; }
};
ENGINE_REGISTER(RecordingPanel);

// The game screen's controls: the character panel with its walking and
// flying sub-panels, car, motorcycle and tank panels, and a recording panel
// standing for the helicopter's.
class ControlPanelsTest : public TestSupport::EngineTest {
protected:
    // One sub-panel's three widgets, as plain pointers for the checks; the objects in the scene
    // hold the components.
    struct Widgets {
        Joystick* stick;
        TouchPad* look;
        JoyPad* aim;
    };

    void SetUp() override {
        EngineTest::SetUp();
        controls = Make("Controls");
        // The tree stays inactive until panel types, sub-panel lists and FirstOpen are all filled
        // in, so start-up code does not meet half-set fields.
        controls->SetActive(false);
        menu = controls->AddComponent<MenuPanelManager>();

        character = Panel<SubPanelsController>("Character", controls, ControlsType::Character, true);
        GameObject* walk = Make("Walk", &character->transform());
        GameObject* fly = Make("Fly", &character->transform());
        fly->SetActive(false);
        walking = Sub(walk, "Walk");
        flying = Sub(fly, "Fly");
        walking.aim->SetEnabled(false);  // the scene starts as sub-panel 0's opening leaves it
        flying.aim->SetEnabled(false);
        // The position in this list is the index that SetControlsSubPanel takes: 0 walks, 1 flies.
        character->ControlPanels = {walk, fly};

        car = Panel<CarControlPanel>("Car", controls, ControlsType::Car, false);
        GameObject* carStick = Make("CarStick", &car->transform());
        carStick->SetActive(false);  // hidden widgets are switched too
        carStickWidget = Named<Joystick>(carStick, "Horizontal", "Vertical");
        carStickWidget->SetEnabled(false);

        moto = Panel<BikeControlPanel>("Moto", controls, ControlsType::Moto, false);
        // "Horizontal" is shared with the walking stick, while "Lean" belongs to this stick alone,
        // so its presence shows that the motorcycle's widgets are on.
        moto->Joysticks = {Named<Joystick>(Make("MotoStick", &moto->transform()), "Horizontal", "Lean")};
        moto->ButtonManager = Make("Pedals", &moto->transform())->AddComponent<ControlButtonManager>();
        moto->GetOutButton = Make("GetOut", &moto->transform());
        moto->GetOutButton->SetActive(false);
        // One second, which the get-out test measures in frames of 0.02 s.
        moto->GetInAnimationLength = 1;

        tank = Panel<TankControlPanel>("Tank", controls, ControlsType::Tank, false);
        copter = Panel<RecordingPanel>("Copter", controls, ControlsType::Copter, false);

        manager = controls->AddComponent<ControlsPanelManager>();
        // The menu manager knows panels by their Animator. This one makes the character panel the
        // one shown at the start; with nothing set here the panel manager's start fails, as the
        // last test shows.
        menu->FirstOpen = character->GetAnimator();
        controls->SetActive(true);
        // One frame lets the start-up code run before a test body looks at the shown panel.
        Frame();
    }

    // Makes a panel object with the Animator that the menu manager identifies it by. T must derive
    // from ControlPanel, and the type is written after the component is added, so the parent or
    // the object itself should be inactive at that point.
    template <class T>
    T* Panel(const char* name, GameObject* parent, ControlsType type, bool shown) {
        GameObject* go = Make(name, &parent->transform());
        go->SetActive(shown);
        go->AddComponent<Animator>();
        T* panel = go->AddComponent<T>();
        panel->controlsType = type;
        return panel;
    }
    // Adds a widget whose axis names are in place before it is first enabled: the object is
    // switched off around the work and then put back as it was, so a hidden one such as CarStick
    // stays hidden.
    template <class T>
    T* Named(GameObject* go, const char* h, const char* v) {
        bool was = go->ActiveSelf();
        go->SetActive(false);
        T* w = go->AddComponent<T>();
        // Joystick spells its axis fields differently from the two pads. The choice has to be made
        // at compile time, since the branch not taken would name fields that T does not have.
        if constexpr (std::is_same_v<T, Joystick>) {
            w->horizontalAxisName = h;
            w->verticalAxisName = v;
        } else {
            w->HorizontalAxisName = h;
            w->VerticalAxisName = v;
        }
        go->SetActive(was);
        return w;
    }
    // Look pad and aim stick get the same two axes, so they are not meant to be on together: an
    // opened sub-panel is expected to have the pad on and the aim stick off.
    Widgets Sub(GameObject* go, const char* name) {
        auto* panel = go->AddComponent<SubCharacterPanel>();
        panel->controlsType = ControlsType::Character;
        Widgets w{
            Named<Joystick>(Make((std::string(name) + "Stick").c_str(), &go->transform()), "Horizontal", "Vertical"),
            Named<TouchPad>(Make((std::string(name) + "Look").c_str(), &go->transform()), "Horizontal_R", "Vertical_R"),
            Named<JoyPad>(Make((std::string(name) + "Aim").c_str(), &go->transform()), "Horizontal_R", "Vertical_R")};
        panel->MoveJoystick = w.stick;
        panel->RotatePad = w.look;
        panel->AimJoystick = w.aim;
        return w;
    }
    // Gives None when no panel is active, so a failed start shows up as a mismatch and not as a
    // null dereference.
    ControlsType Shown() const {
        ControlPanel* p = manager->ActivePanel();
        return p ? p->GetPanelType() : ControlsType::None;
    }
    // Reads the component's own flag and ignores whether its object is active. The hidden car
    // stick can therefore count as on; IsActiveAndEnabled is the stricter question.
    static bool On(const Component* c) { return c->Enabled(); }

    GameObject* controls = nullptr;
    MenuPanelManager* menu = nullptr;
    ControlsPanelManager* manager = nullptr;
    SubPanelsController* character = nullptr;
    Widgets walking{}, flying{};
    CarControlPanel* car = nullptr;
    Joystick* carStickWidget = nullptr;
    BikeControlPanel* moto = nullptr;
    TankControlPanel* tank = nullptr;
    RecordingPanel* copter = nullptr;
};

}  // namespace

TEST_F(ControlPanelsTest, EachVehicleTypeShowsItsPanelOrLeavesTheShownOne) {
    EXPECT_EQ(ControlsPanelManager::Instance(), manager);
    EXPECT_EQ(Shown(), ControlsType::Character);
    struct Case {
        VehicleType vehicle;
        ControlsType shown;
    } cases[] = {
        {VehicleType::Car, ControlsType::Car},           {VehicleType::Motorbike, ControlsType::Moto},
        {VehicleType::Bicycle, ControlsType::Character},  // no bicycle panel here: the shown one stays
        {VehicleType::Tank, ControlsType::Tank},         {VehicleType::Copter, ControlsType::Copter},
        {VehicleType::Mech, ControlsType::Character},    {VehicleType::Boat, ControlsType::Character},
        {VehicleType::Plane, ControlsType::Character},   {VehicleType::Any, ControlsType::Character},
        {VehicleType::None, ControlsType::Character},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.vehicle));
        // Every case starts from the character panel, so a vehicle without a panel must end there,
        // whatever the case before it showed.
        Controls::SetControlsByType(ControlsType::Character);
        Controls::SetControlsByVehicle(c.vehicle);
        EXPECT_EQ(Shown(), c.shown);
        // Just one of the five objects may be active, the one whose type is expected; a panel left
        // open beside it would fail here.
        for (ControlPanel* p : std::vector<ControlPanel*>{character, car, moto, tank, copter})
            EXPECT_EQ(p->gameObject().ActiveSelf(), p->GetPanelType() == c.shown) << p->Name();
        // The two managers keep their own idea of the current panel, and they must agree after
        // each switch.
        EXPECT_EQ(menu->GetCurrentPanel(), manager->ActivePanel()->GetAnimator());
    }
    EXPECT_EQ(manager->GetControlPanel(ControlsType::Car), &car->transform());
    EXPECT_EQ(manager->GetControlPanel(ControlsType::Mech), nullptr);
    EXPECT_EQ(TankControlPanel::Instance(), tank);  // registered once first shown
}

TEST_F(ControlPanelsTest, TheFlyingSubPanelOpensFromTheCarAndSurvivesOtherPanels) {
    Controls::SetControlsByVehicle(VehicleType::Car);
    EXPECT_TRUE(On(carStickWidget));  // switched on though its object is hidden
    EXPECT_FALSE(walking.stick->IsActiveAndEnabled());
    // Goes from the car to a sub-panel of another panel in one call: the car has to close, the
    // character panel to open, and index 1 to replace index 0.
    Controls::SetControlsSubPanel(ControlsType::Character, 1);
    EXPECT_EQ(Shown(), ControlsType::Character);
    EXPECT_FALSE(On(carStickWidget));
    EXPECT_FALSE(car->gameObject().ActiveSelf());
    EXPECT_FALSE(character->ControlPanels[0]->ActiveSelf());
    EXPECT_TRUE(character->ControlPanels[1]->ActiveSelf());
    EXPECT_TRUE(On(flying.stick) && On(flying.look) && !On(flying.aim));
    EXPECT_FALSE(On(walking.stick) || On(walking.look));

    // Back from a vehicle, the character panel shows the sub-panel last opened.
    Controls::SetControlsByVehicle(VehicleType::Tank);
    // This call names no sub-panel, so the index kept from the earlier call decides which one
    // opens.
    Controls::SetControlsByType(ControlsType::Character);
    EXPECT_EQ(character->currentPanelIndex, 1);
    EXPECT_TRUE(character->ControlPanels[1]->ActiveSelf());
    EXPECT_TRUE(On(flying.stick));

    Controls::SetControlsSubPanel(ControlsType::Character, 7);  // out of range: ignored
    Controls::SetControlsSubPanel(ControlsType::Character, -1);
    EXPECT_EQ(character->currentPanelIndex, 1);
    Controls::SetControlsSubPanel(ControlsType::Character, 0);
    EXPECT_TRUE(On(walking.stick));
    EXPECT_FALSE(On(flying.stick));
}

TEST_F(ControlPanelsTest, TheShownTypeCallsNeitherCloseNorOpen) {
    Controls::SetControlsByType(ControlsType::Copter);
    EXPECT_EQ(copter->opened, 1);
    // With the first request that makes four for the same type, and the count must still be 1.
    for (int i = 0; i < 3; ++i) Controls::SetControlsByType(ControlsType::Copter);
    EXPECT_EQ(copter->opened, 1);
    EXPECT_EQ(copter->closed, 0);
    Controls::SetControlsByType(ControlsType::Car);
    EXPECT_EQ(copter->closed, 1);
}

TEST_F(ControlPanelsTest, HiddenPanelsAxesReadZero) {
    // A published 50 must read as 0.5 on the axis, a value a float holds exactly, so the plain
    // comparison is enough.
    walking.stick->Publish({50, 50});
    EXPECT_EQ(Controls::GetAxis("Horizontal"), 0.5f);
    Controls::SetControlsByVehicle(VehicleType::Motorbike);
    // The motorcycle's own stick also uses "Horizontal" and has published nothing, so the walking
    // stick's 0.5 must not linger.
    EXPECT_EQ(Controls::GetAxis("Horizontal"), 0.0f);
    walking.stick->Publish({100, 0});  // a hidden widget's write does not reach the axis
    EXPECT_EQ(Controls::GetAxis("Horizontal"), 0.0f);
    EXPECT_TRUE(VirtualInput::AxisExists("Lean"));
    // The character's look pads used this axis; with them off and no other enabled widget using
    // it, it is gone.
    EXPECT_FALSE(VirtualInput::AxisExists("Horizontal_R"));
}

TEST_F(ControlPanelsTest, TheGetOutButtonAppearsAfterTheGetInAnimationUnlessThePanelClosed) {
    Controls::SetControlsByVehicle(VehicleType::Motorbike);
    // 25 frames are 0.5 s, short of the 1 s animation; the 30 after them bring it to 1.1 s.
    Frames(25, 0.02);
    EXPECT_FALSE(moto->GetOutButton->ActiveSelf());
    Frames(30, 0.02);
    EXPECT_TRUE(moto->GetOutButton->ActiveSelf());
    EXPECT_TRUE(On(moto->ButtonManager.Get()));

    Controls::SetControlsByType(ControlsType::Character);
    EXPECT_FALSE(moto->GetOutButton->ActiveSelf());
    EXPECT_FALSE(On(moto->ButtonManager.Get()));
    // Out again before the animation ends: the button must not show up later.
    Controls::SetControlsByVehicle(VehicleType::Motorbike);
    Frames(10, 0.02);
    Controls::SetControlsByType(ControlsType::Character);
    // Two seconds, well past the moment at which the interrupted wait would have shown the button.
    Frames(100, 0.02);
    EXPECT_FALSE(moto->GetOutButton->ActiveSelf());
}

TEST_F(ControlPanelsTest, TheTableTakesHiddenPanelsSkipsSubPanelsAndKeepsTheFirstOfAType) {
    EXPECT_EQ(manager->panels[static_cast<size_t>(ControlsType::Car)].Get(), car);  // hidden
    EXPECT_EQ(manager->panels[static_cast<size_t>(ControlsType::Character)].Get(), character);
    // Made after the first panel is already in the table, and as a recording panel so that a wrong
    // opening can be counted.
    auto* second = Panel<RecordingPanel>("SecondCar", controls, ControlsType::Car, false);
    EXPECT_EQ(manager->GetControlPanel(ControlsType::Car), &car->transform());
    // The warning names the type by its number, which for Car is 5.
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Warning, "second panel of type 5"));
    Controls::SetControlsByVehicle(VehicleType::Car);
    EXPECT_EQ(second->opened, 0);
}

class ControlsWithoutPanelsTest : public TestSupport::EngineTest {};

TEST_F(ControlsWithoutPanelsTest, NoManagerOrNoStartPanelIsReportedAndNothingBreaks) {
    auto& t = *this;
    // No manager in the scene: warned once, however often the player asks.
    for (int i = 0; i < 3; ++i) Controls::SetControlsSubPanel(ControlsType::Character, 0);
    EXPECT_EQ(t.Log().Count(LogLevel::Warning), 1u);

    // A manager whose menu manager opens nothing first fails its start.
    t.ExpectError("check this object for a ControlPanel or MenuPanelManager component");
    // Both errors are announced before the object is switched on, because that is when they are
    // logged.
    t.ExpectError("Can't find ControlPanel component or MenuPanelManager");
    GameObject* go = t.Make("Controls");
    go->SetActive(false);
    // FirstOpen is left unset, which is the condition under test.
    go->AddComponent<MenuPanelManager>();
    auto* manager = go->AddComponent<ControlsPanelManager>();
    GameObject* carPanel = t.Make("Car", &go->transform());
    carPanel->AddComponent<CarControlPanel>()->controlsType = ControlsType::Car;
    go->SetActive(true);
    EXPECT_TRUE(t.Log().ContainsSubstring(LogLevel::Error, "Can't find ControlPanel component or MenuPanelManager"));
    EXPECT_EQ(manager->ActivePanel(), nullptr);
    // With no active panel there is nothing to close, and the switch must still work.
    Controls::SetControlsByType(ControlsType::Car);  // from no panel to the car
    EXPECT_EQ(manager->ActivePanel()->GetPanelType(), ControlsType::Car);
}

/*
 * Drives the on-screen stick, look pad, fire button and jump button with simulated touches and
 * checks the axis and button values that Controls then reports. The fixture lays the widgets out
 * at known pixels, and its touch helpers each send one touch event and run a frame, so an
 * expectation reads what the widgets have already made of it. The look pad and the aim pad write
 * the same two axes, so the switcher on the fire button enables one and disables the other on
 * press and release. The last test drives small relays and buttons without touches.
 */
#include "core/game_manager.h"
#include "player/control_buttons.h"
#include "player/controls.h"
#include "player/joy_pad.h"
#include "player/joystick.h"
#include "player/look_controls_switcher.h"
#include "player/touch_pad.h"

#include "platform/input.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "support/engine_fixture.h"

using namespace Engine;

namespace {

// One character panel's widgets on a 1920 x 1080 canvas of scale 1: the move
// stick in the lower left, the look pad over the right half, the fire button
// with the aim pad on it in the lower right, and a jump button.
class OnScreenControlsTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Touch points below are fixed pixels while the widgets hang on screen anchors, so another
        // width would move the widgets away from the fingers.
        ASSERT_EQ(Storage::ScreenWidth(), 1920);
        canvas = Make("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();

        // Centred at (400, 400) with a side of 600, the stick takes touches from 100 to 700 on
        // both axes.
        GameObject* stickObject = Element("Stick", canvas, {0, 0}, {0, 0}, {400, 400}, {600, 600});
        stick = stickObject->AddComponent<Joystick>();
        // Both parts rest at the middle of the stick object, so an anchoredPosition of (0, 0)
        // means "back at rest" in the tests.
        stick->Base = Part("Base", stickObject, {0.5f, 0.5f}, {0, 0}, 200);
        stick->Thumb = Part("Thumb", stickObject, {0.5f, 0.5f}, {0, 0}, 80);

        // The anchors stretch the pad from x = 960 to 1920 over the full height, and the zero size
        // adds nothing to that.
        GameObject* lookObject = Element("LookPad", canvas, {0.5f, 0}, {1, 1}, {0, 0}, {0, 0});
        lookObject->GetComponent<RectTransform>()->pivot = {0, 0};
        lookObject->SetActive(false);  // names first, as a loaded scene sets them before enabling
        look = lookObject->AddComponent<TouchPad>();
        look->HorizontalAxisName = "Horizontal_R";
        look->VerticalAxisName = "Vertical_R";
        lookObject->SetActive(true);

        GameObject* fireObject = Element("Fire", canvas, {1, 0}, {1, 0}, {-300, 300}, {160, 160});
        // The object stays inactive until the pad, its parts and the button are in place, because
        // the switcher looks for its companions when it comes alive. The look pad must exist by
        // then too, as it is found among the children of the same parent.
        fireObject->SetActive(false);
        aim = fireObject->AddComponent<JoyPad>();
        aim->HorizontalAxisName = "Horizontal_R";
        aim->VerticalAxisName = "Vertical_R";
        // The base and thumb hang on the canvas with the button's own anchor, so their rest
        // position is the button's centre, (-300, 300) from the lower right corner.
        aim->Base = Part("AimBase", canvas, {1, 0}, {-300, 300}, 200);
        aim->Thumb = Part("AimThumb", canvas, {1, 0}, {-300, 300}, 80);
        // The look pad owns the shared axes at the start, so the aim pad must begin disabled.
        aim->SetEnabled(false);
        fireButtons = fireObject->AddComponent<VirtualButton>();
        fire = fireObject->AddComponent<LookControlsSwitcher>();
        fireObject->SetActive(true);

        GameObject* jumpObject = Element("Jump", canvas, {1, 0}, {1, 0}, {-120, 120}, {120, 120});
        auto* jump = jumpObject->AddComponent<VirtualButton>();
        jump->ButtonName = "Jump";
        // The calls name their target methods by string, as events set up in a scene do, so the
        // jump test also covers that look-up by name.
        PersistentCall press, release;
        press.target = release.target = jumpObject;
        press.method = "Press";
        release.method = "Release";
        jumpObject->AddComponent<ButtonOnDown>()->OnDownEvents.calls = {press};
        jumpObject->AddComponent<ButtonOnUp>()->OnUpEvents.calls = {release};
        Frame();
    }

    // The Image gives the element a graphic for the pointer to hit. Part switches that off again,
    // since a base or thumb lying over its widget would otherwise catch the touch.
    GameObject* Element(const char* name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 at,
                        Vector2 size) {
        GameObject* go = Make(name, &parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        go->AddComponent<Image>();
        return go;
    }
    // A part that shows and never takes the pointer.
    RectTransform* Part(const char* name, GameObject* parent, Vector2 anchor, Vector2 at, float size) {
        GameObject* go = Element(name, parent, anchor, anchor, at, {size, size});
        go->GetComponent<Image>()->SetRaycastTarget(false);
        return go->GetComponent<RectTransform>();
    }

    void Down(int finger, Vector2 p) {
        InputScript::TouchBegin(finger, p);
        Frame();
    }
    void Move(int finger, Vector2 p) {
        InputScript::TouchMove(finger, p);
        Frame();
    }
    void Up(int finger) {
        InputScript::TouchEnd(finger);
        Frame();
    }
    Vector2 Axes(const char* h, const char* v) const { return {Controls::GetAxis(h), Controls::GetAxis(v)}; }
    // With no arguments Move reads the stick's axes, while Move with a finger and a point sends a
    // touch.
    Vector2 Move() const { return Axes("Horizontal", "Vertical"); }
    Vector2 Look() const { return Axes("Horizontal_R", "Vertical_R"); }

    static constexpr Vector2 StickCentre{400, 400};
    // Follows from the button's anchor in the lower right corner: 1920 - 300 = 1620. It must
    // change together with the position given in SetUp.
    static constexpr Vector2 FireCentre{1620, 300};

    GameObject* canvas = nullptr;
    Joystick* stick = nullptr;
    TouchPad* look = nullptr;
    JoyPad* aim = nullptr;
    VirtualButton* fireButtons = nullptr;
    LookControlsSwitcher* fire = nullptr;
};

}  // namespace

TEST_F(OnScreenControlsTest, TheStickClampsEachAxisAndKeepsItsThumbOnTheCircle) {
    // A drag of 100 px is full deflection, so 50 px gives 0.5 and -25 px gives -0.25. For (200,
    // 200) each axis clamps to 1 by itself, while the thumb is held at a distance of 100 and not
    // at the 141 of that diagonal.
    struct Case {
        Vector2 drag;
        Vector2 axes;
        float thumbDistance;
    } cases[] = {
        {{50, 0}, {0.5f, 0}, 50},
        {{0, -25}, {0, -0.25f}, 25},
        {{200, 200}, {1, 1}, 100},  // per-axis clamp: a full diagonal, the thumb at the range
        {{-300, 0}, {-1, 0}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drag.x << ", " << c.drag.y);
        Vector2 landing = StickCentre + Vector2(-100, 50);  // a floating stick re-centres under the finger
        Down(1, landing);
        EXPECT_EQ(WidgetGeometry::ScreenPoint(*stick->Base), landing);
        Move(1, landing + c.drag);
        EXPECT_FLOAT_EQ(Move().x, c.axes.x);
        EXPECT_FLOAT_EQ(Move().y, c.axes.y);
        EXPECT_NEAR((stick->Thumb->anchoredPosition - stick->Base->anchoredPosition).Magnitude(), c.thumbDistance,
                    1e-3f);
        Up(1);
        EXPECT_EQ(Move(), Vector2(0, 0));
        // The base must return to rest on release, whatever point the finger had pulled it to.
        EXPECT_EQ(stick->Base->anchoredPosition, Vector2(0, 0));
    }
}

TEST_F(OnScreenControlsTest, TheStickLogsItsValuesOnlyWhenBothDebugSwitchesAreOn) {
    stick->DebugLog = true;
    // Publish is called directly, so no touch is needed. The log accumulates, which is why the
    // silent case has to come first.
    stick->Publish({50, 0});
    EXPECT_FALSE(Log().ContainsSubstring(LogLevel::Info, "->"));
    Game::GlobalComponent::GameManager::ShowDebugs = true;
    stick->Publish({50, 0});
    // The switch is static and would stay on for the tests that follow, so it is reset before the
    // expectation.
    Game::GlobalComponent::GameManager::ShowDebugs = false;
    EXPECT_TRUE(Log().Contains(LogLevel::Info, "(0.500, 0.000) -> (0.500, 0.000)"));
}

TEST_F(OnScreenControlsTest, TheLookPadGivesTheFingersMotionAsAShareOfTheLongerSide) {
    look->Sensitivity = 2;
    Down(2, {1200, 600});
    EXPECT_EQ(Look(), Vector2(0, 0));
    // With a sensitivity of 2, 19.2 / 1920 * 2 = 0.02 and -9.6 / 1920 * 2 = -0.01. The vertical
    // motion is divided by the width as well, since that is the longer side.
    Move(2, {1200 + 19.2f, 600 - 9.6f});  // a hundredth and a two-hundredth of 1920
    EXPECT_NEAR(Look().x, 0.02f, 1e-6f);
    EXPECT_NEAR(Look().y, -0.01f, 1e-6f);
    // The axis carries the motion of one frame, not the distance from the landing point, so a
    // finger that stays down without moving reads zero.
    Frame();  // resting
    EXPECT_EQ(Look(), Vector2(0, 0));
    Up(2);
    EXPECT_FALSE(look->Dragging());
}

TEST_F(OnScreenControlsTest, AHiddenLookPadForgetsItsFinger) {
    Down(2, {1200, 600});
    // Disabling has to drop the remembered finger, because the release that would normally do it
    // never arrives.
    look->SetEnabled(false);
    Up(2);  // not delivered: the pad is off
    look->SetEnabled(true);
    // A later touch with the same id elsewhere must not turn the camera.
    Down(2, {200, 900});
    // Both points lie left of x = 960, where the pad begins, and above the stick's top edge at y =
    // 700, so neither widget should answer this touch.
    Move(2, {400, 900});
    EXPECT_EQ(Look(), Vector2(0, 0));
    EXPECT_FALSE(look->Dragging());
}

TEST_F(OnScreenControlsTest, TheFireButtonHoldsAimAndFireAndAimsWithItsFinger) {
    Down(3, FireCentre);
    EXPECT_TRUE(Controls::GetButton("Fire"));
    EXPECT_TRUE(Controls::GetButton("Aim"));
    EXPECT_FALSE(look->Enabled());
    EXPECT_TRUE(aim->Enabled());
    // The aim pad is enabled during the press itself, so it must take over the finger that is
    // already down; no second touch begins on it.
    EXPECT_TRUE(aim->dragging);

    // The motion (30, 40) has length 50, which gives (0.6, 0.8) whatever the speed of the finger.
    Move(3, FireCentre + Vector2(30, 40));  // moving: the unit direction of the motion
    EXPECT_FLOAT_EQ(Look().x, 0.6f);
    EXPECT_FLOAT_EQ(Look().y, 0.8f);
    Up(3);
    EXPECT_FALSE(Controls::GetButton("Fire"));
    EXPECT_FALSE(Controls::GetButton("Aim"));
    EXPECT_TRUE(Controls::GetButtonUp("Fire"));
    EXPECT_TRUE(Controls::GetButtonUp("Aim"));
    EXPECT_TRUE(look->Enabled());
    EXPECT_FALSE(aim->Enabled());
    // The aim pad's late pointer-up cannot zero the look pad, which owns the axes again.
    EXPECT_TRUE(VirtualInput::AxisExists("Horizontal_R"));
}

// With a range of 100 px the finger is deflected by 50. A limit of 0 gives 50 / 100 = 0.5, a limit
// of 0.5 puts the finger just on the edge of the dead zone and gives 0, and 0.25 gives (50 - 25) /
// (100 - 25) = 1/3.
TEST_F(OnScreenControlsTest, ARestingAimFingerGivesTheStickDeflectionPastTheDeadZone) {
    for (auto [limit, x] : {std::pair{0.0f, 0.5f}, std::pair{0.5f, 0.0f}, std::pair{0.25f, 1 / 3.0f}}) {
        SCOPED_TRACE(limit);
        aim->JoySensitivityLimit = limit;
        Down(3, FireCentre);
        Move(3, FireCentre + Vector2(50, 0));
        // This second frame is needed: in the frame of the move the pad still reports the unit
        // direction of the motion, which would be 1 here.
        Frame();  // the finger rests 50 px right of the base
        EXPECT_NEAR(Look().x, x, 1e-6f);
        EXPECT_EQ(Look().y, 0.0f);
        Up(3);
    }
}

TEST(ClampTwoSidedTest, ADeadZoneThatReachesTheMaximumAtTheEdge) {
    // The part beyond the dead zone is stretched back over the full range: for 75 with a limit of
    // 0.5, (75 - 50) / (100 - 50) * 100 = 50. The second row holds the degenerate input, a limit
    // of 1 or more, a negative limit, or a maximum of zero or less, and expects 0 for it.
    struct Case {
        float s, maxVal, limit, expected;
    } cases[] = {
        {50, 100, 0, 50}, {-150, 100, 0, -100}, {50, 100, 0.5f, 0},  {75, 100, 0.5f, 50}, {100, 100, 0.5f, 100},
        {80, 100, 1, 0},  {-80, 100, 1.5f, 0},  {80, 100, -0.1f, 0}, {80, 0, 0.2f, 0},    {80, -5, 0.2f, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(JoyPad::ClampTwoSided(c.s, c.maxVal, c.limit), c.expected)
            << c.s << " " << c.maxVal << " " << c.limit;
}

TEST_F(OnScreenControlsTest, TheAimPadsBaseTrailsTheFingerAndStaysOnTheScreen) {
    Down(3, FireCentre);
    // The pad keeps following its finger after it has left the button.
    Move(3, {1900, 1070});  // far up and right, off the pad
    Frame();
    Vector2 base = aim->Base->anchoredPosition;
    // The base is anchored to the right edge, so -100 means x = 1820 on the screen. Vertically the
    // anchor is the bottom edge, hence 1080 - 100 = 980.
    EXPECT_EQ(base.x, -100.0f);  // held a range inside the right edge and the top
    EXPECT_EQ(base.y, 1080.0f - 100);
    // Only the base is held back by the edge; the thumb still leans on towards the finger.
    EXPECT_GT(aim->Thumb->anchoredPosition.x, base.x);
    Up(3);
    EXPECT_EQ(aim->Base->anchoredPosition, Vector2(-300, 300));
}

TEST_F(OnScreenControlsTest, PlainButtonsPressThroughDesignerEventsAndLetGoWhenHidden) {
    // The middle of the jump button: 1920 - 120 = 1800 across and 120 up.
    Down(4, {1800, 120});
    EXPECT_TRUE(Controls::GetButton("Jump"));
    EXPECT_TRUE(Controls::GetButtonDown("Jump"));
    GameObject::Find("Jump")->SetActive(false);  // a panel hides it mid-press
    // No frame runs after the hiding, so the button has to be let go by the deactivation itself.
    EXPECT_FALSE(Controls::GetButton("Jump"));
    Up(4);
    EXPECT_FALSE(Controls::GetButton("Jump"));
}

TEST_F(OnScreenControlsTest, LosingFocusMidDragZeroesEveryAxisAndButton) {
    Down(1, StickCentre);
    Move(1, StickCentre + Vector2(60, 60));
    Down(2, {1200, 800});
    Move(2, {1300, 800});
    Down(4, {1800, 120});
    // Makes sure that something is really deflected and held; otherwise the zero checks below
    // would pass without proving anything.
    ASSERT_NE(Move(), Vector2(0, 0));
    ASSERT_TRUE(Controls::GetButton("Jump"));
    Rt().SetApplicationFocus(false);
    // Read straight after the focus call, so the widgets must reset in the focus change and not in
    // their next update.
    EXPECT_EQ(Move(), Vector2(0, 0));
    EXPECT_EQ(Look(), Vector2(0, 0));
    EXPECT_FALSE(Controls::GetButton("Jump"));
    EXPECT_EQ(stick->Thumb->anchoredPosition, Vector2(0, 0));
    Rt().SetApplicationFocus(true);

    // The same with the fire button held: the look pad comes back, nothing stays held.
    Up(1);
    Up(2);
    Up(4);
    Down(3, FireCentre);
    Move(3, FireCentre + Vector2(0, 40));
    ASSERT_NE(Look(), Vector2(0, 0));
    Rt().SetApplicationFocus(false);
    EXPECT_EQ(Look(), Vector2(0, 0));
    EXPECT_FALSE(Controls::GetButton("Fire"));
    EXPECT_FALSE(Controls::GetButton("Aim"));
    EXPECT_TRUE(look->Enabled());
    EXPECT_FALSE(aim->Enabled());
}

// SetUp never assigns these three references, so matching pointers show that the switcher's own
// look-up filled them.
TEST_F(OnScreenControlsTest, TheFireButtonFindsItsPartsOrStaysOff) {
    // Parts taken from its own object and its parent's children.
    EXPECT_EQ(fire->TouchPad.Get(), look);
    EXPECT_EQ(fire->JoyPad.Get(), aim);
    EXPECT_EQ(fire->Buttons.Get(), fireButtons);

    GameObject* lone = Make("LoneFire");
    auto* orphan = lone->AddComponent<LookControlsSwitcher>();
    // Without a parent or pads the look-up fails as the component is added, and the switcher turns
    // itself off.
    EXPECT_FALSE(orphan->Enabled());
    PointerEventData e;
    // The handler is called directly, past the event system, to show that it presses nothing even
    // when it is reached while disabled.
    orphan->OnPointerDown(e);
    EXPECT_FALSE(Controls::GetButton("Fire"));
}

TEST_F(OnScreenControlsTest, SmallControlsPedalsCarButtonsAndClickRelays) {
    GameObject* go = Make("Pedals");
    // Kept inactive so that the axis name is set before the component is first enabled.
    go->SetActive(false);
    auto* pedal = go->AddComponent<ControlButtonManager>();
    pedal->AxisName = "Pedal";
    go->SetActive(true);
    pedal->CallMethod("SetAxis", Json::Value(1.0));
    EXPECT_EQ(Controls::GetAxis("Pedal"), 1.0f);
    pedal->SetEnabled(false);
    EXPECT_EQ(Controls::GetAxis("Pedal"), 0.0f);

    auto* car = go->AddComponent<ButtonInput>();
    car->CallMethod("MoveLeftDown");
    // The static value is worked out from the held flags during a frame, so it is read after one.
    Frame();
    EXPECT_EQ(ButtonInput::horizontalInput, -1.0f);
    // Right goes down before left comes up, as when a thumb rolls from one button to the other.
    // The button still held must win.
    car->MoveRightDown();
    car->MoveLeftUp();
    Frame();
    EXPECT_EQ(ButtonInput::horizontalInput, 1.0f);
    car->SetEnabled(false);  // hidden while held: the car does not keep turning
    // No frame runs here: disabling has to clear the static value itself, since a disabled
    // component no longer refreshes it.
    EXPECT_EQ(ButtonInput::horizontalInput, 0.0f);
    EXPECT_FALSE(car->moveRight);

    int clicks = 0;
    auto* relay = go->AddComponent<InputButton>();
    relay->InputButtonName = "Action";
    go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    VirtualInput::SetButtonDown("Action");
    // The virtual button stays down for three frames, yet one click is expected: the relay answers
    // the press and not the holding.
    Frames(3);
    EXPECT_EQ(clicks, 1);
}

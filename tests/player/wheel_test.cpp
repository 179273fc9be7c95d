/*
 * Drives a steering wheel widget with made-up pointer events and reads the result from the
 * "Horizontal" virtual axis, then checks an arm joint at the two extremes of target distance. The
 * wheel tests share one widget built in SetUp and its centre, from which finger positions on the
 * rim are computed. Pointer calls change the angle at once, while easing back after release needs
 * frames to run. Wheel angles grow to the left, so the axis has the opposite sign.
 */
#include "player/wheel.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "player/joystick.h"
#include "player/real_fixed_joint.h"
#include "support/game_fixture.h"

#include <cmath>

using Engine::Vector2;

namespace {

class WheelTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Engine::GameObject* canvasObject = Make("Canvas");
        canvasObject->AddComponent<Engine::Canvas>();
        canvasObject->AddComponent<Engine::RectTransform>();
        Engine::GameObject* widget = Make("Wheel", &canvasObject->transform());
        // Inactive until WheelImage is assigned, so that the wheel is first enabled with its
        // picture in place.
        widget->SetActive(false);
        widget->AddComponent<Engine::RectTransform>();
        Engine::GameObject* picture = Make("Picture", &widget->transform());
        auto* rect = picture->AddComponent<Engine::RectTransform>();
        rect->SetSizeDelta({200, 200});
        wheel = widget->AddComponent<Wheel>();
        wheel->WheelImage = picture;
        widget->SetActive(true);
        Frame();
        // Read after a frame has run; every finger position in At() is measured from this point.
        centre = wheel->_startPos;
    }
    // Degrees run counter-clockwise from the right-hand side, at radius 100, which is the edge of
    // the 200 x 200 picture.
    Engine::PointerEventData At(float degrees) const {
        Engine::PointerEventData e;
        float r = degrees * Engine::Mathf::Deg2Rad;
        e.position = centre + Vector2(std::cos(r), std::sin(r)) * 100;
        return e;
    }
    // A finger put on the rim at `from` degrees and dragged round in 10-degree steps.
    void Turn(float from, float to) {
        Engine::PointerEventData e = At(from);
        wheel->OnPointerDown(e);
        float step = to > from ? 10 : -10;
        // The end angle is included only when it lies a multiple of 10 from the start; equal
        // angles give a press with no drag.
        for (float a = from + step; (step > 0 ? a <= to : a >= to); a += step) {
            e = At(a);
            wheel->OnDrag(e);
        }
    }
    float Axis() const { return Engine::VirtualInput::GetAxis("Horizontal"); }

    Wheel* wheel = nullptr;
    Vector2 centre;
};

TEST_F(WheelTest, TurningRightSteersRightAndOneAndAHalfTurnsIsFullLock) {
    Turn(0, -80);  // clockwise: a turn to the right
    EXPECT_NEAR(Axis(), 80.0f / 540, 1e-4f);
    Engine::PointerEventData up;
    wheel->OnPointerUp(up);
    // Starting at 95 keeps the samples off the exact vertical. Of the 72 steps four cross it and
    // add nothing, which leaves 680 degrees: enough to reach the 540 limit even from the -80 of
    // the first turn.
    Turn(95, 95 + 720);  // two turns to the left
    EXPECT_FLOAT_EQ(wheel->_currWheelAngle, 540);
    EXPECT_FLOAT_EQ(Axis(), -1);
}

TEST_F(WheelTest, CrossingTheVerticalDoesNotSpinTheWheel) {
    // The drags go to 85, 95 and 105: the first and last add 10 each, the middle one nothing,
    // hence 20.
    Turn(75, 105);  // atan jumps from +85 to -85 at the top: that step is dropped
    EXPECT_NEAR(wheel->_currWheelAngle, 20, 1e-3f);
}

TEST_F(WheelTest, AFingerOnTheCentreIsSkipped) {
    Turn(0, 30);
    float before = wheel->_currWheelAngle;
    Engine::PointerEventData e;
    // With no offset from the centre there is no angle to compute, and a NaN let in here would
    // stay in the accumulated angle.
    e.position = wheel->_tempWheelPos;
    wheel->OnDrag(e);
    EXPECT_FALSE(std::isnan(Axis()));
    EXPECT_FLOAT_EQ(wheel->_currWheelAngle, before);
}

TEST_F(WheelTest, LettingGoEasesBackAndTheStickSteersOnFootAgain) {
    Turn(0, 90);
    Engine::PointerEventData up;
    wheel->OnPointerUp(up);
    // Taken after the release, so the decay is measured from whatever angle the drag really
    // reached.
    float start = wheel->_currWheelAngle;
    Frames(30);
    // Each step keeps (1 - step x smoothness) of the angle.
    EXPECT_NEAR(wheel->_currWheelAngle, start * std::pow(0.98f, 50), 0.5f);
    Frames(300);
    EXPECT_NEAR(Axis(), 0, 1e-3f);

    // The car panel goes, the walking panel comes back.
    Engine::GameObject* stickObject = Make("Stick");
    stickObject->SetActive(false);
    auto* stick = stickObject->AddComponent<Joystick>();
    // The wheel goes off before the stick comes on, since both write the same axis and the stick
    // must be the one in charge afterwards.
    wheel->GetGameObject()->SetActive(false);
    stickObject->SetActive(true);
    stick->Publish({100, 0});
    EXPECT_FLOAT_EQ(Axis(), 1);
}

// ---------------------------------------------------------------- the arm

class ArmJointTest : public TestSupport::GameTest {};

TEST_F(ArmJointTest, ATargetOnTheShoulderLeavesTheAnimatedPose) {
    Engine::GameObject* root = Engine::GameObject::Create("Root");
    Engine::GameObject* body = Engine::GameObject::Create("Body");
    Engine::GameObject* shoulder = Engine::GameObject::Create("UpperArm", &body->transform());
    shoulder->transform().SetLocalPosition({0, 1.5f, 0});
    Engine::GameObject* forearm = Engine::GameObject::Create("Forearm", &shoulder->transform());
    forearm->transform().SetLocalPosition({0.3f, 0, 0});
    Engine::GameObject* hand = Engine::GameObject::Create("Hand", &forearm->transform());
    hand->transform().SetLocalPosition({0.3f, 0, 0});
    Engine::GameObject* target = Engine::GameObject::Create("Target");
    auto* joint = shoulder->AddComponent<RealFixedJoint>();
    joint->Forearm = &forearm->transform();
    joint->Hand = &hand->transform();
    joint->Target = &target->transform();
    joint->RooTransform = &root->transform();
    joint->Transition = 1;
    // A turned root makes an unwanted reset to identity show up as a 30 degree difference.
    root->transform().SetRotation(Engine::Quaternion::Euler(0, 30, 0));
    Engine::Quaternion rootBefore = root->transform().Rotation();
    Engine::Quaternion armBefore = shoulder->transform().Rotation();

    // Zero distance gives no direction to aim along, so both rotations must stay as they were.
    target->transform().SetPosition(shoulder->transform().Position());
    Frame();
    // Upper arm 0.3 plus forearm 0.3.
    EXPECT_FLOAT_EQ(joint->armLength, 0.6f);
    EXPECT_LT(Engine::Quaternion::Angle(root->transform().Rotation(), rootBefore), 0.1f);
    EXPECT_LT(Engine::Quaternion::Angle(shoulder->transform().Rotation(), armBefore), 0.1f);

    // Far away: the distance is capped at the arm's length and the pose stays finite.
    target->transform().SetPosition({5, 1.5f, 3});
    Frame();
    Engine::Vector3 e = shoulder->transform().EulerAngles();
    EXPECT_FALSE(std::isnan(e.x) || std::isnan(e.y) || std::isnan(e.z));
    EXPECT_LT(Engine::Quaternion::Angle(root->transform().Rotation(), rootBefore), 0.1f);
}

}  // namespace

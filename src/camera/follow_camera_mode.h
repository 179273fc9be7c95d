// What the vehicle and the flight camera share: a fast target followed from
// behind through a filtered, spring-smoothed point, turned by the right-stick
// axes "Horizontal_R" / "Vertical_R", pulled back with speed
// ("SpeedRollback"), held behind the target for a second after activation,
// and turned by itself towards the direction of travel after a pause in
// turning, at a speed that accelerates per frame. Every step runs on the
// scaled time.
#pragma once

#include "camera/camera_mode.h"
#include "camera/follow_steps.h"
#include "player/input_filter.h"

namespace Game::GlobalComponent {

class FollowCameraMode : public CameraMode, public Game::Character::Modes::FollowState {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void Init() override;
    void OnActivate() override;
    void Reset() override { activateTimeout = 1; }
    void FixedStepUpdate() override;
    void PostUpdate() override;

    // Units per second.
    Engine::Vector3 targetVelocity;
    float rollbackDistance = 0;
    Game::Character::Input::PositionFilter velocityFilter{10, 1};
    bool autoCameraVelocityTurn = false;
    // Degrees per second.
    float autoRotSpeed = 0;

protected:
    // The store; an error names the mode when it has none.
    Game::Character::Config& Store() const;
    Engine::Vector3 TargetPosition() const;

    // The kinds' differences.
    // The physics step's part before the point is smoothed.
    virtual void BeforeFollow() {}
    // Smooths the point without a dead zone.
    virtual void FollowWithoutDeadZone(Engine::Vector3 filtered) = 0;
    // The pitch the view is held at, and turned back to.
    virtual float GoalPitch() const = 0;
    // The turn of the view by the kind itself before the stick's; returns the
    // share of the stick's sideways turn that is left.
    virtual float TurnBeforeStick() { return 1; }
    // After the camera is placed.
    virtual void AfterPlacement() {}

    // The pitch of the filtered velocity's direction: the negated Euler X of
    // its look rotation, read in [0, 360) (a climb reads 330, as good through
    // sine and cosine as -30); level when the velocity is zero.
    float VelocityPitch() const;

    void RotateCamera();
    void UpdateDistance();
    Engine::Vector3 GetOffsetPos() const;
    void UpdateFOV();
    void UpdateDir();
    void UpdateAutoReset();
    void UpdateCollision();
};

}  // namespace Game::GlobalComponent

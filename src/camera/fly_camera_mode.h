// The camera while the hero glides or flies on the rope: the follow camera
// of the hero, pitched along his flight, measuring his speed every frame.
#pragma once

#include "camera/follow_camera_mode.h"

namespace Game::GlobalComponent {

class FlyCameraMode : public FollowCameraMode {
public:
    ModeType Type() const override { return ModeType::Fly; }
    void Init() override;
    void GameUpdate() override;

protected:
    void FollowWithoutDeadZone(Engine::Vector3 filtered) override;
    float GoalPitch() const override { return VelocityPitch(); }
    void AfterPlacement() override { lastTargetPos = targetPos; }
};

}  // namespace Game::GlobalComponent

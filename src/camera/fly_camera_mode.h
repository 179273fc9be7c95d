// The camera while the hero glides or flies on the rope: behind the hero
// along its heading, at the distance and target offset of the flight
// configuration the mode takes on activation ("Default", "Glide").
#pragma once

#include "camera/camera_mode.h"

namespace Game::GlobalComponent {

class FlyCameraMode : public CameraMode {
public:
    // Used while the configuration store is missing.
    static constexpr float FallbackDistance = 5;
    static inline const Engine::Vector3 FallbackTargetOffset{0, 1.5f, 0};

    ModeType Type() const override { return ModeType::Fly; }
    void Init() override;
    void OnActivate() override;
    void PostUpdate() override;
};

}  // namespace Game::GlobalComponent

// The aiming service as far as the camera reads it: whether auto-aim is on,
// the entity under the crosshair and the aim offset on it. The third-person
// camera turns toward that point for a moment on each aim press.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class TargetManager : public Engine::Component, public Game::GlobalComponent::Singleton<TargetManager> {
public:
    // The instance set at creation; no search, no creation.
    static TargetManager* Instance() { return InstanceOrNull(); }

    void Awake() override { ForceInstance(this); }

    // Zero without a target; else the target's right, up and forward axes
    // scaled by the x, y and z of autoAimOffset.
    Engine::Vector3 TargetLocalOffset() const;

    bool UseAutoAim = false;
    // The crosshair follows the auto-aim target, and turns red on one.
    bool MoveCrosshair = true;
    bool ColorCrosshair = true;
    Engine::Ref<Engine::Transform> AutoAimTarget;
    Engine::Vector3 autoAimOffset;
};

// Aiming and the crosshair as far as the hero's step drives them: the
// auto-aim switch, the target under the crosshair and how the crosshair shows it.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

namespace Game::Weapons {

class TargetManager : public Engine::Component, public GlobalComponent::Singleton<TargetManager> {
public:
    bool UseAutoAim = false;
    bool MoveCrosshair = true;
    bool ColorCrosshair = true;
    Engine::Ref<Engine::Transform> AutoAimTarget;

    // The scene's manager, or none.
    static TargetManager* Instance() { return InstanceOrNull(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
};

}  // namespace Game::Weapons

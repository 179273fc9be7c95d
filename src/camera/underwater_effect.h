// The underwater view: the height of the water surface near the hero, which
// the player's surface sensor refreshes while he is in or above water.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

namespace Game::GlobalComponent {

class UnderwaterEffect : public Engine::Component, public Singleton<UnderwaterEffect> {
public:
    static constexpr float NoSurface = -1000;

    float depth = NoSurface;
    bool effectEnabled = false;

    // The stored instance, else the first a scene search finds.
    static UnderwaterEffect* Instance() { return InstanceOrFind(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
    void SetDepth(float value) { depth = value; }
};

}  // namespace Game::GlobalComponent

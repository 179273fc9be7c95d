// The hero's super kick, as far as the player's set-up reads it: the on-screen
// button and the reset when the player object is switched.
#pragma once

#include "platform/engine.h"

class HitEntity;

class SuperKick : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> SuperKickButton;
    Engine::Ref<HitEntity> lastTarget;
    bool isInKickState = false;
    bool isAbleToKick = false;

    void Fields(Engine::FieldVisitor& v) override;
    // Forgets the target, leaves the kick and hides the button.
    void Reset();
};

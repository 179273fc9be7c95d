// The knocked-down body: its damageable entity and the driver that decides
// when it gets up, as the entity registry uses them.
#pragma once

#include "player/hit_entity.h"

class RagdollWakeUper : public Engine::Component {
public:
    // Ends the ragdoll driver: the body is handed back to its main object or
    // finished with it.
    virtual void DeInitRagdoll(bool mainObjectDead, bool callOnDieEvent, bool instantly, int isBug);
};

class RagdollStatus : public HitEntity {
public:
    static constexpr float CanNotWakeUpSpeedPlayer = 0.3f;
    static constexpr float CanNotWakeUpSpeedNpc = 0.3f;

    Engine::Ref<RagdollWakeUper> wakeUper;
    Engine::Ref<Engine::GameObject> mainRootObject;
};

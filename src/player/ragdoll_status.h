// The knocked-down body: its damageable entity, the driver that decides when
// it gets up, and the float of a drowning body, as the humanoid's knock-down
// and the entity registry use them.
#pragma once

#include "combat/defence.h"
#include "player/hit_entity.h"

// The marker left on a finished body.
class RagdollMark : public Engine::Component {};

class RagdollWakeUper : public Engine::Component {
public:
    // Marks a finished body: a RagdollMark unless the object has one.
    static void SetupRagdollMark(Engine::GameObject* object) {
        if (object && !object->GetComponent<RagdollMark>()) object->AddComponent<RagdollMark>();
    }

    // Starts the driver for the main body with its health, defence and faction.
    virtual void Init(Engine::GameObject* rootObject, float maxHp, float currentHp, const ::Defence& newDefence,
                      ::Faction newFaction);
    // Ends the ragdoll driver: the body is handed back to its main object or
    // finished with it.
    virtual void DeInitRagdoll(bool mainObjectDead, bool callOnDieEvent, bool instantly, int isBug);

    Engine::Ref<Engine::GameObject> mainObject;
};

class RagdollStatus : public HitEntity {
public:
    static constexpr float CanNotWakeUpSpeedPlayer = 0.3f;
    static constexpr float CanNotWakeUpSpeedNpc = 0.3f;

    Engine::Ref<RagdollWakeUper> wakeUper;
    Engine::Ref<Engine::GameObject> mainRootObject;
};

// One main bone of a knocked-down body: hits on it stand for the whole body.
class RagdollDamageReciever : public HitEntity {
public:
    Engine::Ref<RagdollStatus> RdStatus;
    float DamageMultiplier = 1;
};

// Keeps a drowning body afloat at the water's height.
class RagdollDrowning : public Engine::Component {
public:
    void Init(Engine::Transform* hipsBone, float height) {
        hips = hipsBone;
        waterHight = height;
        isInit = true;
    }

    float waterHight = 0;
    Engine::Ref<Engine::Transform> hips;
    bool isInit = false;
};

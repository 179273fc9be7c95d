// The root of a humanoid NPC: its editor-set links and the hook an alarm
// reaches it through.
#pragma once

#include "platform/engine.h"

#include <cstdint>

class HitEntity;

// How an NPC of the smart controller reacts to trouble.
enum class ActionType : int32_t { Coward = 0, Neutral = 1, Agressive = 2 };

class SpecificNPCLinks : public Engine::Component {
public:
    ActionType SmartActionType = ActionType::Coward;
    float SmartSprintTime = 2;

    void Fields(Engine::FieldVisitor& v) override;
};

class BaseNPC : public Engine::Component {
public:
    Engine::Ref<SpecificNPCLinks> SpecificNpcLinks;

    // The NPC heard of trouble caused by the disturber. Its controllers decide
    // what to do about it; without them nothing happens yet.
    virtual void OnAlarm(HitEntity* disturber);

    void Fields(Engine::FieldVisitor& v) override;
};

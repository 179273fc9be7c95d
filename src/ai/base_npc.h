// The root of a humanoid NPC with its editor-set links, the hook an alarm
// reaches it through, and the kind of controller it runs.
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
    enum class NPCControllerType : int32_t { None = -1, Simple = 0, Smart = 1, Pedestrian = 2 };

    Engine::Ref<SpecificNPCLinks> SpecificNpcLinks;
    // The calm controller the NPC goes back to.
    NPCControllerType QuietControllerType = NPCControllerType::Simple;

    NPCControllerType CurrentControllerType() const { return currentControllerType; }
    // Switches the active controller to the kind.
    virtual void ChangeController(NPCControllerType kind) { currentControllerType = kind; }

    // The NPC heard of trouble caused by the disturber. Its controllers decide
    // what to do about it; without them nothing happens yet.
    virtual void OnAlarm(HitEntity* disturber);

    void Fields(Engine::FieldVisitor& v) override;

private:
    NPCControllerType currentControllerType = NPCControllerType::None;
};

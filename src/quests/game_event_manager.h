// The quest hub: every subsystem's game events arrive here.
#pragma once

#include "ai/faction.h"
#include "platform/engine.h"
#include "platform/event.h"

class HitEntity;

// The receiver of game events; the quests' tasks and the achievements listen behind it.
class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void NpcKilledEvent(Engine::Vector3 position, Faction faction, HitEntity* victim, HitEntity* killer);
};

class GameEventManager : public Engine::Component {
public:
    Engine::Event<Engine::Vector3, Faction, HitEntity*, HitEntity*> NpcKilledEvent;

    // Throws when the scene has none.
    static GameEventManager* Instance();

    IEvent& Event() { return *receiver; }
    void SetEvent(IEvent* value) { receiver = value ? value : &ownReceiver; }

    void Awake() override;

private:
    IEvent ownReceiver;
    IEvent* receiver = &ownReceiver;
    static inline Engine::Ref<GameEventManager> instance;
};

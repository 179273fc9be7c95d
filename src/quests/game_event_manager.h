// The quest hub: the single receiver of the game events every subsystem raises,
// and the listener lists the raisers call after it. The quest issue completes
// the hub (quests, markers, achievements) in place.
#pragma once

#include "ai/faction.h"
#include "core/singleton.h"
#include "platform/engine.h"

class HitEntity;

namespace Game::GlobalComponent::Qwest {

class Qwest;

// The game events; the quests' tasks and the achievements implement them.
class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void NpcKilledEvent(Engine::Vector3 position, Faction npcFaction, HitEntity* victim, HitEntity* killer);
    virtual void GetLevelEvent(int level);
};

class GameEventManager : public Engine::Component, public Singleton<GameEventManager> {
public:
    // The receiver the manager creates; it forwards to the active quests.
    class GameEvent : public IEvent {};

    static GameEventManager& Instance() { return RequireInstance("GameEventManager is not initialized"); }

    IEvent& Event() { return *receiver; }
    // Tests and tools put another receiver in place; null restores the manager's own.
    void SetEvent(IEvent* value) { receiver = value ? value : &ownReceiver; }

    // Raised after the receiver's operation of the same name.
    Engine::Event<Engine::Vector3, Faction, HitEntity*, HitEntity*> NpcKilledEvent;
    Engine::Event<int> GetLevelEvent;

    // The quest whose target the marks show; null when none.
    Qwest* MarkedQwest = nullptr;
    // A massacre task runs; vehicles cannot be entered then.
    bool MassacreTaskActive = false;

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

private:
    GameEvent ownReceiver;
    IEvent* receiver = &ownReceiver;
};

}  // namespace Game::GlobalComponent::Qwest

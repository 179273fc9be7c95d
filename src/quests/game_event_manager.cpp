#include "quests/game_event_manager.h"

#include <stdexcept>

void IEvent::NpcKilledEvent(Engine::Vector3, Faction, HitEntity*, HitEntity*) {}

GameEventManager* GameEventManager::Instance() {
    if (!instance) throw std::runtime_error("GameEventManager is not initialized");
    return instance.Get();
}

void GameEventManager::Awake() { instance = this; }

ENGINE_REGISTER(GameEventManager, {});

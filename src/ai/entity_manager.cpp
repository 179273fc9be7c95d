#include "ai/entity_manager.h"

#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"

#include <algorithm>

EntityManager& EntityManager::Instance() {
    static EntityManager instance;
    return instance;
}

void EntityManager::Insert(Set& set, HitEntity* entity) {
    // Gone entries go first, so the sets never grow with the dead of old scenes.
    std::erase_if(set, [](const Engine::Ref<HitEntity>& e) { return !e; });
    if (!Contains(set, entity)) set.emplace_back(entity);
}

void EntityManager::Erase(Set& set, const HitEntity* entity) {
    std::erase_if(set, [entity](const Engine::Ref<HitEntity>& e) { return !e || e.Get() == entity; });
}

bool EntityManager::Contains(const Set& set, const HitEntity* entity) {
    if (!entity) return false;
    return std::any_of(set.begin(), set.end(), [entity](const Engine::Ref<HitEntity>& e) { return e.Get() == entity; });
}

void EntityManager::Register(HitEntity* entity) {
    if (!entity) return;
    Insert(enemies, entity);
    Erase(killedEntities, entity);
}

void EntityManager::RegisterPlayer(HitEntity* entity) {
    if (entity) Insert(players, entity);
}

void EntityManager::OnDeath(HitEntity* entity) {
    if (!entity) return;
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    HitEntity* player = access ? access->Player() : nullptr;
    bool byPlayer = player && entity->LastHitOwner.Get() == player;
    if (byPlayer && PlayerKillEvent.HasListeners()) PlayerKillEvent.Raise(entity);
    Insert(killedEntities, entity);
    Erase(enemies, entity);
}

bool EntityManager::EntityWasKilled(const HitEntity* entity) const { return Contains(killedEntities, entity); }

size_t EntityManager::EnemyCount() const {
    return static_cast<size_t>(
        std::count_if(enemies.begin(), enemies.end(), [](const Engine::Ref<HitEntity>& e) { return static_cast<bool>(e); }));
}

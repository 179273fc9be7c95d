#include "ai/entity_manager.h"

#include "player/hit_entity.h"
#include "player/human.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"

#include <algorithm>

namespace {
EntityManager*& Stored() {
    static EntityManager* instance = nullptr;
    return instance;
}
// One registry per run; a fresh engine runtime is a fresh run.
const bool resetRegistered = (Engine::Runtime::AddResetHook([] {
                                  delete Stored();
                                  Stored() = nullptr;
                              }),
                              true);
}  // namespace

EntityManager& EntityManager::Instance() {
    if (!Stored()) Stored() = new EntityManager();
    return *Stored();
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

HitEntity* EntityManager::Find(Engine::Vector3 position, float radius, std::string_view tagToIgnore) const {
    HitEntity* nearest = nullptr;
    float best = radius * radius;
    for (const auto& e : enemies) {
        HitEntity* entity = e.Get();
        if (!entity || entity->CompareTag(tagToIgnore)) continue;
        Engine::Vector3 d = entity->transform().Position() - position;
        float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance < best) {
            best = distance;
            nearest = entity;
        }
    }
    return nearest;
}

HitEntity* EntityManager::Player() const {
    for (const auto& e : players) {
        auto* human = dynamic_cast<Human*>(e.Get());
        if (human && !human->Remote) return human;
    }
    return nullptr;
}

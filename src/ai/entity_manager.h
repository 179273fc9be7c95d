// The registry of the living damageable entities. It lives for the whole run
// and holds weak handles only: an entity destroyed by a scene load or returned
// to the pool reads as absent and is dropped the next time its set is walked.
#pragma once

#include "platform/engine.h"
#include "platform/event.h"

#include <string_view>
#include <vector>

class HitEntity;

class EntityManager {
public:
    using PlayerKill = Engine::Event<HitEntity*>;

    PlayerKill PlayerKillEvent;

    static EntityManager& Instance();

    void Register(HitEntity* entity);
    void RegisterPlayer(HitEntity* entity);
    void OnDeath(HitEntity* entity);
    bool EntityWasKilled(const HitEntity* entity) const;
    // The registered entity nearest to the position, strictly within the radius.
    HitEntity* Find(Engine::Vector3 position, float radius, std::string_view tagToIgnore) const;
    // The first registered local player that still exists.
    HitEntity* Player() const;

    // Living registered entities, in registry order, destroyed ones skipped.
    size_t EnemyCount() const;

private:
    using Set = std::vector<Engine::Ref<HitEntity>>;
    static void Insert(Set& set, HitEntity* entity);
    static void Erase(Set& set, const HitEntity* entity);
    static bool Contains(const Set& set, const HitEntity* entity);

    Set enemies;
    Set players;
    Set killedEntities;
};

// The registry of the living damageable entities. It lives for the whole run
// and holds weak handles only: an entity destroyed by a scene load reads as
// absent and is dropped the next time its set is walked; an entity whose object
// is inactive (a copy back in the pool) is passed over by every walk.
#pragma once

#include "platform/engine.h"
#include "platform/event.h"

#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

class BaseStatusNPC;
class HitEntity;
class RagdollStatus;

class EntityManager {
public:
    using PlayerKill = Engine::Event<HitEntity*>;

    // The least time between two alarms of one disturber.
    static constexpr float CallOverallReloadTime = 2;
    // The wait before a cleared knocked-down body is finished.
    static constexpr float RagdollClearDelay = 0.2f;

    PlayerKill PlayerKillEvent;

    static EntityManager& Instance();

    void Register(HitEntity* entity);
    void RegisterPlayer(HitEntity* entity);
    void RegisterLivingRagdoll(RagdollStatus* ragdoll);
    void UnregisterRagdoll(RagdollStatus* ragdoll);
    // Books a death: the player's experience for a kill, the player-kill event,
    // the killed list.
    void OnDeath(HitEntity* entity);
    bool EntityWasKilled(const HitEntity* entity) const;

    // Alarms the NPCs in range that the player can see, at most once per
    // CallOverallReloadTime per disturber. The victim may be none.
    void OverallAlarm(HitEntity* disturber, HitEntity* victim, Engine::Vector3 position, float range);
    // Alarms the victim alone, when it is an NPC.
    void SingleAlarm(HitEntity* disturber, HitEntity* victim);
    // The NPC statuses within the radius (inclusive), in registry order; with
    // sightLineOnly, only those the player can see. `out` is refilled.
    void FindAllClosestNPCs(Engine::Vector3 position, float radius, bool sightLineOnly,
                            std::vector<BaseStatusNPC*>& out) const;
    std::vector<BaseStatusNPC*> FindAllClosestNPCs(Engine::Vector3 position, float radius, bool sightLineOnly) const;
    // The registered entity nearest to the position, strictly within the radius.
    HitEntity* Find(Engine::Vector3 position, float radius, std::string_view tagToIgnore) const;
    // Returns the NPCs and the vehicles within the radius to the pool, then
    // clears the bodies there.
    void ReturnToPoolAllEnemiesAroundPoint(Engine::Vector3 point, float radius);
    // Finishes the knocked-down bodies within the radius, RagdollClearDelay later.
    void ReturnAllLivingRagdollsAroundPoint(Engine::Vector3 point, float radius);
    // The first registered local player that still exists.
    HitEntity* Player() const;

    // Living registered entities, destroyed and pooled ones skipped.
    size_t EnemyCount() const;
    // Disturbers with a recorded alarm time.
    size_t OverallCallerCount() const { return overallCallers.size(); }

private:
    // Entities in the order they registered, with their places by address, so
    // that registering, removing and looking one up cost the same however many
    // are listed. A removed entry leaves an empty handle in its place, as a
    // destroyed entity does; the empty ones go in one pass once the list has
    // doubled since the last, which keeps the order of the others.
    class Set {
    public:
        bool Contains(const HitEntity* entity) const;
        void Insert(HitEntity* entity);
        void Erase(const HitEntity* entity);
        // Every entry, empty ones included, in registration order.
        std::vector<Engine::Ref<HitEntity>>::const_iterator begin() const { return entries.begin(); }
        std::vector<Engine::Ref<HitEntity>>::const_iterator end() const { return entries.end(); }

    private:
        static constexpr size_t LeastCompaction = 16;
        void Compact();

        std::vector<Engine::Ref<HitEntity>> entries;
        // An address can outlive its entity: the entry at its place tells.
        std::unordered_map<const HitEntity*, size_t> places;
        size_t compactAt = LeastCompaction;
    };
    struct Caller {
        Engine::Ref<HitEntity> entity;
        float lastAlarm = -std::numeric_limits<float>::infinity();
    };

    static EntityManager* Existing();
    Caller& RecordCaller(HitEntity* disturber);
    void ForgetCaller(const HitEntity* disturber);
    void GiveKillExperience(const HitEntity* entity) const;
    static void RecordAlarm(const char* kind, const HitEntity* disturber, const HitEntity* victim, float range,
                            bool throttled);
    template <class Add>
    void CollectNPCs(Engine::Vector3 position, float radius, bool sightLineOnly, Add add) const;

    Set enemies;
    Set players;
    Set killedEntities;
    std::vector<Engine::Ref<RagdollStatus>> livingRagdolls;
    // Keyed by address; the handle tells a live disturber from a new entity at
    // a freed address.
    std::unordered_map<const HitEntity*, Caller> overallCallers;
    // Reused by the alarm, so that a steady stream of alarms allocates nothing.
    std::vector<Engine::Ref<BaseStatusNPC>> alarmed;
    std::vector<Engine::Ref<HitEntity>> walkScratch;
};

/*
 * Keeps track of which entities live, which were killed and who raised an alarm, and answers
 * searches by distance over them. Entities enter through Register, and OnDeath moves them from the
 * living set to the killed one after paying out the player's kill. Alarms collect the NPCs near a
 * point and call OnStatusAlarm on those that should react, which may lead back into the registry,
 * so loops that call out walk a list of their own. Pool callbacks reach the registry through
 * Existing, so a late one does not create a new registry.
 */
#include "ai/entity_manager.h"

#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "core/pool_manager.h"
#include "platform/event_record.h"
#include "player/hit_entity.h"
#include "player/human.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/ragdoll_status.h"
#include "ui/player_info_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/vehicle_status.h"

#include <algorithm>

using Game::GlobalComponent::PoolManager;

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

// Present: not destroyed, and not put away (a pooled copy is inactive).
bool Present(const HitEntity* entity) { return entity && entity->gameObject().ActiveInHierarchy(); }

// Compared with a squared radius, which spares the square root: an offset of 3 and 4 gives 25,
// just within a radius of 5 for the inclusive searches.
float SqrDistance(Engine::Vector3 a, Engine::Vector3 b) { return (a - b).SqrMagnitude(); }

// The handle is taken by value because the routine outlives its caller's loop. It is read again
// after the wait, as the body or its wake-up component may be gone by then.
Engine::Routine FinishBodyLater(Engine::Ref<RagdollStatus> body) {
    co_await Engine::WaitForSeconds(EntityManager::RagdollClearDelay);
    RagdollStatus* status = body.Get();
    RagdollWakeUper* wakeUper = status ? status->wakeUper.Get() : nullptr;
    if (wakeUper) wakeUper->DeInitRagdoll(true, true, false, 0);
}
}  // namespace

EntityManager& EntityManager::Instance() {
    if (!Stored()) Stored() = new EntityManager();
    return *Stored();
}

EntityManager* EntityManager::Existing() { return Stored(); }

// A known address is not enough, since a new entity can occupy the memory of a destroyed one. The
// old entry's handle is then empty, the comparison fails and the newcomer counts as absent.
bool EntityManager::Set::Contains(const HitEntity* entity) const {
    if (!entity) return false;
    auto it = places.find(entity);
    return it != places.end() && entries[it->second].Get() == entity;
}

void EntityManager::Set::Insert(HitEntity* entity) {
    if (Contains(entity)) return;
    // The empty entries go before the list outgrows them, so the sets never
    // grow with the dead of old scenes.
    if (entries.size() >= compactAt) Compact();
    // The place is noted before the append, when the size equals the index the entry will get. A
    // stale place left by a destroyed entity at this address is overwritten.
    places[entity] = entries.size();
    entries.emplace_back(entity);
}

void EntityManager::Set::Erase(const HitEntity* entity) {
    auto it = places.find(entity);
    if (it == places.end()) return;
    Engine::Ref<HitEntity>& entry = entries[it->second];
    // The entry is emptied, not removed: removal would shift the later entries and make their
    // stored places wrong.
    if (entry.Get() == entity) entry = nullptr;
    places.erase(it);
}

// Removal shifts the entries, so all places are rebuilt from the new indexes. With 5 entries left
// the next pass waits for 16, with 10 left for 20, which spreads its cost over many insertions.
void EntityManager::Set::Compact() {
    std::erase_if(entries, [](const Engine::Ref<HitEntity>& e) { return !e; });
    places.clear();
    for (size_t i = 0; i < entries.size(); ++i) places.emplace(entries[i].Get(), i);
    compactAt = std::max(LeastCompaction, 2 * entries.size());
}

void EntityManager::Register(HitEntity* entity) {
    if (!entity) return;
    enemies.Insert(entity);
    // A pooled copy that starts a new life must no longer read as killed.
    killedEntities.Erase(entity);
}

void EntityManager::RegisterPlayer(HitEntity* entity) {
    if (entity) players.Insert(entity);
}

void EntityManager::RegisterLivingRagdoll(RagdollStatus* ragdoll) {
    if (!ragdoll) return;
    std::erase_if(livingRagdolls, [](const Engine::Ref<RagdollStatus>& r) { return !r; });
    for (const auto& r : livingRagdolls)
        if (r.Get() == ragdoll) return;
    livingRagdolls.emplace_back(ragdoll);
}

void EntityManager::UnregisterRagdoll(RagdollStatus* ragdoll) {
    std::erase_if(livingRagdolls, [ragdoll](const Engine::Ref<RagdollStatus>& r) { return !r || r.Get() == ragdoll; });
}

// Credit goes to the owner of the last hit. Experience and PlayerKillEvent come before the sets
// change, so the entity is still in the living set while the listeners run.
void EntityManager::OnDeath(HitEntity* entity) {
    if (!entity) return;
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    HitEntity* player = access ? access->Player() : nullptr;
    bool byPlayer = player && entity->LastHitOwner.Get() == player;
    if (Engine::EventRecord::Enabled()) {
        HitEntity* killer = entity->LastHitOwner.Get();
        Engine::EventRecord::Add("death", {{"entity", entity->gameObject().Name()},
                                           {"faction", NameOf(entity->Faction)},
                                           {"by", killer ? killer->gameObject().Name() : std::string()},
                                           {"byPlayer", byPlayer}});
    }
    if (byPlayer) GiveKillExperience(entity);
    if (byPlayer && PlayerKillEvent.HasListeners()) PlayerKillEvent.Raise(entity);
    killedEntities.Insert(entity);
    enemies.Erase(entity);
}

void EntityManager::GiveKillExperience(const HitEntity* entity) const {
    // Both managers belong to a game scene; a death outside one (a tool scene,
    // the menu) earns nothing rather than failing half-way through the death.
    if (!FactionsManager::HasInstance()) return;
    // Killing a friend earns nothing; a neutral or a hostile victim pays, and so does one without
    // a faction, which GetRelations calls neutral.
    if (FactionsManager::Instance()->GetRelations(Faction::Player, entity->Faction) == Relations::Friendly) return;
    auto* levels = Game::Character::Stats::LevelManager::InstanceOrNull();
    if (!levels) return;
    int experience = static_cast<int>(entity->ExperienceForAKill);
    levels->AddExperience(experience, true);
    if (Engine::EventRecord::Enabled())
        Engine::EventRecord::Add("experience", {{"entity", entity->gameObject().Name()},
                                                {"forAKill", experience},
                                                {"experience", Game::Character::PlayerInfoManager::Experience()},
                                                {"level", Game::Character::PlayerInfoManager::Level()}});
}

bool EntityManager::EntityWasKilled(const HitEntity* entity) const { return killedEntities.Contains(entity); }

size_t EntityManager::EnemyCount() const {
    return static_cast<size_t>(std::count_if(enemies.begin(), enemies.end(),
                                             [](const Engine::Ref<HitEntity>& e) { return Present(e.Get()); }));
}

// Shared by the searches and the alarm, which collect into different list types through add. The
// living set is walked directly, so add must not register an entity: growing the list would
// invalidate the walk.
template <class Add>
void EntityManager::CollectNPCs(Engine::Vector3 position, float radius, bool sightLineOnly, Add add) const {
    const PlayerManager* sight = nullptr;
    if (sightLineOnly) {
        sight = PlayerManager::Instance();
        // Without a player nobody is in its sight.
        if (!sight || !sight->Player()) return;
    }
    float reach = radius * radius;
    for (const auto& e : enemies) {
        auto* npc = dynamic_cast<BaseStatusNPC*>(e.Get());
        if (!Present(npc) || npc->Faction == Faction::Player) continue;
        if (SqrDistance(npc->transform().Position(), position) > reach) continue;
        // The ray last: only for NPCs already in range.
        if (sight && !sight->OnPlayerSignline(npc, radius)) continue;
        add(npc);
    }
}

void EntityManager::FindAllClosestNPCs(Engine::Vector3 position, float radius, bool sightLineOnly,
                                       std::vector<BaseStatusNPC*>& out) const {
    out.clear();
    CollectNPCs(position, radius, sightLineOnly, [&out](BaseStatusNPC* npc) { out.push_back(npc); });
}

std::vector<BaseStatusNPC*> EntityManager::FindAllClosestNPCs(Engine::Vector3 position, float radius,
                                                              bool sightLineOnly) const {
    std::vector<BaseStatusNPC*> out;
    FindAllClosestNPCs(position, radius, sightLineOnly, out);
    return out;
}

// Returns the disturber's alarm record, making one on first use. The reference is good only until
// that record is erased, so OverallAlarm drops it before it alerts anyone.
EntityManager::Caller& EntityManager::RecordCaller(HitEntity* disturber) {
    auto it = overallCallers.find(disturber);
    if (it != overallCallers.end() && it->second.entity.Get() == disturber) return it->second;
    // A new disturber. Entries of disturbers that are gone (an old scene's
    // player, NPCs that were never pooled) go now, or they would stay for the
    // run and hand their throttle to whatever takes their address.
    std::erase_if(overallCallers, [](const auto& entry) { return !entry.second.entity; });
    Caller& caller = overallCallers[disturber];
    // lastAlarm starts at minus infinity, so the first alarm passes the throttle at any time.
    caller = Caller{Engine::Ref<HitEntity>(disturber)};
    if (PoolManager* pool = PoolManager::InstanceOrNull()) {
        // The callback uses the address purely as a key and does not read through it. It makes a
        // copy's next life start with no throttle inherited from this one.
        const HitEntity* key = disturber;
        pool->AddBeforeReturnEvent(disturber,
                                   Game::GlobalComponent::PoolEventProcessor::PoolEvent([key](Engine::GameObject*) {
                                       if (EntityManager* registry = Existing()) registry->ForgetCaller(key);
                                   }));
    }
    return caller;
}

void EntityManager::ForgetCaller(const HitEntity* disturber) {
    auto it = overallCallers.find(disturber);
    if (it != overallCallers.end()) overallCallers.erase(it);
}

void EntityManager::OverallAlarm(HitEntity* disturber, HitEntity* victim, Engine::Vector3 position, float range) {
    if (!disturber) return;
    float now = Engine::Time::TimeSinceStart();
    {
        Caller& caller = RecordCaller(disturber);
        // After an alarm at 10 seconds, one at 11.5 is swallowed, since 1.5 is below 2, and one at
        // 12 passes. A swallowed alarm does not extend the wait.
        bool throttled = now - caller.lastAlarm < CallOverallReloadTime;
        if (Engine::EventRecord::Enabled()) RecordAlarm("area", disturber, victim, range, throttled);
        if (throttled) return;
        // Stamped before anyone is alerted, so that a nested alarm by the same disturber normally
        // meets the throttle instead of recursing.
        caller.lastAlarm = now;
    }

    // An alarmed NPC may raise an alarm of its own; the nested call then gets a
    // list of its own instead of this one.
    std::vector<Engine::Ref<BaseStatusNPC>> found;
    found.swap(alarmed);
    found.clear();
    CollectNPCs(position, range, true, [&found](BaseStatusNPC* npc) { found.emplace_back(npc); });

    FactionsManager* factions = FactionsManager::HasInstance() ? FactionsManager::Instance() : nullptr;
    // OnStatusAlarm can run code that destroys entities, so the victim and the listed NPCs are
    // held by handle and read afresh in each round.
    Engine::Ref<HitEntity> victimRef(victim);
    for (const auto& ref : found) {
        BaseStatusNPC* npc = ref.Get();
        if (!npc || npc == disturber) continue;
        const ::BaseNPC* root = npc->BaseNPC.Get();
        const SpecificNPCLinks* links = root ? root->SpecificNpcLinks.Get() : nullptr;
        // Cowards and police react whoever the victim is; other NPCs react only when a victim is
        // given and their faction is friendly to its own.
        bool coward = links && links->SmartActionType == ActionType::Coward;
        if (coward || npc->Faction == Faction::Police) npc->OnStatusAlarm(disturber);
        HitEntity* hurt = victimRef.Get();
        if (!hurt || npc == hurt || !factions || !ref) continue;
        if (factions->GetRelations(npc->Faction, hurt->Faction) == Relations::Friendly) npc->OnStatusAlarm(disturber);
    }
    found.clear();
    if (alarmed.capacity() < found.capacity()) alarmed.swap(found);

    // The time of this alarm, once more: a nested alarm of the same disturber
    // may have dropped the entry.
    auto it = overallCallers.find(disturber);
    if (it != overallCallers.end() && it->second.entity.Get() == disturber) it->second.lastAlarm = now;
}

void EntityManager::RecordAlarm(const char* kind, const HitEntity* disturber, const HitEntity* victim, float range,
                                bool throttled) {
    Engine::Json::Value fields = {{"kind", kind},
                                  {"disturber", disturber->gameObject().Name()},
                                  {"victim", victim ? victim->gameObject().Name() : std::string()}};
    if (range > 0) fields["range"] = range;
    // Swallowed by the once-per-disturber throttle: nobody hears it.
    if (throttled) fields["throttled"] = true;
    Engine::EventRecord::Add("alarm", fields);
}

// Neither throttled nor limited by range or sight: a victim that is an NPC is told on each call.
void EntityManager::SingleAlarm(HitEntity* disturber, HitEntity* victim) {
    if (!disturber || !victim) return;
    if (Engine::EventRecord::Enabled()) RecordAlarm("single", disturber, victim, 0, false);
    if (auto* npc = dynamic_cast<BaseStatusNPC*>(victim)) npc->OnStatusAlarm(disturber);
}

HitEntity* EntityManager::Find(Engine::Vector3 position, float radius, std::string_view tagToIgnore) const {
    HitEntity* nearest = nullptr;
    // best shrinks with each nearer entity. With a radius of 10 and entities at 8 and 6, it goes
    // from 100 to 64 to 36; at equal distance the one registered first stays.
    float best = radius * radius;
    for (const auto& e : enemies) {
        HitEntity* entity = e.Get();
        if (!Present(entity) || entity->CompareTag(tagToIgnore)) continue;
        float distance = SqrDistance(entity->transform().Position(), position);
        if (distance < best) {
            best = distance;
            nearest = entity;
        }
    }
    return nearest;
}

void EntityManager::ReturnToPoolAllEnemiesAroundPoint(Engine::Vector3 point, float radius) {
    // A return runs the copy's callbacks and DeInit, which may register or
    // unregister entities: walk a copy of the set.
    std::vector<Engine::Ref<HitEntity>> walk;
    walk.swap(walkScratch);
    walk.assign(enemies.begin(), enemies.end());
    // Without a pool nothing is returned, yet the knocked-down bodies are still cleared below.
    PoolManager* pool = PoolManager::InstanceOrNull();
    float reach = radius * radius;
    for (const auto& e : walk) {
        HitEntity* entity = e.Get();
        if (!pool || !Present(entity)) continue;
        if (SqrDistance(entity->transform().Position(), point) > reach) continue;
        if (auto* npc = dynamic_cast<BaseStatusNPC*>(entity)) {
            pool->ReturnToPool(npc);
        } else if (auto* status = dynamic_cast<Game::Vehicle::VehicleStatus*>(entity)) {
            // The whole vehicle goes; a driven one lets its driver out on the way.
            if (Game::Vehicle::DrivableVehicle* vehicle =
                    status->GetComponentInParent<Game::Vehicle::DrivableVehicle>())
                pool->ReturnToPool(vehicle);
        }
    }
    walk.clear();
    walkScratch.swap(walk);
    ReturnAllLivingRagdollsAroundPoint(point, radius);
}

void EntityManager::ReturnAllLivingRagdollsAroundPoint(Engine::Vector3 point, float radius) {
    float reach = radius * radius;
    // A copy, so that a change to livingRagdolls while a routine starts cannot disturb the walk.
    std::vector<Engine::Ref<RagdollStatus>> walk(livingRagdolls);
    for (const auto& r : walk) {
        RagdollStatus* body = r.Get();
        if (!body || !body->gameObject().ActiveInHierarchy()) continue;
        if (SqrDistance(body->transform().Position(), point) > reach) continue;
        body->StartRoutine(FinishBodyLater(r));
    }
}

HitEntity* EntityManager::Player() const {
    for (const auto& e : players) {
        // A player marked Remote is passed over, as is an entry that is empty or not a Human.
        auto* human = dynamic_cast<Human*>(e.Get());
        if (human && !human->Remote) return human;
    }
    return nullptr;
}

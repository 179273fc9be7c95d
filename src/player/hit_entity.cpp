/*
 * Carries an entity through its life: Initialization registers it with the EntityManager, OnHit
 * takes damage, OnDie books the death and Resurrect brings it back. OnHit is the central path:
 * defence reduces the damage, the Last fields are stored, then armour or health pays, and a health
 * kit may still prevent death. Armour and kit serve the current player only. Die uses the same
 * path, so the rules in OnHit hold for it as well.
 */
#include "player/hit_entity.h"

#include "ai/entity_manager.h"
#include "combat/hit_effects.h"
#include "platform/event_record.h"
#include "player/body_armor_manager.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "quests/game_event_manager.h"
#include "ui/game_item.h"
#include "ui/player_equipment_item_display.h"
#include "ui/shop_manager.h"
#include "world/pick_up_manager.h"

#include <cmath>

namespace {
const char* DamageTypeName(DamageType type) {
    switch (type) {
    case DamageType::Instant: return "Instant";
    case DamageType::MeleeHit: return "MeleeHit";
    case DamageType::Bullet: return "Bullet";
    case DamageType::Explosion: return "Explosion";
    case DamageType::Water: return "Water";
    case DamageType::Collision: return "Collision";
    case DamageType::Energy: return "Energy";
    }
    return "";
}
}  // namespace

void HitEntity::Awake() { Defence.Init(10); }

// Called before the damage is applied, so the record pairs the health before the hit with the
// damage left after defence.
void HitEntity::RecordHit(DamageType damageType, const HitEntity* owner, float damage) const {
    Engine::EventRecord::Add("hit", {{"entity", gameObject().Name()},
                                     {"faction", NameOf(Faction)},
                                     {"by", owner ? owner->gameObject().Name() : std::string()},
                                     {"type", DamageTypeName(damageType)},
                                     {"damage", damage},
                                     {"health", Health.Current},
                                     {"immortal", Immortal}});
}

void HitEntity::Fields(Engine::FieldVisitor& v) {
    v.Field("Faction", Faction);
    v.Field("MainCollider", MainCollider);
    v.Field("HitEffect", HitEffect);
    v.Field("Immortal", Immortal);
    v.Field("IsInWater", IsInWater);
    v.Field("Health", Health);
    v.Field("Defence", Defence);
    v.Field("ExperienceForAKill", ExperienceForAKill);
    v.Field("NpcShootVectorOffset", NpcShootVectorOffset);
}

// Clears the DiedEvent listeners, so whoever wants to hear of this life's death must subscribe
// after this call. With setUpHealth false the health stays as it was.
void HitEntity::Initialization(bool setUpHealth) {
    Dead = false;
    // A pooled entity starts a new life: its last death's ability mark must
    // not name the weapon of the next one.
    KilledByAbillity = Game::Weapons::WeaponNameList::None;
    DiedEvent.Clear();
    if (setUpHealth) Health.Setup();
    EntityManager::Instance().Register(this);
    LastDamageType = DamageType::Instant;
}

void HitEntity::Drowning(float, float) {}

// Unlike Initialization, this keeps the DiedEvent listeners and the Last fields. Health and
// registration are restored before the event, so its listeners meet a living entity.
void HitEntity::Resurrect() {
    if (!Dead) return;
    Health.Setup();
    Dead = false;
    EntityManager::Instance().Register(this);
    ResurrectedEvent.Raise();
}

void HitEntity::Die() { Die(nullptr); }

// Being Instant, the hit passes by both body armour and the health kit. An Immortal entity
// survives the call, since OnHit leaves its health alone.
void HitEntity::Die(HitEntity* lastHitOwner) {
    // Through the defence step on purpose: an Instant defence above one half survives it
    // (exactly one half leaves 0 health, which is death).
    OnHit(DamageType::Instant, lastHitOwner, Health.Current * 2, Engine::Vector3(), Engine::Vector3(), 0);
}

void HitEntity::OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos,
                      Engine::Vector3 hitVector, float defenceReduction) {
    if (Dead) {
        Engine::Debug::Log("Enemy died !!");
        OnDie();
        return;
    }
    damage = Defence.Reduce(damageType, damage, defenceReduction);
    if (!std::isfinite(damage)) {
        // Every comparison with NaN fails: such a hit would leave the entity unkillable.
        Engine::Debug::LogWarning(gameObject().Name() + ": refused a damage of " +
                                  (std::isnan(damage) ? "NaN"
                                   : damage > 0       ? "Infinity"
                                                      : "-Infinity"));
        return;
    }

    // Stored before any event is raised, because listeners may read these fields and OnDie passes
    // LastHitOwner on as the killer.
    LastHitVector = hitVector;
    LastHitOwner = owner;
    LastDamage = damage;
    LastDamageType = damageType;

    if (Engine::EventRecord::Enabled()) RecordHit(damageType, owner, damage);
    // An immortal entity loses no health and raises no hit or damage event, yet the Last fields
    // above are set and the effect below still plays.
    if (!Immortal) {
        if (!UsedBodyArmor(damageType, -damage)) Health.Change(-damage);
        OnHitEvent.Raise(owner);
        // The order of the test matters: UsedHealthKit spends a kit, so it may be asked only once
        // health has run out.
        if (Health.Current <= 0 && !UsedHealthKit(damageType)) OnDie();
        // Comes after a possible OnDie, so listeners can find the entity already dead. The damage
        // is the amount after defence, even when the armour took it.
        DamageEvent.Raise(damage, owner);
    }
    SpecifficEffect(hitPos);
}

void HitEntity::SpecifficEffect(Engine::Vector3 hitPos) {
    BaseHitEffect* effect = nullptr;
    if (HitEffect == HitEffectType::Blood)
        effect = BloodHitEffect::Instance();
    else if (HitEffect == HitEffectType::Sparks)
        effect = SparksHitEffect::Instance();
    if (effect) effect->Emit(hitPos);
}

bool HitEntity::OnHealthPickUp(float hp) {
    if (!Dead && Health.Current < Health.Max) Health.Change(hp);
    return false;
}

void HitEntity::OnDieEventCaller() { OnDie(); }

void HitEntity::OnDie() {
    if (Dead) return;
    // Set before the manager and the listeners are told, so that a call back into OnDie from one
    // of them returns at once and the death is counted once.
    Dead = true;
    EntityManager::Instance().OnDeath(this);
    DiedEvent.Raise();
    // Scenes without quests have no hub; the death stays booked and the hit goes on.
    using Game::GlobalComponent::Qwest::GameEventManager;
    if (!GameEventManager::HasInstance()) return;
    Engine::Vector3 position = transform().Position();
    auto& hub = GameEventManager::Instance();
    hub.Event().NpcKilledEvent(position, Faction, this, LastHitOwner.Get());
    if (hub.NpcKilledEvent.HasListeners()) hub.NpcKilledEvent.Raise(position, Faction, this, LastHitOwner.Get());
}

// Turns the offset from the entity's own axes into a world direction. For an upright entity (0,
// 1.5, 0) gives 1.5 straight up, whichever way it faces; the position is not added.
Engine::Vector3 HitEntity::NPCShootVectorOffset() const {
    const Engine::Transform& t = transform();
    return t.Right() * NpcShootVectorOffset.x + t.Up() * NpcShootVectorOffset.y + t.Forward() * NpcShootVectorOffset.z;
}

static bool IsCurrentPlayer(const HitEntity* entity) {
    // Every hit asks this: only a player can be the current one, so the
    // others never look for the manager (a scene without one searches it).
    if (!dynamic_cast<const Player*>(entity)) return false;
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    const Player* player = access ? access->Player() : nullptr;
    return player && player == entity;
}

// The amount is negative, as for Health.Change. With 5 armour left, a bullet of 30 costs no health
// at all; the next one finds the armour empty and goes to health. Instant and Water damage go
// straight to health.
bool HitEntity::UsedBodyArmor(DamageType damageType, float amount) {
    if (damageType == DamageType::Instant || damageType == DamageType::Water) return false;
    if (!IsCurrentPlayer(this)) return false;
    BodyArmorManager* armour = BodyArmorManager::Instance();
    if (!armour || armour->BodyArmor.Current <= 0) return false;
    // The whole hit goes to the armour, however little of it is left.
    armour->Change(amount);
    return true;
}

// Returns true when a kit was spent and death is averted. Only MeleeHit and Bullet qualify, so an
// explosion, a collision or drowning kills even with kits in stock.
bool HitEntity::UsedHealthKit(DamageType damageType) {
    if (damageType != DamageType::MeleeHit && damageType != DamageType::Bullet) return false;
    if (!IsCurrentPlayer(this)) return false;
    PickUpManager* pickUps = PickUpManager::Instance();
    Game::Items::GameItem* kit = pickUps ? pickUps->HealthKitGameItem.Get() : nullptr;
    if (!kit) return false;
    // The same flag must go to both the read and the write of the count, or the kit would be taken
    // from a different store than the one checked.
    bool inGems = kit->ShopVariables.gemPrice;
    int count = ShopManager::GetBIValue(kit->ID, inGems);
    if (count < 1) return false;
    --count;
    ShopManager::SetBIValue(kit->ID, count, inGems);
    PlayerEquipmentItemDisplay::CallEvent(kit, count);
    // The manager and its player need no null check here, as IsCurrentPlayer has just found both.
    Player* player = PlayerInteractionsManager::Instance()->Player();
    player->AddHealth(player->Health.Max);
    return true;
}

// Die has two overloads, so a lambda picks the one without arguments for calls by name.
ENGINE_REGISTER(HitEntity, {
    t.methods["OnDieEventCaller"] = ENGINE_METHOD(HitEntity, OnDieEventCaller);
    t.methods["Die"] = [](::Engine::Component& c) { static_cast<HitEntity&>(c).Die(); };
    t.methods["Resurrect"] = ENGINE_METHOD(HitEntity, Resurrect);
});

/*
 * Carries an NPC from a blow to its body on the ground. Collisions, drowning and other hits enter
 * OnHit, which raises the alarm and passes the damage on to HitEntity; OnDie reports the death,
 * drops pickups and returns the NPC to its pool. The humanoid class adds the player's crimes and
 * the ragdoll, which a living NPC can also fall into after a collision or when it moves too fast.
 * NPCs are reused, so Init, OnEnable and DeInit must reset what one life leaves behind.
 * currentRagdoll guards against a second body.
 */
#include "ai/base_status_npc.h"

#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "core/game_manager.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/text.h"
#include "player/player_die_manager.h"
#include "player/ragdoll_status.h"
#include "player/ragdollable_hit_entity.h"
#include "player/stats_manager.h"
#include "player/surface_sensor.h"
#include "vehicles/transformer.h"
#include "vehicles/vehicle_status.h"
#include "world/pick_up_manager.h"

#include <cmath>
#include <stdexcept>
#include <string>

using Game::GlobalComponent::PoolManager;

// -1 means not looked up yet; Awake fills it for all NPCs at once, and the reset hook clears it
// for the next runtime.
int BaseStatusNPC::bigDynamicLayerNumber = -1;
int HumanoidStatusNPC::SmallDynamicLayerNumber = -1;

void BaseStatusNPC::ResetLayerNumbers() {
    bigDynamicLayerNumber = -1;
    HumanoidStatusNPC::SmallDynamicLayerNumber = -1;
}

namespace {
// Layer numbers come from a runtime's content: a fresh runtime looks them up again.
const bool resetRegistered = (Engine::Runtime::AddResetHook(&BaseStatusNPC::ResetLayerNumbers), true);
}  // namespace

// ---------------------------------------------------------------- BaseStatusNPC

void BaseStatusNPC::Awake() {
    HitEntity::Awake();
    if (bigDynamicLayerNumber == -1) bigDynamicLayerNumber = Engine::LayerMask::NameToLayer("BigDynamic");
    slowUpdateProc.emplace([this] { CheckSpeed(); }, 1.0f);
    // Not the humanoid's IsTransformer field: this one comes from the component and picks the
    // drop, that one comes from the data and picks the ragdoll.
    isTransformer = GetComponent<Transformer>() != nullptr;
    BaseNPC = GetComponent<::BaseNPC>();
}

void BaseStatusNPC::OnEnable() {
    // Without this a reused NPC would seem to have raced from where it last stood to its new
    // place.
    lastPosition = transform().Position();
    checkSpeedTimer = CheckSpeedTime;
}

void BaseStatusNPC::FixedUpdate() {
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
}

// m_loot is cleared before the early returns, so a reused NPC cannot keep the container of its
// former life.
void BaseStatusNPC::Init() {
    Initialization(true);
    // No default is registered for the flag: it reads false until the remote
    // configuration delivers true, and then every NPC gets a container.
    m_loot = nullptr;
    if (!Engine::Analytics::Shared().GetValue("TVX512_loot_int").BooleanValue()) return;
    PickUpManager* pickUps = PickUpManager::Instance();
    if (!pickUps) return;
    // Ids are drawn from a random number's text; two NPCs must never share one.
    std::string id;
    do {
        id = gameObject().Name() + "_" + Engine::TextFormat::ToString(Engine::Random::Value());
    } while (pickUps->GetLoot(id));
    pickUps->GenerateLoot(id);
    m_loot = pickUps->GetLoot(id);
}

void BaseStatusNPC::DeInit() {}

void BaseStatusNPC::OnStatusAlarm(HitEntity* disturber) {
    if (::BaseNPC* npc = BaseNPC.Get()) npc->OnAlarm(disturber);
}

// The alarm goes out before the damage is applied, so a blow that kills still raises it. Hits with
// no owner, such as drowning, alarm nobody.
void BaseStatusNPC::OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos,
                          Engine::Vector3 hitVector, float defenceReduction) {
    // A dead body shouts no more.
    if (owner && !Dead) EntityManager::Instance().OverallAlarm(owner, this, transform().Position(), AlarmShoutRange);
    HitEntity::OnHit(damageType, owner, damage, hitPos, hitVector, defenceReduction);
}

void BaseStatusNPC::OnDie() {
    // One death per life: a hit on the dead body reaches here again.
    if (Dead) return;
    HitEntity::OnDie();
    Entity_OnDie.Raise(this);
    DropPickup();
    if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(GetGameObject());
}

// The impact is the relative velocity along the first contact's normal, then scaled. Velocity (0,
// 0, 6) against normal (0, 0, -1) gives -6. If the NPC faces (0, 0, 1), the direction test yields
// 1, above 0.2, so the back factor applies too; with positive factors the result is 6 times that
// factor times OnCollisionDamageCounter.
float BaseStatusNPC::CollisionImpact(const Engine::Collision& collision) const {
    if (collision.contacts.empty()) return 0;
    float impact = Engine::Vector3::Dot(collision.relativeVelocity, collision.contacts.front().normal);
    const Engine::GameObject* other = collision.collider ? collision.collider->GetGameObject() : nullptr;
    if (other && bigDynamicLayerNumber >= 0 && other->Layer() == bigDynamicLayerNumber)
        impact *= OnBigDynamicCollisionForceCounter;
    if (Engine::Vector3::Dot(transform().Forward(), collision.relativeVelocity.Normalized()) > 0.2f)
        impact *= OnBackCollisionRelativeForceCouter;
    // Bodies parting as the contact starts give a negative impact; its
    // strength is what hurts, never a heal.
    return std::fabs(impact) * OnCollisionDamageCounter;
}

void BaseStatusNPC::OnCollisionEnter(const Engine::Collision& collision) {
    if (collision.contacts.empty()) return;
    float impact = CollisionImpact(collision);
    if (impact < OnCollisionKnockingTreshold) return;
    const Engine::ContactPoint& contact = collision.contacts.front();
    OnHit(DamageType::Collision, FindCollisionDriver(collision), impact, contact.point, contact.normal.Normalized(), 0);
    OnCollisionSpecific(&collision);
}

void BaseStatusNPC::OnCollisionSpecific(const Engine::Collision*) {}

// Yields null for a collider without a vehicle status; the collision then has no owner, so OnHit
// raises no alarm.
HitEntity* BaseStatusNPC::FindCollisionDriver(const Engine::Collision& collision) {
    const Engine::GameObject* other = collision.collider ? collision.collider->GetGameObject() : nullptr;
    const auto* vehicle = other ? other->GetComponent<Game::Vehicle::VehicleStatus>() : nullptr;
    return vehicle ? vehicle->GetVehicleDriver() : nullptr;
}

void BaseStatusNPC::CheckSpeed() {
    Engine::Vector3 position = transform().Position();
    Engine::Vector3 moved = position - lastPosition;
    // Only ground speed counts, so a plain fall does not: a move of (3, -20, 4) in 1 s gives 5,
    // not about 20.6.
    moved.y = 0;
    float elapsed = slowUpdateProc->DeltaTime();
    float speed = elapsed > 0 ? moved.Magnitude() / elapsed : 0;
    // Updated during the grace period too, so the first real check measures one pass and not the
    // whole wait.
    lastPosition = position;
    if (checkSpeedTimer > 0) {
        checkSpeedTimer -= elapsed;
        return;
    }
    if (speed > MinVelocityToFall) OnCollisionSpecific(nullptr);
}

void BaseStatusNPC::DropPickup() {
    PickUpManager* pickUps = PickUpManager::Instance();
    if (!pickUps || pickUps->m_isNotLooting) return;
    using Game::Character::Stats::StatsList;
    using Game::Character::Stats::StatsManager;
    const StatsManager* stats = StatsManager::Instance();
    float h = stats ? stats->GetPlayerStat(StatsList::HealthPickupChance) : 0;
    float a = stats ? stats->GetPlayerStat(StatsList::BodyArmorPickupChance) : 0;
    float r1 = Engine::Random::Value();
    float r2 = Engine::Random::Value();
    const Engine::Transform& t = transform();
    Engine::Vector3 position = t.Position();
    HumanLoot* loot = m_loot.Get();
    if (isTransformer && Game::GlobalComponent::GameManager::IsTransformersGame)
        pickUps->GenerateEnergyOnPoint(position + t.Right(), loot);
    else
        pickUps->GenerateMoneyOnPoint(position + t.Right(), loot);
    // A stat of 10 asks for r1 > 0.8, about one drop in five for an even draw from 0 to 1; 0 gives
    // no drop, and 50 or more gives one nearly every time. Armor follows the same rule.
    if (r1 > 1 - h / 50) pickUps->GenerateHealthPackOnPoint(position + t.Forward(), HealthPackType::Large, loot);
    if (r2 > 1 - a / 50) pickUps->GenerateBodyArmorOnPoint(position - t.Forward(), loot);
}

// ---------------------------------------------------------------- HumanoidStatusNPC

void HumanoidStatusNPC::Awake() {
    BaseStatusNPC::Awake();
    if (SmallDynamicLayerNumber == -1) SmallDynamicLayerNumber = Engine::LayerMask::NameToLayer("SmallDynamic");
}

void HumanoidStatusNPC::Fields(Engine::FieldVisitor& v) {
    BaseStatusNPC::Fields(v);
    v.Field("WaterSensor", WaterSensor);
    v.Field("Ragdollable", Ragdollable);
    v.Field("Ragdoll", Ragdoll);
    v.Field("RagdollDestroyTime", RagdollDestroyTime);
    v.Field("RagdollWakeUper", RagdollWakeUper);
    v.Field("IsTransformer", IsTransformer);
}

void HumanoidStatusNPC::Init() {
    if (Engine::SceneManager::GetActiveScene().Name() == "GameTower") RagdollDestroyTime = 2.5f;
    BaseStatusNPC::Init();
    if (::WaterSensor* sensor = WaterSensor.Get()) sensor->Init();
}

void HumanoidStatusNPC::DeInit() {
    BaseStatusNPC::DeInit();
    IsInWater = false;
    // The ragdoll is only forgotten here, not removed. A leftover reference would make
    // ReplaceWithWakeUpFlag refuse a ragdoll in the next life.
    currentRagdoll = nullptr;
    currentWakeUper = nullptr;
}

void HumanoidStatusNPC::OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos,
                              Engine::Vector3 hitVector, float defenceReduction) {
    // Hits on the dead body (a second pellet, the contact that killed) are no new attack.
    if (!Dead && owner && owner->Faction == ::Faction::Player) FactionsManager::Instance()->PlayerAttackHuman(this);
    BaseStatusNPC::OnHit(damageType, owner, damage, hitPos, hitVector, defenceReduction);
}

void HumanoidStatusNPC::Drowning(float waterHeight, float drowningDamageCounter) {
    // Set before the hit, since a fatal one can build the ragdoll inside OnHit, and that step
    // reads the flag.
    IsInWater = true;
    OnHit(DamageType::Water, nullptr, DeductedHpForDrowning * drowningDamageCounter, Engine::Vector3(),
          Engine::Vector3(), 0);
    LastWaterHeight = waterHeight;
}

void HumanoidStatusNPC::OnCollisionSpecific(const Engine::Collision*) {
    if (Ragdollable) ReplaceOnRagdoll(!Dead);
}

void HumanoidStatusNPC::OnDie() {
    // BaseStatusNPC::OnDie tests this too, but only after the crime is booked and the ragdoll
    // made, which must not happen twice.
    if (Dead) return;
    HitEntity* killer = LastHitOwner.Get();
    if (killer && killer->Faction == ::Faction::Player) FactionsManager::Instance()->CommitedACrime();
    // An NPC killed while already down has its ragdoll, so no second one is made and the wake-up
    // component is told instead.
    if (!currentRagdoll) {
        // A spent ragdoll pool must not stop the death half-way: the NPC
        // would stand dead, unbooked and never pooled.
        try {
            ReplaceOnRagdoll(false);
        } catch (const std::exception& e) {
            Engine::Debug::LogError(e.what());
        }
    } else if (::RagdollWakeUper* wakeUper = currentWakeUper.Get()) {
        wakeUper->DeInitRagdoll(true, false, false, 0);
    }
    // Comes last because it returns the NPC to the pool, and DeInit clears the ragdoll references
    // used above.
    BaseStatusNPC::OnDie();
}

void HumanoidStatusNPC::ReplaceOnRagdoll(bool canWakeUp) {
    Engine::GameObject* ragdoll = nullptr;
    ReplaceWithWakeUpFlag(canWakeUp, ragdoll);
}

void HumanoidStatusNPC::ReplaceOnRagdoll(bool canWakeUp, Engine::Vector3 forceVector) {
    Engine::GameObject* ragdoll = nullptr;
    ReplaceWithWakeUpFlag(canWakeUp, ragdoll);
    // Null also when the NPC already had a ragdoll, so the force reaches only a body made by this
    // call.
    if (!ragdoll) return;
    Engine::Transform* metarig = ragdoll->transform().Find("metarig");
    Engine::Transform* hips = metarig ? metarig->Find("hips") : nullptr;
    Engine::Rigidbody* body = hips ? hips->GetGameObject()->GetComponent<Engine::Rigidbody>() : nullptr;
    if (body) body->AddForce(forceVector, Engine::ForceMode::Impulse);
}

void HumanoidStatusNPC::ReplaceOnRagdoll(float health, Engine::GameObject*& initedRagdoll) {
    // Health 0 gives a ragdoll that stays down, 0.5 one that can wake. Pass a float: an int
    // converts to the bool overload equally well, and the call is ambiguous.
    ReplaceWithWakeUpFlag(health > 0, initedRagdoll);
}

void HumanoidStatusNPC::ReplaceOnRagdoll(bool canWakeUp, Engine::GameObject*& initedRagdoll) {
    ReplaceWithWakeUpFlag(canWakeUp, initedRagdoll);
}

Engine::Transform* HumanoidStatusNPC::GetRagdollHips() const {
    Engine::GameObject* ragdoll = currentRagdoll.Get();
    return ragdoll ? ragdoll->transform().Find(HipsPath) : nullptr;
}

void HumanoidStatusNPC::ReplaceWithWakeUpFlag(bool w, Engine::GameObject*& initedRagdoll) {
    using Vorlan::Entity::RagdollableHitEntity;
    initedRagdoll = nullptr;
    if (!Ragdoll || currentRagdoll) return;
    // The second argument is true only for a final ragdoll of an NPC not marked IsTransformer; one
    // that can wake passes false.
    Engine::GameObject* ragdollTemplate =
        RagdollableHitEntity::RagdollTemplateFor(Ragdoll.Get(), !w && !IsTransformer, LastDamageType);
    ::BaseNPC* npc = BaseNPC.Get();
    Engine::GameObject* model = npc ? npc->RootModel.Get() : nullptr;
    Engine::GameObject* ragdoll = RagdollableHitEntity::SwapForRagdoll(*this, ragdollTemplate, currentRagdoll,
                                                                       model ? &model->transform() : nullptr,
                                                                       SmallDynamicLayerNumber, ragdollStartVelocity);
    initedRagdoll = ragdoll;

    Engine::Transform* hips = ragdoll->transform().Find(HipsPath);
    if (IsInWater && hips) {
        auto* drowning = ragdoll->AddComponent<RagdollDrowning>();
        drowning->Init(hips, LastWaterHeight);
        // The event may run after the component is gone, so it holds a Ref and tests it. Without
        // the removal a pooled ragdoll would carry the drowning into its next use.
        Engine::Ref<RagdollDrowning> added(drowning);
        PoolManager::Instance().AddBeforeReturnEvent(
            ragdoll, Game::GlobalComponent::PoolEventProcessor::PoolEvent([added](Engine::GameObject*) {
                if (RagdollDrowning* d = added.Get()) Engine::DestroyImmediate(d);
            }));
    }

    if (w) {
        if (::RagdollWakeUper* wakeUperTemplate = RagdollWakeUper.Get())
            currentWakeUper =
                RagdollableHitEntity::StartWakeUper(*this, *ragdoll, hips, wakeUperTemplate->GetGameObject(), false);
        return;
    }
    // Reached only by ragdolls that cannot wake; the others returned above and get no destroy time
    // here.
    RagdollableHitEntity::FinishRagdoll(*ragdoll, hips, RagdollDestroyTime);
}

ENGINE_REGISTER(BaseStatusNPC, {});
ENGINE_REGISTER(HumanoidStatusNPC, {});

/*
 * Picks whom an armed humanoid NPC fights or flees, and turns that choice into movement and
 * attacks. Hits and sensors fill three target lists. SlowUpdate, driven by the physics step,
 * prunes them, picks the nearest target and leaves its decision in shared fields: enemyTarget,
 * attackEnemy, moveToDestination and the nav path. Update reads those fields every frame, asks the
 * weapon controller for an attack state, fires, then builds the move input and hands it to the
 * animation controller. Init must bind an NPC before any of this runs, and DeInit wipes what that
 * NPC left behind, because the controller is reused.
 */
#include "ai/smart_humanoid_controller.h"

#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "ai/smart_humanoid_weapon_controller.h"
#include "combat/ranged_weapon.h"
#include "core/game_manager.h"
#include "platform/log.h"
#include "player/animation_controller.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/ragdoll_status.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"
#include "vehicles/vehicle_status.h"
#include "world/pick_up_manager.h"
#include "world/sector_manager.h"

#include <algorithm>
#include <limits>

using Game::Enemy::DriverStatus;
using Game::Vehicle::DrivableVehicle;
using Game::Vehicle::VehicleStatus;
using Game::Weapons::WeaponArchetype;

namespace {

// Tiers are searched in this order, and a lower one is looked at only when the tier above gave no
// target. The number also tells AddStandIn which list to fill.
constexpr int kPersonalTier = 0;
constexpr int kPrimaryTier = 1;
constexpr int kSecondaryTier = 2;

bool Contains(const std::vector<Engine::Ref<HitEntity>>& list, const HitEntity* entity) {
    return std::any_of(list.begin(), list.end(),
                       [entity](const Engine::Ref<HitEntity>& r) { return r.Get() == entity; });
}

void Erase(std::vector<Engine::Ref<HitEntity>>& list, const HitEntity* entity) {
    std::erase_if(list, [entity](const Engine::Ref<HitEntity>& r) { return r.Get() == entity; });
}

void PruneDestroyed(std::vector<Engine::Ref<HitEntity>>& list) {
    std::erase_if(list, [](const Engine::Ref<HitEntity>& r) { return !r; });
}

// A missing self counts as NoneFaction, but other is dereferenced, so callers check it for null
// first.
Relations RelationOf(const HitEntity* self, const HitEntity* other) {
    return FactionsManager::Instance()->GetRelations(self ? self->Faction : Faction::NoneFaction, other->Faction);
}

HitEntity* CurrentPlayer() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    return access ? access->Player() : nullptr;
}

// A layer name that does not exist gives an empty mask, which matches nothing, instead of a shift
// by a negative count. Layer 9, for example, gives 1 << 9 = 512.
int MaskOf(const char* layerName) {
    int layer = Engine::LayerMask::NameToLayer(layerName);
    return layer >= 0 ? 1 << layer : 0;
}

}  // namespace

// ---------------------------------------------------------------- set-up

void SmartHumanoidController::Fields(Engine::FieldVisitor& v) {
    BaseControllerNPC::Fields(v);
    v.Field("DebugLog", DebugLog);
    v.Field("NPCActionType", NPCActionType);
    v.Field("WalkSpeed", WalkSpeed);
    v.Field("RunSpeed", RunSpeed);
    v.Field("SprintDurationTime", SprintDurationTime);
    v.Field("RangeAttackDistance", RangeAttackDistance);
    v.Field("MeleeWeaponDistance", MeleeWeaponDistance);
    v.Field("MeleeAttackDistance", MeleeAttackDistance);
    v.Field("IsFCKingManiac", IsFCKingManiac);
    v.Field("VehiclesAsTargets", VehiclesAsTargets);
    v.Field("AnimationController", AnimationController);
    v.Field("WeaponController", WeaponController);
    v.Field("AutoAimTrigger", AutoAimTrigger);
    v.Field("NavMeshAgent", NavMeshAgent);
}

void SmartHumanoidController::Awake() {
    velocityFilter.emplace(10, 1.0f);
    // Personal targets have a lower bar than sighted ones: anyone not Friendly qualifies, so a
    // neutral who hit this NPC is fought back.
    personaltargetsToAttackPredicate = [this](HitEntity* entity) {
        return entity && currentStatus && RelationOf(currentStatus.Get(), entity) != Relations::Friendly;
    };
    // Sighted entities must be Hostile, unless IsFCKingManiac widens this to everyone not
    // Friendly. The flag is read at each call, so a change in mid-life takes effect at the next
    // search.
    targetsToAttackPredicate = [this](HitEntity* entity) {
        if (!entity) return false;
        Relations relation = RelationOf(currentStatus.Get(), entity);
        return IsFCKingManiac ? relation != Relations::Friendly : relation == Relations::Hostile;
    };
    slowUpdateProc.emplace([this] { SlowUpdate(); }, SlowUpdatePeriod);
    VehicleLayerMask = MaskOf("BigDynamic");
    // Remembered because RunAwayFromTarget can clear the flag, and Init needs the starting value
    // back for the next NPC.
    templateIsFCKingManiac = IsFCKingManiac;
    // Room for a busy street from the start: a warm fight allocates nothing.
    for (auto* list : {&personalTargets, &targetInSightSensor, &secondaryTargetInSightSensor, &personalTargetsToAttack,
                       &targetsToAttack, &secondaryTargetsToAttack})
        list->reserve(16);
}

void SmartHumanoidController::FixedUpdate() {
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
}

// Binds this controller to one NPC. The status must be set before the events are hooked, and the
// weapon controller must be initialised before a weapon is chosen from it. Each handler added here
// has its removal in DeInit.
void SmartHumanoidController::Init(BaseNPC* controlledNPC) {
    BaseControllerNPC::Init(controlledNPC);
    if (SpecificNPCLinks* links = controlledNPC->SpecificNpcLinks.Get()) {
        NPCActionType = links->SmartActionType;
        SprintDurationTime = links->SmartSprintTime;
    }
    // A flight outside the sectors clears it on this copy: each life starts
    // with the template's temper.
    IsFCKingManiac = templateIsFCKingManiac;
    currentStatus = baseStatusNPC = controlledNPC->StatusNpc.Get();
    if (BaseStatusNPC* status = currentStatus.Get()) {
        status->OnHitEvent.Add(this, &SmartHumanoidController::AggroOnHitEvent);
        status->DiedEvent.Add(this, &SmartHumanoidController::DropGunOnDeath);
    }
    rootTransform = &controlledNPC->transform();
    if (SmartHumanoidAnimationController* animation = AnimationController.Get()) animation->Init(controlledNPC);
    if (Game::Enemy::SmartHumanoidWeaponController* weapons = WeaponController.Get()) weapons->Init(controlledNPC);
    // Melee reach is the starting value. It grows when a ranged weapon is activated or when
    // UpdateEnemyState finds one in hand.
    attackDistance = MeleeAttackDistance;
    SwitchOnComfortWeapon(RangeAttackDistance);
    if (Engine::Collider* trigger = AutoAimTrigger.Get()) trigger->SetEnabled(true);
    if (Engine::NavMeshAgent* agent = NavMeshAgent.Get()) agent->SetEnabled(true);
    // The fighter shoots from as far as its guns reach; with several, the last one listed sets it.
    if (Game::Enemy::SmartHumanoidWeaponController* weapons = WeaponController.Get())
        for (const auto& ref : weapons->Weapons)
            if (auto* gun = dynamic_cast<Game::Weapons::RangedWeapon*>(ref.Get());
                gun && gun->Archetype == Game::Weapons::WeaponArchetype::Ranged)
                RangeAttackDistance = gun->RangedFireDistanceNPC;
    bigDynamicLM = MaskOf("BigDynamic");
    smallDynamicLM = MaskOf("SmallDynamic");
}

// Undoes Init. The handlers are removed while currentStatus still points at the NPC; clearing the
// pointer first would leave this controller subscribed to a body it no longer drives.
void SmartHumanoidController::DeInit() {
    BaseStatusNPC* status = currentStatus.Get();
    // ResetSearchTimer is subscribed only by InitBackToDummyLogic, so changeOnDummy tells whether
    // there is anything to remove.
    if (changeOnDummy) {
        if (status) status->OnHitEvent.Remove(this, &SmartHumanoidController::ResetSearchTimer);
        BackToTargetSearching = 0;
        changeOnDummy = false;
    }
    if (status) {
        status->OnHitEvent.Remove(this, &SmartHumanoidController::AggroOnHitEvent);
        status->DiedEvent.Remove(this, &SmartHumanoidController::DropGunOnDeath);
    }
    currentStatus = nullptr;
    baseStatusNPC = nullptr;
    rootTransform = nullptr;
    previousAim = false;
    smoothAim = false;
    stashedMoveVector = Engine::Vector3::Zero();
    evadeTimer = 0;
    strafeTimer = 0;
    targetInSightSensor.clear();
    secondaryTargetInSightSensor.clear();
    // The copy goes to another NPC next: it must not bring this one's attackers.
    personalTargets.clear();
    enemyTarget = nullptr;
    attackEnemy = false;
    moveToDestination = false;
    SearchingStartTime = 0;
    currentActionState = ActionState::None;
    if (SmartHumanoidAnimationController* animation = AnimationController.Get()) animation->DeInit();
    if (Game::Enemy::SmartHumanoidWeaponController* weapons = WeaponController.Get()) weapons->DeInit();
    if (Engine::Collider* trigger = AutoAimTrigger.Get()) trigger->SetEnabled(false);
    if (Engine::NavMeshAgent* agent = NavMeshAgent.Get()) agent->SetEnabled(false);
    path.ClearCorners();
    BaseControllerNPC::DeInit();
}

// Arms the return to the quiet controller: after BackToTargetSearchingTime without a target,
// SlowUpdate starts SearchForTarget. The changeOnDummy guard keeps a second call from subscribing
// the handler twice. Each hit restarts the wait.
void SmartHumanoidController::InitBackToDummyLogic() {
    if (!isInited || changeOnDummy) return;
    if (BaseStatusNPC* status = currentStatus.Get())
        status->OnHitEvent.Add(this, &SmartHumanoidController::ResetSearchTimer);
    changeOnDummy = true;
    BackToTargetSearching = BackToTargetSearchingTime;
}

// ---------------------------------------------------------------- target lists

void SmartHumanoidController::AddPersonalTarget(HitEntity* entity) {
    // The entity goes into the sight list as well, so it remains a candidate there under the
    // stricter sight rule even when the personal tier yields nothing.
    if (!isInited || !entity) return;
    if (RelationOf(currentStatus.Get(), entity) == Relations::Friendly) return;
    if (!Contains(personalTargets, entity)) personalTargets.emplace_back(entity);
    AddTarget(entity, false);
}

void SmartHumanoidController::AddTarget(HitEntity* entity, bool toSecondary) {
    if (!isInited || !entity) return;
    if (RelationOf(currentStatus.Get(), entity) == Relations::Friendly) return;
    if (entity == currentStatus.Get()) return;
    // Anything hanging under the NPC's own body is refused, so it cannot pick a part of itself as
    // an enemy.
    if (Engine::Transform* root = rootTransform.Get(); root && entity->transform().IsChildOf(root)) return;
    auto& list = toSecondary ? secondaryTargetInSightSensor : targetInSightSensor;
    if (!Contains(list, entity)) list.emplace_back(entity);
}

void SmartHumanoidController::RemoveTarget(HitEntity* entity, bool fromSighnLine) {
    if (!isInited || !entity) return;
    // The player is never forgotten because he left the sight trigger.
    if (fromSighnLine && entity == CurrentPlayer()) return;
    // While the NPC is running away the primary list keeps the entity, so a pursuer who drops out
    // of sight still counts as a reason to run. The secondary list has no such exception.
    if (currentActionState != ActionState::RunOut) Erase(targetInSightSensor, entity);
    Erase(secondaryTargetInSightSensor, entity);
}

// Unlike RemoveTarget, this ignores both the player exception and the flight state. It leaves the
// scratch lists alone, which is what lets ChooseFromTier call it while walking one of them.
void SmartHumanoidController::RemoveEverywhere(HitEntity* entity) {
    Erase(personalTargets, entity);
    Erase(targetInSightSensor, entity);
    Erase(secondaryTargetInSightSensor, entity);
}

// The flags only accumulate here. ProceedMove clears them after use, so a sensor has to report
// again for an obstacle to count in a later frame.
void SmartHumanoidController::UpdateSensorInfo(HumanoidSensorType type) {
    switch (type) {
    case HumanoidSensorType::Front: frontBlocked = true; break;
    case HumanoidSensorType::Right: rightBlocked = true; break;
    case HumanoidSensorType::Left: leftBlocked = true; break;
    }
}

// Being hit is what makes a target personal. AddPersonalTarget drops a null or friendly disturber.
void SmartHumanoidController::AggroOnHitEvent(HitEntity* disturber) { AddPersonalTarget(disturber); }

void SmartHumanoidController::ResetSearchTimer(HitEntity*) { BackToTargetSearching = BackToTargetSearchingTime; }

// ---------------------------------------------------------------- weapons

bool SmartHumanoidController::CurrentWeaponIs(WeaponArchetype archetype) const {
    const Game::Enemy::SmartHumanoidWeaponController* weapons = WeaponController.Get();
    const Game::Weapons::Weapon* weapon = weapons ? weapons->CurrentWeapon() : nullptr;
    return weapon && weapon->Archetype == archetype;
}

// Returns false when there is no weapon controller or the activation fails. Callers change
// attackDistance only on true, so the distance stays matched to the weapon in hand.
bool SmartHumanoidController::ChangeWeaponType(WeaponArchetype archetype) {
    Game::Enemy::SmartHumanoidWeaponController* weapons = WeaponController.Get();
    return weapons && weapons->ActivateWeaponByType(archetype);
}

// Picks the weapon for a plain, not squared, distance. With MeleeWeaponDistance 3 and
// RangeAttackDistance 15, a range of 8 asks for a ranged weapon and 2 for melee, while 20 or
// exactly 3 keeps the current one. The check of the weapon in hand avoids activating the same type
// again.
void SmartHumanoidController::SwitchOnComfortWeapon(float range) {
    if (MeleeWeaponDistance < range && range < RangeAttackDistance && !CurrentWeaponIs(WeaponArchetype::Ranged)) {
        if (ChangeWeaponType(WeaponArchetype::Ranged)) attackDistance = RangeAttackDistance;
    } else if (range < MeleeWeaponDistance && !CurrentWeaponIs(WeaponArchetype::Melee)) {
        if (ChangeWeaponType(WeaponArchetype::Melee)) {
            attackDistance = MeleeAttackDistance;
            // Without this, the next UpdateAttack would see the aim end and hold the aiming pose
            // for AimDelay with a melee weapon in hand.
            previousAim = false;
        }
    }
}

// Leaves loot beside the body, one unit to its left. In the transformers game only a transformer
// drops something, and it is energy; in the other mode bullets of the held gun's ammo type drop,
// and a melee fighter leaves nothing here.
void SmartHumanoidController::DropGunOnDeath() {
    BaseStatusNPC* status = currentStatus.Get();
    PickUpManager* pickUps = PickUpManager::Instance();
    if (!status || !pickUps) return;
    const Engine::Transform& t = status->transform();
    Engine::Vector3 at = t.Position() - t.Right();
    bool transformersGame = Game::GlobalComponent::GameManager::IsTransformersGame;
    if (status->isTransformer && transformersGame) {
        pickUps->GenerateEnergyOnPoint(at, status->Loot());
        return;
    }
    const Game::Enemy::SmartHumanoidWeaponController* weapons = WeaponController.Get();
    const Game::Weapons::Weapon* weapon = weapons ? weapons->CurrentWeapon() : nullptr;
    if (!transformersGame && weapon && weapon->Archetype == WeaponArchetype::Ranged)
        pickUps->GenerateBulletsOnPoint(at, weapon->AmmoType, status->Loot());
}

// ---------------------------------------------------------------- decisions

Engine::Vector3 SmartHumanoidController::NpcPosition() const {
    const Engine::Transform* root = rootTransform.Get();
    return root ? root->Position() : transform().Position();
}

void SmartHumanoidController::Talk(PhraseType type) {
    if (BaseNPC* npc = currentControlledNpc.Get()) npc->TryTalk(type);
}

// One decision pass. Both action flags start false, so each branch has to ask again for movement
// or attack; an order from the previous pass does not linger.
void SmartHumanoidController::SlowUpdate() {
    if (!isInited || !currentStatus) return;
    enemyTarget = FindNearesEnemyTarget(rangeToNearestTarget);
    attackEnemy = moveToDestination = false;
    HitEntity* target = enemyTarget.Get();
    if (DebugLog && target) Engine::Debug::Log("tagetName: " + target->gameObject().Name());
    if (target) {
        // Having a target refills the wait, so the countdown to searching starts from the last
        // pass that saw one.
        BackToTargetSearching = BackToTargetSearchingTime;
        switch (NPCActionType) {
        case ActionType::Coward: RunAwayFromTarget(target); break;
        case ActionType::Neutral: {
            const CharacterStat& health = currentStatus->Health;
            // A neutral NPC fights above 30% health and flees at or below it: with Max 100, 31
            // fights and 30 runs.
            if (health.Current > 0.3f * health.Max)
                UpdateEnemyState(rangeToNearestTarget);
            else
                RunAwayFromTarget(target);
            break;
        }
        case ActionType::Agressive: UpdateEnemyState(rangeToNearestTarget); break;
        }
        return;
    }
    // The wait has run out and the return to the quiet controller is armed, so the NPC wanders
    // until SearchForTarget gives up. When it is not armed, the NPC just falls through to the idle
    // or lost-target handling.
    if (changeOnDummy && BackToTargetSearching <= 0) {
        SearchForTarget();
        return;
    }
    // Counted down by the physics step, not by the period: the wait is
    // specified in runs of the step.
    if (BackToTargetSearching > 0) BackToTargetSearching -= Engine::Time::DeltaTime();
    if (currentActionState == ActionState::Enemy)
        UpdateEnemyLostState();
    else
        currentActionState = ActionState::None;
}

// Measures to the nearest point of the collider's bounds, so a long vehicle counts as close when
// its side is close, even if its centre is far away. The entity must not be null.
Engine::Vector3 SmartHumanoidController::TargetPoint(HitEntity* entity) const {
    Engine::Vector3 from = NpcPosition();
    if (Engine::Collider* collider = entity->MainCollider.Get()) return collider->ClosestPointOnBounds(from);
    return entity->transform().Position();
}

void SmartHumanoidController::AddStandIn(int tier) {
    PlayerManager* players = PlayerManager::Instance();
    HitEntity* standIn = players ? players->PlayerAsTarget() : nullptr;
    if (!standIn) return;
    if (tier == kPersonalTier)
        AddPersonalTarget(standIn);
    else
        AddTarget(standIn, tier == kSecondaryTier);
}

// Finds the nearest living candidate of one tier. The range is a squared distance, both in and
// out, and choice and range change only when something nearer is found. Candidates 3 and 5 units
// away compare as 9 and 25, so the first stays; on a tie the earlier entry wins.
bool SmartHumanoidController::ChooseFromTier(std::vector<Engine::Ref<HitEntity>>& candidates, int tier,
                                             HitEntity*& choice, float& range) {
    Engine::Vector3 position = NpcPosition();
    HitEntity* player = CurrentPlayer();
    bool chosen = false;
    // The scratch copy is walked: the lists themselves change on the way.
    for (const Engine::Ref<HitEntity>& ref : candidates) {
        HitEntity* candidate = ref.Get();
        if (!candidate) continue;
        if (!candidate->IsActiveAndEnabled()) {
            bool standsForPlayer = candidate == player;
            if (auto* driver = dynamic_cast<DriverStatus*>(candidate); driver && driver->IsPlayer())
                standsForPlayer = true;
            if (tier == kPersonalTier)
                if (auto* ragdoll = dynamic_cast<RagdollStatus*>(candidate))
                    if (RagdollWakeUper* wakeUper = ragdoll->wakeUper.Get())
                        if (Engine::GameObject* main = wakeUper->mainObject.Get(); main && main->GetComponent<Player>())
                            standsForPlayer = true;
            if (standsForPlayer) AddStandIn(tier);
            PlayerManager* players = PlayerManager::Instance();
            // The player's body is inactive for a moment while he enters or leaves a vehicle.
            // Keeping him in the lists then means the NPC does not forget him over the transition.
            bool gettingInOrOut = candidate == player && players && players->IsGettingInOrOut();
            if (!gettingInOrOut) RemoveEverywhere(candidate);
        }
        // The dead are dropped here, so a killed target makes room for the next one without
        // waiting for its object to be destroyed.
        if (candidate->IsDead()) {
            RemoveEverywhere(candidate);
            continue;
        }
        float distance = (TargetPoint(candidate) - position).SqrMagnitude();
        if (distance < range) {
            range = distance;
            choice = candidate;
            chosen = true;
        }
    }
    return chosen;
}

// Returns the target or null and writes its squared distance to range, which stays infinite when
// nobody qualifies. Destroyed entries are pruned first, so the emptiness test and the filters see
// only live references.
HitEntity* SmartHumanoidController::FindNearesEnemyTarget(float& range) {
    range = std::numeric_limits<float>::infinity();
    PruneDestroyed(personalTargets);
    PruneDestroyed(targetInSightSensor);
    PruneDestroyed(secondaryTargetInSightSensor);
    if (personalTargets.empty() && targetInSightSensor.empty() && secondaryTargetInSightSensor.empty()) {
        if (DebugLog) Engine::Debug::Log("Around not a soul");
        return nullptr;
    }
    auto filter = [](const std::vector<Engine::Ref<HitEntity>>& from, std::vector<Engine::Ref<HitEntity>>& to,
                     const std::function<bool(HitEntity*)>& accept) {
        to.clear();
        for (const auto& ref : from)
            if (accept(ref.Get())) to.push_back(ref);
    };
    HitEntity* choice = nullptr;
    filter(personalTargets, personalTargetsToAttack, personaltargetsToAttackPredicate);
    if (!ChooseFromTier(personalTargetsToAttack, kPersonalTier, choice, range)) {
        filter(targetInSightSensor, targetsToAttack, targetsToAttackPredicate);
        if (!ChooseFromTier(targetsToAttack, kPrimaryTier, choice, range)) {
            filter(secondaryTargetInSightSensor, secondaryTargetsToAttack, targetsToAttackPredicate);
            ChooseFromTier(secondaryTargetsToAttack, kSecondaryTier, choice, range);
        }
    }
    // A driver in an armoured vehicle, or one faced with a melee weapon, is replaced by the
    // vehicle's status, so the attack goes at the hull. With no choice the cast gives null and the
    // step is skipped.
    if (auto* driver = dynamic_cast<DriverStatus*>(choice)) {
        bool holdsMelee = CurrentWeaponIs(WeaponArchetype::Melee);
        if (driver->InArmoredVehicle() || holdsMelee) {
            DrivableVehicle* vehicle = driver->GetComponentInParent<DrivableVehicle>();
            if (VehicleStatus* status = vehicle ? vehicle->GetVehicleStatus() : nullptr) {
                choice = status;
                // The hull can be nearer than the driver inside it, so the smaller squared
                // distance is kept for the attack checks.
                range = std::min(range, (TargetPoint(status) - NpcPosition()).SqrMagnitude());
            }
        }
    }
    if (DebugLog)
        Engine::Debug::Log(choice ? "Chose to " + choice->gameObject().Name()
                                  : std::string("Didn't find a suitable target"));
    // Clearing drops the references but keeps the reserved capacity, so the next search can refill
    // these lists without allocating.
    personalTargetsToAttack.clear();
    targetsToAttack.clear();
    secondaryTargetsToAttack.clear();
    return choice;
}

// Gives the walkable point for reaching an entity. The ray starts one unit above its position, so
// a floor level with its feet is still below the origin. If a vehicle is underneath, the answer is
// the point of that vehicle nearest the NPC, since the ground beneath it cannot be reached.
Engine::Vector3 SmartHumanoidController::ProjectionOnGround(HitEntity* entity, float maxDistance) const {
    Engine::Vector3 origin = entity->transform().Position() + Engine::Vector3::Up();
    Engine::RaycastHit hit;
    if (VehicleLayerMask != 0 &&
        Engine::Physics::Raycast(origin, Engine::Vector3::Down(), hit, maxDistance, VehicleLayerMask))
        if (hit.collider && hit.collider->GetGameObject()->GetComponent<VehicleStatus>())
            return hit.collider->ClosestPoint(NpcPosition());
    int obstacles = Engine::Physics::DefaultRaycastLayers;
    if (Player* player =
            PlayerInteractionsManager::Instance() ? PlayerInteractionsManager::Instance()->Player() : nullptr)
        if (::AnimationController* body = player->animController.Get()) obstacles = body->ObstaclesLayerMask();
    if (Engine::Physics::Raycast(origin, Engine::Vector3::Down(), hit, maxDistance, obstacles)) return hit.point;
    // Nothing below the target (it flies over the void): its own position,
    // never the world's origin.
    return entity->transform().Position();
}

// True when nothing in the mask lies between the two shoot points. The layer of a vehicle, driver
// or ragdoll target is taken out of the mask first; otherwise the target's own colliders would
// block the line. Other objects on that layer stop blocking too.
bool SmartHumanoidController::TargetInSightLine(HitEntity* entity) const {
    if (!entity || !currentStatus) return false;
    const SmartHumanoidAnimationController* animation = AnimationController.Get();
    int mask = animation ? animation->GroundLayerMask : Engine::Physics::DefaultRaycastLayers;
    if (dynamic_cast<VehicleStatus*>(entity) || dynamic_cast<DriverStatus*>(entity)) mask &= ~bigDynamicLM;
    if (dynamic_cast<RagdollStatus*>(entity)) mask &= ~smallDynamicLM;
    Engine::Vector3 from = NpcPosition() + currentStatus->NPCShootVectorOffset();
    Engine::Vector3 to = entity->transform().Position() + entity->NPCShootVectorOffset();
    return !Engine::Physics::Linecast(from, to, mask);
}

// Fills path without giving it to the agent; SetNavMeshPath does that. The agent is synced to its
// owner before the mesh test, so the test and the path start from where the body is now.
bool SmartHumanoidController::CalculatePathToPoint(Engine::Vector3 point) {
    Engine::NavMeshAgent* agent = NavMeshAgent.Get();
    if (!agent || !agent->IsActiveAndEnabled()) return false;
    agent->SyncToOwner();
    if (!agent->IsOnNavMesh()) return false;
    return agent->CalculatePath(point, path);
}

void SmartHumanoidController::SetNavMeshPath() {
    if (Engine::NavMeshAgent* agent = NavMeshAgent.Get()) agent->SetPath(path);
    moveToDestination = true;
    moveSpeed = RunSpeed;
}

// Handles a fight with a target in reach of the senses. sqrRange is squared and enemyTarget must
// be set. The order matters: the switch of weapon can change attackDistance, and the attack test
// below relies on the new value.
void SmartHumanoidController::UpdateEnemyState(float sqrRange) {
    HitEntity* target = enemyTarget.Get();
    float now = Engine::Time::UnscaledTime();
    // The raycasts are repeated only when more than one frame's time has passed since the last
    // projection; a call within that time reuses the stored point.
    if (now - targetUpdateTime > Engine::Time::UnscaledDeltaTime()) {
        targetGroundProjectionPosition = ProjectionOnGround(target, Engine::Mathf::Infinity);
        targetUpdateTime = now;
    }
    enemyTargetPosition = targetGroundProjectionPosition;
    // The height above the projected ground is squared, and so is the scale of FlyingCheckHigh: a
    // target 4 units up gives 16.
    float h2 = (target->transform().Position() - targetGroundProjectionPosition).SqrMagnitude();
    bool flying = h2 >= FlyingCheckHigh;
    if (CurrentWeaponIs(WeaponArchetype::Ranged))
        attackDistance = flying ? AirAttackDistanceCounter * RangeAttackDistance : RangeAttackDistance;
    // A flying target is approached from below only if its height is within reach. With
    // attackDistance 10, a height of 8 gives 64 <= 100 and the NPC runs there, while 12 gives 144
    // and it stays put.
    if (CalculatePathToPoint(enemyTargetPosition) && (!flying || h2 <= attackDistance * attackDistance))
        SetNavMeshPath();
    else
        moveToDestination = false;
    SwitchOnComfortWeapon((TargetPoint(target) - NpcPosition()).Magnitude());
    if (attackDistance * attackDistance > sqrRange && TargetInSightLine(target)) {
        const Engine::NavMeshAgent* agent = NavMeshAgent.Get();
        // When the agent's next corner is almost the destination, the path has no more bends, so
        // the way to the target is open. An airborne target needs no such path to be attacked.
        bool straightRun = agent && agent->HasPath() &&
                           (agent->SteeringTarget() - agent->Destination()).SqrMagnitude() < TargetCornersError;
        attackEnemy = flying || straightRun;
        float follow = FollowDistance();
        // Close enough and able to attack, the NPC stops to fight; between the follow and attack
        // distances it attacks while still closing in.
        if (follow * follow > sqrRange && attackEnemy) moveToDestination = false;
        Talk(PhraseType::Attack);
    } else {
        Talk(PhraseType::Alarm);
    }
    currentActionState = ActionState::Enemy;
}

// Keeps running to the last known ground point of the lost target, on the path the agent already
// has, and turns idle within one unit of it.
void SmartHumanoidController::UpdateEnemyLostState() {
    if ((NpcPosition() - enemyTargetPosition).SqrMagnitude() > 1) {
        moveToDestination = true;
        moveSpeed = RunSpeed;
    } else {
        currentActionState = ActionState::None;
    }
}

// Wanders in short steps until BackToDummyTime has passed, then hands the NPC to its quiet
// controller. A SearchingStartTime of zero means no search is running, so it is reset before the
// handover.
void SmartHumanoidController::SearchForTarget() {
    float now = Engine::Time::TimeSinceStart();
    if (SearchingStartTime == 0) SearchingStartTime = now;
    if (now - SearchingStartTime >= BackToDummyTime) {
        SearchingStartTime = 0;
        // This controller is de-initialised and pooled in the call.
        if (BaseNPC* npc = currentControlledNpc.Get()) npc->ChangeController(npc->QuietControllerType);
        return;
    }
    // The step is up to one unit along each horizontal axis at the current height. If no path is
    // found the NPC stands still until the next pass.
    Engine::Vector3 point =
        NpcPosition() + Engine::Vector3(Engine::Random::Range(-1.0f, 1.0f), 0, Engine::Random::Range(-1.0f, 1.0f));
    if (CalculatePathToPoint(point)) SetNavMeshPath();
}

// Runs from the target while inside an active sector; with no sector manager, everywhere counts as
// inside. Outside, it calms down to walking speed and gives up its maniac temper. The start time
// is taken only on entering the flight, since a renewal at each pass would make the sprint
// endless.
void SmartHumanoidController::RunAwayFromTarget(HitEntity* target) {
    float now = Engine::Time::TimeSinceStart();
    if (currentActionState != ActionState::RunOut) {
        startRunTime = now;
        Talk(PhraseType::RunOut);
    }
    SectorManager* sectors = SectorManager::InstanceOrNull();
    if (!sectors || sectors->IsInActiveSector(NpcPosition())) {
        previousAim = false;
        moveToDestination = true;
        // The sprint is a limited boost: with RunSpeed 5, a counter of 1.5 and a duration of 4
        // seconds, the speed is 7.5 at first and 5 from the fourth second on.
        moveSpeed = RunSpeed * (now - startRunTime < SprintDurationTime ? RunOutSpeedCounter : 1);
        currentActionState = ActionState::RunOut;
        return;
    }
    RemoveTarget(target, false);
    IsFCKingManiac = false;
    moveSpeed = WalkSpeed;
}

// ---------------------------------------------------------------- every frame

void SmartHumanoidController::Update() {
    SmartHumanoidAnimationController* animation = AnimationController.Get();
    if (!isInited || !animation || animation->CantMove()) return;
    // Holds the controller at its parent's origin and orientation, cancelling any drift of its
    // local transform before positions are used.
    transform().SetLocalPosition(Engine::Vector3::Zero());
    transform().SetLocalRotation(Engine::Quaternion::Identity());
    // The attack state comes first, because UpdateAttack adjusts its aim and ProceedMove then
    // passes the adjusted state to the animation.
    if (Game::Enemy::SmartHumanoidWeaponController* weapons = WeaponController.Get())
        currentAttackState = weapons->UpdateAttackState(attackEnemy);
    else
        currentAttackState = Game::Weapons::AttackState{};
    UpdateAttack();
    ProceedMove();
}

void SmartHumanoidController::UpdateAttack() {
    float now = Engine::Time::TimeSinceStart();
    bool aim = currentAttackState.Aim;
    if (previousAim && !aim) {
        lastAimTime = now;
        smoothAim = true;
    }
    // Holds the aim for AimDelay after the weapon stops asking for it, so short gaps do not make
    // the pose flicker. If the aim ends at 10 s with a delay of 0.5, it shows until 10.5.
    if (smoothAim) {
        if (now < lastAimTime + AimDelay)
            currentAttackState.Aim = true;
        else
            smoothAim = false;
    }
    // Stores the aim as the weapon reported it, not the held one. Storing the held value would
    // look like a fresh end of aiming in every frame and keep restarting the delay.
    previousAim = aim;
    // Refilled in each frame a friend is in the way, so the sidestep lasts StrafeTime beyond the
    // last such frame.
    if (currentAttackState.RangedAttackState == Game::Weapons::RangedAttackState::ShootInFriendly)
        strafeTimer = StrafeTime;
    Game::Enemy::SmartHumanoidWeaponController* weapons = WeaponController.Get();
    // An empty gun is swapped for melee whatever the distance. If no melee weapon can be
    // activated, the gun and its attack distance stay.
    if (weapons && CurrentWeaponIs(WeaponArchetype::Ranged) && !weapons->CheckCurrentWeaponAmmoExist())
        if (ChangeWeaponType(WeaponArchetype::Melee)) {
            attackDistance = MeleeAttackDistance;
            previousAim = false;
        }
    if (currentAttackState.CanAttack && weapons) {
        weapons->Attack(enemyTarget.Get());
        if (DebugLog && enemyTarget) Engine::Debug::Log("Attack: " + enemyTarget->gameObject().Name());
    }
}

// Filters only the horizontal part, packing x and z into a 2D sample, and returns a flat
// direction. Slopes and height differences therefore do not tilt the movement, and speed has to be
// applied by the caller.
Engine::Vector3 SmartHumanoidController::SmoothVelocityVector(Engine::Vector3 v) {
    velocityFilter->AddSample(Engine::Vector2(v.x, v.z));
    Engine::Vector2 f = velocityFilter->GetValue();
    return Engine::Vector3(f.x, 0, f.y).Normalized();
}

// Steers round obstacles and sticks to the detour for a while. Until evadeTimer runs out, the
// stashed direction replaces the wanted one; without it the NPC would turn back into the obstacle
// as soon as the front sensor went clear. A zero stash means none is held.
Engine::Vector3 SmartHumanoidController::CalculateMoveVectorWithObstaclesAvoid(Engine::Vector3 v, bool resetEvade,
                                                                               float evadeTime) {
    if (evadeTimer > 0) {
        if (stashedMoveVector == Engine::Vector3::Zero())
            stashedMoveVector = v;
        else
            v = stashedMoveVector;
        if (resetEvade) {
            evadeTimer -= Engine::Time::DeltaTime();
            if (evadeTimer <= 0) {
                evadeTimer = 0;
                stashedMoveVector = Engine::Vector3::Zero();
            }
        }
    }
    if (frontBlocked) {
        Engine::Vector3 right = rootTransform ? rootTransform->Right() : transform().Right();
        // Left is taken only if the right alone is blocked; in the other cases, both sides blocked
        // included, it goes right. Heading (0,0,1) with right (1,0,0) becomes about (0.71,0,0.71).
        // If still blocked in the next frame, the stash is bent again to about (0.92,0,0.38), so
        // the turn sharpens until the way is clear.
        if (rightBlocked && !leftBlocked)
            v -= right;
        else
            v += right;
        v = v.Normalized();
        evadeTimer = evadeTime;
        stashedMoveVector = v;
    }
    return v;
}

// Builds the frame's input for the animation controller. It needs the root transform from Init and
// an animation controller, which Update checks. Later steps override earlier ones: flight replaces
// the path direction, and a sidestep replaces both.
void SmartHumanoidController::ProceedMove() {
    const Engine::Vector3 up = Engine::Vector3::Up();
    Engine::Transform& root = *rootTransform;
    Engine::Vector3 position = root.Position();
    Engine::Vector3 moveVector;
    Engine::Vector3 lookPoint;
    float targetSpeed = 0;
    float strafe = 0;
    float dt = Engine::Time::DeltaTime();
    HitEntity* target = enemyTarget.Get();
    Engine::NavMeshAgent* agent = NavMeshAgent.Get();
    if (moveToDestination) {
        if (agent && agent->HasPath()) {
            moveVector = SmoothVelocityVector(agent->SteeringTarget() - position);
            // Avoidance is skipped during an attack, so a detour does not turn the fighter away
            // from its target.
            if (!attackEnemy) moveVector = CalculateMoveVectorWithObstaclesAvoid(moveVector, true, EvadeTime);
            targetSpeed = moveSpeed;
            lookPoint = position + moveVector + up * TargetHeightOffset;
        } else {
            lookPoint = position + root.Forward() + up * TargetHeightOffset;
        }
        // Fleeing ignores the path's direction and heads straight away from the target, with
        // obstacle avoidance and its own evade time.
        if (currentActionState == ActionState::RunOut && target) {
            moveVector = CalculateMoveVectorWithObstaclesAvoid(
                SmoothVelocityVector(position - target->transform().Position()), true, RunOutEvadeTime);
            targetSpeed = moveSpeed;
            lookPoint = position + moveVector + up * TargetHeightOffset;
        }
    } else {
        if (agent && agent->IsActiveAndEnabled() && agent->IsOnNavMesh()) agent->Stop();
        lookPoint = enemyTargetPosition + up * TargetHeightOffset;
        if (target) {
            moveVector = (enemyTargetPosition - position).Normalized();
            // A tiny speed keeps a direction in CamMove, enough to turn towards the target, while
            // targetSpeed stays zero and the NPC does not walk.
            moveSpeed = 0.01f;
        }
    }
    if (strafeTimer > 0) {
        // A friend in the line of fire: step to the right while still facing the target.
        moveVector = (enemyTargetPosition - position).Normalized();
        strafe = 1;
        strafeTimer -= dt;
    }
    // Eases the forward amount towards its goal to avoid jumps in the animation. From 0 towards 5
    // with LerpMult * dt at 0.1, the first frame gives 0.5 and the second 0.95.
    smoothedSpeed = Engine::Mathf::Lerp(smoothedSpeed, targetSpeed, LerpMult * dt);
    input.CamMove = moveVector * moveSpeed;
    input.InputMove = Engine::Vector3(strafe, smoothedSpeed, 0);
    input.LookPos = lookPoint;
    input.SmoothAimRotation = true;
    input.AimTurn = true;
    input.AttackState = currentAttackState;
    AnimationController->Move(input);
    // Sensor reports count for one frame only. Left set, they would keep the NPC evading an
    // obstacle it has already passed.
    frontBlocked = rightBlocked = leftBlocked = false;
}

ENGINE_REGISTER(SmartHumanoidController, {});

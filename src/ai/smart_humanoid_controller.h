// The fighter among the exchangeable NPC controllers: it keeps the targets
// that its sight trigger, hits and alarms bring, picks the nearest valid one
// twice a second, and by temperament chases and attacks it or runs away;
// once no target is left for long enough the NPC calms down again.
#pragma once

#include "ai/base_npc.h"
#include "ai/smart_humanoid_animation_controller.h"
#include "combat/weapon.h"
#include "core/slow_update_proc.h"
#include "platform/navigation.h"
#include "player/hit_entity.h"
#include "player/input_filter.h"

#include <functional>
#include <optional>
#include <vector>

class HitEntity;
class BaseStatusNPC;

namespace Game::Enemy {
class SmartHumanoidWeaponController;
}

// The underlying type and each number are spelled out, so inserting or reordering names cannot
// silently shift a value that is stored or compared as an int32_t.
enum class ActionState : int32_t { None = 0, Waypoints = 1, Enemy = 2, RunOut = 3 };
enum class HumanoidSensorType : int32_t { Front = 0, Right = 1, Left = 2 };

// Target knowledge sits in three tiers (personal, in sight, secondary), each with a sight or
// memory list and a matching list of those to attack. One entity at a time is the enemyTarget.
// Decisions come only every SlowUpdatePeriod, so the private fields carry the last decision across
// the frames in between. Changing when a field is written therefore affects several frames, not
// one.
class SmartHumanoidController : public BaseControllerNPC {
public:
    static constexpr float TargetHeightOffset = 1.4f;
    static constexpr float LerpMult = 2;
    static constexpr float RunOutSpeedCounter = 2.5f;
    static constexpr float TargetCornersError = 1;
    static constexpr float AimDelay = 2;
    static constexpr float StrafeTime = 1;
    static constexpr float BackToTargetSearchingTime = 0.5f;
    static constexpr float BackToDummyTime = 3;
    static constexpr float EvadeTime = 1;
    static constexpr float RunOutEvadeTime = 5;
    static constexpr float AirAttackDistanceCounter = 2;
    static constexpr float SlowUpdatePeriod = 0.5f;
    static constexpr float FlyingCheckHigh = 1;

    bool DebugLog = false;
    ActionType NPCActionType = ActionType::Agressive;
    float WalkSpeed = 0.5f;
    float RunSpeed = 1;
    float SprintDurationTime = 2;
    float RangeAttackDistance = 15;
    float MeleeWeaponDistance = 2;
    float MeleeAttackDistance = 3.4f;
    bool IsFCKingManiac = false;
    bool VehiclesAsTargets = false;
    Engine::Ref<SmartHumanoidAnimationController> AnimationController;
    // The animation hooks reach the weapons through this reference: they take the NPC's current
    // controller, cast it to this class and read WeaponController. While it is null they find no
    // weapons, and shots and strikes do not happen.
    Engine::Ref<Game::Enemy::SmartHumanoidWeaponController> WeaponController;
    Engine::Ref<Engine::Collider> AutoAimTrigger;
    Engine::Ref<Engine::NavMeshAgent> NavMeshAgent;

    // The wait before searching once no target is left, in physics steps' time.
    float BackToTargetSearching = 0;
    float SearchingStartTime = 0;
    bool frontBlocked = false;
    bool rightBlocked = false;
    bool leftBlocked = false;

    void Awake() override;
    void FixedUpdate() override;
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;

    // The object is reused through a pool, so one instance can serve several NPCs in turn. A new
    // field that changes during a fight needs its starting value again here or in DeInit, because
    // the initializers below run only at construction.
    void Init(BaseNPC* controlledNPC) override;
    void DeInit() override;

    // Arms the way back to the quiet controller (once per life of the controller).
    void InitBackToDummyLogic();
    void AddPersonalTarget(HitEntity* entity);
    void AddTarget(HitEntity* entity, bool toSecondary);
    void RemoveTarget(HitEntity* entity, bool fromSighnLine);
    void UpdateSensorInfo(HumanoidSensorType type);
    // Keeps the stopping point two units inside the attack distance: 15 gives 13 and 3.4 gives
    // 1.4. Before attackDistance is set it is 0 and the result is -2, so callers must cope with a
    // negative value.
    float FollowDistance() const { return attackDistance - 2; }
    void SwitchOnComfortWeapon(float range);

    // The decision step, run every SlowUpdatePeriod from the physics step.
    void SlowUpdate();
    // The chosen entity is the return value and its range travels through the reference, so the
    // caller must pass a variable of its own.
    HitEntity* FindNearesEnemyTarget(float& range);
    bool TargetInSightLine(HitEntity* entity) const;
    Engine::Vector3 ProjectionOnGround(HitEntity* entity, float maxDistance) const;

    // Read by tests and tools.
    ActionState CurrentActionState() const { return currentActionState; }
    // Can be null, since the reference starts empty; check it before use.
    HitEntity* EnemyTarget() const { return enemyTarget.Get(); }
    bool AttackEnemy() const { return attackEnemy; }
    bool MoveToDestination() const { return moveToDestination; }
    float MoveSpeed() const { return moveSpeed; }
    float AttackDistance() const { return attackDistance; }
    bool ChangeOnDummy() const { return changeOnDummy; }
    // This and the next two list getters return the live vector, not a copy. Adding or removing a
    // target while walking it can invalidate the iterators.
    const std::vector<Engine::Ref<HitEntity>>& PersonalTargets() const { return personalTargets; }
    const std::vector<Engine::Ref<HitEntity>>& TargetInSightSensor() const { return targetInSightSensor; }
    const std::vector<Engine::Ref<HitEntity>>& SecondaryTargetInSightSensor() const {
        return secondaryTargetInSightSensor;
    }
    const SmartHumanoidAnimationController::Input& LastInput() const { return input; }

private:
    void AggroOnHitEvent(HitEntity* disturber);
    void ResetSearchTimer(HitEntity* disturber);
    void DropGunOnDeath();
    bool ChangeWeaponType(Game::Weapons::WeaponArchetype archetype);
    bool CurrentWeaponIs(Game::Weapons::WeaponArchetype archetype) const;
    void UpdateEnemyState(float sqrRange);
    void UpdateEnemyLostState();
    void SearchForTarget();
    void RunAwayFromTarget(HitEntity* target);
    bool CalculatePathToPoint(Engine::Vector3 point);
    void SetNavMeshPath();
    void UpdateAttack();
    void ProceedMove();
    Engine::Vector3 SmoothVelocityVector(Engine::Vector3 v);
    Engine::Vector3 CalculateMoveVectorWithObstaclesAvoid(Engine::Vector3 v, bool resetEvade, float evadeTime);
    Engine::Vector3 TargetPoint(HitEntity* entity) const;
    // Walks one tier's candidates; true when one was chosen.
    bool ChooseFromTier(std::vector<Engine::Ref<HitEntity>>& candidates, int tier, HitEntity*& choice, float& range);
    void RemoveEverywhere(HitEntity* entity);
    void AddStandIn(int tier);
    Engine::Vector3 NpcPosition() const;
    void Talk(PhraseType type);

    Engine::Ref<BaseStatusNPC> baseStatusNPC;
    Engine::Ref<BaseStatusNPC> currentStatus;
    Engine::Ref<Engine::Transform> rootTransform;
    std::vector<Engine::Ref<HitEntity>> personalTargets;
    std::vector<Engine::Ref<HitEntity>> targetInSightSensor;
    std::vector<Engine::Ref<HitEntity>> secondaryTargetInSightSensor;
    std::vector<Engine::Ref<HitEntity>> personalTargetsToAttack;
    std::vector<Engine::Ref<HitEntity>> targetsToAttack;
    std::vector<Engine::Ref<HitEntity>> secondaryTargetsToAttack;
    // An empty std::function throws when called, so both predicates must be assigned before the
    // first search that uses them.
    std::function<bool(HitEntity*)> personaltargetsToAttackPredicate;
    std::function<bool(HitEntity*)> targetsToAttackPredicate;
    ActionState currentActionState = ActionState::None;
    bool attackEnemy = false;
    bool moveToDestination = false;
    Engine::Ref<HitEntity> enemyTarget;
    float rangeToNearestTarget = 0;
    // Stays empty until a filter is emplaced; dereferencing it before that is undefined behaviour.
    // The same holds for slowUpdateProc.
    std::optional<Game::Character::Input::InputFilter> velocityFilter;
    float moveSpeed = 1;
    float smoothedSpeed = 0;
    SmartHumanoidAnimationController::Input input;
    float startRunTime = 0;
    Engine::Vector3 enemyTargetPosition;
    float attackDistance = 0;
    bool previousAim = false;
    float lastAimTime = 0;
    bool smoothAim = false;
    // A copy held by value. The weapon controller rewrites its own record on each
    // UpdateAttackState call, while this one changes only when assigned.
    Game::Weapons::AttackState currentAttackState;
    float strafeTimer = 0;
    bool changeOnDummy = false;
    Engine::Vector3 stashedMoveVector;
    float evadeTimer = 0;
    int bigDynamicLM = 0;
    int smallDynamicLM = 0;
    Engine::NavMeshPath path;
    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
    int VehicleLayerMask = 0;
    Engine::Vector3 targetGroundProjectionPosition;
    // Starts negative so that it cannot equal a time counted up from zero.
    float targetUpdateTime = -1;
    // The template's own value, restored at every Init.
    bool templateIsFCKingManiac = false;
};

// The fighter's locomotion: the controller's per-frame input becomes turning,
// ground contact, friction, gravity and air control of the NPC's body and the
// parameters of its state machine; walking itself is the animation's
// displacement. Also the NPC's way out of a vehicle, the robots' smash and
// the head's look point.
#pragma once

#include "combat/weapon.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/physics.h"

#include <array>
#include <vector>

class BaseNPC;
class HitEntity;

struct LookAtWeights {
    float weight = 1, bodyWeight = 0, headWeight = 1, eyesWeight = 0, clampWeight = 0.5f;
    void Fields(Engine::FieldVisitor& v) {
        v.Field("weight", weight);
        v.Field("bodyWeight", bodyWeight);
        v.Field("headWeight", headWeight);
        v.Field("eyesWeight", eyesWeight);
        v.Field("clampWeight", clampWeight);
    }
};

class SmartHumanoidAnimationController : public Engine::Component,
                                         public Engine::AnimatorMoveHandler,
                                         public Engine::AnimatorIKHandler {
public:
    struct Input {
        Engine::Vector3 CamMove;
        // x: sideways amount, y: forward amount; used while aiming.
        Engine::Vector3 InputMove;
        Engine::Vector3 LookPos;
        bool SmoothAimRotation = true;
        bool AimTurn = true;
        Game::Weapons::AttackState AttackState;
    };

    static constexpr float MaxCheckGroundVerticalVelocity = 5;
    static constexpr float AirSpeed = 6;
    static constexpr float AirControl = 2;
    static constexpr float AnimSpeedMultiplier = 1;
    static constexpr float CannotMoveTime = 6.8f;

    float AutoTurnThresholdAngle = 100;
    float AutoTurnSpeed = 2;
    float StationaryTurnSpeed = 180;
    float MovingTurnSpeed = 360;
    float MoveSpeedMultiplier = 1;
    int GroundLayerMask = Engine::Physics::DefaultRaycastLayers;
    float GroundStickyEffect = 1;
    Engine::Ref<Engine::PhysicMaterial> ZeroFrictionMaterial;
    Engine::Ref<Engine::PhysicMaterial> HighFrictionMaterial;
    float GravityMultiplier = 2;
    ::LookAtWeights LookAtWeights;
    Engine::Event<float> OnFallImpactCallback;
    Engine::Ref<Engine::GameObject> SmashPrefab;
    // Never assigned by the game: the head looks at the input's look point.
    Engine::Ref<Engine::Transform> LookTarget;

    bool CantMove() const { return cannotMove; }
    bool OnGround() const { return onGround; }
    float TurnAmount() const { return turnAmount; }
    float ForwardAmount() const { return forwardAmount; }
    float StrafeAmount() const { return strafeAmount; }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;
    void OnAnimatorMove() override;
    void OnAnimatorIK(int layer) override;

    void Init(BaseNPC* npc);
    void DeInit();
    void Move(const Input& input);
    void StartInCar(int vehicleType, bool force, bool driverDead);
    void Smash(HitEntity* owner, const std::vector<Engine::GameObject*>& ignored);
    bool HasRobotInFront() const;
    // The delayed end of a vehicle entry's wait.
    void setMoveStatus() { cannotMove = false; }

private:
    void ConvertMoveInput();
    void TurnTowardsLookPos();
    void ApplyExtraTurnRotation();
    void GroundCheck();
    void SetFriction();
    void HandleGroundVelocities();
    void HandleAirborneVelocities();
    void UpdateAnimator();

    bool cannotMove = false;
    Engine::Ref<Engine::Animator> controlledAnimator;
    Engine::Ref<Engine::Rigidbody> rbody;
    Engine::Ref<Engine::Collider> mainCollider;
    Engine::Ref<Engine::Transform> rootTransform;
    Input input;
    Engine::Vector3 velocity;
    Engine::Vector3 lookPos;
    float turnAmount = 0;
    float forwardAmount = 0;
    float strafeAmount = 0;
    bool onGround = false;
    bool isRobot = false;
    std::vector<Engine::RaycastHit> groundHits;
    std::array<Engine::RaycastHit, 5> currentHits;

    int forwardHash = 0, turnHash = 0, onGroundHash = 0, strafeHash = 0, strafeDirHash = 0, isMovingHash = 0;
    int doMeleeHash = 0, meleeHash = 0, meleeWeaponTypeHash = 0, rangedWeaponTypeHash = 0;
    int rangedWeaponShootHash = 0, rangedWeaponRechargeHash = 0, doSmashHash = 0;
    int forceGetHash = 0, deadInCarHash = 0, vehicleTypeHash = 0, startInCarHash = 0;
};

// On a vehicle-exit state: a forced exit is played once.
class ForceGetOutReset : public Engine::StateMachineBehaviour {
public:
    bool reseted = false;
    void OnStateMachineEnter(Engine::Animator& animator, int stateMachinePathHash) override;
    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;
    void OnStateUpdate(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;
};

// The knocked-down body: its damageable entity, the receivers on its main
// bones, the driver that decides when it gets up and blends it into a get-up
// animation, the float of a drowning body and the mark of a finished one. The
// player, the NPC statuses and the ragdollable entities share them.
#pragma once

#include "combat/defence.h"
#include "platform/animation.h"
#include "platform/event.h"
#include "player/hit_entity.h"

#include <array>
#include <string>
#include <vector>

class Human;
class HumanoidStatusNPC;
class CharacterWaterSensor;
class RagdollStatus;
class RagdollDamageReciever;

namespace Vorlan::Entity {
class RagdollableHitEntity;
}

// The marker left on a finished body.
class RagdollMark : public Engine::Component {};

enum class RagdollState : int32_t { Animated = 0, Ragdolled = 1, BlendToAnim = 2 };

struct BodyPart {
    Engine::Ref<Engine::Transform> Transform;
    Engine::Vector3 StoredPosition;
    Engine::Quaternion StoredRotation;
};

class RagdollWakeUper : public Engine::Component {
public:
    static constexpr float getUpTransTime = 0.05f;
    static constexpr float ForceWakeupTime = 8;
    static constexpr float PushRigidbodiesRadius = 10;
    static constexpr float PushForce = 500;
    static constexpr float PeriodicDamage = 10;
    static constexpr float ResistTimeout = 2.5f;
    static constexpr float GroundRayHeight = 0.2f;
    static constexpr float GroundRayLength = 3;
    static constexpr float NoGroundHeight = -1000;
    static constexpr const char* UntweakableTag = "Untweakable";
    static constexpr const char* FromBackParameter = "GetUpFromBack";
    static constexpr const char* FromChestParameter = "GetUpFromChest";
    // The layer "BigDynamic", looked up at the first creation.
    static int BigDynamicLayerNumber;

    // Settings.
    float BlendTime = 0.5f;
    int RayLayerMask = Engine::Physics::DefaultRaycastLayers;
    // The name of the get-up controller asset given to the ragdoll's animator.
    std::string WakeUpAnimController;
    float WakeUpFromChestAnimLength = 1;
    float WakeUpFromBackAnimationLength = 1;

    // Run-time state.
    RagdollState CurrentState = RagdollState::Ragdolled;
    float rdEndTime = -100;
    Engine::Vector3 rdHipPosition, rdHeadPosition, rdFeetPosition;
    std::vector<BodyPart> bodyParts;
    Engine::Ref<Engine::Animator> anim;
    Engine::Ref<Engine::Transform> rootTransform;
    Engine::Ref<Engine::GameObject> mainObject;
    Engine::Ref<HitEntity> mainHitEntity;
    Engine::Ref<Human> mainHuman;
    Engine::Ref<HumanoidStatusNPC> humanoidNPC;
    Engine::Ref<Vorlan::Entity::RagdollableHitEntity> ragdollableHitEntity;
    float currentReplaceTime = 0;
    Engine::Ref<RagdollStatus> rdStatus;
    float ragDollDestroyTime = 0;
    float knockdownTime = 0;
    float resistTime = 0;
    // Raised when the driver ends; the hero-directed NPC actions listen.
    Engine::Event<RagdollWakeUper*> OnDeInit;

    // Marks a finished body: a RagdollMark unless the object has one.
    static void SetupRagdollMark(Engine::GameObject* object) {
        if (object && !object->GetComponent<RagdollMark>()) object->AddComponent<RagdollMark>();
    }
    // The first transform of that name below the root (the root included).
    static Engine::Transform* FindBone(Engine::Transform* root, std::string_view name);

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void LateUpdate() override;

    // Starts the driver for the main body with its health, defence and faction.
    virtual void Init(Engine::GameObject* rootObject, float maxHp, float currentHp, const ::Defence& newDefence,
                      ::Faction newFaction);
    // Ends the driver: the body is handed back to its main object or finished with it.
    virtual void DeInitRagdoll(bool mainObjectDead, bool callOnDieEvent, bool instantly, int isBug);
    // true starts a get-up from the ragdoll; false sends a standing body back to it.
    void SetRagdollWakeUpStatus(bool wakeUp);
    // The stuck player's body: pushed clear, hurt and straightened.
    void TryWakeup();
    void OnHealthChange(float amount);
    void Drowning(float waterDepth);
    bool IsPlayer() const;
    void ReplaceOnNpcWithDelay(float time);
    HitEntity* OriginHitEntity() const { return mainHitEntity.Get(); }

    Engine::Transform* HipsBone() const { return hips_.Get(); }

private:
    Engine::Routine ReplaceLater(float time);
    void CacheBones();
    void SetBonesKinematic(bool kinematic);
    void BlendToAnimation();

    Engine::Ref<Engine::Transform> hips_, head_, footL_, footR_, toeL_, toeR_;
    std::vector<Engine::Collider*> pushScratch_;
    // The ground ray's hits: the ragdoll's own bones may take several.
    std::array<Engine::RaycastHit, 16> groundHits_{};
};

class RagdollStatus : public HitEntity {
public:
    static constexpr float CanNotWakeUpSpeedPlayer = 0.3f;
    static constexpr float CanNotWakeUpSpeedNpc = 0.3f;
    static constexpr float BeginCheckWakeUpAbilityTime = 1;
    static constexpr float CheckWakeUpAbilityPeriod = 1;
    static constexpr float HeadDamageMultiplier = 5;
    static constexpr float DefaultDamageMultiplier = 1;
    static constexpr const char* HeadName = "head";
    static constexpr const char* ChestName = "chest";
    static constexpr float ToSpecificBodyForceCounter = 1.5f;
    static constexpr std::array<const char*, 7> SourcedBonesNames = {"hips",        "head",   "chest", "upper_arm.L",
                                                                     "upper_arm.R", "shin.L", "shin.R"};

    Engine::Ref<RagdollWakeUper> wakeUper;
    // The sensor placed on the chest, taken from the pool.
    Engine::Ref<Engine::GameObject> BoneSource;
    Engine::Ref<CharacterWaterSensor> WaterSensor;
    std::vector<Engine::Ref<RagdollDamageReciever>> damageRecievers;
    float canNotWakeUpSpeed = CanNotWakeUpSpeedPlayer;
    Engine::Ref<Engine::GameObject> mainRootObject;
    std::vector<Engine::Ref<Engine::Rigidbody>> rigidbodies;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override {}

    void Init(float maxHp, float currentHp, const ::Defence& newDefence, Engine::GameObject* rootObject,
              ::Faction newFaction);
    void DeInit();
    // Starts the watch for a still body (when the object is active).
    void CheckWakeUpAbility();
    // Every bone takes the force as a velocity change, the hit one 1.5 times.
    void ApplyForce(Engine::Rigidbody* hitBody, Engine::Vector3 force);

    void Drowning(float waterDepth, float drowningDamageCounter) override;
    void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos, Engine::Vector3 hitVector,
               float defenceReduction) override;
    void OnDie() override;

private:
    Engine::Routine WakeUpWatch();
    bool AllBonesSlow() const;

    std::vector<Engine::Transform*> treeScratch_;
};

class RagdollDamageReciever : public HitEntity {
public:
    static constexpr float OnCollisionKnockingTreshold = 6;
    static constexpr float MaxVelocityCounter = 15;
    static constexpr float AppliedForceReducer = 20;
    static int TerrainLayer, ComplexStaticObjectLayer, SimpleStaticObjectLayer, WaterLayer;
    // A player's body ignores contacts with this layer.
    static constexpr int PlayerIgnoredLayer = 13;

    Engine::Ref<RagdollStatus> RdStatus;
    Engine::Ref<Engine::GameObject> RecieverSensor;
    Engine::Ref<Engine::Rigidbody> rigidBody;
    Engine::Ref<Engine::Transform> rootParent;
    float DamageMultiplier = 1;

    void Awake() override;
    void Start() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;

    void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos, Engine::Vector3 hitVector,
               float defenceReduction) override;
    void OnDie() override {}

    float Magnitude() const;
    Engine::Rigidbody* BodyPartRigidbody() const { return rigidBody.Get(); }
    void DeInit();
};

// Keeps a drowning body afloat at the water's height while the player sees
// it; out of sight the body goes back to the pool.
class RagdollDrowning : public Engine::Component {
public:
    static constexpr float FloatingForсe = 1100;
    static constexpr float ClampVelocity = 0.5f;

    float waterHight = 0;
    Engine::Ref<Engine::Rigidbody> hips;
    bool isInit = false;

    void Init(Engine::Transform* hipsBone, float height);
    void OnDisable() override { isInit = false; }
    void FixedUpdate() override;
};

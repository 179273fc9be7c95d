// The hero: a humanoid the player steers. Once per physics step it reads the
// input slots, spends and refills stamina, works out the wanted movement from
// the camera, chooses a move state, names the camera configuration for it,
// starts attacks and hands everything to its locomotion controller.
#pragma once

#include "platform/navigation.h"
#include "player/human.h"
#include "player/input_filter.h"
#include "player/stats_manager.h"

#include <string>
#include <vector>

class CameraMode;
class CharacterSensor;
class DontGoThroughThings;
class PlayerInteractionsManager;

namespace Game::Enemy {
class DriverStatus;
}
namespace Game::Vehicle {
class DrivableVehicle;
}

namespace Game::Character::Input {
class InputManager;
}
namespace Game::Character::CameraEffects {
class CameraEffect;
}

class Player : public Human {
public:
    enum class MoveState { Default = 0, Aim = 1, Crouch = 2, Sprint = 3, Fly = 4, FlySprint = 5, FlyAim = 6 };

    // This step's slot values.
    struct Inputs {
        bool crouch = false;
        Engine::Vector2 moveInput;
        bool sprint = false, reset = false, jump = false, shootRope = false, fly = false;
    };

    static constexpr const char* TooHighMessage = "You are too hight. Сome down!";
    // Fly requests closer than this to the last toggle are ignored (strictly more must pass).
    static constexpr float MoveStateSwitchDelay = 0.3f;

    Game::Character::Stats::StatsManager stats{this};

    MoveState state = MoveState::Default;
    MoveState defMoveState = MoveState::Default;
    bool needToSwitchDefMoveState = false;
    float moveStateSwitchTime = 0;
    bool nearWalls = false;
    bool WalkByDefault = false;
    float StaminaPerSprint = 0.4f;
    float StaminaPerFlySprint = 0.4f;
    float StaminaPerSwim = 0.4f;
    float StaminaPerJump = 5;
    float StaminaRefillDelay = 1.5f;
    Engine::Ref<Engine::AudioSource> StaminaAduioSource;
    Inputs inputs;
    Engine::Vector3 move;
    Engine::Vector3 camForward;
    Engine::Vector3 lookPos;
    Engine::Ref<Engine::Transform> cam;
    Engine::Ref<Game::Character::Input::InputManager> inputManager;
    Engine::Ref<CameraMode> mode;

    // Landings, flight sound, events.
    bool UseSuperLandingExplosion = false;
    Engine::Ref<Engine::GameObject> LandingExplosionPrefab;
    Engine::Vector3 LandingExplosionOffset{0, 0.03f, 0};
    float TriggerSpeed = 5;
    Engine::Vector3 TriggerSpeedMults{0, 1, 0};
    std::vector<std::string> FlySounds;
    bool FlyingSound = false;
    Engine::Event<> PlayerEnableEvent;
    Engine::Event<> PlayerDisableEvent;
    // Raised with true when the body switches to riding and false when it switches back.
    Engine::Event<bool> PlayerGetInOutVehicleEvent;
    Engine::Ref<PlayerInteractionsManager> playerInteractionsManager;
    static int smallDynamicLayerNumber;
    Game::Character::Input::InputFilter velocityFilter{10, 1};
    Engine::Ref<Engine::Rigidbody> _rigidbody;
    Engine::Ref<Engine::Collider> _collider;
    Engine::Ref<::CharacterSensor> CharacterSensor;
    Engine::Ref<Engine::NavMeshAgent> agent;

    // The walk to a vehicle's door is running, to this entry point.
    bool MoveToCar = false;
    Engine::Ref<Engine::Transform> CarToMove;
    // Seconds walked while the vehicle stands still or moves slowly.
    float MoveToCarTimer = 0;
    // Layers that block a vehicle's door.
    int BlockedLayerMask = 0;
    // The driver status placed in a driven vehicle, and the one in use.
    Engine::Ref<Engine::GameObject> DriverStatusPrefab;
    Engine::Ref<Game::Enemy::DriverStatus> InitiatedDriverStatus;
    Engine::Ref<Engine::GameObject> initiatedDriverStatusGO;
    Engine::Ref<::DontGoThroughThings> dontGoThroughThings;

    // A walk closer than this (squared metres) to the entry point boards.
    static constexpr float MoveToCarReachSqr = 0.5f;
    // The walk gives up beyond this distance, and boards after this long.
    static constexpr float MoveToCarMaxDistance = 15;
    static constexpr float MoveToCarTimeOut = 10;
    // Km/h of the vehicle above which the walk's timer starts over.
    static constexpr float MoveToCarSlowSpeed = 7;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;

    void Initialization(bool setUpHealth) override;
    // The hero's own death: the death manager handles the rest.
    void OnDie() override;
    // Every part of the body back to its walking state.
    void Resurrect() override;
    // The model is switched: a lying stand-in ends at once.
    void ResetRagdoll();
    // The death at the wheel: marked for the death report, then handled.
    void DieInCar();
    // The hero is never returned to the pool: he stays as his ragdoll.
    void OnDieSpecific() override;
    void Footsteps() override;
    void Swim() override;
    using Human::ReplaceOnRagdoll;
    void ReplaceOnRagdoll(bool canWakeUp, Engine::GameObject*& initRagdoll, bool isDrowning) override;
    void DropPickup() override {}
    void OnCollisionSpecific(const Engine::Collision& collision) override;
    void VelocityCheck() override;

    bool IsFlying() const { return defMoveState == MoveState::Fly; }
    bool IsSprinting() const { return state == MoveState::Sprint || state == MoveState::FlySprint; }
    bool ToHighToFly() const;
    // The camera's forward, mirrored about the body's forward when it points backwards.
    Engine::Vector3 LookVector() const;
    Game::Weapons::WeaponController* WeaponController();

    void ProceedStamina();
    bool CheckSwiming();
    bool CheckDrowning();
    void ResetMoveState();
    // Ends a walk to a door that did not board: the vehicles' obstacles go too.
    void AbortMoveToCar();
    // The walk step of the physics step: the move towards the door, or the
    // one from the camera and the stick when no walk runs.
    void MoveToCarFunction(Engine::Vector2 moveInput);
    // The body between walking (isInOut false) and riding (true).
    void GetInOutVehicle(bool isInOut, bool force, Game::Vehicle::DrivableVehicle* vehicle, bool crash);
    void EnterToVehicleInstantly(Game::Vehicle::DrivableVehicle* vehicle);
    void ForcedOutOfTheVehicle(Engine::Vector3 offset, Game::Vehicle::DrivableVehicle* vehicle);
    // A new jump-out stops one still running.
    void JumpOutFromVehicle(bool canWakeUp, float animationTimeLength, bool isReplaceOnRagdoll, bool lookOnVehicleFirst,
                            bool jumpInAir, bool revertYRotateOnFinish, Game::Vehicle::DrivableVehicle* vehicle);
    bool IsJumpingOut() const { return jumpOut_.IsRunning(); }
    void ProceedDriverStatus(Game::Vehicle::DrivableVehicle* vehicle, bool isGettingIn, float delayedActivateTime);
    void DelayedDriverStatusActivator();

    // Re-reads the stats into the body; the upgrade screen calls it after an upgrade.
    void UpdateStats();
    void UpdateOnFallImpact();
    void OnFallImpact(Engine::Vector3 velocity);
    void OnFallImpactSuperhero(Engine::Vector3 velocity);
    void LandingExplosion();
    void ChangeStaminaForJump();

    // Clamped to the maximum; a lying stand-in's status gains as much.
    void AddHealth(float amount);
    void ShowWeapon();
    bool CheckIsPlayerWeapon(const Game::Weapons::Weapon* weapon);
    // One pack of the current weapon's ammunition.
    void AddAmmoForCurrentWeapon();
    void LostCurrentWeapon();
    // The player keeps only its yaw.
    void ResetRotation();
    void BakeRootModelOnPose(Engine::GameObject* pose);
    void ApplyOffset(Engine::Vector3 offset);

private:
    void ChooseMoveState(MoveState prev);
    void NameCameraConfiguration(MoveState prev);
    Game::Character::CameraEffects::CameraEffect* SprintShake(bool create);
    Engine::Routine OffsetAtEndOfFrame(Engine::Vector3 offset);
    Engine::Routine JumpOut(bool canWakeUp, float length, bool ragdoll, bool jumpInAir, bool revertYRotateOnFinish);
    void SetAgent(bool on);

    Engine::RoutineHandle jumpOut_;

    Engine::Ref<Game::Weapons::WeaponController> weaponHolder_;
    Engine::Ref<Game::Character::CameraEffects::CameraEffect> sprintShake_;
    bool jumpSubscribed_ = false;
    std::vector<std::shared_ptr<Engine::AudioClip>> flyClips_;
};

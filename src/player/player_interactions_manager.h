// The most used way to the hero: the player, whether he sits in a vehicle,
// where he is whatever body stands for him, and his teleport. It also runs
// the hero's use of vehicles: it keeps the vehicles he stands near, offers
// one on the get-in button, starts the entry by vehicle kind (a walk to the
// door, or boarding at once), boards him, slides his body onto the seat and
// bends his skeleton into the driver's pose, and takes him out again by the
// exit of the vehicle's kind, at once, or dead at the wheel.
#pragma once

#include "core/singleton.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"

#include <optional>
#include <string_view>
#include <vector>

class AnimationController;
class Player;

namespace Engine {
class Sprite;
}

namespace Game::Vehicle {
class DrivableVehicle;
enum class VehicleType : int32_t;
}  // namespace Game::Vehicle

// The get-in button's picture for each vehicle kind.
struct SpritesForGetInButton {
    Engine::Ref<Engine::Sprite> Car, Motorbike, Bicycle, Tank, Copter, Mech, Boat;
    void Fields(Engine::FieldVisitor& v);
    // The picture of the kind's name; none for Any, Plane and None.
    Engine::Sprite* For(Game::Vehicle::VehicleType type) const;
};

class PlayerInteractionsManager : public Engine::Component,
                                  public Game::GlobalComponent::Singleton<PlayerInteractionsManager> {
public:
    // A car at this speed (m/s) or faster is left by a jump.
    static constexpr float DropFromSpeedCar = 15;
    static constexpr float DropFromSpeedMoto = 7;
    // From this motorcycle speed the jump ends on the ground as a ragdoll.
    static constexpr float DropFromSpeedFastMoto = 20;
    // Seconds the buttons wait before they change after boarding or leaving.
    static constexpr float waitingTimeForVehicleButtons = 5;
    // Metres beyond which a near vehicle is dropped.
    static constexpr float distanceForDisableGetIn = 6;
    static constexpr float JumpOutFromCarAnimationLenght = 1.05f;
    static constexpr float JumpOutFromMotoAnimationLenght = 0.2f;
    static constexpr float JumpOutFromHelicopterAnimationLenght = 2.7f;
    // Seconds before the driver status of a motorcycle taken from an NPC starts.
    static constexpr int GetInMotorcycleAnimationLength = 2;
    static constexpr const char* MissingButtonsWarning = "GetOutButton or GetInButton is not set";

    // The vehicle offered, being entered, driven or just left.
    Engine::Ref<Game::Vehicle::DrivableVehicle> LastDrivableVehicle;
    // Rate of the slide onto the seat (per second) and share of the turn per frame.
    float MovePlayerToVehicleSpeed = 10;
    float RotatePlayerToVehicleSpeed = 1;
    bool MovePlayerToVehicle = false;
    Engine::Ref<Engine::GameObject> GetInVehicleButton;
    Engine::Ref<Engine::GameObject> GetOutVehicleButton;
    SpritesForGetInButton GetInSprites;
    // The on-screen button that takes the metro, shown near a station.
    Engine::Ref<Engine::GameObject> GetInMetroButton;
    Engine::Ref<Engine::Transform> skeletonOfCharacter;
    Engine::Ref<Engine::Transform> characterHips;
    Engine::Ref<Engine::Transform> skeletonInVehicle;
    Engine::Ref<Engine::Transform> driverHips;
    float TweakingTic = 0.2f;
    float defoultTic = 0.2f;
    // Time spent fitting the body into the seat, and its limit.
    float tweakTimer = 0;
    float tweakTimeOut = 3;
    // The entry drags an NPC driver out.
    bool forceEnter = false;
    std::vector<Engine::Ref<Game::Vehicle::DrivableVehicle>> vehiclesWithObstacles;
    // The vehicles the character sensor touches, in the order first touched.
    std::vector<Engine::Ref<Game::Vehicle::DrivableVehicle>> nearestVehicles;
    // The hero has just left a vehicle: the buttons wait before they show.
    bool outFromCar = false;
    bool currentStateForGetInButton = false;
    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
    // The hero is inside a vehicle, and seated in it.
    bool inVehicle = false;
    bool sitInVehicle = false;

    // The recorded manager, or the first found in the open scenes (also one
    // whose scene is still being created, before its own creation hook).
    static PlayerInteractionsManager* Instance();

    ::Player* Player() const;
    ::AnimationController* animationController() const;
    Engine::Transform* SkeletonOfCharacter() const { return skeletonOfCharacter.Get(); }
    Engine::Transform* CharacterHips() const { return characterHips.Get(); }
    Engine::Transform* SkeletonInVehicle() const { return skeletonInVehicle.Get(); }
    Engine::Transform* DriverHips() const { return driverHips.Get(); }

    // The metro is not part of the game yet: never travelling by it.
    bool IsPlayerInMetro() const { return false; }
    // Not during a massacre task, nor while the player's gun reloads.
    bool InteractionsAllowed() const;
    // The last vehicle exists and a controller drives it.
    bool IsDrivingAVehicle() const;
    // The driven vehicle's position; else that of the ragdoll's hips while one
    // stands in; else the player's.
    Engine::Vector3 GetPlayerPosition() const;

    // False without a player; otherwise a running teleport is replaced by a
    // new one, which waits while the hero is in a vehicle, getting in or out,
    // or lying as a ragdoll.
    bool TeleportPlayerToPosition(Engine::Vector3 position, Engine::Quaternion rotation);
    bool TeleportPlayerToPosition(Engine::Vector3 position) {
        return TeleportPlayerToPosition(position, Engine::Quaternion::Identity());
    }
    bool TeleportPlayerToPosition(const Engine::Transform& target) {
        return TeleportPlayerToPosition(target.Position(), target.Rotation());
    }
    bool IsTeleporting() const { return teleport_.IsRunning(); }

    // ---- vehicles near the hero
    // Adds the vehicle unless it is listed.
    void NewNearestVehicle(Game::Vehicle::DrivableVehicle* vehicle);
    void ClearNearestVehicle() { nearestVehicles.clear(); }
    // Every 0.1 s: the vehicle to offer on the get-in button.
    void ChooseNearestVehicle();

    // ---- requests
    // The get-in button's action.
    void GetIntoVehicle();
    // The get-out button's action; a rider thrown off passes true.
    void GetOutFromVehicle(bool isRaggdol);
    bool IsPossibleGetOut() const;
    bool IsAbleToInteractWithVehicle() const;
    // Boards LastDrivableVehicle.
    void InteractionWithVehicle();
    void InstantEnterVehicle(Game::Vehicle::DrivableVehicle* vehicle, bool isTransformer);
    // Puts a seated hero on foot at once, without the exit animation.
    void InstantExitVehicle();
    void DieInCar();
    void ResetGetInOutButtons();

    // ---- the body and the buttons
    void SwitchSkeletons(bool on, bool rebind);
    void ResetCharacterHipsParent();
    void StopTweakingSkeleton();
    void SetEnabled(bool on);
    void AddObstacle(Game::Vehicle::DrivableVehicle* vehicle);
    void RemoveObstacles();
    // A later call while one waits replaces its values and keeps its due time.
    void SwitchInOutVehicleButtons(bool vehicleIn, bool vehicleOut, bool wait);
    bool ButtonSwitchPending() const { return pendingButtons_.has_value(); }
    Engine::Transform* GetDriverHips(Game::Vehicle::DrivableVehicle* vehicle);
    static void MoveCharacterToSitPosition(Engine::Transform* character, Engine::Transform* sample, float tic);
    void TweakingSkeleton(Engine::Transform* character, Engine::Transform* sample, float tic);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;
    void Fields(Engine::FieldVisitor& v) override;

private:
    Engine::Routine Teleport(Engine::Vector3 position, Engine::Quaternion rotation);
    Engine::Routine ButtonsAfterDelay();
    void ShowButtons(bool getIn, bool getOut);
    void SlideOntoSeat();
    // The hero is seated: the message, the map's target and the quest arrow follow.
    void TellSeated(Game::Vehicle::DrivableVehicle* vehicle);
    void FitIntoSeat();
    void CarEntry(Game::Vehicle::DrivableVehicle* vehicle);
    void MotorcycleEntry(Game::Vehicle::DrivableVehicle* vehicle);
    void BicycleEntry(Game::Vehicle::DrivableVehicle* vehicle);
    void HelicopterEntry(Game::Vehicle::DrivableVehicle* vehicle);
    void StartWalk(Game::Vehicle::DrivableVehicle* vehicle, int entryPoint);
    void ExitByType(Game::Vehicle::DrivableVehicle* vehicle, bool isRaggdol);

    struct PendingButtons {
        bool getOut = false;
    };
    Engine::RoutineHandle teleport_;
    Engine::RoutineHandle buttons_;
    std::optional<PendingButtons> pendingButtons_;
};

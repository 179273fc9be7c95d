// The most used way to the hero: the player, whether he sits in a vehicle,
// where he is whatever body stands for him, and his teleport.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <vector>

class AnimationController;
class Player;

namespace Game::Vehicle {
class DrivableVehicle;
}

class PlayerInteractionsManager : public Engine::Component,
                                  public Game::GlobalComponent::Singleton<PlayerInteractionsManager> {
public:
    // The vehicle chosen or driven last.
    Engine::Ref<Game::Vehicle::DrivableVehicle> LastDrivableVehicle;
    // The hero is inside a vehicle, and seated in it.
    bool inVehicle = false;
    bool sitInVehicle = false;
    Engine::Ref<Engine::Transform> skeletonOfCharacter;
    Engine::Ref<Engine::Transform> characterHips;
    Engine::Ref<Engine::Transform> skeletonInVehicle;
    Engine::Ref<Engine::Transform> driverHips;
    // The on-screen button that takes the metro, shown near a station.
    Engine::Ref<Engine::GameObject> GetInMetroButton;
    // The vehicles the character sensor touches, in the order first touched.
    std::vector<Engine::Ref<Game::Vehicle::DrivableVehicle>> nearestVehicles;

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
    // Seats the player in the last vehicle at once.
    void GetIntoVehicle();
    // Puts a seated hero on foot at once, without the exit animation.
    void InstantExitVehicle();
    // The hero died at the wheel: the death manager hears of it; a
    // transformer hero is put on foot at once. Only while in a vehicle.
    void DieInCar();

    // Adds the vehicle unless it is listed.
    void NewNearestVehicle(Game::Vehicle::DrivableVehicle* vehicle);
    void ClearNearestVehicle() { nearestVehicles.clear(); }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

private:
    Engine::Routine Teleport(Engine::Vector3 position, Engine::Quaternion rotation);
    Engine::RoutineHandle teleport_;
};

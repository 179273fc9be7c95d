// The damageable part of a vehicle, on a child of the vehicle's root: a new
// life each time the vehicle comes back from the pool, the driver it names as
// the attacker of what the vehicle hits, and the camera passing through the
// vehicle while it is driven.
#pragma once

#include "core/pool_manager.h"
#include "player/hit_entity.h"

#include <vector>

namespace Game::Character {
class IgnoreCollision;
}

namespace Game::Vehicle {

class DrivableVehicle;

class VehicleStatus : public HitEntity {
public:
    // The driver cannot be hurt through the vehicle.
    bool IsArmored = false;
    // Further colliders the camera ignores while the vehicle is driven.
    std::vector<Engine::Ref<Engine::Collider>> AdditionalColliders;
    Engine::Ref<DrivableVehicle> rootDrivableVehicle;
    Engine::Ref<Engine::GameObject> rootObject;
    bool burned = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void OnEnable() override;

    void Initialization(bool setUpHealth) override;

    // Current over maximum health, rounded to one decimal (halves to even).
    float HealthProcent() const;
    // Whoever drives the root vehicle, or none.
    HitEntity* GetVehicleDriver() const;
    void SetCameraIgnoreCollision();
    void RemoveCameraIgnoreCollision();
    // Health changes by the amount; a burning vehicle stops burning and its
    // controller's engine runs again.
    void Repair(float amount);

private:
    std::vector<Engine::Ref<Game::Character::IgnoreCollision>> ignoreCollisionsInstance;
    GlobalComponent::PoolEventProcessor::PoolEvent onRootReturn;
    GlobalComponent::PoolEventProcessor::PoolEvent onRootReturnCamera;
};

}  // namespace Game::Vehicle

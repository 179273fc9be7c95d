// The damageable part of a vehicle.
#pragma once

#include "player/hit_entity.h"

namespace Game::Vehicle {

class DrivableVehicle;

class VehicleStatus : public HitEntity {
public:
    // The driver cannot be hurt through the vehicle.
    bool IsArmored = false;
    Engine::Ref<DrivableVehicle> rootDrivableVehicle;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;

    // Whoever drives the root vehicle, or none.
    HitEntity* GetVehicleDriver() const;
};

}  // namespace Game::Vehicle

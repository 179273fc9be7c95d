// The bicycle: its own rig carries the hero's skeleton while he rides, and the
// bicycle, not the hero's state machine, animates him; no get-in or get-out
// animation plays.
#pragma once

#include "vehicles/drivable_vehicle.h"

namespace Game::Vehicle {

class DrivableBike : public DrivableVehicle {
public:
    // The bicycle's own rig; its child "hips" is the rider's pose.
    Engine::Ref<Engine::Transform> metarig;

    void Fields(Engine::FieldVisitor& v) override;
    VehicleType GetVehicleType() const override { return VehicleType::Bicycle; }
    bool HasEnterAnimation() const override { return false; }
    bool HasExitAnimation() const override { return false; }
    bool IsControlsPlayerAnimations() const override { return true; }
};

}  // namespace Game::Vehicle

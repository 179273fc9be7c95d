// The motorcycle: entered whatever its speed, left to the side the rider
// faces (its exit points are the other way round from a car's), with the
// rider's hands held on the bars by the model part's hand limbs.
#pragma once

#include "vehicles/drivable_vehicle.h"

#include <vector>

namespace Game::Vehicle {

// One hand of the rider, held on its grip while enabled.
struct HandIKLimb {
    bool IsEnabled = false;
    void Fields(Engine::FieldVisitor& v) { v.Field("IsEnabled", IsEnabled); }
};

class MotorcycleSpecific : public VehicleSpecific {
public:
    // Elements 0 and 1: the left and the right hand.
    std::vector<HandIKLimb> HandsIKController{HandIKLimb{}, HandIKLimb{}};
    void Fields(Engine::FieldVisitor& v) override;
};

// A wheel that can be put back to the size it started with.
class SimpleWheelController : public Engine::Component {
public:
    void Start() override;
    void ResetWheelCollider();

private:
    float startRadius_ = -1;
};

class DrivableMotorbike : public DrivableVehicle {
public:
    VehicleType GetVehicleType() const override { return VehicleType::Motorbike; }
    bool IsAbleToEnter() override;
    Engine::Vector3 GetExitPosition(bool toLeft) override;
    // The hand limbs of the bound model part.
    void SetRiderHandsEnabled(bool on);
};

}  // namespace Game::Vehicle

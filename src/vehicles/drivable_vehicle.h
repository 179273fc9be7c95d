// The component on the root of every drivable vehicle, as far as the shop's
// vehicle items read it: top speed and acceleration.
#pragma once

#include "platform/engine.h"

namespace Game::Vehicle {

class DrivableVehicle : public Engine::Component {
public:
    float Acceleration = 1;
    float MaxSpeed = 100;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("Acceleration", Acceleration);
        v.Field("MaxSpeed", MaxSpeed);
    }
};

}  // namespace Game::Vehicle

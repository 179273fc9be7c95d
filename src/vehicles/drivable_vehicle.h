// The drivable vehicle on the root of every car, bike, helicopter, tank and
// mech: what the quests and the player access read of it (its model, its
// kind, its main body and whether a controller drives it).
#pragma once

#include "platform/engine.h"
#include "vehicles/vehicle_type.h"

#include <cstdint>

namespace Engine {
class Rigidbody;
}

namespace Game::Vehicle {

// The model name of a vehicle part; None stands for any model where a quest names one.
enum class VehicleList : int32_t {
    None = 0,
    F80Guard = 1,
    Giragit = 2,
    Alpine = 3,
    SteelSnake = 4,
    ZBird = 5,
    Arancione = 6,
    SkyRay = 7,
    Cervo = 8,
    Bike = 9,
    MamasCar = 10,
    Jeep = 11,
    Van = 12,
    Universal = 13,
    Ambulance = 14,
    Police = 15,
    Helicopter = 16,
    MotoCrosser = 17,
    ShadowFighter = 18,
    RateSpacer = 19,
    Avalanche = 20,
    Longcarr = 21,
    Hammster = 22,
    Taxi = 23,
    Bigfoot = 24,
    Spider = 25,
    Steam = 26,
    Skull = 27,
    NimbusOver9K = 28,
    HoneyBadger = 29,
    Tesla = 30,
    MisterSmall = 31
};

// The pooled per-model part of a vehicle (seats, doors, sounds).
class VehicleSpecific : public Engine::Component {
public:
    VehicleList Name = VehicleList::None;
    // Where the quest arrow floats, in the vehicle's space.
    Engine::Vector3 ArrowPosOffset;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("Name", Name);
        v.Field("ArrowPosOffset", ArrowPosOffset);
    }
};

// The per-kind driving logic bound to a vehicle while somebody drives it.
class VehicleController : public Engine::Component {};

class DrivableVehicle : public Engine::Component {
public:
    Engine::Ref<VehicleSpecific> VehicleSpecificPrefab;
    float Acceleration = 1;
    // Km/h, as designers write speeds.
    float MaxSpeed = 100;
    // Bound while driven; none while the vehicle stands.
    Engine::Ref<VehicleController> controller;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("VehicleSpecificPrefab", VehicleSpecificPrefab);
        v.Field("Acceleration", Acceleration);
        v.Field("MaxSpeed", MaxSpeed);
    }

    virtual VehicleType GetVehicleType() const { return VehicleType::Car; }
    // The vehicle's own rigid body, looked up once.
    Engine::Rigidbody* MainRigidbody();

private:
    Engine::Ref<Engine::Rigidbody> mainRigidbody;
};

// The navigation driver of police cars, race opponents and transformer cars.
class Autopilot : public Engine::Component {};

}  // namespace Game::Vehicle

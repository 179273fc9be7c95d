/*
 * Supplies the car's own entry check, ground test and roll stabilisation, all but the first
 * working on the wheel colliders gathered in Awake. CheckLocationOnGround has to refresh OnGround
 * before ApplyStabilization, which does nothing while the flag is false.
 */
#include "vehicles/drivable_car.h"

#include "vehicles/vehicle_parts.h"

namespace Game::Vehicle {

void DrivableCar::Fields(Engine::FieldVisitor& v) {
    DrivableVehicle::Fields(v);
    v.Field("HasEnterAnim", HasEnterAnim);
    v.Field("HasExitAnim", HasExitAnim);
}

void DrivableCar::Awake() {
    DrivableVehicle::Awake();
    steeringWheels = GetComponentInChildren<SteeringWheels>(true);
    wheels.clear();
    for (Engine::WheelCollider* wheel : GetComponentsInChildren<Engine::WheelCollider>(true))
        wheels.emplace_back(wheel);
}

bool DrivableCar::IsAbleToEnter() { return !whileDoorOpenLock && DrivableVehicle::IsAbleToEnter() && !DeepInWater; }

void DrivableCar::CheckLocationOnGround() {
    // One touching wheel is enough, and a car without wheels counts as airborne.
    OnGround = false;
    for (const auto& wheel : wheels)
        if (wheel && wheel->IsGrounded()) {
            OnGround = true;
            return;
        }
}

void DrivableCar::ApplyStabilization(float force) {
    if (!OnGround) return;
    Engine::Rigidbody* body = MainRigidbody();
    if (!body) return;
    const Engine::Transform* centre = VehiclePoints.CenterOfMass.Get();
    // Without a centre point the body's position serves as the reference for left and right.
    Engine::Vector3 c = centre ? centre->Position() : body->Position();
    Engine::Vector3 right = transform().Right();
    float sum = 0;
    for (const auto& ref : wheels) {
        Engine::WheelCollider* wheel = ref.Get();
        // A wheel without travel cannot tell how far it is pressed in.
        if (!wheel || !(wheel->SuspensionDistance() > 0)) continue;
        Engine::Vector3 pose;
        Engine::Quaternion rotation;
        wheel->GetWorldPose(pose, rotation);
        Engine::Vector3 position = wheel->transform().Position();
        float travel = (pose - position).Magnitude();
        // The offset is positive for wheels left of the centre and negative for those on the
        // right, so equal travel on both sides cancels. With wheels 1 m out, ratios of 0.2 left
        // and 0.5 right sum to -0.3, a roll torque of -0.3 times the force.
        sum += travel / wheel->SuspensionDistance() * Engine::Vector3::Dot(c - position, right);
    }
    body->AddRelativeTorque(Engine::Vector3::Forward() * (sum * force));
}

ENGINE_REGISTER(DrivableCar);

}  // namespace Game::Vehicle

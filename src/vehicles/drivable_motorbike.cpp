/*
 * Gives the motorbike its own entry test, mirrored exit points and switchable rider hands, and
 * lets a wheel return to the radius noted in Start.
 */
#include "vehicles/drivable_motorbike.h"

#include "platform/physics.h"
#include "vehicles/vehicle_controller.h"

namespace Game::Vehicle {

void MotorcycleSpecific::Fields(Engine::FieldVisitor& v) {
    VehicleSpecific::Fields(v);
    v.Field("HandsIKController", HandsIKController);
}

void SimpleWheelController::Start() {
    if (auto* wheel = GetComponent<Engine::WheelCollider>()) startRadius_ = wheel->Radius();
}

void SimpleWheelController::ResetWheelCollider() {
    auto* wheel = GetComponent<Engine::WheelCollider>();
    // The initial -1 means no radius was noted, so a reset before Start changes nothing.
    if (wheel && startRadius_ >= 0) wheel->SetRadius(startRadius_);
}

bool DrivableMotorbike::IsAbleToEnter() { return !IsTransformer() && !CompareTag("Racer"); }

Engine::Vector3 DrivableMotorbike::GetExitPosition(bool toLeft) {
    // Left is point 0 here, while the base class uses point 1 for left.
    Engine::Transform* point = EnterFromPoint(toLeft ? 0 : 1);
    return point ? point->Position() : transform().Position();
}

void DrivableMotorbike::SetRiderHandsEnabled(bool on) {
    // Without a bound controller, or with a part of another kind, there are no hands to switch.
    VehicleController* bound = controller.Get();
    auto* part = bound ? dynamic_cast<MotorcycleSpecific*>(bound->VehicleSpecific.Get()) : nullptr;
    if (!part) return;
    for (size_t i = 0; i < 2 && i < part->HandsIKController.size(); ++i) part->HandsIKController[i].IsEnabled = on;
}

ENGINE_REGISTER(MotorcycleSpecific);
ENGINE_REGISTER(SimpleWheelController);
ENGINE_REGISTER(DrivableMotorbike);

}  // namespace Game::Vehicle

#include "camera/vehicle_camera_mode.h"

#include "camera/config.h"
#include "platform/log.h"
#include "player/player_interactions_manager.h"
#include "vehicles/drivable_vehicle.h"

#include <cmath>

namespace Game::GlobalComponent {

using Engine::Vector3;
using Engine::Mathf::Deg2Rad;
using Engine::Mathf::Rad2Deg;

void VehicleCameraMode::Fields(Engine::FieldVisitor& v) {
    FollowCameraMode::Fields(v);
    v.Field("carRotationInputSpeed", carRotationInputSpeed);
    v.Field("carMinimumSpeedToFaceForward", carMinimumSpeedToFaceForward);
}

void VehicleCameraMode::BeforeFollow() {
    UpdateTargetDummy();
    UpdateTargetVelocity();
}

void VehicleCameraMode::UpdateTargetVelocity() {
    float dt = Engine::Time::DeltaTime();
    if (!(dt > 0)) return;
    Vector3 raw = TargetPosition();
    targetVelocity = (raw - lastTargetPos) / dt;
    velocityFilter.AddSample(targetVelocity);
    // The smoothing below refreshes the previous point only without a dead
    // zone; with one, the raw position keeps the estimate to one step.
    if (Store().GetVector2("DeadZone").SqrMagnitude() > Engine::Mathf::Epsilon) lastTargetPos = raw;
}

void VehicleCameraMode::FollowWithoutDeadZone(Vector3) {
    lastTargetPos = Vector3::SmoothDamp(lastTargetPos, TargetPosition(), springVelocity, Store().GetFloat("Spring"),
                                        Engine::Mathf::Infinity, Engine::Time::DeltaTime());
    targetPos = lastTargetPos;
}

float VehicleCameraMode::GoalPitch() const { return -Store().GetFloat("DefaultYRotation") * Deg2Rad; }

float VehicleCameraMode::TurnBeforeStick() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::InstanceOrNull();
    Vehicle::DrivableVehicle* vehicle = access ? access->LastDrivableVehicle.Get() : nullptr;
    if (!vehicle) {
        // The vehicle went back to the pool under the camera: no swing behind it.
        if (!missingVehicleWarned_) {
            missingVehicleWarned_ = true;
            Engine::Debug::LogWarning("The vehicle camera on '" + gameObject().Name() +
                                      "' has no driven vehicle to face; the stick alone turns it");
        }
        return 1 - carRotationInputStrength;
    }
    missingVehicleWarned_ = false;
    float s = vehicle->Speed();
    float vehicleYaw = vehicle->transform().EulerAngles().y;
    if (s < 0) vehicleYaw += 180;
    float d = Engine::Mathf::DeltaAngle(rotX * Rad2Deg, vehicleYaw);
    float goal = std::fabs(s) > carMinimumSpeedToFaceForward ? 1.0f : 0.0f;
    carRotationInputStrength = Engine::Mathf::Lerp(carRotationInputStrength, goal, carRotationInputSpeed);
    // The designers' tuning: the degrees' share of a turn is added as radians.
    rotX += (d / 360) * carRotationInputStrength;
    return 1 - carRotationInputStrength;
}

ENGINE_REGISTER(VehicleCameraMode);

}  // namespace Game::GlobalComponent

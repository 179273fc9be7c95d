/*
 * Answers whether the helicopter stands on something by asking its wheel colliders in turn; the
 * first contact settles it, and no colliders means airborne.
 */
#include "vehicles/drivable_helicopter.h"

#include "platform/physics.h"

namespace Game::Vehicle {

bool DrivableHelicopter::IsGrounded() {
    for (Engine::WheelCollider* wheel : GetComponentsInChildren<Engine::WheelCollider>())
        if (wheel->IsGrounded()) return true;
    return false;
}

ENGINE_REGISTER(DrivableHelicopter);

}  // namespace Game::Vehicle

// Rigid bodies, colliders, joints, queries and contacts for the scene model.
// Backed by Bullet; no Bullet type appears here.
#pragma once

#include "platform/math.h"

#include <cstdint>

namespace Engine {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query hits trigger colliders; UseGlobal reads the world's default.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Freezes act about world axes.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int(a) | int(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int(a) & int(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) { return (int(set) & int(flag)) != 0; }

// What a wheel collider was told, in order, so that driving code can be checked exactly.
enum class WheelCommandKind { MotorTorque, BrakeTorque, SteerAngle, Radius, SuspensionDistance, Center };

struct WheelCommand {
    WheelCommandKind kind;
    Vector3 value;  // x carries the scalar commands
    uint64_t step;  // physics steps taken when it was given
    bool operator==(const WheelCommand&) const = default;
};

}  // namespace Engine

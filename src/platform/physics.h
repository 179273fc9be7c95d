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

}  // namespace Engine

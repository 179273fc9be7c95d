// Helpers shared by the physics world tests.
#pragma once

#include "platform/internal/physics/world.h"

namespace WorldTestSupport {

using namespace Engine;
using namespace Engine::PhysicsCore;

inline constexpr float Dt = 0.02f;

inline ColliderDesc Box(Vector3 pos, Vector3 size, bool trigger = false) {
    ColliderDesc d;
    d.shape.type = ShapeType::Box;
    d.shape.size = size;
    d.position = pos;
    d.isTrigger = trigger;
    return d;
}

inline ColliderDesc Box(Vector3 pos, Vector3 size, int layer, bool trigger = false) {
    ColliderDesc d = Box(pos, size, trigger);
    d.layer = layer;
    return d;
}

}  // namespace WorldTestSupport

using namespace WorldTestSupport;

// The world's own types, over the scene model's of the same names.
namespace {
using PhysicsCore::Collider;
using PhysicsCore::Joint;
using PhysicsCore::Material;
}  // namespace

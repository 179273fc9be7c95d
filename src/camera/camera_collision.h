// The camera collision service as far as the input layer asks it: how a
// collider counts for the camera. Triggers, the ignore tag ("Player") and the
// see-through tag ("CameraTransparent") do not block; everything else does.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <string_view>

namespace Game::Character {

enum class CollisionClass { Collision = 0, Trigger = 1, Ignore = 2, IgnoreTransparent = 3 };

class ViewCollision {
public:
    static CollisionClass GetCollisionClass(const Engine::Collider& collider, std::string_view ignoreTag,
                                            std::string_view transparentTag);
};

class CameraCollision : public Engine::Component, public GlobalComponent::Singleton<CameraCollision> {
public:
    static CameraCollision* Instance() { return InstanceOrNull(); }
    // The class of a collider by the service's tags; by the default tags when
    // the scene has no service.
    static CollisionClass ClassOf(const Engine::Collider& collider);

    void Awake() override { ForceInstance(this); }
    CollisionClass GetCollisionClass(const Engine::Collider& collider) const;

    static constexpr std::string_view DefaultIgnoreCollisionTag = "Player";
    static constexpr std::string_view DefaultTransparentCollisionTag = "CameraTransparent";
};

}  // namespace Game::Character

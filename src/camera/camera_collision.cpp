#include "camera/camera_collision.h"

namespace Game::Character {

CollisionClass ViewCollision::GetCollisionClass(const Engine::Collider& collider, std::string_view ignoreTag,
                                                std::string_view transparentTag) {
    if (collider.IsTrigger()) return CollisionClass::Trigger;
    if (collider.CompareTag(ignoreTag)) return CollisionClass::Ignore;
    if (collider.CompareTag(transparentTag)) return CollisionClass::IgnoreTransparent;
    return CollisionClass::Collision;
}

CollisionClass CameraCollision::GetCollisionClass(const Engine::Collider& collider) const {
    return ViewCollision::GetCollisionClass(collider, DefaultIgnoreCollisionTag, DefaultTransparentCollisionTag);
}

CollisionClass CameraCollision::ClassOf(const Engine::Collider& collider) {
    if (const CameraCollision* service = Instance()) return service->GetCollisionClass(collider);
    return ViewCollision::GetCollisionClass(collider, DefaultIgnoreCollisionTag, DefaultTransparentCollisionTag);
}

ENGINE_REGISTER(CameraCollision);

}  // namespace Game::Character

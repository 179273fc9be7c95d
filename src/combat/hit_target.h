// The damageable entity a collider stands for: the one on the collider's own
// object, else the one on its body's object (an NPC's capsule lies on a
// child of the object that carries its status, as the shot casts read it).
#pragma once

#include "platform/physics.h"
#include "player/hit_entity.h"

namespace Game::Weapons {

inline HitEntity* HitEntityOf(const Engine::Collider& collider) {
    if (HitEntity* own = collider.GetComponent<HitEntity>()) return own;
    const Engine::Rigidbody* body = collider.AttachedRigidbody();
    return body ? body->GetComponent<HitEntity>() : nullptr;
}

}  // namespace Game::Weapons

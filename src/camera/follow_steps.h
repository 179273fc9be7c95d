// The steps that every follow camera (third person, vehicle, flight) shares:
// the pull of the smoothed point to the rim of the dead-zone ellipse, the
// collision pull-in with its look-at ratio, and the offset point.
#pragma once

#include "platform/engine.h"

#include <string>

namespace Engine {
class Camera;
}

class CameraMode;

namespace Game::Character::Modes {

// The collision figures a follow mode carries from step to step.
struct FollowCollision {
    float& collisionDistance;
    float& collisionTargetDist;
    float& currCollisionTargetDist;
    float& collisionTargetVelocity;
    // Set once the missing service was reported.
    bool& missingLogged;
};

// The dead-zone ring drawn at the smoothed point, facing along the camera.
void PlaceDeadZoneRing(Engine::GameObject* ring, Engine::Vector2 deadZone, Engine::Vector3 targetPos,
                       const Engine::Camera* camera);

// Moves `targetPos` (critically damped, smoothing time `spring`) until `goal`
// lies on or inside the camera-aligned ellipse of radii `deadZone` around it.
void PullToDeadZone(Engine::Vector3& targetPos, Engine::Vector3 goal, Engine::Vector3& springVelocity,
                    Engine::Vector2 deadZone, float spring, const Engine::Camera* camera, float dt);

// The configured "TargetOffset" turned by the camera's level axes.
Engine::Vector3 CameraOffset(const CameraMode& mode);

// One collision step: the distance the walls allow for `wanted`, eased into
// the mode's `targetDistance`, and the look-at ratio capped by the share of
// `wanted` left. Without a service the camera meets nothing (warned once).
void UpdateFollowCollision(CameraMode& mode, Engine::Vector3 targetPos, float wanted, FollowCollision state, float dt);

}  // namespace Game::Character::Modes

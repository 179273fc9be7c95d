// The steps that every follow camera (third person, vehicle, flight) shares:
// the pull of the smoothed point to the rim of the dead-zone ellipse, the
// collision pull-in with its look-at ratio, and the offset point.
#pragma once

#include "platform/engine.h"
#include "player/input_filter.h"

#include <string>

namespace Engine {
class Camera;
}

class CameraMode;

namespace Game::Character::Modes {

// What every follow camera carries from step to step: the view's turn, the
// smoothed point and its spring, the collision figures, the debug ring and
// the timers. Angles in radians, the pitch positive up.
struct FollowState {
    bool LerpFromLastPos = true;
    bool dbgRing = false;
    bool rotationInput = false;
    float rotationInputTimeout = 0;
    float rotX = 0;  // yaw
    float rotY = 0;  // pitch
    float collisionDistance = 0;
    float currCollisionTargetDist = 0;
    float collisionTargetDist = 0;
    float collisionTargetVelocity = 0;
    Engine::Vector3 targetPos;
    Engine::Vector3 lastTargetPos;
    Engine::Vector3 springVelocity;
    Engine::Ref<Engine::GameObject> debugRing;
    float activateTimeout = 0;
    float resetTimeout = 0;
    Game::Character::Input::PositionFilter targetFilter{10, 1};
    // Set once the missing collision service was reported.
    bool missingCollisionLogged = false;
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

// One collision step from the smoothed point: the distance the walls allow
// for `wanted`, eased into the mode's `targetDistance`, and the look-at ratio
// capped by the share of `wanted` left. Without a service the camera meets
// nothing (warned once).
void UpdateFollowCollision(CameraMode& mode, float wanted, FollowState& state, float dt);

}  // namespace Game::Character::Modes

/*
 * Provides the steps for follow cameras that move a point outside a dead zone, offset it by the
 * camera's axes and shorten the view on collision. UpdateFollowCollision does not move the camera:
 * it leaves its results in mode.targetDistance and in the FollowState, for the mode to use when it
 * places the camera. The smoothing velocities live with the caller and must survive between calls,
 * or the motion would restart from rest each time.
 */
#include "camera/follow_steps.h"

#include "camera/camera_collision.h"
#include "camera/camera_math.h"
#include "camera/camera_mode.h"
#include "camera/config.h"
#include "camera/default_configs.h"
#include "camera/third_person_camera_mode.h"
#include "platform/log.h"
#include "platform/rendering.h"

#include <cmath>

namespace Game::Character::Modes {

using Engine::Vector2;
using Engine::Vector3;
using Utils::Math;

void PlaceDeadZoneRing(Engine::GameObject* ring, Vector2 d, Vector3 targetPos, const Engine::Camera* camera) {
    if (!ring) return;
    RingPrimitive::Generate(ring, d.x, d.y, 0.1f, 50);
    ring->transform().SetPosition(targetPos + Vector3::Up() * 2);
    Vector3 forward = camera ? Math::VectorXZ(camera->transform().Forward()) : Vector3();
    // Without a camera, or with a zero flattened direction, LookRotation would have nothing to aim
    // along, so world forward is used.
    if (forward == Vector3()) forward = Vector3::Forward();
    ring->transform().SetRotation(Engine::Quaternion::LookRotation(forward) * Engine::Quaternion::Euler(180, 0, 0));
}

void PullToDeadZone(Vector3& targetPos, Vector3 goal, Vector3& springVelocity, Vector2 d, float spring,
                    const Engine::Camera* camera, float dt) {
    Vector3 v = goal - targetPos;
    float dist = v.Magnitude();
    // With radii of zero or more this also keeps a zero distance away from the division below.
    if (!(dist > d.x || dist > d.y)) return;
    Vector3 n = v / dist;
    Vector3 local = camera ? camera->transform().InverseTransformDirection(n) : n;
    float a = Engine::Mathf::Atan2(local.x, local.z);
    // The zone's edge in the goal's direction, seen from the camera. With d = (2, 1) it is 2
    // straight sideways and 1 straight ahead, so a goal 3 to the side pulls the point by 1, just
    // to the edge.
    float r = Vector3(std::sin(a) * d.x, 0, std::cos(a) * d.y).Magnitude();
    if (dist > r)
        targetPos = Vector3::SmoothDamp(targetPos, targetPos + n * (dist - r), springVelocity, spring,
                                        Engine::Mathf::Infinity, dt);
}

Vector3 CameraOffset(const CameraMode& mode) {
    Vector3 o;
    if (const Config* store = mode.Configuration())
        if (const Config::Param* p = store->FindCurrentParam("TargetOffset");
            p && p->Type() == Config::ConfigValue::Vector3)
            o = static_cast<const Config::Vector3Param*>(p)->value;
    Engine::Camera* camera = mode.VantorCamera.Get();
    if (!camera) return o;
    // Height goes along world up, so pitching the camera does not tilt it; without a camera the
    // offset stays in world axes.
    return Math::VectorXZ(camera->transform().Right()) * o.x + Math::VectorXZ(camera->transform().Forward()) * o.z +
           Vector3::Up() * o.y;
}

void UpdateFollowCollision(CameraMode& mode, float wanted, FollowState& s, float dt) {
    Vector3 base = s.targetPos + CameraOffset(mode);
    Vector3 head = mode.GetTargetHeadPos();
    float clip, ret, targetClip, targetReturn;
    if (CameraCollision* service = mode.collision.Get()) {
        Engine::Camera* camera = mode.VantorCamera.Get();
        Vector3 forward = camera ? camera->transform().Forward() : Vector3::Forward();
        service->ProcessCollision(base, head, forward, wanted, s.collisionTargetDist, s.collisionDistance);
        clip = service->GetClipSpeed();
        ret = service->GetReturnSpeed();
        targetClip = service->GetTargetClipSpeed();
        targetReturn = service->GetReturnTargetSpeed();
    } else {
        // Set up before the scene's collision service: collision off, with the service's default speeds.
        if (!s.missingCollisionLogged) {
            s.missingCollisionLogged = true;
            Engine::Debug::LogWarning("The camera mode on '" + mode.gameObject().Name() +
                                      "' has no camera collision service; the camera does not collide");
        }
        s.collisionTargetDist = 1;
        s.collisionDistance = wanted;
        clip = CollisionConfig::DefaultClipSpeed;
        ret = CollisionConfig::DefaultReturnSpeed;
        targetClip = CollisionConfig::DefaultTargetClipSpeed;
        targetReturn = CollisionConfig::DefaultReturnTargetSpeed;
    }
    // The look-at point has to move towards the head at least as far as the view is shortened:
    // with wanted 8 and a free distance of 4 the share is capped at 0.5.
    if (wanted > 0 && s.collisionTargetDist > s.collisionDistance / wanted)
        s.collisionTargetDist = s.collisionDistance / wanted;
    // Here clip and ret are shares of the gap closed per call, not scaled by dt: at 0.5, going
    // from 8 to 4 gives 6, then 5.
    mode.targetDistance = Engine::Mathf::Lerp(mode.targetDistance, s.collisionDistance,
                                              mode.targetDistance > s.collisionDistance ? clip : ret);
    // Here the chosen value is a smoothing time, so a larger one moves the look-at point more
    // slowly.
    s.currCollisionTargetDist = Engine::Mathf::SmoothDamp(
        s.currCollisionTargetDist, s.collisionTargetDist, s.collisionTargetVelocity,
        s.currCollisionTargetDist > s.collisionTargetDist ? targetClip : targetReturn, Engine::Mathf::Infinity, dt);
}

}  // namespace Game::Character::Modes

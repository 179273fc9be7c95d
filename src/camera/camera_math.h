// Angle, spherical-coordinate, smoothing and geometry functions of the camera
// kit. View angles are yaw = atan2(x, z) of the view direction and pitch
// positive when looking up, both in radians.
#pragma once

#include "platform/math.h"

#include <array>
#include <utility>

namespace Engine {
class Camera;
}

namespace Game::Character::Utils {

class Math {
public:
    // rotX = atan2(dir.x, dir.z); rotZ = atan2(dir.y, length of (dir.x, dir.z)).
    static void ToSpherical(Engine::Vector3 dir, float& rotX, float& rotZ);
    // dir = (cos rotZ · sin rotX, sin rotZ, cos rotZ · cos rotX).
    static void ToCartesian(float rotX, float rotZ, Engine::Vector3& dir);
    // (v.x, 0, v.z), normalised.
    static Engine::Vector3 VectorXZ(Engine::Vector3 v);
    // The rotation that looks along rot's forward axis with world up (no roll).
    static void CorrectRotationUp(Engine::Quaternion& rot);
    // One correction each way: below -π adds 2π, then above π takes 2π.
    static void ToPIRange(float& angle);
    static bool IsInRange(float a, float min, float max) { return min <= a && a <= max; }
    // (clamp(a, min, max) - min) / (max - min); 1 when max <= min.
    static float NormalizeValueInRange(float a, float min, float max);
    static float DeNormalizeValueInRange(float a, float min, float max);
    // val moved toward target by timeRel × speedPerSec, never past it.
    static float ConvergeToValue(float target, float val, float timeRel, float speedPerSec);
    // e^(ln x × n): x to the n for positive x.
    static float ExpN(float x, float n) { return Engine::Mathf::Exp(Engine::Mathf::Log(x) * n); }
    static float Sqr(float x) { return x * x; }
    template <class T>
    static void Swap(T& a, T& b) {
        std::swap(a, b);
    }
    // The engine's critically damped spring, with a smoothing time of at
    // least 0.0001 s, so a time of 0 snaps instead of dividing by zero.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
        return Engine::Mathf::SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
    }
    // The corners of the camera's near plane: right-bottom, right-top, left-top, left-bottom.
    static std::array<Engine::Vector3, 4> GetNearPlanePoints(const Engine::Camera& camera);
    // The common point of three planes; the origin when two are parallel.
    static Engine::Vector3 Intersection3Planes(const Engine::Plane& p0, const Engine::Plane& p1,
                                               const Engine::Plane& p2);
};

}  // namespace Game::Character::Utils

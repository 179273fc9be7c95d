/*
 * Provides stateless conversions, range helpers and plane intersections for the camera code.
 * ToCartesian rebuilds a unit vector from the angles ToSpherical gives, and GetNearPlanePoints
 * gets its corners by meeting the near plane with pairs of side planes.
 */
#include "camera/camera_math.h"

#include "platform/rendering.h"

namespace Game::Character::Utils {

using Engine::Vector3;
using Engine::Mathf::PI;

void Math::ToSpherical(Vector3 dir, float& rotX, float& rotZ) {
    rotX = Engine::Mathf::Atan2(dir.x, dir.z);
    rotZ = Engine::Mathf::Atan2(dir.y, Engine::Mathf::Sqrt(dir.x * dir.x + dir.z * dir.z));
}

void Math::ToCartesian(float rotX, float rotZ, Vector3& dir) {
    float c = Engine::Mathf::Cos(rotZ);
    dir = {c * Engine::Mathf::Sin(rotX), Engine::Mathf::Sin(rotZ), c * Engine::Mathf::Cos(rotX)};
}

Vector3 Math::VectorXZ(Vector3 v) { return Vector3(v.x, 0, v.z).Normalized(); }

void Math::CorrectRotationUp(Engine::Quaternion& rot) {
    rot = Engine::Quaternion::LookRotation(rot * Vector3::Forward(), Vector3::Up());
}

// Takes off one turn at most: 3.5 becomes about -2.78, while 10 ends at about 3.72, so the input
// has to lie within 3π of zero.
void Math::ToPIRange(float& angle) {
    if (angle < -PI) angle += 2 * PI;
    if (angle > PI) angle -= 2 * PI;
}

float Math::NormalizeValueInRange(float a, float min, float max) {
    // Guards the division below against an empty range.
    if (max <= min) return 1;
    return (Engine::Mathf::Clamp(a, min, max) - min) / (max - min);
}

float Math::DeNormalizeValueInRange(float a, float min, float max) {
    return min + (max - min) * Engine::Mathf::Clamp01(a);
}

// The limit at the target prevents overshoot: from 9 toward 10 with a step of 2 the result is 10,
// not 11.
float Math::ConvergeToValue(float target, float val, float timeRel, float speedPerSec) {
    float step = timeRel * speedPerSec;
    if (val < target) return Engine::Mathf::Min(val + step, target);
    if (val > target) return Engine::Mathf::Max(val - step, target);
    return val;
}

std::array<Vector3, 4> Math::GetNearPlanePoints(const Engine::Camera& camera) {
    // Frustum planes: left, right, bottom, top, near, far.
    auto planes = camera.FrustumPlanes();
    const Engine::Plane &left = planes[0], &right = planes[1], &bottom = planes[2], &top = planes[3],
                        &nearPlane = planes[4];
    return {Intersection3Planes(nearPlane, right, bottom), Intersection3Planes(nearPlane, right, top),
            Intersection3Planes(nearPlane, left, top), Intersection3Planes(nearPlane, left, bottom)};
}

Vector3 Math::Intersection3Planes(const Engine::Plane& p0, const Engine::Plane& p1, const Engine::Plane& p2) {
    Vector3 point;
    Engine::IntersectPlanes(p0, p1, p2, point);
    return point;
}

}  // namespace Game::Character::Utils

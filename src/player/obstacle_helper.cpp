/*
 * Finds an obstacle with two rays: one forward from half a unit above the feet for a steep face,
 * then one down just behind that face for the top. GetType rates the top by headroom and height.
 * If either ray finds nothing usable, the default Obstacle of type None is returned.
 */
#include "player/obstacle_helper.h"

#include "platform/engine.h"
#include "platform/physics.h"

#include <vector>

using Engine::Vector3;

namespace {
// Reused by every probe: the checks run on jumps only, but allocate nothing once grown.
std::vector<Engine::RaycastHit>& Hits() {
    static std::vector<Engine::RaycastHit> hits;
    return hits;
}
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { Hits().clear(); }), true);
}  // namespace

Obstacle ObstacleHelper::FindObstacle(Vector3 p, Vector3 dir, float maxDistance, float maxHeight, int mask) {
    std::vector<Engine::RaycastHit>& hits = Hits();
    Vector3 up = Vector3::Up();
    Engine::Ray forward{p + up * 0.5f, dir};
    Engine::Physics::RaycastAll(forward, hits, maxDistance, mask, Engine::QueryTriggerInteraction::Collide);
    const Engine::RaycastHit* face = nullptr;
    for (const Engine::RaycastHit& hit : hits) {
        // A dot of 0.2 is about 78 degrees from up; flatter surfaces count as ground and are
        // passed over.
        if (hit.collider->IsTrigger() || Vector3::Dot(hit.normal, up) >= 0.2f) continue;
        face = &hit;
        break;  // nearest first
    }
    if (!face) return {};
    // The face points into the shared buffer, which the next RaycastAll refills, so its values are
    // copied first.
    Vector3 facePoint = face->point, faceNormal = face->normal;
    float faceDistance = face->distance;
    // The probe starts above the face hit, not the feet: with maxHeight 3 and a hit at 0.5 it
    // starts at 3.5, and a top at 1.2 gives Height 2.3.
    Engine::Ray down{facePoint + dir * 0.25f + up * maxHeight, Vector3::Down()};
    Engine::Physics::RaycastAll(down, hits, maxHeight, Engine::Physics::AllLayers,
                                Engine::QueryTriggerInteraction::Collide);
    for (const Engine::RaycastHit& hit : hits) {
        if (hit.collider->IsTrigger()) continue;
        return {GetType(p, hit.point), hit.point, faceNormal, hit.distance, faceDistance};
    }
    return {};
}

ObstacleType ObstacleHelper::GetType(Vector3 ground, Vector3 top) {
    Engine::RaycastHit hit;
    if (Engine::Physics::Raycast(top, Vector3::Up(), hit, Engine::Mathf::Infinity, Engine::Physics::AllLayers) &&
        hit.distance < HeightCharacter)
        return ObstacleType::None;  // no room to stand
    float height = top.y - ground.y;
    // Each limit belongs to the next class: exactly 1.0 is medium and 3.0 is None.
    if (height < HeightObstacleLow) return ObstacleType::ObstacleLow;
    if (height < HeightObstacleMid) return ObstacleType::ObstacleMedium;
    if (height < HeightObstacleHigh) return ObstacleType::ObstacleHigh;
    return ObstacleType::None;
}

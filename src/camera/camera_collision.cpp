/*
 * Works out how far the camera may stand from its target by casting towards it and reading what
 * the casts hit. ProcessCollision first measures how much of the way from head to target is clear,
 * starts the chosen algorithm from the point this gives, and picks the near clip plane from the
 * resulting distance. The algorithms gather hits in different ways but share the classing of
 * colliders and the walk that turns sorted hits into a distance. They read their tuning values
 * from the config store at each query. Awake has to run first, as it finds the store and builds
 * the algorithms.
 */
#include "camera/camera_collision.h"

#include "camera/camera_manager.h"
#include "camera/default_configs.h"
#include "camera/transparency_manager.h"
#include "platform/rendering.h"

#include <algorithm>

namespace Game::Character {

using Engine::Vector3;

// ---------------------------------------------------------------- markers

void IgnoreCollision::Fields(Engine::FieldVisitor& v) { v.Field("NeededCameraMods", NeededCameraMods); }

// A list with entries needs a current mode to match, so without a camera manager or mode the
// marker has no effect and the object is classed by its tags and other markers.
bool IgnoreCollision::IsWorkingForCurrentCamera() const {
    if (NeededCameraMods.empty()) return true;
    CameraManager* manager = CameraManager::Existing();
    CameraMode* mode = manager ? manager->GetCurrentCameraMode() : nullptr;
    return mode && std::find(NeededCameraMods.begin(), NeededCameraMods.end(), mode->Type()) != NeededCameraMods.end();
}

ENGINE_REGISTER(IgnoreCollision);
ENGINE_REGISTER(TransparentCollision);

// ---------------------------------------------------------------- classes

CollisionClass ViewCollision::GetCollisionClass(const Engine::Collider& collider, std::string_view ignoreTag,
                                                std::string_view transparentTag) {
    // Tested first, so a trigger neither blocks nor fades even when it also carries a see-through
    // marker.
    if (collider.IsTrigger()) return CollisionClass::Trigger;
    const Engine::GameObject& object = collider.gameObject();
    if (const auto* ignore = object.GetComponent<IgnoreCollision>(); ignore && ignore->IsWorkingForCurrentCamera())
        return CollisionClass::Ignore;
    // The tag stands apart from the component: an object with this tag is ignored even if its
    // IgnoreCollision does not apply to the current mode.
    if (object.CompareTag(ignoreTag)) return CollisionClass::Ignore;
    if (object.HasComponent<TransparentCollision>() || object.CompareTag(transparentTag))
        return CollisionClass::IgnoreTransparent;
    return CollisionClass::Collision;
}

void ViewCollision::UpdateTransparency(const Engine::Collider& collider) {
    TransparencyManager::Instance()->UpdateObject(&collider.gameObject());
}

// The view points into the string GetString returned, so use it within the query and do not keep
// it across a change of the store.
std::string_view ViewCollision::IgnoreTag() const {
    const std::string* tag = config ? config->GetString("IgnoreCollisionTag") : nullptr;
    return tag ? std::string_view(*tag) : CameraCollision::DefaultIgnoreCollisionTag;
}

std::string_view ViewCollision::TransparentTag() const {
    const std::string* tag = config ? config->GetString("TransparentCollisionTag") : nullptr;
    return tag ? std::string_view(*tag) : CameraCollision::DefaultTransparentCollisionTag;
}

// With a wanted distance of 5, a tolerance of 0.2 and a wall at 3, the result is 2.8; without a
// blocker it is the full 5. A wall at 0.1 gives -0.1, so the callers clamp the result to their
// minimum.
float ViewCollision::Walk(const std::vector<Engine::RaycastHit>& sorted, float distance, float tolerance) {
    std::string_view ignoreTag = IgnoreTag(), transparentTag = TransparentTag();
    float result = distance;
    bool blocked = false;
    float nearest = 0;
    for (const Engine::RaycastHit& hit : sorted) {
        const Engine::Collider* collider = hit.collider.Get();
        if (!collider) continue;
        switch (GetCollisionClass(*collider, ignoreTag, transparentTag)) {
        case CollisionClass::Collision:
            if (!blocked || hit.distance < nearest) {
                blocked = true;
                nearest = hit.distance;
                result = hit.distance - tolerance;
            }
            break;
        // The loop does not stop at a blocker, so see-through objects farther along the cast are
        // handed over too.
        case CollisionClass::IgnoreTransparent: UpdateTransparency(*collider); break;
        default: break;
        }
    }
    return result;
}

// ---------------------------------------------------------------- the algorithms

float SimpleCollision::Process(Vector3 cameraTarget, Vector3 dir, float distance) {
    float tol = config->GetFloat("RaycastTolerance");
    float min = config->GetFloat("MinDistance");
    ray = Engine::Ray(cameraTarget, -dir);
    // The cast reaches past the wanted distance by the tolerance, so a wall just behind the camera
    // still keeps its gap. With distance 4 and tolerance 0.3, a wall at 4.2 pulls the camera in to
    // 3.9; a cast of length 4 would miss it.
    Engine::Physics::RaycastAll(ray, hits, tol + distance);
    std::sort(hits.begin(), hits.end(), HitComparer{});
    // Mathf::Clamp, not std::clamp: "MinDistance" may exceed the wanted distance.
    return Engine::Mathf::Clamp(Walk(hits, distance, tol), min, distance);
}

float SphericalCollision::Process(Vector3 cameraTarget, Vector3 dir, float distance) {
    float min = config->GetFloat("MinDistance");
    float tol = config->GetFloat("SphereCastTolerance");
    float r = config->GetFloat("SphereCastRadius");
    // The sphere starts one radius beyond the target, on the side away from the camera, so that
    // its surface just touches the target point.
    Vector3 start = cameraTarget + dir * r;
    ray = Engine::Ray(start, -dir);
    Engine::Physics::OverlapSphere(start, r, overlaps);
    std::string_view ignoreTag = IgnoreTag(), transparentTag = TransparentTag();
    bool inside = false;
    // A single blocking overlap is enough to switch from the sphere to a thin ray; triggers,
    // ignored and see-through colliders do not count.
    for (const Engine::Collider* c : overlaps)
        if (c && GetCollisionClass(*c, ignoreTag, transparentTag) == CollisionClass::Collision) {
            inside = true;
            break;
        }
    if (inside) {
        ray = Engine::Ray(cameraTarget + dir * (2 * r), -dir);
        Engine::Physics::RaycastAll(ray, hits, tol + (distance - r));
    } else {
        // The extra radius makes up for the shifted start, so the sphere's centre ends exactly at
        // the wanted camera position. It also makes hit distances fit the target: with radius 0.3,
        // a hit at 2 has the centre 1.7 from the target and the sphere's front at 2.
        Engine::Physics::SphereCastAll(ray, r, hits, r + distance);
    }
    std::sort(hits.begin(), hits.end(), HitComparer{});
    return Engine::Mathf::Clamp(Walk(hits, distance, tol), min, distance);
}

// Forty is the most one query gathers: only four rays are given a direction, and each returns at
// most HitsPerRay hits. The list therefore need not grow later.
VolumetricCollision::VolumetricCollision(Config* store) : ViewCollision(store) { hits.reserve(40); }

float VolumetricCollision::Process(Vector3 cameraTarget, Vector3 dir, float distance) {
    float tol = config->GetFloat("RaycastTolerance");
    float min = config->GetFloat("MinDistance");
    Engine::Vector2 cone = config->GetVector2("ConeRadius");
    float n = config->GetFloat("ConeSegments");
    // This vector is not normalised, so the cone narrows as the view tilts: at 60 degrees of pitch
    // it is half as wide. Looking straight up or down makes it zero, and the rays then all start
    // at the target itself.
    Vector3 side = Vector3::Cross(dir, Vector3::Up());
    // Each segment adds one world unit vector to its direction; a fifth
    // segment on gets none, so it keeps the zero direction it started with.
    static const Vector3 nudges[4] = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}};
    float len = 0;
    int built = 0;
    // At most the buffer's ten rays, whatever the store says.
    for (int i = 0; i < MaxRays && static_cast<float>(i) < n; ++i, ++built) {
        // The segments are spread evenly around dir: four of them stand at 0, 90, 180 and 270
        // degrees.
        Engine::Quaternion q = Engine::Quaternion::AngleAxis(static_cast<float>(i) / n * 360.0f, dir);
        Vector3 nearPoint = cameraTarget + q * (side * cone.x);
        Vector3 farPoint = cameraTarget - dir * distance + q * (side * cone.y);
        rays[size_t(i)].origin = nearPoint;
        // The nudge is added before normalising, so it bends a short ray more than a long one.
        if (i < 4) rays[size_t(i)].direction = ((farPoint - nearPoint) + nudges[i]).Normalized();
        // Turning about dir does not change the length, so all segments share it and keeping the
        // last one is enough. It is longer than distance when the two radii differ: distance 4
        // with a sideways spread of 3 gives 5.
        len = (farPoint - nearPoint).Magnitude();
    }
    // Rays this query did not build would cast from an old pose.
    for (int i = built; i < MaxRays; ++i) rays[size_t(i)] = Engine::Ray();
    // The loop below appends the hits of all rays to one list, so the last query's hits must go
    // first.
    hits.clear();
    for (const Engine::Ray& r : rays) {
        if (r.direction == Vector3()) continue;
        int count = Engine::Physics::RaycastNonAlloc(r, currentHits, tol + len);
        // Only the first count entries belong to this ray; the rest of the buffer may hold hits of
        // an earlier one.
        for (int k = 0; k < count; ++k) hits.push_back(currentHits[size_t(k)]);
    }
    std::sort(hits.begin(), hits.end(), HitComparer{});
    // The walk holds the camera half a unit farther from the blocker than the store's tolerance
    // alone: a hit at 3 with tolerance 0.2 gives 2.3.
    return Engine::Mathf::Clamp(Walk(hits, distance, tol + 0.5f), min, distance);
}

TargetCollision::TargetCollision(Config* store) : config(store) { hits.reserve(HitsPerRay); }

// The ratio is the hit distance less the sphere radius, divided by the span. With a span of 2, a
// radius of 0.2 and a wall at 1.2 it is 0.5. A wall nearer than the radius gives 0, and one beyond
// the target is capped at 1.
float TargetCollision::CalculateTarget(Vector3 targetHead, Vector3 cameraTarget) {
    float span = Vector3::Distance(targetHead, cameraTarget);
    // Written as a negation so that a NaN span also returns here and never reaches the division.
    if (!(span > 0)) return 1;
    float r = config->GetFloat("TargetSphereRadius");
    const std::string* ignore = config->GetString("IgnoreCollisionTag");
    const std::string* transparent = config->GetString("TransparentCollisionTag");
    std::string_view ignoreTag = ignore ? std::string_view(*ignore) : CameraCollision::DefaultIgnoreCollisionTag;
    std::string_view transparentTag =
        transparent ? std::string_view(*transparent) : CameraCollision::DefaultTransparentCollisionTag;
    Engine::Ray ray(targetHead, (cameraTarget - targetHead) / span);
    int count = Engine::Physics::RaycastNonAlloc(ray, currentHits, r + 1);
    hits.assign(currentHits.begin(), currentHits.begin() + count);
    std::sort(hits.begin(), hits.end(), HitComparer{});
    // See-through hits are passed over without being faded; only the algorithms' walk hands them
    // to the transparency manager.
    for (const Engine::RaycastHit& hit : hits) {
        const Engine::Collider* collider = hit.collider.Get();
        if (collider &&
            ViewCollision::GetCollisionClass(*collider, ignoreTag, transparentTag) == CollisionClass::Collision)
            return Engine::Mathf::Clamp01((hit.distance - r) / span);
    }
    return 1;
}

// ---------------------------------------------------------------- the service

void CameraCollision::Awake() {
    ForceInstance(this);
    enabled_ = true;
    config = GetComponent<CollisionConfig>();
    // A CollisionConfig is preferred, with any other Config on the object as the fallback. If
    // there is neither, the algorithms are built on a null store, and ProcessCollision must not
    // call them.
    if (!config) config = GetComponent<Config>();
    Config* store = config.Get();
    targetCollision = std::make_unique<TargetCollision>(store);
    simpleCollision = std::make_unique<SimpleCollision>(store);
    volumetricCollision = std::make_unique<VolumetricCollision>(store);
    sphericalCollision = std::make_unique<SphericalCollision>(store);
    if (CameraManager* manager = CameraManager::Existing()) vantorCamera = manager->VantorCamera.Get();
}

void CameraCollision::Start() {
    // Remembered as the plane to return to after a close view; the current value starts equal to
    // it, so ProcessCollision changes the camera only on a real switch.
    standartNeapClipPlane = config ? config->GetFloat("NearClipPlane") : CollisionConfig::DefaultNearClipPlane;
    cameraNearClipPlanes = standartNeapClipPlane;
    if (Engine::Camera* camera = Camera()) camera->SetNearClipPlane(standartNeapClipPlane);
}

Engine::Camera* CameraCollision::Camera() {
    // A manager set up after the service (later in the scene) lends its camera at the first use.
    if (!vantorCamera)
        if (CameraManager* manager = CameraManager::Existing()) vantorCamera = manager->VantorCamera.Get();
    return vantorCamera.Get();
}

void CameraCollision::ProcessCollision(Vector3 cameraTarget, Vector3 targetHead, Vector3 dir, float distance,
                                       float& collisionTarget, float& collisionDistance) {
    // Switched off or without a store, the query reports the whole way as clear. The near plane
    // rule below still applies.
    if (!enabled_ || !config) {
        collisionTarget = 1;
        collisionDistance = distance;
    } else {
        float t = targetCollision->CalculateTarget(targetHead, cameraTarget);
        collisionTarget = t;
        const std::string* name = config->GetSelection("CollisionAlgorithm");
        ViewCollision* algorithm = GetCollisionAlgorithm(name ? std::string_view(*name) : std::string_view());
        if (!algorithm) {
            // The store offers three names; a document may name another. The camera keeps colliding.
            std::string_view shown = name ? std::string_view(*name) : std::string_view("(none)");
            // insert reports whether the name is new, so each unknown name is logged once and not
            // at every update.
            if (unknownAlgorithms_.insert(std::string(shown)).second)
                Engine::Debug::LogWarning("CameraCollision: no collision algorithm '" + std::string(shown) +
                                          "'; using 'Simple'");
            algorithm = simpleCollision.get();
        }
        // Blends from the head (t = 0) to the target (t = 1). With t 0.5, a head at x 0 and a
        // target at x 2, the cast starts at x 1, on the near side of whatever blocks the way to
        // the target.
        Vector3 origin = targetHead * (1 - t) + cameraTarget * t;
        collisionDistance = algorithm->Process(origin, dir, distance);
    }
    // The switch is strict: 1.9 selects the low-distance plane, while exactly 2 keeps the standard
    // one.
    float nearPlane =
        collisionDistance < DistanceToSwitchNearClipPlanes ? LowDistanceNearClipPlanes : standartNeapClipPlane;
    // Exact comparison works here because both sides are copies of the same two stored values, not
    // results of arithmetic.
    if (nearPlane != cameraNearClipPlanes) {
        if (Engine::Camera* camera = Camera()) camera->SetNearClipPlane(nearPlane);
        cameraNearClipPlanes = nearPlane;
    }
}

// The service keeps ownership of what it returns. Null tells ProcessCollision to warn and fall
// back to the simple algorithm.
ViewCollision* CameraCollision::GetCollisionAlgorithm(std::string_view name) {
    if (name == "Simple") return simpleCollision.get();
    if (name == "Spherical") return sphericalCollision.get();
    if (name == "Volumetric") return volumetricCollision.get();
    return nullptr;
}

void CameraCollision::SetCollisionConfig(std::string_view modeName) {
    if (config) config->SetCameraMode(modeName);
}

// The six getters from here on read the store directly, so call them only after Awake has found
// one.
float CameraCollision::GetRaycastTolerance() const { return config->GetFloat("RaycastTolerance"); }
float CameraCollision::GetClipSpeed() const { return config->GetFloat("ClipSpeed"); }
float CameraCollision::GetTargetClipSpeed() const { return config->GetFloat("TargetClipSpeed"); }
float CameraCollision::GetReturnSpeed() const { return config->GetFloat("ReturnSpeed"); }
float CameraCollision::GetReturnTargetSpeed() const { return config->GetFloat("ReturnTargetSpeed"); }
float CameraCollision::GetHeadOffset() const { return config->GetFloat("HeadOffset"); }

// Follows the same rules and tags as the algorithms, so a caller sees a collider just as the
// camera does. A missing store or tag entry falls back to the default tag.
CollisionClass CameraCollision::GetCollisionClass(const Engine::Collider& collider) const {
    const std::string* ignore = config ? config->GetString("IgnoreCollisionTag") : nullptr;
    const std::string* transparent = config ? config->GetString("TransparentCollisionTag") : nullptr;
    return ViewCollision::GetCollisionClass(
        collider, ignore ? std::string_view(*ignore) : DefaultIgnoreCollisionTag,
        transparent ? std::string_view(*transparent) : DefaultTransparentCollisionTag);
}

CollisionClass CameraCollision::ClassOf(const Engine::Collider& collider) {
    if (const CameraCollision* service = Instance()) return service->GetCollisionClass(collider);
    return ViewCollision::GetCollisionClass(collider, DefaultIgnoreCollisionTag, DefaultTransparentCollisionTag);
}

ENGINE_REGISTER(CameraCollision);

}  // namespace Game::Character

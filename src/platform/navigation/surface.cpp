/*
 * Turns the static colliders of a scene into triangles and solids and hands them to the navigation
 * system. BuildNavMesh drives the work: CollectGeometry picks the colliders and reduces them to
 * world-space geometry with an area number, then BuildSettings packs the agent and grid values for
 * the build. Spheres and capsules share one routine, AddCapsule, which builds the shape around the
 * origin and leaves placement to a callback.
 */
#include "platform/navigation.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

ENGINE_REGISTER(NavMeshSurface,
                { t.methods["BuildNavMesh"] = [](Component& c) { static_cast<NavMeshSurface&>(c).BuildNavMesh(); }; });

namespace {

// Sizes are multiplied by the scale, so the negative factors of a mirrored object must lose their
// sign first, or radii and box sizes would turn negative.
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A capsule along local y (a sphere when the straight part is zero) as rings
// of a UV sphere whose two halves are pulled apart, with its solid, since
// Recast sees surfaces only; `toWorld` places a local point.
template <class ToWorld>
void AddCapsule(NavMeshGeometry& g, float radius, float straight, int area, ToWorld toWorld) {
    constexpr int Segments = 12;
    constexpr int HalfRings = 4;  // rings from a pole to the equator
    // Ten rings, since each half makes HalfRings + 1 and both include an equator. The band between
    // rings 4 and 5 is the straight wall; for a sphere those two rings coincide and the band has
    // no area.
    std::vector<Vector3> ring[2 * HalfRings + 2];
    int rings = 0;
    for (int half = 0; half < 2; ++half) {
        for (int r = 0; r <= HalfRings; ++r) {
            // Lower half: from the bottom pole up to the equator; upper: equator to the top pole.
            float lat = half == 0 ? -90.0f + 90.0f * float(r) / HalfRings : 90.0f * float(r) / HalfRings;
            // For radius 1 and straight 2, ring 1 of the lower half lies at -67.5 degrees: y is
            // -0.924 - 1 = -1.924 and the ring's radius is 0.383.
            float rad = lat * std::numbers::pi_v<float> / 180;
            float y = std::sin(rad) * radius + (half == 0 ? -straight / 2 : straight / 2);
            float across = std::cos(rad) * radius;
            std::vector<Vector3>& out = ring[rings++];
            for (int s = 0; s < Segments; ++s) {
                float a = 2 * std::numbers::pi_v<float> * float(s) / Segments;
                out.push_back(toWorld(Vector3{std::cos(a) * across, y, std::sin(a) * across}));
            }
        }
    }
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < Segments; ++s) {
            // The last segment joins back to the first: after 11 comes 0.
            int n = (s + 1) % Segments;
            const Vector3 &a = ring[r][size_t(s)], &b = ring[r][size_t(n)];
            const Vector3 &c = ring[r + 1][size_t(n)], &d = ring[r + 1][size_t(s)];
            // Rings at the poles shrink to a point; their triangles on that side are empty.
            if (r != 0) g.AddTriangle(a, b, c, area);
            if (r + 2 != rings) g.AddTriangle(a, c, d, area);
        }
    }
    std::vector<Vector3> all;
    for (int r = 0; r < rings; ++r) all.insert(all.end(), ring[r].begin(), ring[r].end());
    g.AddSolid(all);
}

// Maps a point of a capsule built along y onto the collider's axis.
Vector3 OntoAxis(Vector3 p, int axis) {
    // The long axis y trades places with the chosen one: (0, 1, 0) becomes (1, 0, 0) for axis 0
    // and (0, 0, 1) for axis 2.
    if (axis == 0) return {p.y, p.x, p.z};
    if (axis == 2) return {p.x, p.z, p.y};
    return p;
}

// A collider under an enabled, non-kinematic body will leave the place it has now, so baking it
// would leave a stale obstacle. One under a kinematic or disabled body is baked at its present
// pose.
bool MovedBySimulation(const Collider& c) {
    const Rigidbody* rb = c.GetComponentInParent<Rigidbody>();
    return rb && rb->IsActiveAndEnabled() && !rb->IsKinematic();
}

}  // namespace

void NavMeshSurface::Fields(FieldVisitor& v) {
    v.Field("agentTypeID", agentTypeID);
    v.Field("agentRadius", agentRadius);
    v.Field("agentHeight", agentHeight);
    v.Field("agentClimb", agentClimb);
    v.Field("agentSlope", agentSlope);
    v.Field("layerMask", layerMask);
    v.Field("cellSize", cellSize);
    v.Field("cellHeight", cellHeight);
    v.Field("tileSize", tileSize);
    v.Field("buildOnLoad", buildOnLoad);
}

NavMeshBuildSettings NavMeshSurface::BuildSettings() const {
    NavMeshBuildSettings s;
    // The agent values go in by position, so their order must follow the agent type's own.
    s.agent = {agentTypeID, agentRadius, agentHeight, agentClimb, agentSlope};
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    s.tileSize = tileSize;
    return s;
}

NavMeshGeometry NavMeshSurface::CollectGeometry() const {
    NavMeshGeometry g;
    const auto& areas = NavMeshData::DefaultAreaNames();
    Scene scene = GetGameObject()->GetScene();
    for (Collider* c : FindObjectsOfType<Collider>()) {
        GameObject* go = c->GetGameObject();
        // The mask holds one bit per layer: layer 3 is tested with 1 << 3, which is 8.
        if (go->GetScene() != scene || c->IsTrigger() || !(layerMask & (1 << go->Layer()))) continue;
        if (MovedBySimulation(*c)) continue;
        auto named = std::find(areas.begin(), areas.end(), LayerMask::LayerToName(go->Layer()));
        // A layer that shares its name with a navigation area gives its colliders that area's
        // index; any other layer falls back to area 0.
        int area = named == areas.end() ? 0 : int(named - areas.begin());
        const Transform& t = c->transform();
        Vector3 scale = Abs(t.LossyScale());
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            g.AddBox(t.TransformPoint(box->Center()), Vector3::Scale(box->Size(), scale), t.Rotation(), area);
        } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
            // A sphere stays a sphere under uneven scale, so the largest factor wins: radius 0.5
            // at scale (1, 3, 2) gives 1.5.
            float r = sphere->Radius() * std::max({scale.x, scale.y, scale.z});
            Vector3 center = t.TransformPoint(sphere->Center());
            Quaternion rot = t.Rotation();
            AddCapsule(g, r, 0, area, [&](Vector3 p) { return center + rot * p; });
        } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
            int d = std::clamp(capsule->Direction(), 0, 2);
            float along = d == 0 ? scale.x : d == 1 ? scale.y : scale.z;
            float across = d == 0   ? std::max(scale.y, scale.z)
                           : d == 1 ? std::max(scale.x, scale.z)
                                    : std::max(scale.x, scale.y);
            float r = capsule->Radius() * across;
            // Height includes both caps, so they come off the straight part. Height 2 and radius
            // 0.5 along y at scale (1, 2, 1) give 4 - 1 = 3; when the caps use up the whole
            // height, zero leaves a sphere.
            float straight = std::max(0.0f, capsule->Height() * along - 2 * r);
            Vector3 center = t.TransformPoint(capsule->Center());
            Quaternion rot = t.Rotation();
            AddCapsule(g, r, straight, area, [&](Vector3 p) { return center + rot * OntoAxis(p, d); });
        } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
            const auto& v = mesh->Vertices();
            const auto& tri = mesh->Triangles();
            for (size_t i = 0; i + 2 < tri.size(); i += 3) {
                int a = tri[i], b = tri[i + 1], e = tri[i + 2];
                // An index outside the vertex list drops only its own triangle; the rest of the
                // mesh still counts.
                if (a < 0 || b < 0 || e < 0 || size_t(std::max({a, b, e})) >= v.size()) continue;
                g.AddTriangle(t.TransformPoint(v[size_t(a)]), t.TransformPoint(v[size_t(b)]),
                              t.TransformPoint(v[size_t(e)]), area);
            }
        }
    }
    return g;
}

bool NavMeshSurface::BuildNavMesh() {
    NavMeshGeometry g = CollectGeometry();
    // Build is not reached without triangles, so this method leaves the navigation system's
    // present mesh alone.
    if (g.triangles.empty()) {
        Debug::LogError("NavMeshSurface of " + Name() + ": no static colliders to build a navigation mesh from");
        return false;
    }
    return NavigationSystem::Get().Build(g, BuildSettings());
}

}  // namespace Engine

// Navigation: meshes built with Recast or loaded from a baked asset, Detour
// path and position queries, box obstacles, and (below) the scene components.
// Recast and Detour stay behind this header.
//
// Areas. A mesh carries a table of area names; an area's number is its index
// in that table and its mask bit is 1 << number. Detour keeps polygon flags in
// 16 bits, so a mesh has at most 16 areas (numbers 0..15); mask bits above 15
// select nothing. The default table is "Walkable" (0), "Not Walkable" (1),
// "Jump" (2), "Water" (3). Geometry or polygons of the area named
// "Not Walkable" never become part of a mesh.
//
// Baked meshes are content/navmeshes/<scene name>.json, in the form given in
// docs/content.md. A baked mesh is a single tile: its obstacles are recorded
// and avoided locally by agents, never carved. Meshes built with Recast are
// tiled over Detour's tile cache and obstacles carve them.
#pragma once

#include "platform/engine.h"
#include "platform/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

struct NavMeshHit {
    Vector3 position;
    Vector3 normal;
    float distance = 0;
    int mask = 0;  // area mask bit of the polygon at position; 0 when none
    bool hit = false;
};

struct NavMeshQueryFilter {
    int agentTypeID = 0;
    int areaMask = -1;
};

// Agent settings a mesh is built for. Lengths in metres, slope in degrees.
struct NavMeshAgentType {
    int agentTypeID = 0;
    float radius = 0.5f;
    float height = 2.0f;
    float climb = 0.4f;
    float slope = 45.0f;
};

class NavMeshData;

// The result of a path query: status and corners (first the start on the mesh,
// last the end reached). Also keeps the polygon corridor for agents and path
// sampling.
class NavMeshPath {
public:
    NavMeshPathStatus Status() const { return status_; }
    const std::vector<Vector3>& Corners() const { return corners_; }
    int GetCornersNonAlloc(Vector3* results, int size) const;
    void ClearCorners();

private:
    friend class NavMeshData;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    std::vector<Vector3> corners_;
    std::vector<std::uint64_t> polys_;
    Vector3 target_;  // the requested end point, kept for re-planning
    int areaMask_ = -1;
    std::uint64_t meshId_ = 0;  // the mesh planned on (ids are never reused)
};

// Static geometry for a Recast build: world-space triangles with an area number
// per triangle. Recast sees surfaces only, so the floor enclosed by a closed
// solid (a building standing on the ground) would become a walkable island;
// solids list such volumes and nothing inside them is walkable (their top is).
struct NavMeshGeometry {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    std::vector<int> areas;      // one area number per triangle
    struct Solid {
        std::vector<Vector3> footprint;  // convex, on the ground plane (y unused)
        float minY = 0;
        float maxY = 0;
    };
    std::vector<Solid> solids;

    void AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area);
    // A box collider's shape: its six faces and its solid volume.
    void AddBox(Vector3 center, Vector3 size, Quaternion rotation, int area);
    // A solid around the points: their convex footprint from the lowest to the highest.
    void AddSolid(const std::vector<Vector3>& points);
    // A horizontal quad at height y over [min.x, max.x] x [min.z, max.z]; min.y is ignored.
    void AddGround(Vector3 min, Vector3 max, float y, int area);
};

struct NavMeshBuildSettings {
    NavMeshAgentType agent;
    float cellSize = 0.2f;               // voxel size on the ground plane
    float cellHeight = 0.1f;             // voxel height
    int tileSize = 64;                   // tile edge in voxels (8..200)
    int maxObstacles = 1024;             // carving obstacles alive at once
    std::vector<std::string> areaNames;  // empty: the default table
};

// One navigation mesh for one agent type, with its queries.
class NavMeshData {
public:
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    // Null on failure, with the reason in *error when given.
    static std::unique_ptr<NavMeshData> Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                              std::string* error = nullptr);
    static std::unique_ptr<NavMeshData> LoadBaked(std::string_view jsonText, std::string_view sourceName,
                                                  std::string* error = nullptr);

    static const std::vector<std::string>& DefaultAreaNames();

    const NavMeshAgentType& AgentType() const;
    const std::vector<std::string>& AreaNames() const;
    int GetAreaFromName(std::string_view name) const;  // -1 when unknown
    bool Tiled() const;                                // obstacles carve
    int PolygonCount() const;

    // Plans from the mesh point nearest to `from` to the one nearest to `to`
    // (within the agent's radius x 2 across and height up or down). True for a
    // complete or partial path; an end point off the mesh, a start point off
    // the mesh or non-finite input gives PathInvalid and false.
    bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);
    // Nearest mesh point within maxDistance (a sphere) of the source.
    bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);
    // Walks the mesh surface straight from source towards target. True when
    // stopped before the target (mesh edge or an area outside the mask); a
    // source off the mesh or non-finite input stops at once at the source.
    bool Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask);
    // Walks the path from its first corner up to maxDistance. True when it
    // stopped earlier because the path enters an area outside the mask (or the
    // path is unusable); reaching the end of the path is not a stop.
    bool SamplePathPosition(const NavMeshPath& path, int areaMask, float maxDistance, NavMeshHit& hit);

    // Moves the start of a path to `position`: the corridor is trimmed to the
    // polygon under it and the corners recomputed. False when the position is
    // off the mesh, off the corridor, or the corridor is no longer valid (the
    // mesh was carved under it); the caller then plans again.
    bool AdvancePath(NavMeshPath& path, Vector3 position);
    bool IsOnMesh(Vector3 position);
    bool IsPathValid(const NavMeshPath& path) const;
    // Length of the path's corners from the first.
    static float PathLength(const NavMeshPath& path);

    // Box obstacles: centre, half extents and yaw in degrees. Returns a handle
    // (> 0), or 0 for a non-finite or empty box. On a tiled mesh the box
    // carves the mesh before the next query; on a baked mesh it is recorded.
    struct Obstacle {
        int handle = 0;
        Vector3 center;
        Vector3 halfExtents;
        float yaw = 0;
        bool carved = false;
    };
    int AddBoxObstacle(Vector3 center, Vector3 halfExtents, float yawDegrees, bool carve = true);
    bool RemoveObstacle(int handle);
    const std::vector<Obstacle>& Obstacles() const;
    // Applies pending carving now (queries do it themselves).
    void UpdateObstacles();

    std::uint64_t Id() const;
    struct Impl;
    Impl& Internal() { return *impl_; }

private:
    NavMeshData();
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- scene side

namespace Navigation {
struct AgentPlan;
}

// A planner only: it follows its owner's position (set every frame) and offers
// the path, the next corner and the velocity it would like; the game moves
// the body. Plans synchronously, so PathPending() is always false.
class NavMeshAgent : public Component {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    int agentTypeID = 0;
    float speed = 3.5f;
    float angularSpeed = 120.0f;
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;
    int areaMask = -1;
    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    bool IsOnNavMesh() const;
    bool SetDestination(Vector3 target);
    Vector3 Destination() const;
    bool HasPath() const;
    bool PathPending() const { return false; }
    bool CalculatePath(Vector3 target, NavMeshPath& path);
    bool SetPath(const NavMeshPath& path);
    void ResetPath();
    const NavMeshPath& Path() const;
    Vector3 SteeringTarget() const;
    Vector3 DesiredVelocity() const;
    float RemainingDistance() const;
    bool IsStopped() const;
    void SetIsStopped(bool stopped);
    void Stop() { SetIsStopped(true); }
    void Resume() { SetIsStopped(false); }
    Vector3 NextPosition() const;
    // Moves the agent to a position at once (the path follows or is planned again).
    bool Warp(Vector3 position);
    bool SamplePathPosition(int areaMask, float maxDistance, NavMeshHit& hit);

    // Called by the navigation system every frame with the owner's position.
    void SyncToOwner();

private:
    std::unique_ptr<Navigation::AgentPlan> plan_;
};

// A box that carves the mesh where it stands (tiled meshes), else is recorded
// for the agents' local avoidance. Follows its object every frame.
class NavMeshObstacle : public Component {
public:
    ~NavMeshObstacle() override;
    Vector3 Size() const { return size_; }
    void SetSize(Vector3 v) {
        size_ = v;
        dirty_ = true;
    }
    Vector3 Center() const { return center_; }
    void SetCenter(Vector3 v) {
        center_ = v;
        dirty_ = true;
    }
    bool Carving() const { return carving_; }
    void SetCarving(bool v) {
        carving_ = v;
        dirty_ = true;
    }
    bool CarveOnlyStationary() const { return carveOnlyStationary_; }
    void SetCarveOnlyStationary(bool v) {
        carveOnlyStationary_ = v;
        dirty_ = true;
    }

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void SyncToOwner();
    int Handle() const { return handle_; }

private:
    void Release();
    Vector3 size_{1, 1, 1};
    Vector3 center_;
    bool carving_ = false;
    bool carveOnlyStationary_ = true;
    bool dirty_ = true;
    int handle_ = 0;
    std::uint64_t meshId_ = 0;
    Vector3 lastCenter_, lastHalf_;
    float lastYaw_ = 0;
};

// Builds the mesh of one agent type from the static colliders of its scene:
// box, sphere, capsule and mesh colliders, not triggers, on the layers of
// `layerMask`, without a Rigidbody that the simulation moves (a kinematic body
// counts as static). A collider whose layer is named like an area of the mesh
// ("Water") gets that area, any other "Walkable" (0). The build runs when the
// surface's scene loads (`buildOnLoad`, after the scene's baked mesh, which it
// replaces for its agent type) or when BuildNavMesh is called.
class NavMeshSurface : public Component {
public:
    int agentTypeID = 0;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;
    int layerMask = -1;
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    int tileSize = 64;
    bool buildOnLoad = true;
    void Fields(FieldVisitor& v) override;

    NavMeshBuildSettings BuildSettings() const;
    // The scene's static colliders as Recast input.
    NavMeshGeometry CollectGeometry() const;
    // Collects and builds; the mesh replaces the system's one of this agent type.
    bool BuildNavMesh();
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;
    static bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path);
    static bool CalculatePath(Vector3 source, Vector3 target, const NavMeshQueryFilter& filter, NavMeshPath& path);
    static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);
    static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, const NavMeshQueryFilter& filter);
    static bool Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask);
    static bool Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, const NavMeshQueryFilter& filter);
    // Number of the named area in the scene's mesh (default table without one); -1 when unknown.
    static int GetAreaFromName(std::string_view name);
};

// Holds the scene's meshes (one per agent type) and steps agents and
// obstacles each frame. When a scene loads, the baked asset
// "navmeshes/<scene name>.json" of the content, when present, becomes its mesh;
// then the scene's NavMeshSurface components build theirs.
class NavigationSystem : public EngineSystem {
public:
    // The runtime's system, added on first use.
    static NavigationSystem& Get();
    static NavigationSystem* Find();

    NavMeshData* Mesh(int agentTypeID) const;
    void SetMesh(std::unique_ptr<NavMeshData> mesh);
    void ClearMeshes();
    bool LoadBaked(std::string_view jsonText, std::string_view sourceName);
    bool Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);

    void FrameStart() override { Sync(); }
    void AfterPhysicsStep() override { Sync(); }
    void OnSceneLoaded(Scene scene) override;
    void OnSceneUnloading(Scene scene) override;

    void Register(NavMeshAgent* agent);
    void Unregister(NavMeshAgent* agent);
    void Register(NavMeshObstacle* obstacle);
    void Unregister(NavMeshObstacle* obstacle);

private:
    void Sync();
    void LoadSceneMesh(Scene scene);
    void BuildSurfaces(Scene scene);
    std::vector<std::unique_ptr<NavMeshData>> meshes_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshObstacle*> obstacles_;
};

}  // namespace Engine

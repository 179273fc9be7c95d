/*
 * Connects the agent and obstacle components and the static NavMesh queries to the meshes that
 * NavigationSystem owns, one for each agent type ID. A lookup that finds no mesh gives null, and
 * the callers turn that into a failed or blocked result. Components register themselves while
 * enabled; Sync then pushes obstacle boxes into the mesh and agent settings and positions into
 * their plans, and it runs after every mesh change made here. Loading a scene reads its baked mesh
 * and then builds its surfaces, and unloading a scene clears the meshes.
 */
#include "platform/internal/navigation/agent_plan.h"
#include "platform/navigation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Engine {

ENGINE_REGISTER(NavMeshAgent);
ENGINE_REGISTER(NavMeshObstacle);

namespace {
// Uses Find, not Get, so that a mere query does not create the system. Null means no runtime, no
// system or no mesh for this type.
NavMeshData* MeshFor(int agentTypeID) {
    NavigationSystem* s = NavigationSystem::Find();
    return s ? s->Mesh(agentTypeID) : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- agent

NavMeshAgent::NavMeshAgent() : plan_(std::make_unique<Navigation::AgentPlan>()) {}
NavMeshAgent::~NavMeshAgent() {
    // Find returns null once the runtime is gone, which can happen before the last component is
    // destroyed.
    if (NavigationSystem* s = NavigationSystem::Find()) s->Unregister(this);
}

// These values reach the plan only through SyncToOwner, so a change takes effect at the next sync.
void NavMeshAgent::Fields(FieldVisitor& v) {
    v.Field("agentTypeID", agentTypeID);
    v.Field("speed", speed);
    v.Field("angularSpeed", angularSpeed);
    v.Field("acceleration", acceleration);
    v.Field("stoppingDistance", stoppingDistance);
    v.Field("radius", radius);
    v.Field("height", height);
    v.Field("areaMask", areaMask);
}

void NavMeshAgent::OnEnable() {
    NavigationSystem::Get().Register(this);
    // Syncing at once gives the plan a position and an on-mesh state without waiting for the next
    // Sync.
    SyncToOwner();
}

void NavMeshAgent::OnDisable() {
    if (NavigationSystem* s = NavigationSystem::Find()) s->Unregister(this);
    plan_->ResetPath();
}

void NavMeshAgent::SyncToOwner() {
    plan_->speed = speed;
    plan_->acceleration = acceleration;
    plan_->stoppingDistance = stoppingDistance;
    plan_->radius = radius;
    plan_->areaMask = areaMask;
    // Step comes last because it may replan, and that has to use the area mask copied just above.
    plan_->Step(MeshFor(agentTypeID), transform().Position());
}

bool NavMeshAgent::IsOnNavMesh() const { return IsActiveAndEnabled() && plan_->IsOnMesh(); }

bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!IsActiveAndEnabled()) return false;
    // The transform may have moved since the last sync, and the plan calculates from its stored
    // position.
    SyncToOwner();
    return plan_->SetDestination(MeshFor(agentTypeID), target);
}

Vector3 NavMeshAgent::Destination() const { return plan_->Destination(); }
bool NavMeshAgent::HasPath() const { return plan_->HasPath(); }

bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& path) {
    // Cleared before the checks, so each early return leaves the caller an empty, invalid path.
    // The result goes to the caller's path and is not followed until SetPath is called.
    path.ClearCorners();
    NavMeshData* mesh = MeshFor(agentTypeID);
    if (!IsActiveAndEnabled() || !mesh) return false;
    SyncToOwner();
    if (!plan_->IsOnMesh()) return false;
    return mesh->CalculatePath(plan_->Position(), target, areaMask, path);
}

bool NavMeshAgent::SetPath(const NavMeshPath& path) {
    if (!IsActiveAndEnabled()) return false;
    SyncToOwner();
    return plan_->SetPath(MeshFor(agentTypeID), path);
}

void NavMeshAgent::ResetPath() { plan_->ResetPath(); }
const NavMeshPath& NavMeshAgent::Path() const { return plan_->Path(); }
Vector3 NavMeshAgent::SteeringTarget() const { return plan_->SteeringTarget(); }
Vector3 NavMeshAgent::DesiredVelocity() const {
    return IsActiveAndEnabled() ? plan_->DesiredVelocity(MeshFor(agentTypeID)) : Vector3{};
}
float NavMeshAgent::RemainingDistance() const { return plan_->RemainingDistance(); }
bool NavMeshAgent::IsStopped() const { return plan_->isStopped; }
// Stopping keeps the path: DesiredVelocity is zero while the flag is set and continues along the
// same path when it is cleared.
void NavMeshAgent::SetIsStopped(bool stopped) { plan_->isStopped = stopped; }
Vector3 NavMeshAgent::NextPosition() const { return plan_->Position(); }

bool NavMeshAgent::Warp(Vector3 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return false;
    // The transform is moved in any case. A false result after this point means that the agent now
    // stands off the mesh, not that it stayed where it was.
    transform().SetPosition(position);
    SyncToOwner();
    return plan_->IsOnMesh();
}

bool NavMeshAgent::SamplePathPosition(int mask, float maxDistance, NavMeshHit& hit) {
    NavMeshData* mesh = MeshFor(agentTypeID);
    // True means blocked, as in Raycast, so an agent with nothing to follow is reported as blocked
    // where it stands.
    if (!mesh || !plan_->HasPath()) {
        hit = NavMeshHit{};
        hit.hit = true;
        hit.position = plan_->Position();
        return true;
    }
    return mesh->SamplePathPosition(plan_->Path(), mask, maxDistance, hit);
}

// ---------------------------------------------------------------- obstacle

NavMeshObstacle::~NavMeshObstacle() {
    if (NavigationSystem* s = NavigationSystem::Find()) s->Unregister(this);
}

void NavMeshObstacle::Fields(FieldVisitor& v) {
    v.Field("size", size_);
    v.Field("center", center_);
    v.Field("carving", carving_);
    v.Field("carveOnlyStationary", carveOnlyStationary_);
    // The visitor may have written any of these fields, so the next sync has to add the box again
    // even if the transform is unchanged.
    dirty_ = true;
}

void NavMeshObstacle::OnEnable() {
    dirty_ = true;
    NavigationSystem::Get().Register(this);
    SyncToOwner();
}

void NavMeshObstacle::OnDisable() {
    Release();
    if (NavigationSystem* s = NavigationSystem::Find()) s->Unregister(this);
}

// Handles count from 1 in each mesh, so the same number in a replacement mesh could belong to
// another obstacle. Comparing the mesh ID prevents removing that one.
void NavMeshObstacle::Release() {
    NavigationSystem* s = NavigationSystem::Find();
    if (handle_ && s) {
        // Only the mesh it was added to holds it; a replaced mesh took it along.
        if (NavMeshData* mesh = s->Mesh(0); mesh && mesh->Id() == meshId_) mesh->RemoveObstacle(handle_);
    }
    handle_ = 0;
    meshId_ = 0;
}

// Keeps the box in the mesh of agent type 0 in step with the transform. A change is made by
// removing the old box and adding a new one, so small movements are ignored to spare rebuilds.
void NavMeshObstacle::SyncToOwner() {
    NavMeshData* mesh = MeshFor(0);
    if (!mesh) {
        handle_ = 0;
        meshId_ = 0;
        return;
    }
    Transform& t = transform();
    Vector3 c = t.TransformPoint(center_);
    Vector3 scale = t.LossyScale();
    // A mirrored object has a negative scale, and AddBoxObstacle refuses negative extents. Size 2
    // with scale -3 gives a half extent of 3.
    Vector3 half{std::fabs(size_.x * scale.x) * 0.5f, std::fabs(size_.y * scale.y) * 0.5f,
                 std::fabs(size_.z * scale.z) * 0.5f};
    float yaw = t.EulerAngles().y;
    // Compared with the pose last added, not with the last sync, so slow drift adds up until it
    // passes a threshold.
    bool moved = Vector3::Distance(c, lastCenter_) > 0.1f || Vector3::Distance(half, lastHalf_) > 0.01f ||
                 std::fabs(yaw - lastYaw_) > 1.0f;
    // The old handle means nothing in a new mesh, so it is forgotten without a removal and the box
    // is added afresh.
    if (mesh->Id() != meshId_) {
        handle_ = 0;
        dirty_ = true;
    }
    // A zero handle means that the box is not in the mesh, for instance because it was refused, so
    // adding is tried again.
    if (!dirty_ && !moved && handle_) return;
    // With carveOnlyStationary_, a box that moves is added uncarved and agents steer round it in
    // DesiredVelocity. The handle_ test keeps a first add, compared with an outdated pose, from
    // counting as movement.
    bool carve = carving_ && !(carveOnlyStationary_ && moved && handle_);
    if (handle_) mesh->RemoveObstacle(handle_);
    handle_ = mesh->AddBoxObstacle(c, half, yaw, carve);
    meshId_ = handle_ ? mesh->Id() : 0;
    lastCenter_ = c;
    lastHalf_ = half;
    lastYaw_ = yaw;
    dirty_ = false;
}

// ---------------------------------------------------------------- statics

bool NavMesh::CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
    // Overloads that take only a mask use agent type 0.
    return CalculatePath(source, target, NavMeshQueryFilter{0, areaMask}, path);
}
bool NavMesh::CalculatePath(Vector3 source, Vector3 target, const NavMeshQueryFilter& filter, NavMeshPath& path) {
    NavMeshData* mesh = MeshFor(filter.agentTypeID);
    if (!mesh) {
        path.ClearCorners();
        return false;
    }
    return mesh->CalculatePath(source, target, filter.areaMask, path);
}
bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    return SamplePosition(source, hit, maxDistance, NavMeshQueryFilter{0, areaMask});
}
bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, const NavMeshQueryFilter& filter) {
    NavMeshData* mesh = MeshFor(filter.agentTypeID);
    if (!mesh) {
        hit = NavMeshHit{};
        // Matches what NavMeshData::SamplePosition reports when it finds nothing.
        hit.distance = Mathf::Infinity;
        return false;
    }
    return mesh->SamplePosition(source, hit, maxDistance, filter.areaMask);
}
bool NavMesh::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask) {
    return Raycast(source, target, hit, NavMeshQueryFilter{0, areaMask});
}
bool NavMesh::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, const NavMeshQueryFilter& filter) {
    NavMeshData* mesh = MeshFor(filter.agentTypeID);
    if (!mesh) {
        hit = NavMeshHit{};
        // Without a mesh nothing can be crossed, so the ray counts as blocked at its source.
        hit.hit = true;
        hit.position = source;
        return true;
    }
    return mesh->Raycast(source, target, hit, filter.areaMask);
}
int NavMesh::GetAreaFromName(std::string_view name) {
    if (NavMeshData* mesh = MeshFor(0)) return mesh->GetAreaFromName(name);
    // Lets names resolve before any mesh is loaded: "Water" gives 3, an unknown name -1.
    const auto& names = NavMeshData::DefaultAreaNames();
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// ---------------------------------------------------------------- system

NavigationSystem* NavigationSystem::Find() {
    return Runtime::Exists() ? Runtime::Current().GetSystem<NavigationSystem>() : nullptr;
}

NavigationSystem& NavigationSystem::Get() {
    if (NavigationSystem* s = Find()) return *s;
    return Runtime::Current().AddSystem<NavigationSystem>();
}

namespace {
// Every runtime has the system from the start, so the first scene's baked mesh
// is picked up when the scene loads.
const bool registered = [] {
    // Runs during static initialisation; the constant exists only to trigger this call.
    Runtime::RegisterDefaultSystem([] { return std::make_unique<NavigationSystem>(); });
    return true;
}();
}  // namespace

// The pointer lasts only until SetMesh or ClearMeshes destroys that mesh, so look it up again
// rather than keep it.
NavMeshData* NavigationSystem::Mesh(int agentTypeID) const {
    for (const auto& m : meshes_)
        if (m->AgentType().agentTypeID == agentTypeID) return m.get();
    return nullptr;
}

void NavigationSystem::SetMesh(std::unique_ptr<NavMeshData> mesh) {
    if (!mesh) return;
    int type = mesh->AgentType().agentTypeID;
    std::erase_if(meshes_, [type](const auto& m) { return m->AgentType().agentTypeID == type; });
    meshes_.push_back(std::move(mesh));
    // The new mesh has a new ID, so this sync makes obstacles add themselves again and agents
    // replace paths whose polygons belonged to the old mesh.
    Sync();
}

void NavigationSystem::ClearMeshes() {
    meshes_.clear();
    // With no mesh left, obstacles forget their handles and agents are marked as off the mesh.
    Sync();
}

bool NavigationSystem::LoadBaked(std::string_view jsonText, std::string_view sourceName) {
    std::string error;
    auto mesh = NavMeshData::LoadBaked(jsonText, sourceName, &error);
    // A failed load leaves the current mesh in place.
    if (!mesh) {
        Debug::LogError(error);
        return false;
    }
    SetMesh(std::move(mesh));
    return true;
}

bool NavigationSystem::Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings) {
    std::string error;
    auto mesh = NavMeshData::Build(geometry, settings, &error);
    if (!mesh) {
        Debug::LogError(error);
        return false;
    }
    SetMesh(std::move(mesh));
    return true;
}

void NavigationSystem::OnSceneLoaded(Scene scene) {
    LoadSceneMesh(scene);
    BuildSurfaces(scene);
}

void NavigationSystem::LoadSceneMesh(Scene scene) {
    const std::string& folder = Runtime::Current().Settings().contentFolder;
    if (folder.empty()) return;
    std::string name = scene.Name();
    // Scene names come from content; one with a path in it is not a mesh name.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return;
    // Scene "Level1" in folder "Content" reads Content/navmeshes/Level1.json.
    std::filesystem::path p = std::filesystem::path(folder) / "navmeshes" / (name + ".json");
    std::ifstream in(p, std::ios::binary);
    // A scene without a baked mesh is normal, so this is not logged.
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    LoadBaked(text.str(), p.string());
}

void NavigationSystem::BuildSurfaces(Scene scene) {
    for (NavMeshSurface* surface : FindObjectsOfType<NavMeshSurface>())
        if (surface->buildOnLoad && surface->GetGameObject()->GetScene() == scene) surface->BuildNavMesh();
}

void NavigationSystem::OnSceneUnloading(Scene) { ClearMeshes(); }

void NavigationSystem::Register(NavMeshAgent* agent) {
    // Registering twice would sync the component twice. The list does not own its pointers, so a
    // component has to unregister before it dies.
    if (std::find(agents_.begin(), agents_.end(), agent) == agents_.end()) agents_.push_back(agent);
}
void NavigationSystem::Unregister(NavMeshAgent* agent) { std::erase(agents_, agent); }
void NavigationSystem::Register(NavMeshObstacle* obstacle) {
    if (std::find(obstacles_.begin(), obstacles_.end(), obstacle) == obstacles_.end()) obstacles_.push_back(obstacle);
}
void NavigationSystem::Unregister(NavMeshObstacle* obstacle) { std::erase(obstacles_, obstacle); }

void NavigationSystem::Sync() {
    // Obstacles first, so that agents plan on the carved mesh.
    for (NavMeshObstacle* o : obstacles_) o->SyncToOwner();
    // An agent replans here only if its path no longer holds; otherwise the path is just trimmed
    // to its position.
    for (NavMeshAgent* a : agents_) a->SyncToOwner();
}

}  // namespace Engine

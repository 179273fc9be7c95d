/*
 * Keeps an agent's position, destination and path, and derives from them the velocity the agent
 * should take. Step has to run for each new position before the other methods are asked: it stores
 * the position, tests it against the mesh and trims or recomputes the path, and they rely on that
 * stored state. SetDestination and SetPath supply the path, which SteeringTarget and
 * RemainingDistance read. DesiredVelocity combines these with a detour around obstacles that are
 * not carved into the mesh; it returns a vector and moves nothing.
 */
#include "platform/internal/navigation/agent_plan.h"

#include <cmath>

namespace Engine::Navigation {

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A recorded obstacle's footprint, grown by the agent's radius, in its own frame.
struct Footprint {
    Vector3 center;
    // Growing the half extents hx and hz lets the agent be treated as a point: half extent 1 with
    // radius 0.5 gives 1.5.
    float cosYaw, sinYaw, hx, hz;

    // Applies the inverse of the rotation in ToWorld and drops the height. At yaw 90 (cos 0, sin
    // 1) a point one unit towards +x becomes local +z.
    Vector3 ToLocal(Vector3 p) const {
        float dx = p.x - center.x, dz = p.z - center.z;
        // Yaw turns +z towards +x (left-handed, degrees clockwise seen from above).
        return {dx * cosYaw - dz * sinYaw, 0, dx * sinYaw + dz * cosYaw};
    }
    Vector3 ToWorld(Vector3 l, float y) const {
        return {center.x + l.x * cosYaw + l.z * sinYaw, y, center.z - l.x * sinYaw + l.z * cosYaw};
    }
    bool Inside(Vector3 l) const { return std::fabs(l.x) < hx && std::fabs(l.z) < hz; }
    // Does the local segment a-b cross the rectangle? (slab test)
    bool Crosses(Vector3 a, Vector3 b) const {
        // t0 to t1 is the part of the segment inside the slabs tested so far. From x = -3 to 3
        // with hx = 1 it shrinks to 1/3..2/3.
        float t0 = 0, t1 = 1;
        const float o[2] = {a.x, a.z}, d[2] = {b.x - a.x, b.z - a.z}, h[2] = {hx, hz};
        for (int k = 0; k < 2; ++k) {
            // A segment parallel to this slab would divide by almost zero. It lies either wholly
            // outside or wholly inside, so this axis decides at once or sets no limit.
            if (std::fabs(d[k]) < 1e-9f) {
                if (std::fabs(o[k]) >= h[k]) return false;
                continue;
            }
            float ta = (-h[k] - o[k]) / d[k], tb = (h[k] - o[k]) / d[k];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            // With >=, merely touching a corner does not count as crossing.
            if (t0 >= t1) return false;
        }
        return true;
    }
};

}  // namespace

void AgentPlan::ResetPath() {
    path_.ClearCorners();
    hasPath_ = false;
}

bool AgentPlan::SetDestination(NavMeshData* mesh, Vector3 target) {
    if (!Finite(target)) return false;
    // Stored even when no path results, but Step does not retry then, because it returns early
    // without a path.
    destination_ = target;
    if (!mesh || !onMesh_) {
        ResetPath();
        return false;
    }
    hasPath_ = mesh->CalculatePath(position_, target, areaMask, path_);
    return hasPath_;
}

bool AgentPlan::SetPath(NavMeshData* mesh, const NavMeshPath& path) {
    if (!mesh || !mesh->IsPathValid(path) || path.Status() == NavMeshPathStatus::PathInvalid) {
        ResetPath();
        return false;
    }
    path_ = path;
    // The end of the given path becomes the destination, so later replans after a partial path aim
    // at where it ended. IsPathValid has already refused empty corners.
    destination_ = path.Corners().back();
    hasPath_ = true;
    // The path may begin somewhere else, so it is cut to start at the agent, or planned anew if
    // the agent is not on its polygons.
    if (onMesh_ && !mesh->AdvancePath(path_, position_))
        hasPath_ = mesh->CalculatePath(position_, destination_, areaMask, path_);
    return hasPath_;
}

void AgentPlan::Step(NavMeshData* mesh, Vector3 position) {
    if (!Finite(position)) return;
    position_ = position;
    onMesh_ = mesh && mesh->IsOnMesh(position);
    // An agent that leaves the mesh keeps its path and picks it up again once a later Step finds
    // it back on.
    if (!hasPath_ || !mesh || !onMesh_) return;
    if (mesh->AdvancePath(path_, position)) return;
    // Reached when the agent strayed from the path's polygons or a rebuild made them invalid. If
    // this fails too, the path is gone.
    hasPath_ = mesh->CalculatePath(position, destination_, areaMask, path_);
}

Vector3 AgentPlan::SteeringTarget() const {
    const auto& c = path_.Corners();
    if (!hasPath_ || c.size() < 2) return position_;
    // Corner 0 is where the path starts, at the agent once AdvancePath has run, so corner 1 is the
    // next turn.
    return c[1];
}

float AgentPlan::RemainingDistance() const {
    if (!hasPath_) return Mathf::Infinity;
    const auto& c = path_.Corners();
    if (c.empty()) return Mathf::Infinity;
    float length = Vector3::Distance(position_, c.front());
    return length + NavMeshData::PathLength(path_);
}

Vector3 AgentPlan::DesiredVelocity(const NavMeshData* mesh) const {
    if (isStopped || !hasPath_ || !onMesh_) return {};
    float remaining = RemainingDistance();
    // The second test matters when stoppingDistance is 0: it avoids taking a direction from an
    // almost zero vector.
    if (remaining <= stoppingDistance || remaining < 1e-3f) return {};
    Vector3 target = SteeringTarget();
    float v = speed;
    // Braking limit, the square root of 2as: with acceleration 8 and 1 unit left, at most 4. The
    // test above keeps the root's argument positive.
    if (acceleration > 0) v = std::min(v, std::sqrt(2.0f * acceleration * (remaining - stoppingDistance)));

    // Local avoidance of the nearest recorded obstacle in the way.
    if (mesh) {
        float best = Mathf::Infinity;
        Vector3 aim = target;
        for (const NavMeshData::Obstacle& ob : mesh->Obstacles()) {
            // Carved obstacles are already holes in the mesh, so the path itself goes round them.
            if (ob.carved) continue;
            float yaw = ob.yaw * Mathf::Deg2Rad;
            Footprint f{ob.center, std::cos(yaw), std::sin(yaw), ob.halfExtents.x + radius, ob.halfExtents.z + radius};
            Vector3 a = f.ToLocal(position_), b = f.ToLocal(target);
            float d = Vector3::Distance(position_, ob.center);
            // Only the nearest obstacle in the way sets the aim; best holds the distance to its
            // centre.
            if (d >= best) continue;
            if (f.Inside(a)) {
                // Inside the grown footprint: leave by the nearest side.
                float ex = f.hx - std::fabs(a.x), ez = f.hz - std::fabs(a.z);
                Vector3 out = ex < ez ? Vector3{a.x < 0 ? -f.hx - 0.1f : f.hx + 0.1f, 0, a.z}
                                      : Vector3{a.x, 0, a.z < 0 ? -f.hz - 0.1f : f.hz + 0.1f};
                aim = f.ToWorld(out, position_.y);
                best = d;
                continue;
            }
            if (!f.Crosses(a, b)) continue;
            // Go by the corner that makes the shorter way round.
            float shortest = Mathf::Infinity;
            for (int i = 0; i < 4; ++i) {
                Vector3 c{(i & 1) ? f.hx + 0.1f : -f.hx - 0.1f, 0, (i & 2) ? f.hz + 0.1f : -f.hz - 0.1f};
                if (f.Crosses(a, c * 0.999f)) continue;  // hidden behind the box
                float way = Vector3::Distance(a, c) + Vector3::Distance(c, b);
                if (way < shortest) {
                    shortest = way;
                    aim = f.ToWorld(c, position_.y);
                }
            }
            best = d;
        }
        target = aim;
    }
    Vector3 dir = target - position_;
    return dir.Normalized() * v;
}

}  // namespace Engine::Navigation

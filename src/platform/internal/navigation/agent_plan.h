// The planning state of one navigation agent, apart from the scene: the
// NavMeshAgent component owns one and feeds it the owner's position each frame.
// The mesh is passed in on every call and never kept, so replacing a scene's
// mesh cannot leave a plan pointing at a freed one.
#pragma once

#include "platform/navigation.h"

namespace Engine::Navigation {

struct AgentPlan {
    // Designer settings.
    float speed = 3.5f;
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    int areaMask = -1;

    // Follows the owner: trims the corridor, or plans again when the owner
    // left it or the mesh changed under it.
    void Step(NavMeshData* mesh, Vector3 position);
    bool SetDestination(NavMeshData* mesh, Vector3 target);
    bool SetPath(NavMeshData* mesh, const NavMeshPath& path);
    void ResetPath();

    bool HasPath() const { return hasPath_; }
    bool IsOnMesh() const { return onMesh_; }
    Vector3 Position() const { return position_; }
    Vector3 Destination() const { return destination_; }
    const NavMeshPath& Path() const { return path_; }
    Vector3 SteeringTarget() const;
    float RemainingDistance() const;
    // Towards the steering target at speed, slowing to stop at the end; zero
    // when stopped, without a path, or within the stopping distance. Steers
    // round recorded (non-carving) obstacles of the mesh.
    Vector3 DesiredVelocity(const NavMeshData* mesh) const;

    bool isStopped = false;

private:
    NavMeshPath path_;
    Vector3 position_;
    Vector3 destination_;
    bool hasPath_ = false;
    bool onMesh_ = false;
};

}  // namespace Engine::Navigation

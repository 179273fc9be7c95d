// The rope between the hero's wrist and its target, drawn as a line: it
// shoots out as a narrowing corkscrew, straightens, then stays attached
// (pointing at the target every frame) or retracts.
#pragma once

#include "platform/engine.h"
#include "platform/rendering.h"

#include <memory>
#include <vector>

// One point of the corkscrew in cylinder coordinates about the rope's z axis.
struct CPoint {
    float r = 0, phi = 0, z = 0;

    float x() const { return r * std::cos(phi); }
    float y() const { return r * std::sin(phi); }
    Engine::Vector3 ToVector3() const { return {x(), y(), z}; }
    CPoint decreaseR(float progress) const { return {r * (1 - progress), phi, z}; }
    void SetR(float radius) { r = radius > 0 ? radius : 0; }
};

// Builds the corkscrew's points; the lists keep their capacity, so a curve
// rebuilt every frame allocates nothing once grown.
class RopePointsMaker {
public:
    float phiSpeed = Engine::Mathf::PI / 5;
    float maxR = 0.1f;
    float maxL = 20;
    float dz = 0.1f;
    float distance = 0;
    float curR = 0, curPhi = 0, curZ = 0;
    std::vector<CPoint> curve;
    std::vector<Engine::Vector3> points;

    const std::vector<Engine::Vector3>& CreateCurve(float distance);
    // The last curve with every radius scaled by (1 - progress).
    const std::vector<Engine::Vector3>& straighteningPoints(float progress);
};

class Rope : public Engine::Component {
public:
    enum class State { disabled = 0, increasing = 1, straightening = 2, decreasing = 3, dragDecreasing = 4, fail = 5 };

    static inline const std::string ProgressProperty = "_Progress";

    Engine::Ref<Engine::Transform> HookPlaceholder;
    float dragDecreasingTime = 0.2f;
    float StartDelay = 0;

    // Run-time state.
    State state = State::disabled;
    float increasingTime = 0, straighteningTime = 0;
    float startTime = 0;
    bool failShoot = false;
    Engine::Vector3 staticTarget;
    Engine::Ref<Engine::Transform> movingTarget;
    Engine::Vector3 offset;
    float t = 0;
    RopePointsMaker maker;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

    void ShootTarget(Engine::Vector3 point, float increaseTime, float straightenTime, bool useDelay = false);
    void ShootMovingTarget(Engine::Transform* target, Engine::Vector3 offset, float increaseTime, float straightenTime,
                           bool useDelay = false);
    void ShootFail(Engine::Vector3 direction, float maxDistance, float increaseTime, float straightenTime,
                   bool useDelay = false);
    void Decrease();
    void Disable();
    bool RopeEnabled() const;
    // The moving target's point while it is there; after it went, the last one seen.
    Engine::Vector3 TargetPoint();

private:
    void FollowHook();
    void Show();
    // Progress of a phase; a phase of no length is done.
    static float Phase(float elapsed, float duration);
    Engine::Material* Mat() const;

    Engine::Ref<Engine::LineRenderer> lr;
    bool tracking_ = false;
    Engine::Vector3 lastTargetPoint_;
};

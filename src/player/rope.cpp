/*
 * Runs a line renderer through the stages of a rope shot. A Shoot method aims the transform, has
 * RopePointsMaker build a curve as long as the distance, and starts the clock; Update then moves
 * the state on by elapsed time. The points lie in the transform's local space with z towards the
 * target, so following the hook and aiming again each frame carries the whole line along without
 * rebuilding the curve.
 */
#include "player/rope.h"

#include <algorithm>
#include <cmath>

namespace Mathf = Engine::Mathf;
using Engine::Vector3;

// Adds a point every dz, turning by phiSpeed each time: ten steps of 0.1 make one full turn. The
// corkscrew is at most maxL long, so for a distance of 30 it ends near 20 and the last point
// continues straight to 30.
const std::vector<Vector3>& RopePointsMaker::CreateCurve(float d) {
    distance = d;
    // The slope of the cone: the radius is k times the length still to go. For a distance of 5, k
    // is about 0.005 and the first ring's radius about 0.0245, shrinking towards the end.
    float k = std::tan(maxR / maxL);
    float length = std::min(maxL, d);
    int n = int(length / dz);
    curR = curPhi = curZ = 0;
    curve.clear();
    curve.push_back({0, 0, 0});
    for (int i = 0; i < n; ++i) {
        curZ += dz;
        curPhi += phiSpeed;
        curR = curR < 0 ? 0 : k * (length - curZ);
        curve.push_back({curR, curPhi, curZ});
    }
    // The end reaches the full distance, past the corkscrew's own length.
    curve.push_back({0, 0, d});
    points.clear();
    for (const CPoint& p : curve) points.push_back(p.ToVector3());
    return points;
}

// Reads `curve` without changing it, so progress always applies to the original radii and does not
// build up over frames. The returned list is the one CreateCurve returns, overwritten by each
// call.
const std::vector<Vector3>& RopePointsMaker::straighteningPoints(float progress) {
    points.clear();
    for (const CPoint& p : curve) points.push_back(p.decreaseR(progress).ToVector3());
    return points;
}

void Rope::Fields(Engine::FieldVisitor& v) {
    v.Field("HookPlaceholder", HookPlaceholder);
    v.Field("dragDecreasingTime", dragDecreasingTime);
    v.Field("StartDelay", StartDelay);
}

void Rope::Awake() {
    lr = GetComponent<Engine::LineRenderer>();
    if (Engine::LineRenderer* line = lr.Get()) {
        // The maker's points run along this transform's own z axis, so the line must not read them
        // as world positions.
        line->SetUseWorldSpace(false);
        line->SetEnabled(false);
    }
}

Engine::Material* Rope::Mat() const {
    Engine::LineRenderer* line = lr.Get();
    return line ? line->SharedMaterial().get() : nullptr;
}

// Also refreshes the remembered point while the target is active; a shot at a fixed point skips
// all tracking.
Vector3 Rope::TargetPoint() {
    if (!tracking_) return staticTarget;
    Engine::Transform* target = movingTarget.Get();
    // A target replaced by its ragdoll, pooled or destroyed keeps its last point.
    if (target && target->gameObject().ActiveInHierarchy()) lastTargetPoint_ = target->Position() + offset;
    return lastTargetPoint_;
}

void Rope::FollowHook() {
    if (Engine::Transform* hook = HookPlaceholder.Get()) transform().SetPosition(hook->Position());
}

void Rope::Show() {
    if (Engine::LineRenderer* line = lr.Get()) {
        line->SetPositions(maker.points);
        line->SetEnabled(true);
    }
    // An earlier shot may have left the progress at 1, so the new one starts again from 0.
    if (Engine::Material* m = Mat()) m->SetFloat(ProgressProperty, 0);
    state = State::increasing;
}

void Rope::ShootTarget(Vector3 point, float increaseTime, float straightenTime, bool) {
    FollowHook();
    transform().LookAt(point);
    movingTarget.Reset();
    tracking_ = false;
    float d = Vector3::Distance(transform().Position(), point);
    if (d <= 1) return;
    failShoot = false;
    staticTarget = point;
    increasingTime = increaseTime;
    straighteningTime = straightenTime;
    startTime = Engine::Time::TimeSinceStart();
    maker.CreateCurve(d);
    Show();
}

void Rope::ShootMovingTarget(Engine::Transform* target, Vector3 targetOffset, float increaseTime, float straightenTime,
                             bool) {
    FollowHook();
    movingTarget = target;
    offset = targetOffset;
    tracking_ = true;
    // Set before TargetPoint is asked, so a target that is inactive from the start still yields a
    // point. With a null target this is the rope's own position, and the curve has no length.
    lastTargetPoint_ = target ? target->Position() + targetOffset : transform().Position();
    Vector3 point = TargetPoint();
    transform().LookAt(point);
    failShoot = false;
    increasingTime = increaseTime;
    straighteningTime = straightenTime;
    startTime = Engine::Time::TimeSinceStart();
    maker.CreateCurve(Vector3::Distance(transform().Position(), point));
    Show();
}

void Rope::ShootFail(Vector3 direction, float maxDistance, float increaseTime, float straightenTime, bool) {
    FollowHook();
    failShoot = true;
    transform().SetRotation(Engine::Quaternion::LookRotation(direction));
    // The end travels with the hero.
    movingTarget = &transform();
    // A world-space offset, added to the position without the transform's rotation, so the end
    // keeps its direction while the hero turns. Direction (0, 0, 2) with a maxDistance of 15 gives
    // (0, 0, 15).
    offset = direction.Normalized() * maxDistance;
    tracking_ = true;
    lastTargetPoint_ = transform().Position() + offset;
    increasingTime = increaseTime;
    straighteningTime = straightenTime;
    startTime = Engine::Time::TimeSinceStart();
    maker.CreateCurve(Vector3::Distance(transform().Position(), TargetPoint()));
    Show();
}

void Rope::Decrease() {
    // Retraction is timed from startTime, so the clock restarts here; Update then takes the
    // progress from 1 down to 0 over dragDecreasingTime and disables the rope.
    startTime = Engine::Time::TimeSinceStart();
    state = State::dragDecreasing;
}

void Rope::Disable() {
    state = State::disabled;
    if (Engine::LineRenderer* line = lr.Get()) line->SetEnabled(false);
}

bool Rope::RopeEnabled() const {
    const Engine::LineRenderer* line = lr.Get();
    return line && line->Enabled();
}

float Rope::Phase(float elapsed, float duration) {
    // Written as a negated test so that a NaN duration also counts as done, along with zero and
    // negative ones.
    if (!(duration > 0)) return 1;
    return Mathf::Clamp(elapsed / duration, 0.0f, 1.0f);
}

void Rope::Update() {
    if (state == State::disabled) return;
    FollowHook();
    Vector3 target = TargetPoint();
    // Looking at its own position would give no direction, so the rotation is kept then.
    if (target != transform().Position()) transform().LookAt(target);
    float now = Engine::Time::TimeSinceStart();
    Engine::LineRenderer* line = lr.Get();
    Engine::Material* m = Mat();
    switch (state) {
    case State::increasing:
        t = Phase(now - startTime, increasingTime);
        if (m) m->SetFloat(ProgressProperty, t);
        if (t >= 1) state = State::straightening;
        break;
    case State::straightening:
        // The clock still counts from the shot, so the first phase's length is taken off. With 0.3
        // to increase and 0.2 to straighten, 0.4 seconds after the shot gives 0.5.
        t = Phase(now - startTime - increasingTime, straighteningTime);
        if (line) line->SetPositions(maker.straighteningPoints(t));
        if (t >= 1) {
            state = failShoot ? State::dragDecreasing : State::decreasing;
            if (line) {
                // The flattened curve becomes a two-point segment, so the attached state only has
                // to move point 1.
                line->SetPositionCount(2);
                line->SetPosition(0, Vector3());
                line->SetPosition(1, transform().InverseTransformPoint(target));
            }
        }
        break;
    // The attached state: no timer ends it, only Decrease, Disable or a new shot.
    case State::decreasing:
        if (line) line->SetPosition(1, transform().InverseTransformPoint(target));
        break;
    case State::dragDecreasing:
        t = Phase(now - startTime, dragDecreasingTime);
        if (m) m->SetFloat(ProgressProperty, 1 - t);
        if (t >= 1) Disable();
        break;
    default: break;
    }
}

ENGINE_REGISTER(Rope, {});

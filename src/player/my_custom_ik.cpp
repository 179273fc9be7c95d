/*
 * Poses two-bone limbs with the law of cosines. LateUpdate compares each enabled limb's targets
 * with the poses stored by its last solve and calls Solve on a change. Solve works out an elbow
 * and a hand position, then turns upper arm, forearm and hand in that order. A failed solve stores
 * nothing, so the change still shows in the next frame.
 */
#include "player/my_custom_ik.h"

#include <algorithm>
#include <cmath>

namespace Mathf = Engine::Mathf;
using Engine::Quaternion;
using Engine::Vector3;

void MyCustomIK::Limb::Fields(Engine::FieldVisitor& v) {
    v.Field("LimbName", LimbName);
    v.Field("upperArm", upperArm);
    v.Field("forearm", forearm);
    v.Field("hand", hand);
    v.Field("target", target);
    v.Field("elbowTarget", elbowTarget);
    v.Field("IsEnabled", IsEnabled);
    v.Field("Weight", Weight);
}

void MyCustomIK::Fields(Engine::FieldVisitor& v) { v.Field("Limbs", Limbs); }

void MyCustomIK::LateUpdate() {
    for (Limb& limb : Limbs) {
        if (!limb.IsEnabled) continue;
        const Engine::Transform* target = limb.target.Get();
        if (!target) {
            // Forgetting the solve makes the limb solve again once a target returns, even at the
            // old pose.
            limb.solved = false;
            continue;
        }
        const Engine::Transform* elbow = limb.elbowTarget.Get();
        Vector3 elbowPos = elbow ? elbow->Position() : Vector3();
        Quaternion elbowRot = elbow ? elbow->Rotation() : Quaternion::Identity();
        bool moved = !limb.solved || target->Position() != limb.lastTargetPosition ||
                     target->Rotation() != limb.lastTargetRotation || elbowPos != limb.lastElbowPosition ||
                     elbowRot != limb.lastElbowRotation;
        if (moved) Solve(limb);
    }
}

bool MyCustomIK::Solve(Limb& limb) {
    Engine::Transform* target = limb.target.Get();
    Engine::Transform* upper = limb.upperArm.Get();
    Engine::Transform* fore = limb.forearm.Get();
    Engine::Transform* hand = limb.hand.Get();
    if (!target || !upper || !fore || !hand) return false;
    Vector3 shoulder = upper->Position();
    float a = Vector3::Distance(shoulder, fore->Position());
    float b = Vector3::Distance(fore->Position(), hand->Position());
    // Both lengths divide or scale the terms below, so a collapsed bone is refused before any
    // rotation is written.
    if (a < MinBoneLength || b < MinBoneLength) return false;
    float weight = Mathf::Clamp(limb.Weight, 0.0f, 1.0f);

    // The reach is kept inside the triangle's range, so the cosines stay in [-1, 1].
    Vector3 toTarget = target->Position() - shoulder;
    Vector3 dir = toTarget.Normalized();
    // A target exactly on the shoulder gives no direction, so the limb keeps pointing where the
    // hand is now.
    if (dir == Vector3()) dir = (hand->Position() - shoulder).Normalized();
    if (dir == Vector3()) dir = upper->Forward();
    float lo = std::fabs(a - b) + ReachSlack, hi = a + b - ReachSlack;
    float d = Mathf::Clamp(toTarget.Magnitude(), lo, std::max(lo, hi));
    // With a = 3, b = 4 and d = 5 this is 18 / 10 / 3 = 0.6, about 53 degrees. The elbow then lies
    // 1.8 along dir and 2.4 along bend, which is 4 from the hand goal.
    float cosine = Mathf::Clamp((a * a - b * b + d * d) / (2 * d) / a, -1.0f, 1.0f);
    float angle = std::acos(cosine);

    // The elbow bends towards the elbow target, else towards the current elbow.
    const Engine::Transform* elbowTarget = limb.elbowTarget.Get();
    Vector3 hint = (elbowTarget ? elbowTarget->Position() : fore->Position()) - shoulder;
    Vector3 bend = Vector3::ProjectOnPlane(hint, dir).Normalized();
    // A hint on the shoulder-to-target line projects to nothing. World up replaces it, and world
    // right does when dir itself is vertical.
    if (bend == Vector3()) bend = Vector3::ProjectOnPlane(Vector3::Up(), dir).Normalized();
    if (bend == Vector3()) bend = Vector3::ProjectOnPlane(Vector3::Right(), dir).Normalized();
    Vector3 elbowGoal = shoulder + dir * (a * std::cos(angle)) + bend * (a * std::sin(angle));
    Vector3 handGoal = shoulder + dir * d;

    Quaternion upperFrom = upper->Rotation();
    // The swing multiplies from the left, so it acts in world space on top of the bone's present
    // rotation.
    Quaternion upperSolved = Quaternion::FromToRotation(fore->Position() - shoulder, elbowGoal - shoulder) * upperFrom;
    upper->SetRotation(Quaternion::Slerp(upperFrom, upperSolved, weight));
    Quaternion foreFrom = fore->Rotation();
    Quaternion foreSolved =
        Quaternion::FromToRotation(hand->Position() - fore->Position(), handGoal - fore->Position()) * foreFrom;
    fore->SetRotation(Quaternion::Slerp(foreFrom, foreSolved, weight));
    hand->SetRotation(Quaternion::Slerp(hand->Rotation(), target->Rotation(), weight));

    limb.solved = true;
    ++limb.solves;
    limb.lastTargetPosition = target->Position();
    limb.lastTargetRotation = target->Rotation();
    if (elbowTarget) {
        limb.lastElbowPosition = elbowTarget->Position();
        limb.lastElbowRotation = elbowTarget->Rotation();
    }
    return true;
}

ENGINE_REGISTER(MyCustomIK);

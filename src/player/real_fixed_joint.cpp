/*
 * Poses the upper arm the component sits on, and its forearm, on each late update: both bones
 * swing towards the target, the law of cosines gives the bend between them, and the result is
 * blended over the pose found on entry. Start has to run first, as it makes the two helper
 * transforms through which TurnTowards does each swing and measures the bone lengths.
 */
#include "player/real_fixed_joint.h"

#include <algorithm>
#include <cmath>
#include <limits>

using Engine::Quaternion;
using Engine::Transform;
using Engine::Vector3;

void RealFixedJoint::Fields(Engine::FieldVisitor& v) {
    v.Field("Debug", Debug);
    v.Field("Forearm", Forearm);
    v.Field("Hand", Hand);
    v.Field("Target", Target);
    v.Field("RooTransform", RooTransform);
    v.Field("OfsetRotation", OfsetRotation);
    v.Field("ForearmOfsetRotation", ForearmOfsetRotation);
    v.Field("HandOfsetRotation", HandOfsetRotation);
    v.Field("Transition", Transition);
    v.Field("elbowAngle", elbowAngle);
}

void RealFixedJoint::Start() {
    Engine::GameObject* start = Engine::GameObject::Create("JointStart");
    Engine::GameObject* end = Engine::GameObject::Create("JointEnd", &start->transform());
    armIK = &start->transform();
    armRotation = &end->transform();
    if (Forearm) upperArmLength = Vector3::Distance(transform().Position(), Forearm->Position());
    if (Forearm && Hand) forearmLength = Vector3::Distance(Forearm->Position(), Hand->Position());
    armLength = upperArmLength + forearmLength;
}

void RealFixedJoint::OnDestroy() {
    if (Transform* start = armIK.Get()) Engine::Destroy(start->GetGameObject());
}

// The helper `end` is a child of `start`. With `start` facing `from`, `end` takes the bone's
// rotation; turning `start` to `to` then carries `end` through the same swing, and the bone copies
// it. Setting `end` before the first LookAt would give a different swing.
void RealFixedJoint::TurnTowards(Transform& bone, Vector3 from, Vector3 to) {
    Transform& start = *armIK;
    Transform& end = *armRotation;
    start.SetPosition(bone.Position());
    start.LookAt(from);
    end.SetPositionAndRotation(bone.Position(), bone.Rotation());
    start.LookAt(to);
    bone.SetRotation(end.Rotation());
}

void RealFixedJoint::LateUpdate() {
    Transform* forearm = Forearm.Get();
    Transform* hand = Hand.Get();
    Transform* target = Target.Get();
    Transform* root = RooTransform.Get();
    if (!forearm || !hand || !target || !root || !armIK || !armRotation) return;
    Transform& arm = transform();
    Quaternion armBefore = arm.Rotation();
    Quaternion forearmBefore = forearm->Rotation();
    Quaternion rootBefore = root->Rotation();
    root->SetRotation(Quaternion::Euler(OfsetRotation));

    TurnTowards(arm, forearm->Position(), target->Position());

    // Stopping 0.1 short of full reach keeps the elbow slightly bent. With two bones of 0.3 and a
    // target 1 away, d is 0.5 and the angle is acos(0.25 / 0.3), about 33.6 degrees.
    float d = std::min(Vector3::Distance(arm.Position(), target->Position()), armLength - 0.1f);
    // NaN serves both failures: a skipped calculation, and an acos argument outside -1 to 1, as
    // when bones of 0.5 and 0.2 meet a target 0.1 away (the argument is 2.2).
    float angle = std::numeric_limits<float>::quiet_NaN();
    if (d > 0 && upperArmLength > 0)
        angle = std::acos((d * d + upperArmLength * upperArmLength - forearmLength * forearmLength) / (2 * d) /
                          upperArmLength) *
                Engine::Mathf::Rad2Deg;
    if (std::isnan(angle)) {
        // No triangle for this distance: the pose stays as animated, not as
        // half turned for the next frame to start from.
        // The root first: it may carry the arm.
        root->SetRotation(rootBefore);
        arm.SetRotation(armBefore);
        forearm->SetRotation(forearmBefore);
        return;
    }

    arm.RotateAround(arm.Position(), arm.Forward(), -angle);
    // Aimed only after the upper arm has bent, because the bend moves the elbow from which the
    // forearm looks.
    TurnTowards(*forearm, hand->Position(), target->Position());
    arm.RotateAround(arm.Position(), target->Position() - arm.Position(), elbowAngle);

    float t = Engine::Mathf::Clamp01(Transition);
    arm.SetRotation(Quaternion::Slerp(armBefore, arm.Rotation(), t));
    forearm->SetRotation(Quaternion::Slerp(forearmBefore, forearm->Rotation(), t));
    // The offsets are added after the blend, so they apply in full even when Transition is 0.
    forearm->SetEulerAngles(forearm->EulerAngles() + ForearmOfsetRotation);
    arm.SetEulerAngles(arm.EulerAngles() + HandOfsetRotation);
    root->SetRotation(rootBefore);
}

ENGINE_REGISTER(RealFixedJoint, {});

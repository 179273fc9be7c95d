// Transforms: local and world pose, the parent and the ordered children of a
// scene object, and the change stamps that let systems see what moved.
#pragma once

#include "platform/engine/component.h"
#include "platform/math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine {

// ---------------------------------------------------------------- transform

class Transform : public Component {
public:
    const char* KindName() const override { return "Transform"; }

    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        Touch();
    }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = q.Normalized();
        Touch();
    }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        Touch();
    }

    // Change stamps, so that a system can tell cheaply whether a pose moved:
    // every local pose write, every re-parenting and every layer change of
    // the object gives the transform the next value of one process-wide
    // counter. A world pose (or the layer) may have changed since the counter
    // read `since` when this transform or one of its parents carries a later
    // stamp.
    uint64_t ChangeStamp() const { return changeStamp_; }
    static uint64_t LatestChangeStamp() { return changeCounter_; }
    bool ChangedSince(uint64_t since) const {
        for (const Transform* t = this; t; t = t->parent_)
            if (t->changeStamp_ > since) return true;
        return false;
    }
    Vector3 LocalEulerAngles() const;
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 Position() const;
    void SetPosition(Vector3 p);
    Quaternion Rotation() const;
    void SetRotation(Quaternion q);
    Vector3 EulerAngles() const;
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 LossyScale() const;
    void SetPositionAndRotation(Vector3 p, Quaternion q) {
        SetPosition(p);
        SetRotation(q);
    }

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    void SetForward(Vector3 f);
    void SetUp(Vector3 u);

    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(Rotation()) * d; }
    // Vectors: rotation and scale, no translation.
    Vector3 TransformVector(Vector3 v) const;
    Vector3 InverseTransformVector(Vector3 v) const;

    void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::Up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::Up()) { LookAt(target.Position(), worldUp); }
    enum class Space { World, Self };
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    void Translate(Vector3 delta, Space space = Space::Self);

    Transform* Parent() const { return parent_; }
    // Keeps the world pose unless told otherwise.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    void DetachChildren();
    Transform* Root();
    bool IsChildOf(const Transform* parent) const;

    int ChildCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // A direct child by name, or a descendant by a relative path "a/b/c".
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    const std::vector<Transform*>& Children() const { return children_; }
    // Depth first, this transform first.
    void Descendants(std::vector<Transform*>& out, bool includeSelf = true) const;

private:
    friend class GameObject;
    friend class RuntimeCore;
    friend class ContentLoader;
    void Touch() { changeStamp_ = ++changeCounter_; }
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    inline static uint64_t changeCounter_ = 0;
    uint64_t changeStamp_ = ++changeCounter_;
};

}  // namespace Engine

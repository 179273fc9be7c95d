// Components: the lifecycle hooks the frame loop calls, routines and delayed
// calls owned by a component, its type as content and copies see it; and
// data assets, the designer values that many things share.
#pragma once

#include "platform/engine/fields.h"
#include "platform/json.h"
#include "platform/routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

class GameObject;
class Transform;
class Runtime;
class Collider;
struct Collision;
struct ComponentType;

// ---------------------------------------------------------------- assets

// A data asset: designer values shared by everything that refers to it, kept
// for the whole process once loaded.
class Asset : public Object {
public:
    const char* KindName() const override { return "Asset"; }
    const std::string& Name() const override { return name_; }
    void SetName(std::string name) override { name_ = std::move(name); }
    virtual void Fields(FieldVisitor&) {}
    // Called once its references resolve, before anything can look it up: an
    // error thrown here (naming the field) refuses the whole asset.
    virtual void CheckLoaded() const {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    const ComponentType* Type() const { return type_; }

private:
    friend class RuntimeCore;
    friend class ContentLoader;
    std::string name_;
    const ComponentType* type_ = nullptr;
};

// ---------------------------------------------------------------- components

enum HookBits : uint32_t {
    HookUpdate = 1u << 0,
    HookFixedUpdate = 1u << 1,
    HookLateUpdate = 1u << 2,
    HookOnGUI = 1u << 3,
    // The collision hooks of entry and exit, the collision stay, the same
    // two for triggers; any of them.
    HookCollisions = 1u << 4,
    HookCollisionStay = 1u << 5,
    HookTriggers = 1u << 6,
    HookTriggerStay = 1u << 7,
    HookContacts = HookCollisions | HookCollisionStay | HookTriggers | HookTriggerStay,
};

using Method = std::function<void(Component&)>;
using MethodWithArg = std::function<void(Component&, const Json::Value&)>;

// A component type as the content and the copier see it.
struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::unique_ptr<Asset>()> createAsset;
    uint32_t hooks = HookUpdate | HookFixedUpdate | HookLateUpdate | HookOnGUI | HookContacts;
    std::unordered_map<std::string, Method> methods;
    std::unordered_map<std::string, MethodWithArg> methodsWithArg;
    bool allowMultiple = true;
};

class Component : public Object {
public:
    Component();
    ~Component() override;
    const char* KindName() const override;
    // A component's name is its object's.
    const std::string& Name() const override;
    void SetName(std::string name) override;
    std::string ToString() const override;

    GameObject* GetGameObject() const { return gameObject_; }
    Transform* GetTransform() const;
    // Shorthands the game's code reads naturally.
    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const { return *GetTransform(); }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    const ComponentType* Type() const { return type_; }

    const std::string& Tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Lifecycle hooks; a disabled component's hooks do not run.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationQuit() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    // Designer fields, for content, copies and the inspector of tools.
    virtual void Fields(FieldVisitor&) {}
    // Whether this component handles trigger stays (some game code relies on it).
    virtual bool WantsTriggerStay() const { return true; }
    // The layers (a mask) whose colliders' trigger stays this component
    // handles: a stay hook that ignores the others says so, and a stay from
    // a layer that every stay hook of a collider ignores is no event. Read
    // when the components of the collider's objects change.
    virtual uint32_t TriggerStayLayers() const { return ~0u; }
    // A component laid out in its parent's space (an interface rectangle):
    // its object keeps its local pose when reparented, whatever the caller asks.
    virtual bool KeepsLocalPoseOnReparent() const { return false; }

    // Routines owned by this component.
    RoutineHandle StartRoutine(Routine routine);
    // Starts a stopped routine again, right after the wait it was stopped in.
    RoutineHandle StartRoutine(const RoutineHandle& stopped);
    void StopRoutine(const RoutineHandle& routine);
    void StopAllRoutines();

    // Delayed calls of methods the type registers by name; scaled time.
    void Invoke(const std::string& method, float delay);
    void InvokeRepeating(const std::string& method, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(const std::string& method);
    bool IsInvoking() const;
    bool IsInvoking(const std::string& method) const;
    // Calls a method registered by name at once; false when there is none.
    bool CallMethod(const std::string& method);
    bool CallMethod(const std::string& method, const Json::Value& argument);

private:
    friend class GameObject;
    friend class RuntimeCore;
    friend class ContentLoader;
    GameObject* gameObject_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable not yet
    bool started_ = false;
    bool startQueued_ = false;
    uint64_t startSeq_ = 0;  // when it first waited for its start: starts keep that order
    bool destroyed_ = false;
    bool destroyQueued_ = false;
    // The routines started or restarted with it as owner since its routines
    // were last stopped, while they live: stopping them looks at these alone,
    // not at every routine of the world.
    std::vector<RoutineState*> ownRoutines_;
    int hookIndex_[4] = {-1, -1, -1, -1};
    uint32_t order_ = 0;  // its place on its object, in the order components were added
};

}  // namespace Engine

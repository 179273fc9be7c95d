// Scene objects: name, tag, layer, activation and components; copies of
// templates and live objects, destruction, and the scene-wide searches.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "platform/json.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// ---------------------------------------------------------------- game objects

class GameObject final : public Object {
public:
    const char* KindName() const override { return "GameObject"; }
    const std::string& Name() const override { return name_; }
    void SetName(std::string name) override { name_ = std::move(name); }

    // A new empty object in the active scene, optionally under a parent.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

    Transform* GetTransform() const { return transform_; }
    Transform& transform() const { return *transform_; }

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // The activation hooks of this object and its descendants run before it returns.
    void SetActive(bool active);

    struct Scene GetScene() const {
        return Scene{sceneHandle_};
    }
    // The template this object was copied from, when it is a copy's root.
    GameObject* SourceTemplate() const { return sourceTemplate_.Get(); }
    bool IsTemplate() const { return isTemplate_; }

    template <class T>
    T* AddComponent();
    Component* AddComponent(const ComponentType& type);
    template <class T>
    T* GetComponent() const;
    template <class T>
    bool HasComponent() const {
        return GetComponent<T>() != nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Calls the named method on every component that registers it.
    void SendMessage(const std::string& method);
    void SendMessage(const std::string& method, const Json::Value& argument);

    // Scene-wide searches find active objects only.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class RuntimeCore;
    friend class Transform;
    friend class ContentLoader;
    GameObject();
    void AttachComponent(std::unique_ptr<Component> c, const ComponentType& type);
    // Owns a component, which keeps its place among the object's components.
    void TakeComponent(std::unique_ptr<Component> c) {
        c->order_ = componentsAdded_++;
        if (c->KeepsLocalPoseOnReparent()) ++localPoseParts_;
        components_.push_back(std::move(c));
    }
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool destroyQueued_ = false;
    bool isTemplate_ = false;
    int sceneHandle_ = 0;
    uint64_t order_ = 0;
    uint32_t componentsAdded_ = 0;
    // Components that keep the object's local pose on a reparent: a pooled
    // copy is reparented on every take and return, and asking each of its
    // components would visit every one of them.
    uint32_t localPoseParts_ = 0;
    Ref<GameObject> sourceTemplate_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---------------------------------------------------------------- object functions

// Copies a template or a live object. The root of a copy is named after the
// original with "(Clone)"; references inside the copied hierarchy point to the
// copy, references outside it stay. Awake and OnEnable of the copy run before
// this returns.
GameObject* Instantiate(const GameObject* original);
GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* component, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

// Deferred to the end of the frame (or after `delay` scaled seconds).
void Destroy(Object* object, float delay = 0);
void DestroyImmediate(Object* object);
void DontDestroyOnLoad(GameObject* object);

template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// A template or data asset from the content, by name; null when absent.
GameObject* LoadTemplate(std::string_view name);
Asset* LoadAsset(std::string_view name);
template <class T>
T* LoadAsset(std::string_view name) {
    return dynamic_cast<T*>(LoadAsset(name));
}

// ---------------------------------------------------------------- template bodies

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>();
    T* raw = c.get();
    AttachComponent(std::move(c), ComponentRegistry::TypeOf<T>());
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto p = GetComponent<T>()) return p;
    for (Transform* child : transform_->Children())
        if (auto p = child->GetGameObject()->GetComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->Parent())
        if (auto p = t->GetGameObject()->GetComponent<T>()) return p;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    std::vector<Transform*> all;
    transform_->Descendants(all);
    for (Transform* t : all) {
        GameObject* go = t->GetGameObject();
        if (!includeInactive && !go->activeInHierarchy_) continue;
        for (auto& c : go->components_)
            if (!c->destroyed_)
                if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
    }
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

template <class T>
T* Instantiate(const T* component, Vector3 position, Quaternion rotation, Transform* parent) {
    if (!component) return nullptr;
    GameObject* copy = Instantiate(component->GetGameObject(), position, rotation, parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}

}  // namespace Engine

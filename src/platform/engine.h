// The scene and component model: objects with transforms, tags, layers and
// activation; components with the lifecycle hooks; templates and their copies;
// destruction with null semantics through weak handles; scenes and loading;
// delayed calls by name; application pause, focus and quit; and the frame loop
// that drives them. The rules the game relies on are those of the engine it
// was written for; see ARCHITECTURE.md, "Engine semantics".
#pragma once

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/time.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Engine {

class GameObject;
class Component;
class Transform;
class Runtime;
class Collider;
struct Collision;
class FieldVisitor;
struct ComponentType;

// ---------------------------------------------------------------- errors

// An error of the engine or of bad content; the text says what and where.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- assets

// A data asset: designer values shared by everything that refers to it, kept
// for the whole process once loaded.
class Asset : public Object {
public:
    const char* KindName() const override { return "Asset"; }
    virtual void Fields(FieldVisitor&) {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    const ComponentType* Type() const { return type_; }

private:
    friend class Runtime;
    friend class ContentLoader;
    const ComponentType* type_ = nullptr;
};

// ---------------------------------------------------------------- fields

// Visits the designer fields of a component, an asset or a nested record.
// The same description loads content, copies templates and remaps references.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Value(const char* name, bool& v) = 0;
    virtual void Value(const char* name, int& v) = 0;
    virtual void Value(const char* name, int64_t& v) = 0;
    virtual void Value(const char* name, float& v) = 0;
    virtual void Value(const char* name, double& v) = 0;
    virtual void Value(const char* name, std::string& v) = 0;
    virtual void Value(const char* name, Vector2& v) = 0;
    virtual void Value(const char* name, Vector3& v) = 0;
    virtual void Value(const char* name, Vector4& v) = 0;
    virtual void Value(const char* name, Quaternion& v) = 0;
    virtual void Value(const char* name, Color& v) = 0;
    // Free-form JSON kept as given (curves, tables a component reads itself).
    virtual void Value(const char* name, Json::Value& v) = 0;

    // A reference to an object, a component or an asset. `resolve` turns the
    // object a path names into the referenced thing (the object, its
    // transform, or its component of the field's type); `accepts` tells
    // whether a thing can stand in the field.
    struct RefAccess {
        std::function<Object*()> get;
        std::function<void(Object*)> set;
        std::function<Object*(GameObject*)> resolveOnObject;
        std::function<Object*(Object*)> accept;
    };
    virtual void Reference(const char* name, const RefAccess& ref) = 0;

    // Lists and nested records: the visitor decides the size on load.
    virtual size_t BeginList(const char* name, size_t currentSize) = 0;
    virtual void ListItem(size_t index) = 0;
    virtual void EndList() = 0;
    virtual bool BeginRecord(const char* name) = 0;
    virtual void EndRecord() = 0;

    template <class T>
    void Field(const char* name, T& v);

    template <class T>
    void Field(const char* name, std::vector<T>& list) {
        size_t n = BeginList(name, list.size());
        list.resize(n);
        for (size_t i = 0; i < n; ++i) {
            ListItem(i);
            Field(nullptr, list[i]);
        }
        EndList();
    }
};

namespace FieldDetail {
template <class T>
concept HasFields = requires(T t, FieldVisitor& v) {
    t.Fields(v);
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
Object* ResolveOnObject(GameObject* go, const std::type_info& target, Object* (*cast)(Object*));
}  // namespace FieldDetail

template <class T>
void FieldVisitor::Field(const char* name, T& v) {
    if constexpr (std::is_enum_v<T>) {
        int i = static_cast<int>(v);
        Value(name, i);
        v = static_cast<T>(i);
    } else if constexpr (FieldDetail::IsRef<T>::value) {
        using Target = typename FieldDetail::IsRef<T>::Target;
        RefAccess a;
        a.get = [&v]() -> Object* { return v.Get(); };
        a.set = [&v](Object* o) { v = Ref<Target>(dynamic_cast<Target*>(o)); };
        a.accept = [](Object* o) -> Object* { return dynamic_cast<Target*>(o); };
        a.resolveOnObject = [](GameObject* go) -> Object* {
            return FieldDetail::ResolveOnObject(go, typeid(Target),
                                                [](Object* o) -> Object* { return dynamic_cast<Target*>(o); });
        };
        Reference(name, a);
    } else if constexpr (FieldDetail::HasFields<T>) {
        if (BeginRecord(name)) {
            v.Fields(*this);
            EndRecord();
        }
    } else {
        Value(name, v);
    }
}

// ---------------------------------------------------------------- components

enum HookBits : uint32_t {
    HookUpdate = 1u << 0,
    HookFixedUpdate = 1u << 1,
    HookLateUpdate = 1u << 2,
    HookOnGUI = 1u << 3,
    // Any of the contact or trigger hooks.
    HookContacts = 1u << 4,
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
    friend class Runtime;
    friend class ContentLoader;
    GameObject* gameObject_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable not yet
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    bool destroyQueued_ = false;
    int hookIndex_[4] = {-1, -1, -1, -1};
    uint32_t order_ = 0;  // its place on its object, in the order components were added
};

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
    friend class Runtime;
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

// ---------------------------------------------------------------- scenes

enum class LoadSceneMode { Single, Additive };

struct Scene {
    int handle = 0;

    bool IsValid() const;
    bool IsLoaded() const;
    std::string Name() const;
    int BuildIndex() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    bool operator==(const Scene&) const = default;
};

class AsyncOperation {
public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool AllowSceneActivation() const { return allowActivation_; }
    void SetAllowSceneActivation(bool v) { allowActivation_ = v; }
    Event<AsyncOperation&> completed;

private:
    friend class Runtime;
    float progress_ = 0;
    bool done_ = false;
    bool allowActivation_ = true;
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

// Awaiting a load or any operation in a routine.
struct WaitForOperation : WaitUntil {
    explicit WaitForOperation(AsyncOperationPtr op) : WaitUntil([op] { return !op || op->IsDone(); }) {}
};

class SceneManager {
public:
    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static Scene GetSceneByName(std::string_view name);
    static Scene GetSceneAt(int index);
    static int SceneCount();
    // During a frame the load takes effect at the end of that frame.
    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperationPtr LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperationPtr UnloadSceneAsync(std::string_view name);
    static std::string SceneNameByBuildIndex(int buildIndex);
    static int BuildIndexOf(std::string_view name);

    static Event<Scene, LoadSceneMode>& sceneLoaded();
    static Event<Scene>& sceneUnloaded();
    static Event<Scene, Scene>& activeSceneChanged();
};

// ---------------------------------------------------------------- game objects

class GameObject final : public Object {
public:
    const char* KindName() const override { return "GameObject"; }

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
    friend class Runtime;
    friend class Transform;
    friend class ContentLoader;
    GameObject();
    void AttachComponent(std::unique_ptr<Component> c, const ComponentType& type);
    // Owns a component, which keeps its place among the object's components.
    void TakeComponent(std::unique_ptr<Component> c) {
        c->order_ = componentsAdded_++;
        components_.push_back(std::move(c));
    }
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

// ---------------------------------------------------------------- layers and tags

class LayerMask {
public:
    static int NameToLayer(std::string_view name);  // -1 when unknown
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<std::string_view> names);
};

// ---------------------------------------------------------------- application

class Application {
public:
    static bool IsPlaying() { return true; }
    static bool IsEditor() { return false; }
    static bool IsDevelopmentBuild() { return flags().developmentBuild; }
    static bool IsDebugBuild() { return flags().debugBuild; }
    static bool IsAndroid() { return flags().android; }
    static bool IsIPhone() { return flags().iPhone; }
    static std::string Version() { return flags().version; }
    static void Quit();
    static bool QuitRequested() { return flags().quitRequested; }
    // Recorded, never executed.
    static void OpenURL(std::string_view url);
    static const std::vector<std::string>& OpenedURLs() { return flags().openedUrls; }
    static void SetTargetFrameRate(int fps) { flags().targetFrameRate = fps; }
    static int TargetFrameRate() { return flags().targetFrameRate; }
    static bool IsFocused() { return flags().focused; }
    static bool IsPaused() { return flags().paused; }

    struct Flags {
        bool developmentBuild = false;
        bool debugBuild = false;
        bool android = false;
        bool iPhone = false;
        bool quitRequested = false;
        bool focused = true;
        bool paused = false;
        int targetFrameRate = -1;
        std::string version = "1.0";
        std::vector<std::string> openedUrls;
    };
    static Flags& flags();
    static Event<const std::string&>& urlOpened();
};

// What the game reads of the device; settings of the headless run, not real values.
struct SystemInfo {
    std::string deviceUniqueIdentifier = "overcity-headless-device";
    std::string deviceModel = "Headless";
    std::string operatingSystem = "Linux";
    int systemMemorySize = 4096;  // MB
    int processorCount = 8;
    std::string processorType = "ARM64";
    std::string graphicsDeviceName = "Headless Renderer";
    std::string graphicsDeviceVendor = "Overcity";
    int graphicsMemorySize = 2048;  // MB
    int maxTextureSize = 8192;
    bool supportsImageEffects = true;
    static SystemInfo& Current();
    static bool SupportsImageEffects() { return Current().supportsImageEffects; }
};

// Blocking sleeps of the main thread go through here; headless runs record
// them instead of sleeping, so runs stay fast and tests deterministic.
class Sleeper {
public:
    static void SleepMilliseconds(int ms);
    static const std::vector<int>& Requested();
    static void SetRealSleep(bool real);
};

// Elapsed wall time for tools that measure themselves.
class Stopwatch {
public:
    Stopwatch();
    void Restart();
    double ElapsedMilliseconds() const;

private:
    int64_t startNs_;
};

// ---------------------------------------------------------------- registry

class ComponentRegistry {
public:
    // Makes a type loadable from content under a name.
    static void Add(const std::string& name, ComponentType* type);
    static const ComponentType* Find(std::string_view name);
    template <class T>
    static ComponentType& TypeOf();
};

namespace RegistryDetail {
std::string DefaultTypeName(const std::type_info& t);
ComponentType& TypeByInfo(const std::type_info& t, const std::function<void(ComponentType&)>& init);

template <class T>
uint32_t HookMaskOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= HookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) m |= HookOnGUI;
    using CollisionHook = void (Component::*)(const Collision&);
    using TriggerHook = void (Component::*)(Collider&);
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), CollisionHook> ||
                  !std::is_same_v<decltype(&T::OnCollisionStay), CollisionHook> ||
                  !std::is_same_v<decltype(&T::OnCollisionExit), CollisionHook> ||
                  !std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook> ||
                  !std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>)
        m |= HookContacts;
    return m;
}
}  // namespace RegistryDetail

template <class T>
ComponentType& ComponentRegistry::TypeOf() {
    static ComponentType& type = RegistryDetail::TypeByInfo(typeid(T), [](ComponentType& t) {
        if constexpr (std::is_base_of_v<Component, T>) {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                t.createComponent = [] { return std::unique_ptr<Component>(new T()); };
            t.hooks = RegistryDetail::HookMaskOf<T>();
        } else if constexpr (std::is_base_of_v<Asset, T>) {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                t.createAsset = [] { return std::unique_ptr<Asset>(new T()); };
        }
    });
    return type;
}

// Registers a component or asset type under its name for content and copies,
// with its methods callable by name:
//   ENGINE_REGISTER(Door, { t.methods["Open"] = ENGINE_METHOD(Door, Open); });
template <class T>
struct TypeRegistrar {
    TypeRegistrar(const char* name, void (*extra)(ComponentType&)) {
        ComponentType& t = ComponentRegistry::TypeOf<T>();
        t.name = name;
        if (extra) extra(t);
        ComponentRegistry::Add(name, &t);
    }
};

#define ENGINE_METHOD(Type, Name) [](::Engine::Component& c) { static_cast<Type&>(c).Name(); }
#define ENGINE_REGISTER_NAMED(Type, Name, ...)                    \
    static ::Engine::TypeRegistrar<Type> engineRegistrar_##Name { \
#Name, [](::Engine::ComponentType& t) { \
                                                                     (void)t;                       \
                                                                     __VA_ARGS__;                   \
                                                                 }                         \
    }
#define ENGINE_REGISTER(Type, ...) ENGINE_REGISTER_NAMED(Type, Type, __VA_ARGS__)

// ---------------------------------------------------------------- systems

// An engine service stepped by the frame loop (physics, navigation,
// animation, input, services). Called in this order each frame.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FrameStart() {}
    virtual void PhysicsStep(float) {}
    virtual void AfterPhysicsStep() {}
    virtual void AnimationPass(float) {}
    virtual void EndOfFrame() {}
    virtual void OnSceneUnloading(Scene) {}
    virtual void OnSceneLoaded(Scene) {}
};

// ---------------------------------------------------------------- runtime

struct RuntimeSettings {
    std::string contentFolder;  // empty: no content (objects built in code)
    float fixedDeltaTime = 0.02f;
    uint32_t seed = 1;
};

// The engine instance: owns every scene object, runs the frame loop.
class Runtime {
public:
    explicit Runtime(RuntimeSettings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static bool Exists();

    // One frame of the given length in unscaled seconds.
    void Step(double deltaSeconds);
    void StepFrames(int frames, double deltaSeconds);
    // Steps until the predicate holds or the limit passes; true when it held.
    bool StepUntil(const std::function<bool()>& done, double maxSeconds, double deltaSeconds);
    bool InFrame() const { return inFrame_; }
    // Inside a frame once its Update hooks are done (routines, delayed calls,
    // LateUpdate, the end of the frame).
    bool PastUpdate() const { return inFrame_ && pastUpdate_; }

    void SetApplicationPause(bool paused);
    void SetApplicationFocus(bool focused);
    // Raises OnApplicationQuit on every active component.
    void QuitApplication();

    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& r = *s;
        systems_.push_back(std::move(s));
        return r;
    }
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto p = dynamic_cast<T*>(s.get())) return p;
        return nullptr;
    }

    // Content.
    const RuntimeSettings& Settings() const { return settings_; }
    const Json::Value& WorldSettings() const { return world_; }
    // Loads the scene document at once (outside a frame) or at the frame's end.
    void LoadSceneNow(const std::string& name, LoadSceneMode mode);
    // Builds a scene from a document in code (tests).
    Scene LoadSceneFromJson(const Json::Value& document, std::string_view sourceName, LoadSceneMode mode);
    Scene CreateScene(const std::string& name, int buildIndex = -1);
    GameObject* RegisterTemplate(const Json::Value& document, std::string_view name);
    Asset* RegisterAsset(const Json::Value& document, std::string_view sourceName);

    // Systems every runtime starts with; the engine layers register theirs at
    // start-up (a static registrar in their own .cpp).
    static void RegisterDefaultSystem(std::function<std::unique_ptr<EngineSystem>()> factory);

    // Bumped whenever a component is added to or removed from any object, so a
    // system can tell cheaply whether what it derived from components still holds.
    static uint64_t ComponentSetVersion() { return componentSetVersion_; }
    static void BumpComponentSetVersion() { ++componentSetVersion_; }

    // Process-wide state of the game (static events, singletons) registers a
    // reset so that a fresh runtime starts clean.
    static void AddResetHook(std::function<void()> hook);

    // Internals used by the object model.
    struct SceneRecord {
        int handle;
        std::string name;
        int buildIndex;
        bool loaded;
        bool permanent;
    };
    SceneRecord* FindScene(int handle);
    const std::vector<SceneRecord>& Scenes() const { return scenes_; }
    int ActiveSceneHandle() const { return activeScene_; }
    void SetActiveSceneHandle(int h) { activeScene_ = h; }
    std::vector<GameObject*> AllObjects(bool includeInactive) const;
    std::vector<GameObject*> RootObjects(int sceneHandle) const;

    // `components`: how many components it will have, its transform included.
    GameObject* NewObject(std::string name, Transform* parent, int sceneHandle, bool asTemplate = false,
                          size_t components = 1);
    void RunActivation(GameObject* go);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void DestroyObject(Object* o, float delay);
    void DestroyObjectNow(Object* o);
    // A copy built in `sceneHandle` (0: the parent's or the active scene);
    // unless `activate`, its hooks wait for the caller to activate it.
    // `worldScale` gives the root that scale in the world.
    GameObject* Copy(const GameObject* original, Transform* parent, const Vector3* position = nullptr,
                     const Quaternion* rotation = nullptr, bool activate = true, int sceneHandle = 0,
                     const Vector3* worldScale = nullptr);
    // Moves a root object to a place among its scene's roots.
    void SetRootSiblingIndex(GameObject* go, int index);
    void MoveToPermanentScene(GameObject* go);
    void QueueSceneLoad(std::string name, LoadSceneMode mode, AsyncOperationPtr op);
    AsyncOperationPtr QueueSceneUnload(std::string name);
    GameObject* FindTemplate(std::string_view name);
    Asset* FindAsset(std::string_view name);
    // Reads the content's asset documents once, by name, for FindAsset.
    void IndexAssetDocuments();
    void LoadWorldSettings();
    int LayerByName(std::string_view name) const;
    std::string LayerName(int layer) const;

    // Routines and delayed calls.
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    RoutineHandle RestartRoutine(Component* owner, const RoutineHandle& stopped);
    void StopRoutine(const RoutineHandle& h);
    void StopRoutinesOf(const Component* owner);
    void AddInvoke(Component* c, const std::string& method, double delay, double period);
    void CancelInvokes(const Component* c, const std::string* method);
    bool HasInvoke(const Component* c, const std::string* method) const;

private:
    friend class GameObject;
    friend class Component;
    void Frame(double delta);
    void FixedStep();
    void RunStarts();
    void RunHook(int hook);
    void ResumeRoutines(WaitKind phase);
    bool Resume(const std::shared_ptr<RoutineState>& s);
    void RunInvokes();
    void SweepRoutines();
    void ListRoutine(const std::shared_ptr<RoutineState>& s);
    void ProcessDeferredDestroys();
    void ProcessSceneOps();
    void CompactHookLists();
    void Deactivate(GameObject* go, bool wasActive);
    void ActivateTree(GameObject* go);
    void DeactivateTree(GameObject* go);
    void CallAwakeEnable(GameObject* go);
    void CallGuarded(const char* hook, Component* c, const std::function<void()>& fn);
    void UnloadSceneObjects(int handle);
    void TearDownScene(int handle);
    bool InCreationHooks(const Object* o) const;
    void DestroyTree(GameObject* go);
    void FreeDestroyed();
    void ForEachActiveComponent(const std::function<void(Component&)>& fn);
    void AddHooks(Component* c);
    void RemoveHooks(Component* c);
    void MergeHooks(int hook);
    void RefreshHooks(Component* c);
    template <void (Component::*Hook)()>
    void RunHookList(int hook, const char* name);
    static uint64_t HookKey(const Component* c);
    static uint8_t Runnable(const Component* c);

    RuntimeSettings settings_;
    Json::Value world_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<GameObject>> templates_;
    std::vector<std::unique_ptr<Asset>> assets_;
    std::map<std::string, std::pair<std::string, Json::Value>, std::less<>> assetDocuments_;
    bool assetsIndexed_ = false;
    std::vector<SceneRecord> scenes_;
    int activeScene_ = 0;
    int nextSceneHandle_ = 1;
    int permanentScene_ = 0;
    uint64_t nextOrder_ = 1;
    // Per hook kind (Update, FixedUpdate, LateUpdate, OnGUI): the components
    // that have the hook, in creation order, with their order keys beside them.
    struct HookList {
        std::vector<Component*> comps;
        std::vector<uint8_t> runnable;  // what the loop tests, beside the list
        std::vector<uint64_t> keys;
        std::vector<Component*> pending;  // woke since the list last ran
        size_t holes = 0;                 // slots of destroyed components
    };
    HookList hooks_[4];
    static constexpr int kNotListed = -1, kPendingHook = -2;
    std::vector<Ref<Component>> pendingStart_;
    struct PendingDestroy {
        Ref<Object> object;
        double due;
    };
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    // Components inside their creation hooks, innermost last.
    std::vector<Component*> creating_;
    // Where new objects go while a scene document is built.
    std::vector<std::unique_ptr<GameObject>>* staged_ = nullptr;
    static constexpr int kDestroyRounds = 1000;
    size_t destroyedObjects_ = 0;  // destroyed since memory was last freed
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    struct SceneOp {
        std::string name;
        LoadSceneMode mode;
        bool unload;
        AsyncOperationPtr op;
        int framesLeft;
    };
    std::vector<SceneOp> sceneOps_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    struct InvokeEntry {
        Ref<Component> target;
        std::string method;
        double due;
        double period;  // < 0: once
    };
    std::vector<InvokeEntry> invokes_;
    std::unordered_map<std::string, int> layerByName_;
    double accumulator_ = 0;
    bool inFrame_ = false;
    bool pastUpdate_ = false;
    bool loadingScene_ = false;
    bool shuttingDown_ = false;
    static inline uint64_t componentSetVersion_ = 0;
    friend class ContentLoader;
};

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

template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (GameObject* go : Runtime::Current().AllObjects(includeInactive))
        if (auto p = go->GetComponent<T>())
            if (includeInactive || p->Enabled()) return p;
    return nullptr;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (GameObject* go : Runtime::Current().AllObjects(includeInactive))
        for (T* p : go->GetComponents<T>())
            if (includeInactive || p->Enabled()) out.push_back(p);
    return out;
}

}  // namespace Engine

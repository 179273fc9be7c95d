// The engine instance: it owns every scene object and runs the frame loop;
// engine systems (physics, navigation, animation, input, services) are
// stepped by it.
#pragma once

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/json.h"
#include "platform/routine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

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

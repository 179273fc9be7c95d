// The runtime's internals: what the object model, the content loader and the
// frame loop share. Only the platform's own sources, tests and benchmarks
// include this; the game reaches the runtime through platform/engine.h.
#pragma once

#include "platform/engine.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

// The runtime's own side, behind the public Runtime: it owns every scene
// object and asset, keeps the scenes, runs the lifecycle and the frame loop,
// routines, delayed calls and destruction. The object model's classes and
// the content loader reach it here.
class RuntimeCore {
public:
    explicit RuntimeCore(RuntimeSettings settings);
    ~RuntimeCore();
    RuntimeCore(const RuntimeCore&) = delete;
    RuntimeCore& operator=(const RuntimeCore&) = delete;
    // Makes the default systems; the runtime is current by then.
    void StartSystems();
    // The end of a run: every object's disable and destroy hooks, then the systems.
    void Shutdown();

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

    void AddSystemObject(std::unique_ptr<EngineSystem> system) { systems_.push_back(std::move(system)); }
    const std::vector<std::unique_ptr<EngineSystem>>& Systems() const { return systems_; }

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

    // A component was added to or removed from an object.
    static void BumpComponentSetVersion() { ++Runtime::componentSetVersion_; }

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
    void AllObjects(bool includeInactive, std::vector<GameObject*>& out) const;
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
    void StopRoutinesOf(Component* owner);
    static void OwnRoutine(Component* owner, RoutineState* s);
    static void ForgetRoutine(Component* owner, RoutineState* s);
    void AddInvoke(Component* c, const std::string& method, double delay, double period);
    void CancelInvokes(const Component* c, const std::string* method);
    bool HasInvoke(const Component* c, const std::string* method) const;

private:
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
    void ActivateTree(GameObject* go);
    void DeactivateTree(GameObject* go);
    void CallAwakeEnable(GameObject* go);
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
    // Assets of the registration under way and those its references loaded:
    // found only by that chain (a cycle of references), filed together once
    // the first is whole, dropped together when any of them fails.
    std::vector<std::unique_ptr<Asset>> pendingAssets_;
    // The pending assets in the order they became whole, inner ones first.
    std::vector<Asset*> completedAssets_;
    int assetRegistrationDepth_ = 0;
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
    uint64_t startSeq_ = 0;
    bool startsOutOfOrder_ = false;  // one waiting since before others came back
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
    friend class ContentLoader;
};

// The current runtime's own side.
inline RuntimeCore& Core() { return Runtime::Current().Core(); }

}  // namespace Engine

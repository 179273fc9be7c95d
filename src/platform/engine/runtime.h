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
#include <memory>
#include <string>
#include <string_view>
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

class RuntimeCore;

// The engine instance: owns every scene object, runs the frame loop. One
// exists at a time.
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
    bool InFrame() const;
    // Inside a frame once its Update hooks are done (routines, delayed calls,
    // LateUpdate, the end of the frame).
    bool PastUpdate() const;

    void SetApplicationPause(bool paused);
    void SetApplicationFocus(bool focused);
    // Raises OnApplicationQuit on every active component.
    void QuitApplication();

    // Systems, stepped in the order they were added.
    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& r = *s;
        AddSystemObject(std::move(s));
        return r;
    }
    template <class T>
    T* GetSystem() const {
        for (auto& s : Systems())
            if (auto p = dynamic_cast<T*>(s.get())) return p;
        return nullptr;
    }
    void AddSystemObject(std::unique_ptr<EngineSystem> system);
    const std::vector<std::unique_ptr<EngineSystem>>& Systems() const;

    // Content.
    const RuntimeSettings& Settings() const;
    const Json::Value& WorldSettings() const;
    // Loads the scene document at once (outside a frame) or at the frame's end.
    void LoadSceneNow(const std::string& name, LoadSceneMode mode);
    // Builds a scene from a document in code (tests).
    Scene LoadSceneFromJson(const Json::Value& document, std::string_view sourceName, LoadSceneMode mode);
    Scene CreateScene(const std::string& name, int buildIndex = -1);
    GameObject* RegisterTemplate(const Json::Value& document, std::string_view name);
    Asset* RegisterAsset(const Json::Value& document, std::string_view sourceName);
    // Every live scene object (active ones only unless asked), in creation order.
    std::vector<GameObject*> AllObjects(bool includeInactive) const;
    // The same into a list the caller keeps, so that a per-frame walk reuses
    // its memory instead of allocating a list each frame.
    void AllObjects(bool includeInactive, std::vector<GameObject*>& out) const;

    // Systems every runtime starts with; the engine layers register theirs at
    // start-up (a static registrar in their own .cpp).
    static void RegisterDefaultSystem(std::function<std::unique_ptr<EngineSystem>()> factory);

    // Bumped whenever a component is added to or removed from any object, so a
    // system can tell cheaply whether what it derived from components still holds.
    static uint64_t ComponentSetVersion() { return componentSetVersion_; }

    // Process-wide state of the game (static events, singletons) registers a
    // reset so that a fresh runtime starts clean.
    static void AddResetHook(std::function<void()> hook);

    // The engine's own side: object ownership, the lifecycle, the frame loop
    // (platform/internal/engine/runtime_core.h, for the platform's sources).
    RuntimeCore& Core() const { return *core_; }

private:
    friend class RuntimeCore;
    std::unique_ptr<RuntimeCore> core_;
    static inline uint64_t componentSetVersion_ = 0;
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

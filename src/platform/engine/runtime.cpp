// The runtime: object ownership, the lifecycle, the frame loop, routines,
// delayed calls, destruction and scene switching.
#include "platform/engine.h"
#include "platform/engine/scratch.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
Runtime* g_current = nullptr;

std::vector<std::function<std::unique_ptr<EngineSystem>()>>& DefaultSystems() {
    static std::vector<std::function<std::unique_ptr<EngineSystem>()>> factories;
    return factories;
}

std::vector<std::function<void()>>& ResetHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

// Delays arrive as floats (0.1f is a hair above 0.1); compare with a tolerance
// well above float rounding and well below a frame.
constexpr double kTimeTolerance = 1e-6;

constexpr int kHookUpdate = 0, kHookFixed = 1, kHookLate = 2, kHookGui = 3;
constexpr uint32_t kHookBits[4] = {HookUpdate, HookFixedUpdate, HookLateUpdate, HookOnGUI};

void LogHookError(const char* hook, const Component* c, const char* what) {
    Debug::LogError(std::string(what) + " (in " + hook + " of " + (c ? c->ToString() : std::string("?")) + ")");
}
}  // namespace

namespace RoutineDetail {
double ScaledNow() { return Time::TimeSinceStartAsDouble(); }
double RealNow() { return Time::RealtimeSinceStartupAsDouble(); }
int FrameNow() { return Time::FrameCount(); }
}  // namespace RoutineDetail

bool RoutineHandle::IsRunning() const { return state_ && state_->running; }
bool RoutineHandle::IsFinished() const { return state_ && state_->finished; }

// ---------------------------------------------------------------- runtime

Runtime::Runtime(RuntimeSettings settings) : settings_(std::move(settings)) {
    if (g_current) throw EngineError("Only one engine runtime may exist at a time");
    g_current = this;
    Time::Driver::Reset();
    Time::SetFixedDeltaTime(settings_.fixedDeltaTime);
    scenes_.push_back(SceneRecord{nextSceneHandle_, "DontDestroyOnLoad", -1, true, true});
    permanentScene_ = nextSceneHandle_++;
    // Objects made in code before any scene load live in an untitled scene.
    scenes_.push_back(SceneRecord{nextSceneHandle_, "", -1, true, false});
    activeScene_ = nextSceneHandle_++;
    LoadWorldSettings();
    for (auto& f : DefaultSystems()) systems_.push_back(f());
}

void Runtime::RegisterDefaultSystem(std::function<std::unique_ptr<EngineSystem>()> factory) {
    DefaultSystems().push_back(std::move(factory));
}

Runtime::~Runtime() {
    shuttingDown_ = true;
    // Everything goes as at the end of a run: disable and destroy hooks run,
    // so that services unregister before the systems they use go away.
    for (auto& s : scenes_) UnloadSceneObjects(s.handle);
    ProcessDeferredDestroys();
    routines_.clear();
    invokes_.clear();
    for (auto& a : assets_) a->OnDisable();
    FreeDestroyed();
    objects_.clear();
    templates_.clear();
    assets_.clear();
    systems_.clear();
    for (auto& h : ResetHooks()) h();
    Time::Driver::Reset();
    Application::flags() = Application::Flags{};
    g_current = nullptr;
}

Runtime& Runtime::Current() {
    if (!g_current) throw EngineError("No engine runtime exists");
    return *g_current;
}

bool Runtime::Exists() { return g_current != nullptr; }

void Runtime::AddResetHook(std::function<void()> hook) { ResetHooks().push_back(std::move(hook)); }

// ---------------------------------------------------------------- objects

GameObject* Runtime::NewObject(std::string name, Transform* parent, int sceneHandle, bool asTemplate) {
    auto owned = std::unique_ptr<GameObject>(new GameObject());
    GameObject* go = owned.get();
    go->SetName(std::move(name));
    go->order_ = nextOrder_++;
    go->sceneHandle_ = sceneHandle;
    auto t = std::make_unique<Transform>();
    Transform* tr = t.get();
    tr->gameObject_ = go;
    tr->type_ = &ComponentRegistry::TypeOf<Transform>();
    tr->awoken_ = true;
    go->transform_ = tr;
    go->components_.push_back(std::move(t));
    go->isTemplate_ = asTemplate;
    if (parent) {
        go->isTemplate_ = parent->GetGameObject()->isTemplate_;
        tr->parent_ = parent;
        parent->children_.push_back(tr);
        go->sceneHandle_ = parent->GetGameObject()->sceneHandle_;
    }
    if (go->isTemplate_)
        templates_.push_back(std::move(owned));
    else
        objects_.push_back(std::move(owned));
    return go;
}

std::vector<GameObject*> Runtime::AllObjects(bool includeInactive) const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_)
        if (!o->destroyed_ && (includeInactive || o->activeInHierarchy_)) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Runtime::RootObjects(int sceneHandle) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && o->sceneHandle_ == sceneHandle && !o->transform_->parent_) out.push_back(o.get());
    return out;
}

void Runtime::RunActivation(GameObject* go) {
    if (go->isTemplate_ || go->destroyed_) return;
    Transform* p = go->transform_->parent_;
    bool shouldBeActive = go->activeSelf_ && (!p || p->GetGameObject()->activeInHierarchy_);
    if (shouldBeActive && !go->activeInHierarchy_)
        ActivateTree(go);
    else if (!shouldBeActive && go->activeInHierarchy_)
        DeactivateTree(go);
}

void Runtime::ActivateTree(GameObject* go) {
    // Parents before children; a hook may deactivate or destroy things as we go.
    Detail::Scratch<Ref<GameObject>> order;
    Detail::Scratch<Transform*> all;
    go->transform_->Descendants(all.list);
    for (Transform* t : all.list) order.list.emplace_back(t->GetGameObject());
    for (auto& r : order.list) {
        GameObject* o = r.Get();
        if (!o || o->destroyed_ || o->activeInHierarchy_) continue;
        Transform* p = o->transform_->parent_;
        bool should = o->activeSelf_ && (!p || p->GetGameObject()->activeInHierarchy_);
        if (!should) continue;
        o->activeInHierarchy_ = true;
        CallAwakeEnable(o);
    }
}

void Runtime::CallAwakeEnable(GameObject* go) {
    Detail::Scratch<Ref<Component>> comps;
    for (auto& c : go->components_) comps.list.emplace_back(c.get());
    for (auto& r : comps.list) {
        Component* c = r.Get();
        if (!c || c->destroyed_) continue;
        if (!go->activeInHierarchy_ || go->destroyed_) return;
        EnableComponent(c);
    }
}

void Runtime::EnableComponent(Component* c) {
    GameObject* go = c->gameObject_;
    if (!go->activeInHierarchy_ || c->destroyed_) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        try {
            c->Awake();
        } catch (const std::exception& e) {
            LogHookError("Awake", c, e.what());
        }
        if (c->destroyed_ || !go->activeInHierarchy_) return;
        AddHooks(c);
    }
    if (c->enabled_ && !c->enableCalled_) {
        c->enableCalled_ = true;
        try {
            c->OnEnable();
        } catch (const std::exception& e) {
            LogHookError("OnEnable", c, e.what());
        }
        if (!c->started_ && !c->startQueued_ && !c->destroyed_) {
            c->startQueued_ = true;
            pendingStart_.emplace_back(c);
        }
    }
}

void Runtime::DisableComponent(Component* c) {
    if (!c->enableCalled_) return;
    c->enableCalled_ = false;
    try {
        c->OnDisable();
    } catch (const std::exception& e) {
        LogHookError("OnDisable", c, e.what());
    }
}

void Runtime::DeactivateTree(GameObject* go) {
    Detail::Scratch<Transform*> all;
    go->transform_->Descendants(all.list);
    Detail::Scratch<Ref<GameObject>> changed;
    for (Transform* t : all.list) {
        GameObject* o = t->GetGameObject();
        if (o->activeInHierarchy_) {
            o->activeInHierarchy_ = false;
            changed.list.emplace_back(o);
        }
    }
    // Children before parents.
    for (auto it = changed.list.rbegin(); it != changed.list.rend(); ++it) {
        GameObject* o = it->Get();
        if (!o) continue;
        Detail::Scratch<Ref<Component>> comps;
        for (auto& c : o->components_) comps.list.emplace_back(c.get());
        for (auto& r : comps.list)
            if (Component* c = r.Get()) {
                DisableComponent(c);
                StopRoutinesOf(c);
            }
    }
}

void Runtime::AddHooks(Component* c) {
    uint32_t mask = c->type_ ? c->type_->hooks : 0;
    for (int h = 0; h < 4; ++h)
        if ((mask & kHookBits[h]) && c->hookIndex_[h] < 0) {
            c->hookIndex_[h] = static_cast<int>(hookLists_[h].size());
            hookLists_[h].push_back(c);
        }
}

void Runtime::RemoveHooks(Component* c) {
    for (int h = 0; h < 4; ++h)
        if (c->hookIndex_[h] >= 0) {
            hookLists_[h][static_cast<size_t>(c->hookIndex_[h])] = nullptr;
            c->hookIndex_[h] = -1;
            hookListsDirty_ = true;
        }
}

void Runtime::CompactHookLists() {
    if (!hookListsDirty_) return;
    for (int h = 0; h < 4; ++h) {
        auto& list = hookLists_[h];
        size_t w = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]) {
                list[w] = list[i];
                list[w]->hookIndex_[h] = static_cast<int>(w);
                ++w;
            }
        list.resize(w);
    }
    hookListsDirty_ = false;
}

// ---------------------------------------------------------------- destruction

void Runtime::DestroyObject(Object* o, float delay) {
    if (!o) return;
    if (delay <= 0) {
        // Marked now: an object destroyed in its own creation hooks never starts or updates.
        if (auto* go = dynamic_cast<GameObject*>(o))
            go->destroyQueued_ = true;
        else if (auto* c = dynamic_cast<Component*>(o))
            c->destroyQueued_ = true;
    }
    pendingDestroy_.push_back({Ref<Object>(o), Time::TimeSinceStartAsDouble() + std::max(0.0f, delay)});
}

void Runtime::DestroyObjectNow(Object* o) {
    if (!o || o->HandleReleased()) return;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (go->destroyed_) return;
        DestroyTree(go);
        return;
    }
    if (auto* c = dynamic_cast<Component*>(o)) {
        if (c->destroyed_) return;
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("Destroying the transform of an object is not permitted; destroy the object instead");
            return;
        }
        DisableComponent(c);
        StopRoutinesOf(c);
        if (c->awoken_) {
            try {
                c->OnDestroy();
            } catch (const std::exception& e) {
                LogHookError("OnDestroy", c, e.what());
            }
        }
        c->destroyed_ = true;
        RemoveHooks(c);
        CancelInvokes(c, nullptr);
        BumpComponentSetVersion();
        GameObject* go = c->gameObject_;
        auto& comps = go->components_;
        for (auto it = comps.begin(); it != comps.end(); ++it)
            if (it->get() == c) {
                componentGraveyard_.push_back(std::move(*it));
                comps.erase(it);
                break;
            }
        c->ReleaseHandle();
        return;
    }
    if (auto* a = dynamic_cast<Asset*>(o)) {
        a->OnDisable();
        a->ReleaseHandle();
        return;
    }
}

void Runtime::DestroyTree(GameObject* go) {
    if (go->isTemplate_) {
        // Templates are content; a copy is what the game destroys.
        Debug::LogError("Destroying templates is not permitted: " + go->Name());
        return;
    }
    if (go->activeInHierarchy_) {
        go->activeSelf_ = false;
        DeactivateTree(go);
    }
    std::vector<Transform*> all;
    go->transform_->Descendants(all);
    // Parents before children.
    for (Transform* t : all) {
        GameObject* o = t->GetGameObject();
        if (o->destroyed_) continue;
        o->destroyed_ = true;
        for (auto& c : o->components_) {
            StopRoutinesOf(c.get());
            if (c->awoken_ && !c->destroyed_ && c.get() != o->transform_) {
                try {
                    c->OnDestroy();
                } catch (const std::exception& e) {
                    LogHookError("OnDestroy", c.get(), e.what());
                }
            }
        }
    }
    BumpComponentSetVersion();
    for (Transform* t : all) {
        GameObject* o = t->GetGameObject();
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            RemoveHooks(c.get());
            CancelInvokes(c.get(), nullptr);
            c->ReleaseHandle();
        }
        o->ReleaseHandle();
    }
    if (Transform* p = go->transform_->parent_) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), go->transform_), sib.end());
        go->transform_->parent_ = nullptr;
    }
}

void Runtime::ProcessDeferredDestroys() {
    double now = Time::TimeSinceStartAsDouble();
    // Destroying may queue more (OnDestroy destroying others); loop until stable.
    for (int guard = 0; guard < 16 && !pendingDestroy_.empty(); ++guard) {
        std::vector<PendingDestroy> due, later;
        for (auto& p : pendingDestroy_) (p.due <= now + kTimeTolerance || shuttingDown_ ? due : later).push_back(p);
        pendingDestroy_ = std::move(later);
        if (due.empty()) break;
        for (auto& p : due)
            if (Object* o = p.object.Get()) DestroyObjectNow(o);
    }
}

void Runtime::FreeDestroyed() {
    // Memory goes only between frames, so a hook that destroyed its own object
    // returns into live memory.
    CompactHookLists();
    componentGraveyard_.clear();
    if (std::none_of(objects_.begin(), objects_.end(),
                     [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; }))
        return;
    auto it = std::stable_partition(objects_.begin(), objects_.end(),
                                    [](const std::unique_ptr<GameObject>& o) { return !o->destroyed_; });
    for (auto i = it; i != objects_.end(); ++i) graveyard_.push_back(std::move(*i));
    objects_.erase(it, objects_.end());
    // Children are owned by the flat list too: clear links before freeing.
    for (auto& g : graveyard_) {
        g->transform_->children_.clear();
        g->transform_->parent_ = nullptr;
    }
    graveyard_.clear();
    componentGraveyard_.clear();
    CompactHookLists();
}

void Runtime::MoveToPermanentScene(GameObject* go) {
    if (go->transform_->parent_) {
        Debug::LogWarning("DontDestroyOnLoad only works for root objects");
        return;
    }
    std::vector<Transform*> all;
    go->transform_->Descendants(all);
    for (Transform* t : all) t->GetGameObject()->sceneHandle_ = permanentScene_;
}

// ---------------------------------------------------------------- frame loop

void Runtime::Step(double deltaSeconds) {
    if (!(deltaSeconds >= 0) || !std::isfinite(deltaSeconds)) deltaSeconds = 0;
    Frame(deltaSeconds);
}

void Runtime::StepFrames(int frames, double deltaSeconds) {
    for (int i = 0; i < frames; ++i) Step(deltaSeconds);
}

bool Runtime::StepUntil(const std::function<bool()>& done, double maxSeconds, double deltaSeconds) {
    double elapsed = 0;
    while (!done()) {
        if (elapsed >= maxSeconds) return false;
        Step(deltaSeconds);
        elapsed += deltaSeconds;
    }
    return true;
}

void Runtime::Frame(double delta) {
    inFrame_ = true;
    double scaled = Time::Driver::BeginFrame(delta, delta);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FrameStart();
    accumulator_ += scaled;
    const double step = Time::FixedDeltaTime();
    // A hair of tolerance so 0.02 + 0.02 + ... lands on whole steps.
    while (accumulator_ + 1e-9 >= step) {
        accumulator_ -= step;
        FixedStep();
    }
    RunStarts();
    RunHook(kHookUpdate);
    ResumeRoutines(WaitKind::NextFrame);
    RunInvokes();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AnimationPass(Time::DeltaTime());
    RunHook(kHookLate);
    RunHook(kHookGui);
    ResumeRoutines(WaitKind::EndOfFrame);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndOfFrame();
    ProcessDeferredDestroys();
    inFrame_ = false;
    ProcessSceneOps();
    FreeDestroyed();
    SweepRoutines();
}

void Runtime::SweepRoutines() {
    // Dropping a stopped routine that nobody else holds ends its frame, so its
    // scope-exit actions run at the end of the frame that stopped it.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const std::shared_ptr<RoutineState>& s) { return !s->running; }),
                    routines_.end());
}

void Runtime::FixedStep() {
    Time::Driver::BeginFixedStep();
    RunStarts();
    RunHook(kHookFixed);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->PhysicsStep(Time::FixedDeltaTime());
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterPhysicsStep();
    ResumeRoutines(WaitKind::FixedStep);
    Time::Driver::EndFixedStep();
}

void Runtime::RunStarts() {
    if (pendingStart_.empty()) return;
    // Start may enable or create more components; those join this pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i].Get();
        if (!c || c->started_ || !c->enableCalled_ || c->destroyed_) continue;
        if (c->destroyQueued_ || c->gameObject_->destroyQueued_) continue;
        c->started_ = true;
        c->startQueued_ = false;
        try {
            c->Start();
        } catch (const std::exception& e) {
            LogHookError("Start", c, e.what());
        }
    }
    // Keep those still waiting to be enabled, in place: the switched-off
    // copies a pool holds wait for good, and a frame must not allocate for them.
    std::erase_if(pendingStart_, [](const Ref<Component>& r) {
        const Component* c = r.Get();
        return !c || c->started_;
    });
}

void Runtime::RunHook(int hook) {
    auto& list = hookLists_[hook];
    // By index: hooks may add components (appended) or destroy them (nulled).
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->enableCalled_ || !c->started_ || c->destroyQueued_ || c->gameObject_->destroyQueued_) continue;
        try {
            switch (hook) {
            case kHookUpdate: c->Update(); break;
            case kHookFixed: c->FixedUpdate(); break;
            case kHookLate: c->LateUpdate(); break;
            default: c->OnGUI(); break;
            }
        } catch (const std::exception& e) {
            static const char* names[4] = {"Update", "FixedUpdate", "LateUpdate", "OnGUI"};
            LogHookError(names[hook], c, e.what());
        }
    }
}

void Runtime::ForEachActiveComponent(const std::function<void(Component&)>& fn) {
    for (GameObject* go : AllObjects(false)) {
        std::vector<Ref<Component>> comps;
        for (auto& c : go->components_) comps.emplace_back(c.get());
        for (auto& r : comps)
            if (Component* c = r.Get())
                if (c->enableCalled_) fn(*c);
    }
}

void Runtime::SetApplicationPause(bool paused) {
    Application::flags().paused = paused;
    ForEachActiveComponent([paused](Component& c) {
        try {
            c.OnApplicationPause(paused);
        } catch (const std::exception& e) {
            LogHookError("OnApplicationPause", &c, e.what());
        }
    });
}

void Runtime::SetApplicationFocus(bool focused) {
    Application::flags().focused = focused;
    ForEachActiveComponent([focused](Component& c) {
        try {
            c.OnApplicationFocus(focused);
        } catch (const std::exception& e) {
            LogHookError("OnApplicationFocus", &c, e.what());
        }
    });
}

void Runtime::QuitApplication() {
    Application::flags().quitRequested = true;
    ForEachActiveComponent([](Component& c) {
        try {
            c.OnApplicationQuit();
        } catch (const std::exception& e) {
            LogHookError("OnApplicationQuit", &c, e.what());
        }
    });
}

// ---------------------------------------------------------------- routines

RoutineHandle Runtime::StartRoutine(Component* owner, Routine routine) {
    if (!owner || !owner->gameObject_ || !owner->gameObject_->activeInHierarchy_) {
        Debug::LogError("Coroutine couldn't be started because the the game object '" +
                        (owner ? owner->Name() : std::string()) + "' is inactive!");
        return {};
    }
    auto state = std::make_shared<RoutineState>();
    state->handle = routine.Release();
    state->owner = owner;
    if (!state->handle) return {};
    if (Resume(state)) {
        state->running = true;
        routines_.push_back(state);
    }
    return RoutineHandle(state);
}

RoutineHandle Runtime::RestartRoutine(Component* owner, const RoutineHandle& stopped) {
    auto state = stopped.State();
    if (!state || state->finished || state->running) return stopped;
    if (!owner || !owner->gameObject_ || !owner->gameObject_->activeInHierarchy_) {
        Debug::LogError("Coroutine couldn't be started because the the game object '" +
                        (owner ? owner->Name() : std::string()) + "' is inactive!");
        return stopped;
    }
    state->owner = owner;
    // The wait it was stopped in counts as over.
    if (Resume(state)) {
        state->running = true;
        routines_.push_back(state);
    }
    return stopped;
}

bool Runtime::Resume(const std::shared_ptr<RoutineState>& s) {
    auto& p = s->Promise();
    p.wait = WaitKind::None;
    p.condition = nullptr;
    p.other.reset();
    s->handle.resume();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            LogHookError("a coroutine", s->owner.Get(), e.what());
        } catch (...) {
            LogHookError("a coroutine", s->owner.Get(), "unknown error");
        }
        p.error = nullptr;
        s->finished = true;
        s->running = false;
        return false;
    }
    if (s->handle.done()) {
        s->finished = true;
        s->running = false;
        return false;
    }
    return true;
}

void Runtime::StopRoutine(const RoutineHandle& h) {
    if (auto s = h.State()) s->running = false;
}

void Runtime::StopRoutinesOf(const Component* owner) {
    for (auto& s : routines_)
        if (s->running && s->owner.Get() == owner) s->running = false;
}

void Runtime::ResumeRoutines(WaitKind phase) {
    if (routines_.empty()) return;
    size_t n = routines_.size();  // routines started during this pass wait for the next
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<RoutineState> s = routines_[i];
        if (!s->running) continue;
        Component* owner = s->owner.Get();
        if (!owner || !owner->gameObject_->activeInHierarchy_) {
            s->running = false;
            continue;
        }
        auto& p = s->Promise();
        bool ready = false;
        switch (p.wait) {
        case WaitKind::FixedStep: ready = phase == WaitKind::FixedStep; break;
        case WaitKind::EndOfFrame: ready = phase == WaitKind::EndOfFrame; break;
        case WaitKind::NextFrame: ready = phase == WaitKind::NextFrame && Time::FrameCount() > p.waitFrame; break;
        case WaitKind::ScaledSeconds:
            ready = phase == WaitKind::NextFrame &&
                    Time::TimeSinceStartAsDouble() - p.waitStart + kTimeTolerance >= p.waitSeconds;
            break;
        case WaitKind::RealSeconds:
            ready = phase == WaitKind::NextFrame &&
                    Time::RealtimeSinceStartupAsDouble() - p.waitStart + kTimeTolerance >= p.waitSeconds;
            break;
        case WaitKind::Until: ready = phase == WaitKind::NextFrame && (!p.condition || p.condition()); break;
        case WaitKind::While: ready = phase == WaitKind::NextFrame && (!p.condition || !p.condition()); break;
        case WaitKind::Routine: ready = phase == WaitKind::NextFrame && (!p.other || p.other->finished); break;
        case WaitKind::None: ready = phase == WaitKind::NextFrame; break;
        }
        if (!ready) continue;
        if (!Resume(s)) s->running = false;
    }
    SweepRoutines();
}

// ---------------------------------------------------------------- delayed calls

void Runtime::AddInvoke(Component* c, const std::string& method, double delay, double period) {
    if (!c->type_ || (!c->type_->methods.count(method) && !c->type_->methodsWithArg.count(method))) {
        Debug::LogError("Trying to Invoke method: " + std::string(c->KindName()) + "." + method +
                        " couldn't be called.");
        return;
    }
    invokes_.push_back({Ref<Component>(c), method, Time::TimeSinceStartAsDouble() + std::max(0.0, delay), period});
}

void Runtime::CancelInvokes(const Component* c, const std::string* method) {
    for (auto& e : invokes_)
        if (e.target.Get() == c && (!method || e.method == *method)) e.target.Reset();
}

bool Runtime::HasInvoke(const Component* c, const std::string* method) const {
    for (auto& e : invokes_)
        if (e.target.Get() == c && (!method || e.method == *method)) return true;
    return false;
}

void Runtime::RunInvokes() {
    if (invokes_.empty()) return;
    double now = Time::TimeSinceStartAsDouble();
    size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        // Copy: a call may add invokes and move the vector.
        if (!invokes_[i].target || invokes_[i].due > now + kTimeTolerance) continue;
        Component* c = invokes_[i].target.Get();
        std::string method = invokes_[i].method;
        if (invokes_[i].period >= 0) {
            // A repeating call with a zero rate would run every frame; the engine refuses that.
            double period = std::max(invokes_[i].period, 1e-4);
            invokes_[i].due += period;
            if (invokes_[i].due <= now) invokes_[i].due = now + period;
        } else {
            invokes_[i].target.Reset();
        }
        try {
            c->CallMethod(method);
        } catch (const std::exception& e) {
            LogHookError(method.c_str(), c, e.what());
        }
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const InvokeEntry& e) { return !e.target; }),
                   invokes_.end());
}

}  // namespace Engine

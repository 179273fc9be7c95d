// The runtime: object ownership, the lifecycle, the frame loop, routines,
// delayed calls, destruction and scene switching.
#include "platform/engine.h"
#include "platform/internal/engine/runtime_core.h"
#include "platform/internal/engine/scratch.h"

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

Runtime::Runtime(RuntimeSettings settings) {
    if (g_current) throw EngineError("Only one engine runtime may exist at a time");
    // Current from the start: the systems made here already ask for it.
    g_current = this;
    try {
        core_ = std::make_unique<RuntimeCore>(std::move(settings));
        core_->StartSystems();
    } catch (...) {
        core_.reset();
        g_current = nullptr;
        throw;
    }
}

Runtime::~Runtime() {
    // The hooks that run on the way out still reach the runtime.
    core_->Shutdown();
    core_.reset();
    g_current = nullptr;
}

RuntimeCore::RuntimeCore(RuntimeSettings settings) : settings_(std::move(settings)) {
    Time::Driver::Reset();
    Time::SetFixedDeltaTime(settings_.fixedDeltaTime);
    scenes_.push_back(SceneRecord{nextSceneHandle_, "DontDestroyOnLoad", -1, true, true});
    permanentScene_ = nextSceneHandle_++;
    // Objects made in code before any scene load live in an untitled scene.
    scenes_.push_back(SceneRecord{nextSceneHandle_, "", -1, true, false});
    activeScene_ = nextSceneHandle_++;
    LoadWorldSettings();
}

RuntimeCore::~RuntimeCore() = default;

void RuntimeCore::StartSystems() {
    for (auto& f : DefaultSystems()) systems_.push_back(f());
}

void Runtime::RegisterDefaultSystem(std::function<std::unique_ptr<EngineSystem>()> factory) {
    DefaultSystems().push_back(std::move(factory));
}

void RuntimeCore::Shutdown() {
    shuttingDown_ = true;
    // Everything goes as at the end of a run: disable and destroy hooks run,
    // so that services unregister before the systems they use go away.
    for (auto& s : scenes_) UnloadSceneObjects(s.handle);
    ProcessDeferredDestroys();
    SweepRoutines();
    routines_.clear();
    invokes_.clear();
    for (auto& a : assets_) a->OnDisable();
    FreeDestroyed();
    objects_.clear();
    templates_.clear();
    assets_.clear();
    systems_.clear();
    for (auto& h : ResetHooks()) h();
    // Listeners of the process-wide notices belong to this run.
    SceneManager::sceneLoaded().Clear();
    SceneManager::sceneUnloaded().Clear();
    SceneManager::activeSceneChanged().Clear();
    Application::urlOpened().Clear();
    Time::Driver::Reset();
    Application::flags() = Application::Flags{};
}

// ---------------------------------------------------------------- the public side

bool Runtime::InFrame() const { return core_->InFrame(); }
bool Runtime::PastUpdate() const { return core_->PastUpdate(); }
void Runtime::Step(double deltaSeconds) { core_->Step(deltaSeconds); }
void Runtime::StepFrames(int frames, double deltaSeconds) { core_->StepFrames(frames, deltaSeconds); }
bool Runtime::StepUntil(const std::function<bool()>& done, double maxSeconds, double deltaSeconds) {
    return core_->StepUntil(done, maxSeconds, deltaSeconds);
}
void Runtime::SetApplicationPause(bool paused) { core_->SetApplicationPause(paused); }
void Runtime::SetApplicationFocus(bool focused) { core_->SetApplicationFocus(focused); }
void Runtime::QuitApplication() { core_->QuitApplication(); }
void Runtime::AddSystemObject(std::unique_ptr<EngineSystem> system) { core_->AddSystemObject(std::move(system)); }
const std::vector<std::unique_ptr<EngineSystem>>& Runtime::Systems() const { return core_->Systems(); }
const RuntimeSettings& Runtime::Settings() const { return core_->Settings(); }
const Json::Value& Runtime::WorldSettings() const { return core_->WorldSettings(); }
void Runtime::LoadSceneNow(const std::string& name, LoadSceneMode mode) { core_->LoadSceneNow(name, mode); }
Scene Runtime::LoadSceneFromJson(const Json::Value& document, std::string_view sourceName, LoadSceneMode mode) {
    return core_->LoadSceneFromJson(document, sourceName, mode);
}
Scene Runtime::CreateScene(const std::string& name, int buildIndex) { return core_->CreateScene(name, buildIndex); }
GameObject* Runtime::RegisterTemplate(const Json::Value& document, std::string_view name) {
    return core_->RegisterTemplate(document, name);
}
Asset* Runtime::RegisterAsset(const Json::Value& document, std::string_view sourceName) {
    return core_->RegisterAsset(document, sourceName);
}
std::vector<GameObject*> Runtime::AllObjects(bool includeInactive) const { return core_->AllObjects(includeInactive); }
void Runtime::AllObjects(bool includeInactive, std::vector<GameObject*>& out) const {
    core_->AllObjects(includeInactive, out);
}

Runtime& Runtime::Current() {
    if (!g_current) throw EngineError("No engine runtime exists");
    return *g_current;
}

bool Runtime::Exists() { return g_current != nullptr; }

void Runtime::AddResetHook(std::function<void()> hook) { ResetHooks().push_back(std::move(hook)); }

// ---------------------------------------------------------------- objects

GameObject* RuntimeCore::NewObject(std::string name, Transform* parent, int sceneHandle, bool asTemplate,
                                   size_t components) {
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
    go->components_.reserve(std::max<size_t>(1, components));
    go->TakeComponent(std::move(t));
    go->isTemplate_ = asTemplate;
    if (parent) {
        go->isTemplate_ = parent->GetGameObject()->isTemplate_;
        tr->parent_ = parent;
        parent->children_.push_back(tr);
        go->sceneHandle_ = parent->GetGameObject()->sceneHandle_;
    }
    if (go->isTemplate_)
        templates_.push_back(std::move(owned));
    else if (staged_)
        staged_->push_back(std::move(owned));  // a scene being built, not in the world yet
    else
        objects_.push_back(std::move(owned));
    return go;
}

std::vector<GameObject*> RuntimeCore::AllObjects(bool includeInactive) const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    AllObjects(includeInactive, out);
    return out;
}

void RuntimeCore::AllObjects(bool includeInactive, std::vector<GameObject*>& out) const {
    out.clear();
    for (auto& o : objects_)
        if (!o->destroyed_ && (includeInactive || o->activeInHierarchy_)) out.push_back(o.get());
}

std::vector<GameObject*> RuntimeCore::RootObjects(int sceneHandle) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && o->sceneHandle_ == sceneHandle && !o->transform_->parent_) out.push_back(o.get());
    return out;
}

void RuntimeCore::RunActivation(GameObject* go) {
    if (go->isTemplate_ || go->destroyed_) return;
    Transform* p = go->transform_->parent_;
    bool shouldBeActive = go->activeSelf_ && (!p || p->GetGameObject()->activeInHierarchy_);
    if (shouldBeActive && !go->activeInHierarchy_)
        ActivateTree(go);
    else if (!shouldBeActive && go->activeInHierarchy_)
        DeactivateTree(go);
}

void RuntimeCore::ActivateTree(GameObject* go) {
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

void RuntimeCore::CallAwakeEnable(GameObject* go) {
    Detail::Scratch<Ref<Component>> comps;
    for (auto& c : go->components_) comps.list.emplace_back(c.get());
    for (auto& r : comps.list) {
        Component* c = r.Get();
        if (!c || c->destroyed_) continue;
        if (!go->activeInHierarchy_ || go->destroyed_) return;
        EnableComponent(c);
    }
}

namespace {
// Marks a component as inside its creation hooks (Awake and the OnEnable that
// follows it) while it lives.
struct CreationScope {
    std::vector<Component*>& stack;
    bool on = false;
    void Enter(Component* c) {
        stack.push_back(c);
        on = true;
    }
    ~CreationScope() {
        if (on) stack.pop_back();
    }
};
}  // namespace

bool RuntimeCore::InCreationHooks(const Object* o) const {
    for (const Component* c : creating_)
        if (c == o || c->gameObject_ == o) return true;
    return false;
}

void RuntimeCore::EnableComponent(Component* c) {
    GameObject* go = c->gameObject_;
    if (!go->activeInHierarchy_ || c->destroyed_) return;
    CreationScope creation{creating_};
    if (!c->awoken_) {
        c->awoken_ = true;
        creation.Enter(c);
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
        RefreshHooks(c);
        try {
            c->OnEnable();
        } catch (const std::exception& e) {
            LogHookError("OnEnable", c, e.what());
        }
        if (!c->started_ && !c->startQueued_ && !c->destroyed_) {
            c->startQueued_ = true;
            if (c->startSeq_ == 0)
                c->startSeq_ = ++startSeq_;
            else
                startsOutOfOrder_ = true;
            pendingStart_.emplace_back(c);
        }
    }
}

void RuntimeCore::DisableComponent(Component* c) {
    if (!c->enableCalled_) return;
    c->enableCalled_ = false;
    RefreshHooks(c);
    try {
        c->OnDisable();
    } catch (const std::exception& e) {
        LogHookError("OnDisable", c, e.what());
    }
}

namespace {
// Children before their parent, siblings in their order.
void PostOrder(Transform* t, std::vector<Transform*>& out) {
    for (Transform* c : t->Children()) PostOrder(c, out);
    out.push_back(t);
}
}  // namespace

void RuntimeCore::DeactivateTree(GameObject* go) {
    Detail::Scratch<Transform*> all;
    PostOrder(go->transform_, all.list);
    Detail::Scratch<Ref<GameObject>> changed;
    for (Transform* t : all.list) {
        GameObject* o = t->GetGameObject();
        if (o->activeInHierarchy_) {
            o->activeInHierarchy_ = false;
            changed.list.emplace_back(o);
        }
    }
    for (auto it = changed.list.begin(); it != changed.list.end(); ++it) {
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

// Hook lists run in creation order: by the object's creation, then by the
// component's place on its object. A component joins when it wakes, through a
// pending list that is merged in before the list next runs (it cannot run
// before its Start anyway), so a hook loop never sees its list move.
uint64_t RuntimeCore::HookKey(const Component* c) {
    return (c->gameObject_->order_ << 24) | std::min<uint64_t>(c->order_, (1u << 24) - 1);
}

void RuntimeCore::AddHooks(Component* c) {
    uint32_t mask = c->type_ ? c->type_->hooks : 0;
    for (int h = 0; h < 4; ++h)
        if ((mask & kHookBits[h]) && c->hookIndex_[h] == kNotListed) {
            c->hookIndex_[h] = kPendingHook;
            hooks_[h].pending.push_back(c);
        }
}

void RuntimeCore::RemoveHooks(Component* c) {
    for (int h = 0; h < 4; ++h) {
        HookList& list = hooks_[h];
        if (c->hookIndex_[h] >= 0) {
            list.comps[static_cast<size_t>(c->hookIndex_[h])] = nullptr;
            list.runnable[static_cast<size_t>(c->hookIndex_[h])] = 0;
            ++list.holes;
        } else if (c->hookIndex_[h] == kPendingHook) {
            std::erase(list.pending, c);
        }
        c->hookIndex_[h] = kNotListed;
    }
}

void RuntimeCore::MergeHooks(int h) {
    HookList& list = hooks_[h];
    if (list.pending.empty()) return;
    std::vector<Component*>& pending = list.pending;
    Detail::Scratch<std::pair<uint64_t, Component*>> keyed;
    for (Component* c : pending) keyed.list.emplace_back(HookKey(c), c);
    pending.clear();
    std::stable_sort(keyed.list.begin(), keyed.list.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (list.keys.empty() || keyed.list.front().first >= list.keys.back()) {
        // The common case: objects made since the list last ran.
        for (auto& [key, c] : keyed.list) {
            c->hookIndex_[h] = static_cast<int>(list.comps.size());
            list.comps.push_back(c);
            list.keys.push_back(key);
            list.runnable.push_back(Runnable(c));
        }
        return;
    }
    // An older object woke late, or an old object got a component: one merge
    // pass, which also drops the holes of destroyed components.
    Detail::Scratch<Component*> comps;
    Detail::Scratch<uint64_t> keys;
    Detail::Scratch<uint8_t> runnable;
    size_t a = 0, b = 0;
    auto take = [&](Component* c, uint64_t key) {
        c->hookIndex_[h] = static_cast<int>(comps.list.size());
        comps.list.push_back(c);
        keys.list.push_back(key);
        runnable.list.push_back(Runnable(c));
    };
    while (a < list.comps.size() || b < keyed.list.size()) {
        if (a < list.comps.size() && !list.comps[a]) {
            ++a;
            continue;
        }
        if (b >= keyed.list.size() || (a < list.comps.size() && list.keys[a] <= keyed.list[b].first)) {
            take(list.comps[a], list.keys[a]);
            ++a;
        } else {
            take(keyed.list[b].second, keyed.list[b].first);
            ++b;
        }
    }
    list.comps.swap(comps.list);
    list.keys.swap(keys.list);
    list.runnable.swap(runnable.list);
    list.holes = 0;
}

uint8_t RuntimeCore::Runnable(const Component* c) {
    return c->enableCalled_ && c->started_ && !c->destroyed_ && !c->destroyQueued_ && !c->gameObject_->destroyQueued_;
}

void RuntimeCore::RefreshHooks(Component* c) {
    uint8_t r = Runnable(c);
    for (int h = 0; h < 4; ++h)
        if (c->hookIndex_[h] >= 0) hooks_[h].runnable[static_cast<size_t>(c->hookIndex_[h])] = r;
}

void RuntimeCore::CompactHookLists() {
    for (int h = 0; h < 4; ++h) {
        HookList& list = hooks_[h];
        if (list.holes == 0) continue;
        size_t w = 0;
        for (size_t i = 0; i < list.comps.size(); ++i)
            if (Component* c = list.comps[i]) {
                list.comps[w] = c;
                list.keys[w] = list.keys[i];
                list.runnable[w] = list.runnable[i];
                c->hookIndex_[h] = static_cast<int>(w);
                ++w;
            }
        list.comps.resize(w);
        list.keys.resize(w);
        list.runnable.resize(w);
        list.holes = 0;
    }
}

// ---------------------------------------------------------------- destruction

void RuntimeCore::DestroyObject(Object* o, float delay) {
    if (!o) return;
    // Anything else destroyed without delay runs the rest of its frame; an
    // object (or component) destroyed inside its own creation hooks is marked
    // at once, so that a second copy never starts or updates.
    if (delay <= 0 && InCreationHooks(o)) {
        if (auto* go = dynamic_cast<GameObject*>(o)) {
            go->destroyQueued_ = true;
            for (auto& c : go->components_) RefreshHooks(c.get());
        } else if (auto* c = dynamic_cast<Component*>(o)) {
            c->destroyQueued_ = true;
            RefreshHooks(c);
        }
    }
    pendingDestroy_.push_back({Ref<Object>(o), Time::TimeSinceStartAsDouble() + std::max(0.0f, delay)});
}

void RuntimeCore::DestroyObjectNow(Object* o) {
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
                if (c->KeepsLocalPoseOnReparent()) --go->localPoseParts_;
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

void RuntimeCore::DestroyTree(GameObject* go) {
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
        ++destroyedObjects_;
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

void RuntimeCore::ProcessDeferredDestroys() {
    double now = Time::TimeSinceStartAsDouble();
    // Destroying may queue more (OnDestroy destroying others): every round
    // runs until nothing due is left. Only a cascade that never settles is
    // cut, with an error; what is left waits for the next frame's end.
    Detail::Scratch<PendingDestroy> due;
    for (int round = 0; !pendingDestroy_.empty(); ++round) {
        if (round == kDestroyRounds) {
            Debug::LogError("deferred destruction: objects destroyed in OnDestroy kept destroying more for " +
                            std::to_string(kDestroyRounds) + " rounds; the rest waits for the next frame's end");
            break;
        }
        due.list.clear();
        size_t w = 0;
        for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
            PendingDestroy& p = pendingDestroy_[i];
            if (p.due <= now + kTimeTolerance || shuttingDown_)
                due.list.push_back(p);
            else
                pendingDestroy_[w++] = p;
        }
        pendingDestroy_.resize(w);
        if (due.list.empty()) break;
        for (auto& p : due.list)
            if (Object* o = p.object.Get()) DestroyObjectNow(o);
    }
}

void RuntimeCore::FreeDestroyed() {
    // Memory goes only between frames, so a hook that destroyed its own object
    // returns into live memory. A frame that destroyed nothing costs nothing here.
    CompactHookLists();
    componentGraveyard_.clear();
    if (destroyedObjects_ == 0) return;
    destroyedObjects_ = 0;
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

void RuntimeCore::SetRootSiblingIndex(GameObject* go, int index) {
    // Roots are ordered by their place in the object list: the root moves
    // there, before the root now at `index` or after the scene's last root.
    auto at = [this](const GameObject* o) {
        return std::find_if(objects_.begin(), objects_.end(), [o](const auto& p) { return p.get() == o; });
    };
    std::vector<GameObject*> others = RootObjects(go->sceneHandle_);
    std::erase(others, go);
    if (others.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(others.size()));
    auto from = at(go);
    if (from == objects_.end()) return;
    auto to = index < static_cast<int>(others.size()) ? at(others[static_cast<size_t>(index)]) : at(others.back()) + 1;
    // Lands just before `to` either way.
    if (to < from)
        std::rotate(to, from, from + 1);
    else
        std::rotate(from, from + 1, to);
}

void RuntimeCore::MoveToPermanentScene(GameObject* go) {
    if (go->transform_->parent_) {
        Debug::LogWarning("DontDestroyOnLoad only works for root objects");
        return;
    }
    std::vector<Transform*> all;
    go->transform_->Descendants(all);
    for (Transform* t : all) t->GetGameObject()->sceneHandle_ = permanentScene_;
}

// ---------------------------------------------------------------- frame loop

void RuntimeCore::Step(double deltaSeconds) {
    if (!(deltaSeconds >= 0) || !std::isfinite(deltaSeconds)) deltaSeconds = 0;
    Frame(deltaSeconds);
}

void RuntimeCore::StepFrames(int frames, double deltaSeconds) {
    for (int i = 0; i < frames; ++i) Step(deltaSeconds);
}

bool RuntimeCore::StepUntil(const std::function<bool()>& done, double maxSeconds, double deltaSeconds) {
    double elapsed = 0;
    while (!done()) {
        if (elapsed >= maxSeconds) return false;
        Step(deltaSeconds);
        elapsed += deltaSeconds;
    }
    return true;
}

void RuntimeCore::Frame(double delta) {
    inFrame_ = true;
    double scaled = Time::Driver::BeginFrame(delta, delta);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FrameStart();
    accumulator_ += scaled;
    const double step = Time::FixedDeltaTime();
    // No more steps than the longest frame holds at this time scale, so that
    // the loop ends even where a step no longer changes the accumulator.
    const double most =
        std::ceil(static_cast<double>(Time::MaximumDeltaTime()) * std::max(1.0f, Time::TimeScale()) / step) + 1;
    // A hair of tolerance so 0.02 + 0.02 + ... lands on whole steps.
    for (double taken = 0; accumulator_ + 1e-9 >= step; ++taken) {
        if (taken >= most) {
            accumulator_ = 0;
            break;
        }
        accumulator_ -= step;
        FixedStep();
    }
    RunStarts();
    RunHook(kHookUpdate);
    pastUpdate_ = true;
    ResumeRoutines(WaitKind::NextFrame);
    RunInvokes();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AnimationPass(Time::DeltaTime());
    RunHook(kHookLate);
    RunHook(kHookGui);
    ResumeRoutines(WaitKind::EndOfFrame);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndOfFrame();
    ProcessDeferredDestroys();
    inFrame_ = false;
    pastUpdate_ = false;
    ProcessSceneOps();
    // Routines of destroyed owners end while the owners' memory is still there.
    SweepRoutines();
    FreeDestroyed();
}

void RuntimeCore::SweepRoutines() {
    // Dropping a stopped routine that nobody else holds ends its frame, so its
    // scope-exit actions run at the end of the frame that stopped it. One that
    // a handle elsewhere keeps stays listed until its owner is destroyed; then
    // its frame ends here, before the owner's memory goes.
    Detail::Scratch<std::shared_ptr<RoutineState>> ending;
    size_t w = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        std::shared_ptr<RoutineState>& s = routines_[i];
        bool keep = s->running || (s->owner && !s->finished && s.use_count() > 1);
        if (keep) {
            if (w != i) routines_[w] = std::move(s);
            ++w;
            continue;
        }
        s->listed = false;
        if (!s->owner) ending.list.push_back(std::move(s));
    }
    routines_.resize(w);
    // Scope-exit actions may start or stop routines: run them after the list is whole.
    for (auto& s : ending.list)
        if (Routine::Handle h = std::exchange(s->handle, nullptr)) h.destroy();
}

void RuntimeCore::FixedStep() {
    Time::Driver::BeginFixedStep();
    RunStarts();
    RunHook(kHookFixed);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->PhysicsStep(Time::FixedDeltaTime());
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterPhysicsStep();
    ResumeRoutines(WaitKind::FixedStep);
    Time::Driver::EndFixedStep();
}

void RuntimeCore::RunStarts() {
    if (pendingStart_.empty()) return;
    // Starts run in the order the components first waited for them, also for
    // one that left the list while disabled and came back.
    if (startsOutOfOrder_) {
        startsOutOfOrder_ = false;
        // Each has a sequence of its own: a plain sort keeps that order and allocates nothing.
        std::sort(pendingStart_.begin(), pendingStart_.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
            const Component* x = a.Get();
            const Component* y = b.Get();
            return (x ? x->startSeq_ : 0) < (y ? y->startSeq_ : 0);
        });
    }
    // Start may enable or create more components; those join this pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i].Get();
        if (!c || c->started_ || !c->enableCalled_ || c->destroyed_) continue;
        if (c->destroyQueued_ || c->gameObject_->destroyQueued_) continue;
        c->started_ = true;
        c->startQueued_ = false;
        RefreshHooks(c);
        try {
            c->Start();
        } catch (const std::exception& e) {
            LogHookError("Start", c, e.what());
        }
    }
    // Those disabled before their start (a pool's idle copies, made and put
    // away at once) leave the list: enabling queues them again, so a crowd's
    // pools are not walked twice a step while they wait.
    std::erase_if(pendingStart_, [](const Ref<Component>& r) {
        Component* c = r.Get();
        if (!c || c->started_) return true;
        if (c->enableCalled_) return false;
        c->startQueued_ = false;
        return true;
    });
}

template <void (Component::*Hook)()>
void RuntimeCore::RunHookList(int hook, const char* name) {
    MergeHooks(hook);
    HookList& list = hooks_[hook];
    // Hooks may wake components (they wait in the pending list) or destroy
    // them (their slot is nulled, its flag cleared): the list itself stays
    // where it is. The flags are read beside the list; a component's memory
    // is touched only to call it, and fetched a few calls ahead.
    Component* const* comps = list.comps.data();
    const uint8_t* runnable = list.runnable.data();
    constexpr size_t kAhead = 32;
    for (size_t i = 0, n = list.comps.size(); i < n; ++i) {
        if (i + kAhead < n && runnable[i + kAhead]) {
            const char* ahead = reinterpret_cast<const char*>(comps[i + kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
        }
        if (!runnable[i]) continue;
        Component* c = comps[i];
        try {
            (c->*Hook)();
        } catch (const std::exception& e) {
            LogHookError(name, c, e.what());
        }
    }
}

void RuntimeCore::RunHook(int hook) {
    switch (hook) {
    case kHookUpdate: RunHookList<&Component::Update>(hook, "Update"); break;
    case kHookFixed: RunHookList<&Component::FixedUpdate>(hook, "FixedUpdate"); break;
    case kHookLate: RunHookList<&Component::LateUpdate>(hook, "LateUpdate"); break;
    default: RunHookList<&Component::OnGUI>(hook, "OnGUI"); break;
    }
}

void RuntimeCore::ForEachActiveComponent(const std::function<void(Component&)>& fn) {
    for (GameObject* go : AllObjects(false)) {
        std::vector<Ref<Component>> comps;
        for (auto& c : go->components_) comps.emplace_back(c.get());
        for (auto& r : comps)
            if (Component* c = r.Get())
                if (c->enableCalled_) fn(*c);
    }
}

void RuntimeCore::SetApplicationPause(bool paused) {
    Application::flags().paused = paused;
    ForEachActiveComponent([paused](Component& c) {
        try {
            c.OnApplicationPause(paused);
        } catch (const std::exception& e) {
            LogHookError("OnApplicationPause", &c, e.what());
        }
    });
}

void RuntimeCore::SetApplicationFocus(bool focused) {
    Application::flags().focused = focused;
    ForEachActiveComponent([focused](Component& c) {
        try {
            c.OnApplicationFocus(focused);
        } catch (const std::exception& e) {
            LogHookError("OnApplicationFocus", &c, e.what());
        }
    });
}

void RuntimeCore::QuitApplication() {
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

RoutineHandle RuntimeCore::StartRoutine(Component* owner, Routine routine) {
    if (!owner || !owner->gameObject_ || !owner->gameObject_->activeInHierarchy_) {
        Debug::LogError("Coroutine couldn't be started because the the game object '" +
                        (owner ? owner->Name() : std::string()) + "' is inactive!");
        return {};
    }
    auto state = std::allocate_shared<RoutineState>(SlabAllocator<RoutineState>());
    state->handle = routine.Release();
    state->owner = owner;
    if (!state->handle) return {};
    OwnRoutine(owner, state.get());
    // Running and listed before its first part runs, so that a stop inside
    // that part holds.
    state->running = true;
    ListRoutine(state);
    Resume(state);
    return RoutineHandle(state);
}

RoutineHandle RuntimeCore::RestartRoutine(Component* owner, const RoutineHandle& stopped) {
    auto state = stopped.State();
    if (!state || state->finished || state->running || !state->handle) return stopped;
    if (!owner || !owner->gameObject_ || !owner->gameObject_->activeInHierarchy_) {
        Debug::LogError("Coroutine couldn't be started because the the game object '" +
                        (owner ? owner->Name() : std::string()) + "' is inactive!");
        return stopped;
    }
    if (Component* before = state->owner.Get(); before && before != owner) ForgetRoutine(before, state.get());
    state->owner = owner;
    OwnRoutine(owner, state.get());
    // The wait it was stopped in counts as over. A stopped routine may still
    // be listed (the list drops it at the next sweep): it is listed once.
    state->running = true;
    ListRoutine(state);
    Resume(state);
    return stopped;
}

bool RuntimeCore::Resume(const std::shared_ptr<RoutineState>& s) {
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

void RuntimeCore::ListRoutine(const std::shared_ptr<RoutineState>& s) {
    if (s->listed) return;
    s->listed = true;
    routines_.push_back(s);
}

void RuntimeCore::StopRoutine(const RoutineHandle& h) {
    if (auto s = h.State()) s->running = false;
}

void RuntimeCore::StopRoutinesOf(Component* owner) {
    if (!owner) return;
    // Stopping only clears flags: nothing runs that could change the list.
    for (RoutineState* s : owner->ownRoutines_)
        if (s->running && s->owner.Get() == owner) s->running = false;
    owner->ownRoutines_.clear();
}

void RuntimeCore::OwnRoutine(Component* owner, RoutineState* s) {
    auto& own = owner->ownRoutines_;
    if (std::find(own.begin(), own.end(), s) == own.end()) own.push_back(s);
}

void RuntimeCore::ForgetRoutine(Component* owner, RoutineState* s) { std::erase(owner->ownRoutines_, s); }

RoutineState::~RoutineState() {
    if (Component* o = owner.Get()) RuntimeCore::ForgetRoutine(o, this);
    if (handle) handle.destroy();
}

void RuntimeCore::ResumeRoutines(WaitKind phase) {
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
        case WaitKind::Routine: ready = phase == WaitKind::NextFrame && (!p.other || !p.other->running); break;
        case WaitKind::None: ready = phase == WaitKind::NextFrame; break;
        }
        if (!ready) continue;
        if (!Resume(s)) s->running = false;
    }
    SweepRoutines();
}

// ---------------------------------------------------------------- delayed calls

void RuntimeCore::AddInvoke(Component* c, const std::string& method, double delay, double period) {
    if (!c->type_ || (!c->type_->methods.count(method) && !c->type_->methodsWithArg.count(method))) {
        Debug::LogError("Trying to Invoke method: " + std::string(c->KindName()) + "." + method +
                        " couldn't be called.");
        return;
    }
    invokes_.push_back({Ref<Component>(c), method, Time::TimeSinceStartAsDouble() + std::max(0.0, delay), period});
}

void RuntimeCore::CancelInvokes(const Component* c, const std::string* method) {
    for (auto& e : invokes_)
        if (e.target.Get() == c && (!method || e.method == *method)) e.target.Reset();
}

bool RuntimeCore::HasInvoke(const Component* c, const std::string* method) const {
    for (auto& e : invokes_)
        if (e.target.Get() == c && (!method || e.method == *method)) return true;
    return false;
}

void RuntimeCore::RunInvokes() {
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

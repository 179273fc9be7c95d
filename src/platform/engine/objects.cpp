// Game objects, components, transforms, the type registry, layers and the
// application flags.
#include "platform/engine.h"
#include "platform/internal/engine/runtime_core.h"
#include "platform/internal/engine/scratch.h"

#include <cxxabi.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <typeindex>

namespace Engine {

namespace {
// Divides axis by axis and gives 0 where the divisor is 0, so a flattened axis yields 0 instead of
// infinity or NaN. For example (4, 6, 5) by (2, 0, 1) gives (2, 0, 5).
Vector3 SafeDivide(Vector3 a, Vector3 b) {
    return {b.x != 0 ? a.x / b.x : 0, b.y != 0 ? a.y / b.y : 0, b.z != 0 ? a.z / b.z : 0};
}
}  // namespace

// ---------------------------------------------------------------- component

Component::Component() = default;
Component::~Component() = default;

const char* Component::KindName() const { return type_ ? type_->name.c_str() : "Component"; }
const std::string& Component::Name() const {
    // The return type is a reference, so a component without an object needs an empty string that
    // outlives the call.
    static const std::string none;
    return gameObject_ ? gameObject_->Name() : none;
}
void Component::SetName(std::string name) {
    if (gameObject_) gameObject_->SetName(std::move(name));
}
std::string Component::ToString() const { return Name() + " (" + KindName() + ")"; }

Transform* Component::GetTransform() const { return gameObject_ ? gameObject_->GetTransform() : nullptr; }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag alone changes while there is no object to run hooks for. Once the component is
    // attached, EnableComponent reads the stored flag to decide whether OnEnable is due.
    if (!gameObject_ || destroyed_) return;
    if (enabled)
        Core().EnableComponent(this);
    else
        Core().DisableComponent(this);
}

// The runtime sets enableCalled_ just before OnEnable and clears it just before OnDisable, so this
// is already true inside the first hook and already false inside the second.
bool Component::IsActiveAndEnabled() const { return enableCalled_ && !destroyed_; }

// Valid on an attached component: gameObject_ is dereferenced directly, where Name falls back to
// an empty string.
const std::string& Component::Tag() const { return gameObject_->Tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

// The routine runs up to its first wait before this returns. On an object that is inactive in the
// hierarchy an error is logged and the handle comes back empty.
RoutineHandle Component::StartRoutine(Routine routine) { return Core().StartRoutine(this, std::move(routine)); }
RoutineHandle Component::StartRoutine(const RoutineHandle& stopped) { return Core().RestartRoutine(this, stopped); }
void Component::StopRoutine(const RoutineHandle& routine) { Core().StopRoutine(routine); }
void Component::StopAllRoutines() { Core().StopRoutinesOf(this); }

// The period of -1 marks a single call: RunInvokes repeats entries whose period is 0 or more. A
// method name found in neither table of the type is logged as an error and not queued.
void Component::Invoke(const std::string& method, float delay) { Core().AddInvoke(this, method, delay, -1); }
void Component::InvokeRepeating(const std::string& method, float delay, float rate) {
    Core().AddInvoke(this, method, delay, rate);
}
// A null method pointer matches every pending call of this component, while the overload below
// passes a name to match just that one.
void Component::CancelInvoke() { Core().CancelInvokes(this, nullptr); }
void Component::CancelInvoke(const std::string& method) { Core().CancelInvokes(this, &method); }
bool Component::IsInvoking() const { return Core().HasInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& method) const { return Core().HasInvoke(this, &method); }

// Looks for a method without an argument first and falls back to one that takes an argument,
// handing it a default Json value. Returns false where the component has no type or the name is in
// neither table; what the method throws passes on to the caller.
bool Component::CallMethod(const std::string& method) {
    if (!type_) return false;
    auto it = type_->methods.find(method);
    if (it != type_->methods.end()) {
        it->second(*this);
        return true;
    }
    auto jt = type_->methodsWithArg.find(method);
    if (jt != type_->methodsWithArg.end()) {
        jt->second(*this, Json::Value());
        return true;
    }
    return false;
}

// Searches the tables in the reverse order, so a name present in both gets the argument here. If
// just the form without an argument exists, it is called and the argument is dropped.
bool Component::CallMethod(const std::string& method, const Json::Value& argument) {
    if (!type_) return false;
    auto jt = type_->methodsWithArg.find(method);
    if (jt != type_->methodsWithArg.end()) {
        jt->second(*this, argument);
        return true;
    }
    auto it = type_->methods.find(method);
    if (it != type_->methods.end()) {
        it->second(*this);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- transform

Vector3 Transform::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vector3 p) {
    // The stored pose is relative to the parent, so a world point is converted first. Under an
    // unrotated parent at (10, 0, 0) with scale 2, the world point (14, 0, 0) is stored as (2, 0,
    // 0).
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

Quaternion Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quaternion q) {
    // Normalised on the way in and again after the product with the parent's inverse, so that
    // rounding does not build up over repeated sets.
    q = q.Normalized();
    localRotation_ = parent_ ? (Quaternion::Inverse(parent_->Rotation()) * q).Normalized() : q;
    Touch();
}

Vector3 Transform::EulerAngles() const { return Rotation().EulerAngles(); }
Vector3 Transform::LocalEulerAngles() const { return localRotation_.EulerAngles(); }

// Multiplies the scales up the chain axis by axis and leaves rotation out, so the skew of a
// rotated child under an unevenly scaled parent is not represented. A scale of 3 under a parent
// scale of 2 gives 6.
Vector3 Transform::LossyScale() const {
    return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

void Transform::SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f, Vector3::Up())); }

void Transform::SetUp(Vector3 u) {
    // The rotation that takes the world up to u, keeping the heading as far as it goes.
    Vector3 n = u.Normalized();
    // A zero vector has no direction, so the rotation stays as it was.
    if (n.SqrMagnitude() == 0) return;
    Vector3 f = Forward();
    // Takes out the part of the forward direction that lies along n; what remains is the heading
    // in the plane across the new up.
    Vector3 fOnPlane = f - n * Vector3::Dot(f, n);
    // When forward lies along n no heading is left. The right axis is perpendicular to forward, so
    // its cross product with n still gives a direction in the plane: right (1, 0, 0) and n (0, 0,
    // 1) give (0, -1, 0).
    if (fOnPlane.SqrMagnitude() < 1e-8f) fOnPlane = Vector3::Cross(Right(), n);
    SetRotation(Quaternion::LookRotation(fOnPlane, n));
}

// Scales, rotates, then moves, and repeats this at each parent up to the root. With position (1,
// 0, 0), scale 2 and no rotation, the point (3, 0, 0) becomes (7, 0, 0).
Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 local = localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
    return parent_ ? parent_->TransformPoint(local) : local;
}

// Undoes TransformPoint in the opposite order: the parents first, then position, rotation and
// scale, so 7 in the example there goes to 6 and back to 3. An axis with zero scale comes back as
// 0, because its original coordinate is lost.
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
    return SafeDivide(Quaternion::Inverse(localRotation_) * (local - localPosition_), localScale_);
}

// The difference of two transformed points cancels the translation and leaves rotation and scale.
Vector3 Transform::TransformVector(Vector3 v) const { return TransformPoint(v) - TransformPoint(Vector3::Zero()); }

Vector3 Transform::InverseTransformVector(Vector3 v) const {
    return InverseTransformPoint(v + Position()) - InverseTransformPoint(Position());
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
    Vector3 d = worldPoint - Position();
    // A target closer than a millionth of a unit gives no usable direction, so the rotation is
    // kept.
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

// A turn in Self space multiplies on the right of the local rotation and so goes about the
// object's own axes. Otherwise it multiplies on the left of the world rotation, about the world
// axes, and SetRotation converts the result back to the parent's space.
void Transform::Rotate(Vector3 eulerDegrees, Space space) {
    Quaternion r = Quaternion::Euler(eulerDegrees);
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * Rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(degrees, axis));
    else
        SetRotation(Quaternion::AngleAxis(degrees, axis) * Rotation());
}

// Swings the position about the point and then turns the object by the same rotation, so it keeps
// the same side towards the point. Half a turn about the y axis through the origin takes (1, 0, 0)
// to (-1, 0, 0).
void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion r = Quaternion::AngleAxis(degrees, axis);
    SetPosition(point + r * (Position() - point));
    SetRotation(r * Rotation());
}

void Transform::Translate(Vector3 delta, Space space) {
    SetPosition(Position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

// Checks the move, notes the world pose and activity, relinks both parents' lists, restores the
// pose and runs activation hooks last. The hooks therefore see the new parent and the final pose.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && (parent == this || parent->IsChildOf(this))) {
        Debug::LogError("Cannot make a transform a child of itself or of one of its children");
        return;
    }
    GameObject* go = GetGameObject();
    // With a null parent the object's own flag is compared with itself, so detaching passes this
    // check.
    if (go->IsTemplate() != (parent ? parent->GetGameObject()->IsTemplate() : go->IsTemplate())) {
        Debug::LogError("Cannot parent a scene object under a template or the reverse");
        return;
    }
    // While the object holds a component that keeps its local pose on reparenting, the local
    // values stay untouched whatever the caller asked for.
    if (go->localPoseParts_ > 0) worldPositionStays = false;
    // The world pose and activity are computed through parent_, so they must be read before the
    // link changes.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();
    bool wasActive = go->ActiveInHierarchy();
    if (parent_) {
        // A transform is listed once, so the search stops there, and it goes
        // from the back, where a child that came lately lies: a pooled copy
        // leaves its user's long list of children soon after it joined.
        auto& sib = parent_->children_;
        // A reverse iterator's base is one place past the element it refers to, so it is advanced
        // by one before the conversion to the forward iterator that erase needs.
        if (auto at = std::find(sib.rbegin(), sib.rend(), this); at != sib.rend()) sib.erase(std::next(at).base());
    }
    parent_ = parent;
    Touch();
    if (parent_) {
        parent_->children_.push_back(this);
        // A child lives in its parent's scene.
        int scene = parent_->GetGameObject()->sceneHandle_;
        Detail::Scratch<Transform*> all;
        Descendants(all.list);
        // Each object stores its own scene handle, so the whole subtree is updated. An object
        // detached to no parent keeps the scene it was in.
        for (Transform* t : all.list) t->GetGameObject()->sceneHandle_ = scene;
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 parentScale = parent_ ? parent_->LossyScale() : Vector3::One();
        // Divides the old world scale by the new parent's: a world scale of 2 under a parent scale
        // of 4 is stored as 0.5. Where the parent's scale is 0 the stored value becomes 0.
        localScale_ = SafeDivide(worldScale, parentScale);
    }
    if (!go->IsTemplate() && Runtime::Exists()) {
        bool nowActive = go->ActiveSelf() && (!parent_ || parent_->GetGameObject()->ActiveInHierarchy());
        // Hooks run just when the effective state flips, for example when an active object moves
        // under an inactive parent. A move between two active parents triggers none.
        if (nowActive != wasActive) Core().RunActivation(go);
    }
}

void Transform::DetachChildren() {
    // SetParent erases each child from children_, so the loop walks a copy.
    auto copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// The walk starts at this transform, so a transform counts as a child of itself. A null argument
// gives false.
bool Transform::IsChildOf(const Transform* parent) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == parent) return true;
    return false;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) throw EngineError("Transform child out of bounds");
    return children_[static_cast<size_t>(index)];
}

// Follows the slash-separated names one level of direct children at a time, inactive ones
// included. The first sibling with a matching name is taken without trying later ones of the same
// name, so "Arm/Hand" fails if the first Arm has no Hand. An empty path returns null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->GetGameObject()->Name() == part) {
                next = c;
                break;
            }
        cur = next;
        // Without this exit, npos + 1 would wrap to 0 and the same last part would be searched
        // again.
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        // Roots have no sibling list. Their order is their place in the runtime's object list,
        // which is scanned in full on each call; an object that is not found there reports 0.
        auto roots = Core().RootObjects(GetGameObject()->sceneHandle_);
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == GetGameObject()) return static_cast<int>(i);
        return 0;
    }
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) {
        if (Runtime::Exists() && !GetGameObject()->IsTemplate()) Core().SetRootSiblingIndex(GetGameObject(), index);
        return;
    }
    auto& sib = parent_->children_;
    // Taken out before the index is clamped, so the index counts the other siblings. Moving A to 1
    // in A, B, C leaves B, C and then gives B, A, C.
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

// An index far beyond any real list, which the clamp cuts to the end; the root path clamps it in
// the same way.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// Appends to the list without clearing it, each parent before its children and siblings in order.
// ActivateTree depends on this order, because a child becomes active only after its parent.
void Transform::Descendants(std::vector<Transform*>& out, bool includeSelf) const {
    if (includeSelf) out.push_back(const_cast<Transform*>(this));
    for (Transform* c : children_) c->Descendants(out, true);
}

// ---------------------------------------------------------------- game object

GameObject::GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    RuntimeCore& rt = Core();
    GameObject* go =
        rt.NewObject(std::move(name), parent, parent ? parent->GetGameObject()->sceneHandle_ : rt.ActiveSceneHandle());
    // Marks the new object active before it is returned, unless its parent is inactive.
    // AttachComponent wakes components just on objects that are already active.
    rt.RunActivation(go);
    return go;
}

void GameObject::SetLayer(int layer) {
    // A layer is a bit position in the int masks built by GetMask, hence the limit of 31.
    if (layer < 0 || layer > 31) {
        Debug::LogError("A layer must be between 0 and 31");
        return;
    }
    if (layer != layer_) transform_->Touch();  // systems mirroring the object see the layer with its pose
    layer_ = layer;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // The flag is stored even here, but a template, a destroyed object or a process without a
    // runtime gets no hooks. For the rest RunActivation also looks at the parent, so under an
    // inactive parent the new flag takes effect when the parent is activated.
    if (isTemplate_ || destroyed_ || !Runtime::Exists()) return;
    Core().RunActivation(this);
}

// The owner and type are set before the component is enabled, because Awake and the hook lists
// read them. The type is kept by address and must outlive the component. On an inactive object
// Awake waits until the object is activated.
void GameObject::AttachComponent(std::unique_ptr<Component> c, const ComponentType& type) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->type_ = &type;
    TakeComponent(std::move(c));
    RuntimeCore::BumpComponentSetVersion();
    if (activeInHierarchy_ && Runtime::Exists()) Core().EnableComponent(raw);
}

Component* GameObject::AddComponent(const ComponentType& type) {
    // The factory is empty for abstract types, types without a default constructor and assets.
    if (!type.createComponent) throw EngineError("The type '" + type.name + "' cannot be added as a component");
    auto c = type.createComponent();
    Component* raw = c.get();
    AttachComponent(std::move(c), type);
    // On an active object Awake has already run by now, and so has OnEnable if the component was
    // enabled.
    return raw;
}

// Calls go through a snapshot of references, because a called method may add or destroy
// components. Destroyed ones resolve to null and are skipped, new ones are not called, and
// components without the method are passed over silently.
void GameObject::SendMessage(const std::string& method) {
    auto snapshot = std::vector<Ref<Component>>();
    for (auto& c : components_) snapshot.emplace_back(c.get());
    for (auto& r : snapshot)
        if (Component* c = r.Get()) c->CallMethod(method);
}

void GameObject::SendMessage(const std::string& method, const Json::Value& argument) {
    auto snapshot = std::vector<Ref<Component>>();
    for (auto& c : components_) snapshot.emplace_back(c.get());
    for (auto& r : snapshot)
        if (Component* c = r.Get()) c->CallMethod(method, argument);
}

// Searches active objects. A plain name matches at any depth, a leading slash limits the first
// name to roots, and a path such as "/Car/Wheel" finds Car first and then follows the rest through
// its children.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    Runtime& rt = Runtime::Current();
    std::string_view path = nameOrPath;
    bool absolute = !path.empty() && path[0] == '/';
    if (absolute) path.remove_prefix(1);
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        for (GameObject* go : rt.AllObjects(false))
            if (go->Name() == path && (!absolute || !go->transform_->Parent())) return go;
        return nullptr;
    }
    std::string_view first = path.substr(0, slash);
    std::string_view rest = path.substr(slash + 1);
    // Several objects may share the first name, so the search goes on until one of them leads to
    // an active target. Transform::Find also returns inactive children, which is why the result is
    // checked.
    for (GameObject* go : rt.AllObjects(false)) {
        if (go->Name() != first) continue;
        if (absolute && go->transform_->Parent()) continue;
        if (Transform* t = go->transform_->Find(rest))
            if (t->GetGameObject()->ActiveInHierarchy()) return t->GetGameObject();
    }
    return nullptr;
}

// The first match in object list order wins, and inactive objects are not considered.
GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* go : Runtime::Current().AllObjects(false))
        if (go->tag_ == tag) return go;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* go : Runtime::Current().AllObjects(false))
        if (go->tag_ == tag) out.push_back(go);
    return out;
}

// ---------------------------------------------------------------- free functions

GameObject* Instantiate(const GameObject* original) {
    if (!original) throw EngineError("The object you want to instantiate is null.");
    return Core().Copy(original, nullptr);
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!original) throw EngineError("The object you want to instantiate is null.");
    if (!parent || !worldPositionStays) return Core().Copy(original, parent);
    // The original's world pose, scale included, in place before the copy's hooks run.
    const Transform& from = original->transform();
    Vector3 position = from.Position(), scale = from.LossyScale();
    Quaternion rotation = from.Rotation();
    return Core().Copy(original, parent, &position, &rotation, true, 0, &scale);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    if (!original) throw EngineError("The object you want to instantiate is null.");
    // Placed before its hooks run, so Awake sees the final pose.
    return Core().Copy(original, parent, &position, &rotation);
}

// Puts the object in a queue that is worked off at a frame's end, so it normally stays usable for
// the rest of the current frame. A negative delay counts as 0, and null is ignored.
void Destroy(Object* object, float delay) {
    if (object) Core().DestroyObject(object, delay);
}
// Runs the disable and destroy hooks inside this call. The memory of objects and components is
// kept until the frame's end, so a hook that destroys its own object can still return.
void DestroyImmediate(Object* object) {
    if (object) Core().DestroyObjectNow(object);
}
// Works on root objects; for a child the runtime logs a warning and leaves it where it is.
void DontDestroyOnLoad(GameObject* object) {
    if (object) Core().MoveToPermanentScene(object);
}

GameObject* LoadTemplate(std::string_view name) { return Core().FindTemplate(name); }
Asset* LoadAsset(std::string_view name) { return Core().FindAsset(name); }

// ---------------------------------------------------------------- layers

int LayerMask::NameToLayer(std::string_view name) { return Core().LayerByName(name); }
std::string LayerMask::LayerToName(int layer) { return Core().LayerName(layer); }
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        // Unknown names come back negative and are skipped, since shifting by a negative count is
        // undefined. Layers 3 and 5 give 8 | 32 = 40.
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

// ---------------------------------------------------------------- application

Application::Flags& Application::flags() {
    static Flags f;
    return f;
}
Event<const std::string&>& Application::urlOpened() {
    static Event<const std::string&> e;
    // The comma expression registers the hook once, on the first call, and the static flag keeps
    // later calls from adding it again. The hook clears the listeners when a runtime shuts down.
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { e.Clear(); }), true);
    return e;
}
// Just raises the flag; the OnApplicationQuit hooks are run by RuntimeCore::QuitApplication.
void Application::Quit() { flags().quitRequested = true; }
void Application::OpenURL(std::string_view url) {
    // Recorded before the event is raised, so a listener already finds the address in the list.
    flags().openedUrls.emplace_back(url);
    urlOpened().Raise(flags().openedUrls.back());
}

SystemInfo& SystemInfo::Current() {
    static SystemInfo info;
    // Shutdown assigns fresh defaults to the same object, so references handed out earlier stay
    // valid and changes do not carry over into the next runtime.
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { info = SystemInfo{}; }), true);
    return info;
}

namespace {
// Holds the sleeps asked for and whether they really block. By default they do not, so a request
// is noted and returns at once.
struct SleepState {
    std::vector<int> requested;
    bool real = false;
};
SleepState& Sleeps() {
    static SleepState s;
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { s = SleepState{}; }), true);
    return s;
}
}  // namespace

void Sleeper::SleepMilliseconds(int ms) {
    // Noted whatever its value, zero and negative included; the thread blocks just for a positive
    // time with real sleep on.
    Sleeps().requested.push_back(ms);
    if (Sleeps().real && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
const std::vector<int>& Sleeper::Requested() { return Sleeps().requested; }
void Sleeper::SetRealSleep(bool real) { Sleeps().real = real; }

Stopwatch::Stopwatch() { Restart(); }
void Stopwatch::Restart() {
    startNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                   .count();
}
// Uses the steady clock, which does not jump when the system time is changed. 2,500,000 ns gives
// 2.5 ms.
double Stopwatch::ElapsedMilliseconds() const {
    int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return static_cast<double>(now - startNs_) / 1e6;
}

// ---------------------------------------------------------------- registry

namespace {
// A function-local static exists by the time the first registrar needs it, whatever order the
// sources are initialised in. The transparent comparator lets Find look up a string_view without
// building a string. The pointers are not owned here.
std::map<std::string, ComponentType*, std::less<>>& ByName() {
    static std::map<std::string, ComponentType*, std::less<>> types;
    return types;
}
// By the type itself, not its mangled name: types of unnamed namespaces in two
// sources share a name but are different types.
std::map<std::type_index, std::unique_ptr<ComponentType>>& ByInfo() {
    // Owns the type records. The name table, the components and the static references in TypeOf
    // point into it, so an entry must stay once it is made.
    static std::map<std::type_index, std::unique_ptr<ComponentType>> types;
    return types;
}
}  // namespace

// A later registration under the same name replaces the earlier one.
void ComponentRegistry::Add(const std::string& name, ComponentType* type) { ByName()[name] = type; }

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& [name, type] : ByName()) names.push_back(name);
    return names;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    auto it = ByName().find(name);
    return it == ByName().end() ? nullptr : it->second;
}

namespace RegistryDetail {
// Gives the name without its namespaces, so Game::Door becomes Door. If demangling fails, the raw
// name is used instead.
std::string DefaultTypeName(const std::type_info& t) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : t.name();
    // The demangler allocates its result with malloc, so it is released with free, which accepts
    // null as well.
    std::free(demangled);
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

// Returns the one record of a type and makes it on the first request. The initialiser runs before
// the record is stored, so if it throws nothing half-filled stays behind.
ComponentType& TypeByInfo(const std::type_info& t, const std::function<void(ComponentType&)>& init) {
    auto& m = ByInfo();
    auto it = m.find(std::type_index(t));
    if (it != m.end()) return *it->second;
    auto type = std::make_unique<ComponentType>();
    type->name = DefaultTypeName(t);
    init(*type);
    // Taken before the pointer moves into the map; the record itself stays at the same address.
    ComponentType& ref = *type;
    m.emplace(std::type_index(t), std::move(type));
    return ref;
}
}  // namespace RegistryDetail

namespace FieldDetail {
// Tries the object itself and then its components in their order, returning the first that the
// cast accepts. A null object or no match gives null.
Object* ResolveOnObject(GameObject* go, const std::type_info&, Object* (*cast)(Object*)) {
    if (!go) return nullptr;
    if (Object* o = cast(go)) return o;
    for (auto& c : go->Components())
        if (Object* o = cast(c.get())) return o;
    return nullptr;
}
}  // namespace FieldDetail

}  // namespace Engine

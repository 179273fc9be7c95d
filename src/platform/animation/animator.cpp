/*
 * Loads animator controllers and avatars from JSON, runs each animator's state machine and turns
 * clip velocities into root motion, with a simple timer-driven clip player beside it. FromJson
 * resolves parameter, clip and state names to indices, and SetController builds parameter values
 * and layer states that run parallel to the controller's own vectors. Enabling an animator puts it
 * in AnimationSystem, whose pass steps the animators in turn. A step advances every layer, runs
 * hooks and events, starts at most one transition per layer, then writes the bind pose and gives
 * the motion to a move handler, a rigid body or the transform. Controllers and avatars are shared
 * through caches keyed by name.
 */
#include "platform/animation.h"

#include "platform/physics.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace Engine {

namespace {

// Built on first use, so code that registers a controller during static initialisation already
// finds a constructed map. The two functions below work the same way.
std::unordered_map<std::string, std::shared_ptr<AnimatorController>>& Controllers() {
    static std::unordered_map<std::string, std::shared_ptr<AnimatorController>> map;
    return map;
}
std::unordered_map<std::string, std::shared_ptr<Avatar>>& Avatars() {
    static std::unordered_map<std::string, std::shared_ptr<Avatar>> map;
    return map;
}
// The reset hook leaves this map alone: factories are code, registered once, while controllers and
// avatars belong to one runtime's content.
std::unordered_map<std::string, StateMachineBehaviour::Factory>& BehaviourFactories() {
    static std::unordered_map<std::string, StateMachineBehaviour::Factory> map;
    return map;
}
bool resetHookAdded = false;

// Both Register functions call this each time, and the flag keeps it to one hook per process.
// Clearing the maps drops only their own references: an animator that still holds a controller or
// avatar keeps it alive.
void AddResetHook() {
    if (resetHookAdded) return;
    resetHookAdded = true;
    Runtime::AddResetHook([] {
        Controllers().clear();
        Avatars().clear();
    });
}

// The document content/<folder>/<name>.json of the current runtime; null
// (with an error logged) when absent. Names come from content: they must stay
// inside the folder.
std::optional<Json::Value> ReadAsset(const std::string& folder, std::string_view name, const char* what) {
    const std::string content = Runtime::Exists() ? Runtime::Current().Settings().contentFolder : std::string();
    std::ifstream in;
    // A refused name leaves the stream closed and so ends in the same "not found" error as a
    // missing file. A name with a subfolder such as "enemies/wolf" passes; "../wolf" and "/wolf"
    // do not.
    if (!content.empty() && !name.empty() && name.find("..") == std::string_view::npos &&
        name.find('\\') == std::string_view::npos && name.front() != '/')
        in.open(content + "/" + folder + "/" + std::string(name) + ".json", std::ios::binary);
    if (!in.is_open()) {
        Debug::LogError(std::string(what) + " \"" + std::string(name) + "\" not found");
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Json::Parse(text.str(), folder + "/" + std::string(name) + ".json");
}

AnimatorControllerParameterType ParamType(const std::string& s, std::string_view source) {
    if (s == "float") return AnimatorControllerParameterType::Float;
    if (s == "int") return AnimatorControllerParameterType::Int;
    if (s == "bool") return AnimatorControllerParameterType::Bool;
    if (s == "trigger") return AnimatorControllerParameterType::Trigger;
    throw EngineError(std::string(source) + ": unknown parameter type \"" + s + "\"");
}

AnimatorConditionMode ConditionMode(const std::string& s, std::string_view source) {
    // Spellings are matched exactly, including case: "ifNot" is accepted and "ifnot" throws.
    static const std::pair<const char*, AnimatorConditionMode> modes[] = {
        {"if", AnimatorConditionMode::If},           {"ifNot", AnimatorConditionMode::IfNot},
        {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
        {"equals", AnimatorConditionMode::Equals},   {"notEqual", AnimatorConditionMode::NotEqual}};
    for (auto& [n, m] : modes)
        if (s == n) return m;
    throw EngineError(std::string(source) + ": unknown condition mode \"" + s + "\"");
}

}  // namespace

// ---------------------------------------------------------------- controller

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json::Value& doc, std::string_view name) {
    auto c = std::make_shared<AnimatorController>();
    c->name = std::string(name);
    const std::string src = "animator \"" + c->name + "\"";
    if (!doc.is_object()) throw EngineError(src + ": not an object");
    try {
        // Parameters and clips come before the layers because states, blends and conditions refer
        // to them by name, and the lambdas below search the finished vectors.
        if (doc.contains("parameters"))
            for (auto& p : doc.at("parameters")) {
                AnimatorControllerParameter q;
                q.name = Json::RequireString(p, "name");
                q.nameHash = Animator::StringToHash(q.name);
                q.type = ParamType(Json::ReadString(p, "type", "float"), src);
                // One "default" entry is read in three forms. Later code picks the member that
                // fits the type: the float for Float, the int for Int, and the bool for both Bool
                // and Trigger.
                q.defaultFloat = Json::ReadFloat(p, "default");
                q.defaultInt = Json::ReadInt(p, "default");
                q.defaultBool = Json::ReadBool(p, "default");
                c->parameters.push_back(q);
            }
        if (doc.contains("clips"))
            for (auto& [clipName, cj] : doc.at("clips").items()) {
                AnimationClip clip;
                clip.name = clipName;
                clip.length = Json::ReadFloat(cj, "length", 1);
                // Written as a negation so that NaN is refused too. FireEvents divides by this
                // length, and StateLength averages it into the divisor Advance uses.
                if (!(clip.length > 0)) throw EngineError(src + ": clip \"" + clipName + "\" needs a positive length");
                clip.loop = Json::ReadBool(cj, "loop", true);
                clip.velocity = Json::ReadVector3(cj, "velocity");
                clip.turnRate = Json::ReadFloat(cj, "turnRate");
                if (cj.contains("events"))
                    for (auto& e : cj.at("events")) {
                        AnimationEvent ev;
                        ev.time = Json::ReadFloat(e, "time");
                        ev.method = Json::RequireString(e, "method");
                        // Without the key the argument stays null, which FireEvent takes as a call
                        // without an argument.
                        if (e.contains("argument")) ev.argument = e.at("argument");
                        clip.events.push_back(std::move(ev));
                    }
                c->clips.push_back(std::move(clip));
            }
        // An empty name means an optional parameter was not given and yields -1; a name that is
        // given but unknown is an error. The index stays valid because nothing is added to the
        // parameters after this point.
        auto param = [&](const std::string& n) -> int {
            if (n.empty()) return -1;
            for (size_t i = 0; i < c->parameters.size(); ++i)
                if (c->parameters[i].name == n) return static_cast<int>(i);
            throw EngineError(src + ": unknown parameter \"" + n + "\"");
        };
        auto clip = [&](const std::string& n) -> int {
            int i = c->FindClip(n);
            if (i < 0) throw EngineError(src + ": unknown clip \"" + n + "\"");
            return i;
        };
        for (auto& lj : doc.at("layers")) {
            AnimatorControllerLayer layer;
            layer.name = Json::ReadString(lj, "name", "Base Layer");
            layer.weight = Json::ReadFloat(lj, "weight", 1);
            for (auto& sj : lj.at("states")) {
                AnimatorState s;
                s.name = Json::RequireString(sj, "name");
                s.nameHash = Animator::StringToHash(s.name);
                s.tag = Json::ReadString(sj, "tag");
                s.tagHash = Animator::StringToHash(s.tag);
                s.speed = Json::ReadFloat(sj, "speed", 1);
                s.speedParameter = param(Json::ReadString(sj, "speedParameter"));
                // A state is either a blend or a single clip. A blend leaves clip at -1, and its
                // children supply the clips; IsBlend tells the two apart by whether there are
                // children.
                if (sj.contains("blend")) {
                    auto& bj = sj.at("blend");
                    s.blendParameter = param(Json::RequireString(bj, "parameter"));
                    s.blendParameterY = param(Json::ReadString(bj, "parameterY"));
                    for (auto& ch : bj.at("children")) {
                        BlendChild b;
                        b.clip = clip(Json::RequireString(ch, "clip"));
                        b.threshold = Json::ReadFloat(ch, "threshold");
                        // The position matters only to blends with two parameters. If it is absent
                        // or not a pair, the child keeps the default position.
                        if (ch.contains("position") && ch["position"].is_array() && ch["position"].size() == 2)
                            b.position = {ch["position"][0].get<float>(), ch["position"][1].get<float>()};
                        s.children.push_back(b);
                    }
                    // The upper limit equals kMaxBlend, the size of the fixed arrays in Weights
                    // that BlendWeights fills with one entry per child. Raise both together.
                    if (s.children.empty() || s.children.size() > 8)
                        throw EngineError(src + ": blend state \"" + s.name + "\" needs 1 to 8 children");
                } else {
                    s.clip = clip(Json::RequireString(sj, "clip"));
                }
                if (sj.contains("behaviours"))
                    for (auto& b : sj.at("behaviours")) s.behaviours.push_back(b.get<std::string>());
                // Built from the layer's and the state's name: state "Run" in layer "Base Layer"
                // hashes "Base Layer.Run".
                s.fullPathHash = Animator::StringToHash(layer.name + "." + s.name);
                layer.states.push_back(std::move(s));
            }
            if (layer.states.empty()) throw EngineError(src + ": layer \"" + layer.name + "\" has no states");
            // Searches this layer only, so a transition cannot lead to another layer. All the
            // layer's states are read by now, so a transition may name states in any order.
            auto state = [&](const std::string& n) -> int {
                for (size_t i = 0; i < layer.states.size(); ++i)
                    if (layer.states[i].name == n) return static_cast<int>(i);
                throw EngineError(src + ": unknown state \"" + n + "\"");
            };
            layer.defaultState = lj.contains("default") ? state(Json::RequireString(lj, "default")) : 0;
            if (lj.contains("transitions"))
                for (auto& tj : lj.at("transitions")) {
                    AnimatorTransition t;
                    std::string from = Json::RequireString(tj, "from");
                    // "Any" is reserved as a source and becomes -1, which Step tests in its first
                    // pass. The destination has no such special name.
                    t.from = from == "Any" ? -1 : state(from);
                    t.to = state(Json::RequireString(tj, "to"));
                    // Without a numeric exit time the transition depends on its conditions alone
                    // and is tested on every step that is not inside another transition.
                    if (tj.contains("exitTime") && tj["exitTime"].is_number())
                        t.exitTime = Json::ReadFloat(tj, "exitTime");
                    t.duration = Json::ReadFloat(tj, "duration");
                    if (tj.contains("conditions"))
                        for (auto& cj : tj.at("conditions")) {
                            AnimatorCondition k;
                            k.parameter = param(Json::RequireString(cj, "parameter"));
                            k.mode = ConditionMode(Json::ReadString(cj, "mode", "if"), src);
                            k.threshold = Json::ReadFloat(cj, "threshold");
                            t.conditions.push_back(k);
                        }
                    layer.transitions.push_back(std::move(t));
                }
            c->layers.push_back(std::move(layer));
        }
    } catch (const Json::FieldError& e) {
        throw EngineError(src + ": " + e.what());
    } catch (const nlohmann::json::exception& e) {
        // A key missing under at(), for example a document without "layers", arrives here and
        // leaves as an EngineError that names the controller.
        throw EngineError(src + ": " + e.what());
    }
    // An empty "layers" array passes the loop above without an error, so it is caught here.
    if (c->layers.empty()) throw EngineError(src + ": no layers");
    return c;
}

// Replaces an earlier entry of the same name. Animators that already hold the earlier controller
// keep it until SetController is called again.
void AnimatorController::Register(std::string_view name, std::shared_ptr<AnimatorController> controller) {
    AddResetHook();
    Controllers()[std::string(name)] = std::move(controller);
}

// The map is searched before the disk, so a registered controller hides the file of that name. A
// missing file is not remembered: the next call looks for it again and logs again. A malformed
// document throws out of this function.
std::shared_ptr<AnimatorController> AnimatorController::Load(std::string_view name) {
    auto it = Controllers().find(std::string(name));
    if (it != Controllers().end()) return it->second;
    auto doc = ReadAsset("animators", name, "animator controller");
    if (!doc) return nullptr;
    auto c = FromJson(*doc, name);
    Register(name, c);
    return c;
}

// ---------------------------------------------------------------- avatar

std::shared_ptr<Avatar> Avatar::FromJson(const Json::Value& doc, std::string_view name) {
    auto a = std::make_shared<Avatar>();
    a->name = std::string(name);
    const std::string src = "avatar \"" + a->name + "\"";
    if (!doc.is_object()) throw EngineError(src + ": not an object");
    try {
        if (doc.contains("bones"))
            for (auto& [bone, path] : doc.at("bones").items()) a->bones.emplace_back(bone, path.get<std::string>());
        // Read after the bones, since each chain entry must name one of them. The list order is
        // kept and becomes the order of the transforms in GetIKChain.
        if (doc.contains("ikChains"))
            for (auto& [chain, list] : doc.at("ikChains").items()) {
                std::vector<std::string> names;
                for (auto& b : list) {
                    names.push_back(b.get<std::string>());
                    bool known = false;
                    for (auto& [n, p] : a->bones) known = known || n == names.back();
                    if (!known)
                        throw EngineError(src + ": chain \"" + chain + "\" names unknown bone \"" + names.back() +
                                          "\"");
                }
                a->ikChains.emplace_back(chain, std::move(names));
            }
    } catch (const nlohmann::json::exception& e) {
        throw EngineError(src + ": " + e.what());
    }
    return a;
}

void Avatar::Register(std::string_view name, std::shared_ptr<Avatar> avatar) {
    AddResetHook();
    Avatars()[std::string(name)] = std::move(avatar);
}

std::shared_ptr<Avatar> Avatar::Load(std::string_view name) {
    auto it = Avatars().find(std::string(name));
    if (it != Avatars().end()) return it->second;
    auto doc = ReadAsset("avatars", name, "avatar");
    if (!doc) return nullptr;
    auto a = FromJson(*doc, name);
    Register(name, a);
    return a;
}

// With duplicate names the first clip wins. The returned index is what states and blend children
// store.
int AnimatorController::FindClip(std::string_view clipName) const {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == clipName) return static_cast<int>(i);
    return -1;
}

float AnimatorController::ClipLength(std::string_view clipName) const {
    int i = FindClip(clipName);
    return i < 0 ? 0.f : clips[i].length;
}

// Copies the base's data, so states keep their clip indices and a replaced clip takes effect by
// sitting at the same index. The slot names are saved apart because SetClip also replaces the
// clip's name: after "slash" goes into slot "attack", the slot is still "attack" while FindClip
// finds "slash".
AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<const AnimatorController> base)
    : base_(std::move(base)) {
    if (!base_) throw EngineError("override controller without a base controller");
    name = base_->name;
    parameters = base_->parameters;
    clips = base_->clips;
    layers = base_->layers;
    for (auto& c : clips) slots_.push_back(c.name);
}

bool AnimatorOverrideController::SetClip(std::string_view slot, AnimationClip clip) {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i] == slot) {
            // A length that is zero, negative or NaN takes the length of the clip now in the slot,
            // which may itself be an earlier replacement. This keeps lengths usable as divisors.
            if (!(clip.length > 0)) clip.length = clips[i].length;
            clips[i] = std::move(clip);
            return true;
        }
    return false;
}

// The pointer leads into this controller's clips, so a later SetClip on the same slot changes what
// it shows.
const AnimationClip* AnimatorOverrideController::GetClip(std::string_view slot) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i] == slot) return &clips[i];
    return nullptr;
}

// Compares with the hash of the short name: "Run" matches, while the layer-qualified "Base
// Layer.Run" belongs to fullPathHash.
bool AnimatorStateInfo::IsName(std::string_view n) const { return Animator::StringToHash(n) == shortNameHash; }
bool AnimatorStateInfo::IsTag(std::string_view t) const { return Animator::StringToHash(t) == tagHash; }

// Build looks factories up when a controller is set, so a factory registered afterwards does not
// reach animators that are already built.
void StateMachineBehaviour::Register(const std::string& name, Factory factory) {
    BehaviourFactories()[name] = std::move(factory);
}

// ---------------------------------------------------------------- animator

int Animator::StringToHash(std::string_view name) {
    // 32-bit FNV-1a: each byte is xored in, then the product wraps modulo 2^32. The result is
    // reinterpreted as signed, so negative hashes are normal; "a" gives -468965076. Hashing is
    // case-sensitive.
    uint32_t h = 2166136261u;
    for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
    return static_cast<int>(h);
}

void Animator::Fields(FieldVisitor& v) {
    v.Field("controller", controllerName_);
    v.Field("avatar", avatarName_);
    v.Field("speed", speed_);
    v.Field("applyRootMotion", applyRootMotion_);
}

// A controller or avatar set in code before this call is kept; the names from the fields are used
// only where nothing has been set.
void Animator::Awake() {
    if (!controller_ && !controllerName_.empty()) SetController(AnimatorController::Load(controllerName_));
    if (!avatar_ && !avatarName_.empty()) SetAvatar(Engine::Avatar::Load(avatarName_));
}

// The name field follows the avatar, so Fields visits the one in use. Null clears the name and the
// bound bones.
void Animator::SetAvatar(std::shared_ptr<Engine::Avatar> avatar) {
    avatar_ = std::move(avatar);
    avatarName_ = avatar_ ? avatar_->name : std::string();
    BindBones();
}

// Records the local poses as they are at this moment, and ApplyBindPose writes them back from then
// on. Call it while the model stands in its rest pose.
void Animator::BindBones() {
    bones_.clear();
    if (!avatar_) return;
    std::vector<Transform*> queue;
    for (auto& [bone, path] : avatar_->bones) {
        // The path starts at this object or at any object below it, so a
        // model placed under the animator's object binds as well.
        Transform* found = transform().Find(path);
        queue.assign(transform().Children().begin(), transform().Children().end());
        // Breadth first: children are appended to the queue while it is being read, so the
        // shallowest object from which the path resolves wins. For "Hips/Spine" with the hips
        // under a child "Model", the search from this object fails and the one from "Model"
        // succeeds.
        for (size_t i = 0; !found && i < queue.size(); ++i) {
            found = queue[i]->Find(path);
            queue.insert(queue.end(), queue[i]->Children().begin(), queue[i]->Children().end());
        }
        // A missing bone is only left out. GetBoneTransform then answers null for it, and
        // GetIKChain gives an empty list for chains that use it.
        if (!found) {
            Debug::LogWarning("Animator on " + Name() + ": bone \"" + bone + "\" not found at \"" + path + "\"");
            continue;
        }
        bones_.push_back({bone, found, found->LocalPosition(), found->LocalScale(), found->LocalRotation()});
    }
}

// Goes through the reference each time and skips bones whose transform is no longer there, as
// after a model was swapped.
void Animator::ApplyBindPose() {
    for (auto& b : bones_)
        if (Transform* t = b.transform.Get()) {
            t->SetLocalPosition(b.position);
            t->SetLocalRotation(b.rotation);
            t->SetLocalScale(b.scale);
        }
}

Transform* Animator::GetBoneTransform(std::string_view bone) const {
    for (auto& b : bones_)
        if (b.name == bone) return b.transform.Get();
    return nullptr;
}

std::vector<Transform*> Animator::GetIKChain(std::string_view chain) const {
    std::vector<Transform*> out;
    if (!avatar_) return out;
    for (auto& [name, list] : avatar_->ikChains)
        if (name == chain) {
            for (auto& b : list)
                if (Transform* t = GetBoneTransform(b)) out.push_back(t);
            // A chain with a missing bone cannot be solved: none rather than a part.
            if (out.size() != list.size()) out.clear();
            break;
        }
    return out;
}

void Animator::OnEnable() { AnimationSystem::Get().Add(this); }
void Animator::OnDisable() {
    // Looks the system up without creating it, unlike Get(), because an object can be disabled
    // when no runtime exists or before any animator was added.
    if (auto* s = Runtime::Exists() ? Runtime::Current().GetSystem<AnimationSystem>() : nullptr) s->Remove(this);
}

// Starts everything anew: parameter values are lost, and so are hooks added with AddBehaviour.
// Null leaves the animator without layers, and Step then does nothing.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    Build();
}

// params_ and layers_ must keep the same order and size as the controller's vectors, since the
// indices stored in transitions and states are used on both sides.
void Animator::Build() {
    params_.clear();
    layers_.clear();
    if (!controller_) return;
    for (auto& p : controller_->parameters) {
        ParamValue v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        params_.push_back(v);
    }
    layers_.resize(controller_->layers.size());
    for (size_t l = 0; l < layers_.size(); ++l) {
        auto& def = controller_->layers[l];
        auto& rt = layers_[l];
        rt.behaviours.resize(def.states.size());
        for (size_t s = 0; s < def.states.size(); ++s)
            for (auto& bn : def.states[s].behaviours) {
                // Each state that lists the name gets its own hook object, so hooks share no state
                // between animators or states. An unknown name costs a warning, not the
                // controller.
                auto it = BehaviourFactories().find(bn);
                if (it == BehaviourFactories().end())
                    Debug::LogWarning("animator \"" + controller_->name + "\": no state hook named \"" + bn + "\"");
                else
                    rt.behaviours[s].push_back(it->second());
            }
        // Only notes the default state. `entered` is still false, so the enter hooks run in the
        // first Step rather than while the controller is being set.
        rt.current = {def.defaultState, 0};
    }
    stopped_ = false;
}

void Animator::Rebind() {
    // The order matters: the old pose is restored before the bones are bound again, so that poses
    // changed by scripts are not recorded as the new bind pose.
    ApplyBindPose();
    BindBones();
    if (!controller_) return;
    // Hooks added in code survive a rebind; their states start again.
    for (size_t p = 0; p < params_.size(); ++p) {
        auto& d = controller_->parameters[p];
        // The last member is the damping velocity of SetFloat; zeroing it stops a smoothing in
        // progress from carrying over.
        params_[p] = {d.defaultFloat, d.defaultInt, d.defaultBool, 0};
    }
    for (size_t l = 0; l < layers_.size(); ++l) {
        auto& rt = layers_[l];
        // No exit hooks run for the states left here, and a transition in progress is dropped.
        // With `entered` cleared, the next Step runs the machine and state enter hooks again.
        rt.current = {controller_->layers[l].defaultState, 0};
        rt.previous = {};
        rt.transitionLeft = 0;
        rt.entered = false;
    }
    stopped_ = false;
}

// Both hash and type must match, so SetFloat on an Int parameter is treated as an unknown name: a
// warning, and no write. Callers take -1 to mean "skip the write" or "answer zero".
int Animator::FindParam(int hash, AnimatorControllerParameterType type, std::string_view nameForWarning) const {
    if (controller_)
        for (size_t i = 0; i < controller_->parameters.size(); ++i) {
            auto& p = controller_->parameters[i];
            if (p.nameHash == hash && p.type == type) return static_cast<int>(i);
        }
    std::string what = nameForWarning.empty() ? std::to_string(hash) : "\"" + std::string(nameForWarning) + "\"";
    Debug::LogWarning("Animator on " + Name() + ": parameter " + what + " does not exist");
    return -1;
}

int Animator::FindParamByName(std::string_view name, AnimatorControllerParameterType type) const {
    return FindParam(StringToHash(name), type, name);
}

// Defines the name and the hash overload of one setter. The name version passes the name along so
// that the warning can show it, while the hash version can show only the number.
#define ENGINE_PARAM_SETTERS(Func, Kind, Type, Member)                     \
    void Animator::Func(std::string_view n, Type v) {                      \
        int i = FindParamByName(n, AnimatorControllerParameterType::Kind); \
        if (i >= 0) params_[i].Member = v;                                 \
    }                                                                      \
    void Animator::Func(int h, Type v) {                                   \
        int i = FindParam(h, AnimatorControllerParameterType::Kind, {});   \
        if (i >= 0) params_[i].Member = v;                                 \
    }
ENGINE_PARAM_SETTERS(SetFloat, Float, float, f)
ENGINE_PARAM_SETTERS(SetInteger, Int, int, i)
ENGINE_PARAM_SETTERS(SetBool, Bool, bool, b)
#undef ENGINE_PARAM_SETTERS

void Animator::SetFloat(std::string_view n, float v, float damp, float dt) { SetFloat(StringToHash(n), v, damp, dt); }
// Moves the value toward the target over repeated calls, with the speed kept in the parameter
// between them, so call it every frame with that frame's time. A damping time of zero or less sets
// the value at once.
void Animator::SetFloat(int h, float v, float damp, float dt) {
    int i = FindParam(h, AnimatorControllerParameterType::Float, {});
    if (i < 0) return;
    auto& p = params_[i];
    p.f = damp > 0 ? Mathf::SmoothDamp(p.f, v, p.velocity, damp, INFINITY, dt) : v;
}
void Animator::SetTrigger(std::string_view n) { SetTrigger(StringToHash(n)); }
// A trigger is a bool that stays set until a transition with a condition on it is taken, or until
// ResetTrigger, Rebind or a new controller clears it. It can therefore wait through many steps.
void Animator::SetTrigger(int h) {
    int i = FindParam(h, AnimatorControllerParameterType::Trigger, {});
    if (i >= 0) params_[i].b = true;
}
void Animator::ResetTrigger(std::string_view n) { ResetTrigger(StringToHash(n)); }
void Animator::ResetTrigger(int h) {
    int i = FindParam(h, AnimatorControllerParameterType::Trigger, {});
    if (i >= 0) params_[i].b = false;
}
float Animator::GetFloat(std::string_view n) const { return GetFloat(StringToHash(n)); }
float Animator::GetFloat(int h) const {
    int i = FindParam(h, AnimatorControllerParameterType::Float, {});
    return i < 0 ? 0.f : params_[i].f;
}
int Animator::GetInteger(std::string_view n) const { return GetInteger(StringToHash(n)); }
int Animator::GetInteger(int h) const {
    int i = FindParam(h, AnimatorControllerParameterType::Int, {});
    return i < 0 ? 0 : params_[i].i;
}
bool Animator::GetBool(std::string_view n) const { return GetBool(StringToHash(n)); }
bool Animator::GetBool(int h) const {
    int i = FindParam(h, AnimatorControllerParameterType::Bool, {});
    return i < 0 ? false : params_[i].b;
}
const std::vector<AnimatorControllerParameter>& Animator::Parameters() const {
    // A static empty list gives the returned reference something to point at when there is no
    // controller.
    static const std::vector<AnimatorControllerParameter> none;
    return controller_ ? controller_->parameters : none;
}

int Animator::LayerCount() const { return static_cast<int>(layers_.size()); }

// Fills one weight per child, in child order, with a sum of 1; a single-clip state gets one entry
// of weight 1. Children with weight 0 stay in the list.
void Animator::BlendWeights(const AnimatorState& s, Weights& w) const {
    w.count = 0;
    if (!s.IsBlend()) {
        w.count = 1;
        w.clip[0] = s.clip;
        w.weight[0] = 1;
        return;
    }
    const int n = static_cast<int>(s.children.size());
    for (int i = 0; i < n; ++i) {
        w.clip[i] = s.children[i].clip;
        w.weight[i] = 0;
    }
    w.count = n;
    float x = s.blendParameter >= 0 ? params_[s.blendParameter].f : 0;
    if (s.blendParameterY < 0) {
        // Children sorted by threshold in content; clamp outside the range.
        if (x <= s.children[0].threshold) {
            w.weight[0] = 1;
            return;
        }
        // Takes the first pair whose upper threshold is not below x and shares the weight
        // linearly. With thresholds 0, 2 and 6 and x = 3, the second pair is used: t = (3 - 2) / 4
        // = 0.25, giving weights 0, 0.75 and 0.25.
        for (int i = 0; i + 1 < n; ++i) {
            float a = s.children[i].threshold, b = s.children[i + 1].threshold;
            if (x <= b) {
                float t = b > a ? (x - a) / (b - a) : 1;
                w.weight[i] = 1 - t;
                w.weight[i + 1] = t;
                return;
            }
        }
        w.weight[n - 1] = 1;
        return;
    }
    // With two parameters, each child weighs the inverse square of its distance to the point,
    // scaled to a sum of 1. Distances 1 and 2 give 1 and 0.25, so 0.8 and 0.2.
    Vector2 p{x, params_[s.blendParameterY].f};
    float total = 0;
    for (int i = 0; i < n; ++i) {
        float d = (s.children[i].position - p).Magnitude();
        // On top of a child the inverse would blow up, so that child takes all the weight. The
        // inner loop also resets the weights already written for earlier children.
        if (d < 1e-4f) {
            for (int j = 0; j < n; ++j) w.weight[j] = j == i ? 1.f : 0.f;
            return;
        }
        w.weight[i] = 1 / (d * d);
        total += w.weight[i];
    }
    for (int i = 0; i < n; ++i) w.weight[i] /= total;
}

// The weighted mean of the clip lengths: 1 s at 0.75 and 2 s at 0.25 make 1.25 s. The lower bound
// keeps the division in Advance finite.
float Animator::StateLength(const AnimatorState&, const Weights& w) const {
    float len = 0;
    for (int i = 0; i < w.count; ++i) len += controller_->clips[w.clip[i]].length * w.weight[i];
    return len > 1e-5f ? len : 1e-5f;
}

// The parameter multiplies the state's own speed. At zero the state stands still; below zero it
// runs backwards until Advance stops it at time 0.
float Animator::StateSpeed(const AnimatorState& s) const {
    return s.speed * (s.speedParameter >= 0 ? params_[s.speedParameter].f : 1.f);
}

AnimatorStateInfo Animator::Info(int layer, const Playing& p) const {
    AnimatorStateInfo info;
    if (!controller_ || p.state < 0) return info;
    auto& s = controller_->layers[layer].states[p.state];
    Weights w;
    BlendWeights(s, w);
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.nameHash;
    info.tagHash = s.tagHash;
    info.normalizedTime = static_cast<float>(p.time);
    info.length = StateLength(s, w);
    info.speed = StateSpeed(s);
    // For a blend the first child decides whether the state loops, whatever the weights are.
    // Advance follows the same rule.
    info.loop = controller_->clips[w.clip[0]].loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return {};
    return Info(layer, layers_[layer].current);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < LayerCount() && layers_[layer].transitionLeft > 0;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
    std::vector<AnimatorClipInfo> out;
    if (layer < 0 || layer >= LayerCount() || layers_[layer].current.state < 0) return out;
    Weights w;
    BlendWeights(controller_->layers[layer].states[layers_[layer].current.state], w);
    // The pointers lead into the controller's clips and are good only while that controller lives
    // and its clip list is unchanged.
    for (int i = 0; i < w.count; ++i) out.push_back({&controller_->clips[w.clip[i]], w.weight[i]});
    return out;
}

float Animator::ClipLength(std::string_view clipName) const {
    return controller_ ? controller_->ClipLength(clipName) : 0.f;
}

Vector3 Animator::RootPosition() const { return transform().Position(); }
void Animator::SetRootPosition(Vector3 p) { transform().SetPosition(p); }
Quaternion Animator::RootRotation() const { return transform().Rotation(); }
void Animator::SetRootRotation(Quaternion q) { transform().SetRotation(q); }

// Takes ownership in every case: if the controller, layer or state is missing, the hook is
// destroyed on return. A hook added to a state that is already current gets no OnStateEnter until
// the state is entered again.
void Animator::AddBehaviour(std::string_view stateName, std::unique_ptr<StateMachineBehaviour> b, int layer) {
    if (!controller_ || layer < 0 || layer >= LayerCount()) return;
    auto& states = controller_->layers[layer].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) {
            layers_[layer].behaviours[i].push_back(std::move(b));
            return;
        }
    Debug::LogWarning("Animator on " + Name() + ": no state \"" + std::string(stateName) + "\"");
}

// Replaces the clips' velocity and turn together. An empty velocity returns to the clips' motion,
// and the turn rate is then ignored.
void Animator::ScriptRootMotion(std::optional<Vector3> v, float turn) {
    scriptedVelocity_ = v;
    scriptedTurn_ = turn;
}

void Animator::FireEvent(const std::string& method, const Json::Value& argument) {
    if (argument.is_null())
        gameObject().SendMessage(method);
    else
        gameObject().SendMessage(method, argument);
}

void Animator::Play(std::string_view stateName, int layer, float t) { Play(StringToHash(stateName), layer, t); }

// A negative layer searches all layers and plays in the first that has the state. The hash is that
// of the short name. Playing the current state restarts it and runs its exit and enter hooks.
void Animator::Play(int hash, int layer, float t) {
    if (!controller_) return;
    for (int l = 0; l < LayerCount(); ++l) {
        if (layer >= 0 && l != layer) continue;
        auto& states = controller_->layers[l].states;
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].nameHash == hash) {
                stopped_ = false;
                // This marks the layer as entered, so a Play before the first Step is not
                // overwritten by the default state.
                EnterState(l, static_cast<int>(i), t);
                return;
            }
    }
    Debug::LogWarning("Animator on " + Name() + ": no state to play with hash " + std::to_string(hash));
}

void Animator::EnterState(int layer, int state, float t) {
    auto& rt = layers_[layer];
    if (rt.entered && rt.current.state >= 0) {
        AnimatorStateInfo old = Info(layer, rt.current);
        for (auto& b : rt.behaviours[rt.current.state]) b->OnStateExit(*this, old, layer);
    }
    // During a transition the source has not had its exit hooks yet. They run here, since dropping
    // the transition would otherwise lose them.
    if (rt.transitionLeft > 0 && rt.previous.state >= 0) {
        AnimatorStateInfo old = Info(layer, rt.previous);
        for (auto& b : rt.behaviours[rt.previous.state]) b->OnStateExit(*this, old, layer);
    }
    rt.transitionLeft = 0;
    rt.previous = {};
    // The time is normalised: 0.5 starts halfway through the clip. The exit hooks above have
    // already run with the old states still in place; the enter hooks below see the new one.
    rt.current = {state, t};
    rt.entered = true;
    AnimatorStateInfo info = Info(layer, rt.current);
    for (auto& b : rt.behaviours[state]) b->OnStateEnter(*this, info, layer);
}

// All conditions must hold, and an empty list holds at once. If and IfNot read the bool, which
// also stores triggers; the other modes compare numbers, with an Int converted to float. Greater
// and Less are strict: 0.1 is not greater than 0.1.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (auto& c : t.conditions) {
        const auto& v = params_[c.parameter];
        const auto type = controller_->parameters[c.parameter].type;
        float x = type == AnimatorControllerParameterType::Int ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
        case AnimatorConditionMode::If: ok = v.b; break;
        case AnimatorConditionMode::IfNot: ok = !v.b; break;
        case AnimatorConditionMode::Greater: ok = x > c.threshold; break;
        case AnimatorConditionMode::Less: ok = x < c.threshold; break;
        case AnimatorConditionMode::Equals: ok = x == c.threshold; break;
        case AnimatorConditionMode::NotEqual: ok = x != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::FireEvents(const AnimatorState& s, const Weights& w, double from, double to) {
    // Time that stood still or ran backwards fires nothing.
    if (to <= from) return;
    // Events come from the heaviest clip only, so a blend does not fire twice.
    int best = 0;
    for (int i = 1; i < w.count; ++i)
        if (w.weight[i] > w.weight[best]) best = i;
    const AnimationClip& clip = controller_->clips[w.clip[best]];
    (void)s;
    if (clip.events.empty()) return;
    // Covers each loop touched by the span, which excludes its start and includes its end, so an
    // event on a step boundary fires once. For a 2 s clip with an event at 0.2 s and a step from
    // 0.9 to 1.2, loop 0 gives 0.1, which is past, and loop 1 gives 1.1, which fires.
    for (double loop = std::floor(from); loop <= to; loop += 1) {
        if (!clip.loop && loop > 0) break;
        for (auto& e : clip.events) {
            double at = loop + e.time / clip.length;
            // The span excludes its start, so an event at time 0 would be missed when the state
            // begins; this lets it through.
            bool first = from == 0 && at == 0;
            if ((at > from || first) && at <= to) FireEvent(e.method, e.argument);
        }
    }
}

// Adds to `motion` and `turn` as rates per second, not distances; Step multiplies them by the time
// once at the end. The time is moved before the update hooks run, so they see the new value.
void Animator::Advance(int layer, Playing& p, float dt, bool isCurrent, Vector3& motion, float& turn, float weight) {
    auto& s = controller_->layers[layer].states[p.state];
    Weights w;
    BlendWeights(s, w);
    float len = StateLength(s, w);
    float speed = StateSpeed(s);
    double before = p.time;
    // Seconds become loops: 0.1 s at speed 2 in a 0.5 s state adds 0.4.
    p.time += static_cast<double>(dt) * speed / len;
    if (p.time < 0) p.time = 0;
    // A clip that does not loop holds its last frame: no motion past its end.
    const bool loops = controller_->clips[w.clip[0]].loop;
    // Judged by the time before the step, so the step that crosses the end of a clip still moves
    // in full and the next one not at all.
    float moving = loops || before < 1 ? 1.f : 0.f;
    for (int i = 0; i < w.count; ++i) {
        const AnimationClip& c = controller_->clips[w.clip[i]];
        motion = motion + c.velocity * (w.weight[i] * weight * speed * moving);
        turn += c.turnRate * w.weight[i] * weight * speed * moving;
    }
    // The source of a transition fires no events, though its update hooks below still run.
    if (isCurrent) FireEvents(s, w, before, p.time);
    AnimatorStateInfo info = Info(layer, p);
    for (auto& b : layers_[layer].behaviours[p.state]) b->OnStateUpdate(*this, info, layer);
}

void Animator::Step(float dt) {
    if (!controller_ || stopped_) return;
    // The animator's speed scales everything that follows, including how fast a transition's
    // duration runs out.
    dt *= speed_;
    Vector3 velocity;
    float turn = 0;
    for (int l = 0; l < LayerCount(); ++l) {
        auto& rt = layers_[l];
        auto& def = controller_->layers[l];
        if (!rt.entered) {
            const int machine = StringToHash(def.name);
            // On the layer's first step, the hooks of all its states hear that the machine was
            // entered, before the starting state's own enter hooks run.
            for (auto& hooks : rt.behaviours)
                for (auto& b : hooks) b->OnStateMachineEnter(*this, machine);
            EnterState(l, rt.current.state, static_cast<float>(rt.current.time));
        }
        // Other layers still advance and run their hooks, events and transitions; only their
        // motion is multiplied by zero.
        const float layerWeight = l == 0 ? 1.f : 0.f;  // root motion comes from the base layer
        double before = rt.current.time;
        if (rt.transitionLeft > 0) {
            // The share of the source, taken before the time is deducted: the first pass of a
            // transition uses 1, and with 0.15 s left of 0.2 s it is 0.75 source and 0.25
            // destination.
            float blend = rt.transitionDuration > 0 ? rt.transitionLeft / rt.transitionDuration : 0;
            Vector3 vPrev, vCur;
            float tPrev = 0, tCur = 0;
            Advance(l, rt.previous, dt, false, vPrev, tPrev, layerWeight);
            Advance(l, rt.current, dt, true, vCur, tCur, layerWeight);
            velocity = velocity + vPrev * blend + vCur * (1 - blend);
            turn += tPrev * blend + tCur * (1 - blend);
            rt.transitionLeft -= dt;
            if (rt.transitionLeft <= 0) {
                rt.transitionLeft = 0;
                // The state's information and index are saved before `previous` is cleared, and
                // the hooks run after it, so an exit hook that asks IsInTransition already gets
                // false.
                AnimatorStateInfo old = Info(l, rt.previous);
                int prevState = rt.previous.state;
                rt.previous = {};
                for (auto& b : rt.behaviours[prevState]) b->OnStateExit(*this, old, l);
            }
        } else {
            Advance(l, rt.current, dt, true, velocity, turn, layerWeight);
        }
        if (rt.transitionLeft > 0) continue;  // one transition at a time
        double now = rt.current.time;
        const AnimatorTransition* taken = nullptr;
        // Transitions from any state come first, then the state's own, in order.
        for (int pass = 0; pass < 2 && !taken; ++pass) {
            for (auto& t : def.transitions) {
                if (pass == 0 ? t.from >= 0 : t.from != rt.current.state) continue;
                // An any-state transition does not restart the state it leads to; otherwise a bool
                // condition that stays true would enter it again and again.
                if (t.from < 0 && t.to == rt.current.state) continue;
                if (t.exitTime) {
                    double e = *t.exitTime;
                    bool reached;
                    // From 1 up, the test stays true once passed, so conditions may be met later.
                    // Below 1, only the step that crosses the point counts: for 0.75, a step from
                    // 1.7 to 1.8 has floors 0 and 1 and passes, the next one does not. If the
                    // conditions fail on that step, the transition waits for the next loop. The
                    // last clause admits an exit time of 0 at the very start.
                    if (e >= 1)
                        reached = now >= e;
                    else  // below one: once per loop
                        reached = std::floor(now - e) > std::floor(before - e) || (before == 0 && now >= e);
                    if (!reached) continue;
                }
                if (!ConditionsHold(t)) continue;
                taken = &t;
                break;
            }
        }
        if (taken) {
            const AnimatorTransition& t = *taken;
            // Only the triggers named by the transition taken are used up; others stay set for
            // later steps.
            for (auto& c : t.conditions)
                if (controller_->parameters[c.parameter].type == AnimatorControllerParameterType::Trigger)
                    params_[c.parameter].b = false;
            if (t.duration > 0) {
                AnimatorStateInfo info;
                // With a duration, only the enter hooks run now; the source moves to `previous`
                // and gets its exit hooks when the time is up. Without one, EnterState runs exit
                // and enter together.
                rt.previous = rt.current;
                rt.current = {t.to, 0};
                rt.transitionDuration = rt.transitionLeft = t.duration;
                info = Info(l, rt.current);
                for (auto& b : rt.behaviours[t.to]) b->OnStateEnter(*this, info, l);
            } else {
                EnterState(l, t.to, 0);
            }
        }
    }
    // Applied after the layers, so states, hooks and events go on as usual and only the resulting
    // motion is replaced.
    if (scriptedVelocity_) {
        velocity = *scriptedVelocity_;
        turn = scriptedTurn_;
    }
    // Written before the move and IK handlers, so they find the bones at rest. Offsets that
    // scripts add to bones after the pass last until the next one and do not pile up.
    ApplyBindPose();
    Transform& tr = transform();
    // The velocity is local, so it is turned by the rotation held before this step's turn. At 2
    // m/s forward and 0.05 s the object moves 0.1 m along its own forward direction.
    deltaPosition_ = tr.Rotation() * (velocity * dt);
    deltaRotation_ = Quaternion::Euler(0, turn * dt, 0);
    velocity_ = dt > 0 ? deltaPosition_ / dt : Vector3{};
    bool handled = false;
    FindHandlers();
    // One enabled handler is enough to switch off the built-in movement below, even if it does
    // nothing with the deltas. All enabled handlers are called.
    for (auto [c, h] : moveHandlers_)
        if (c->Enabled()) {
            h->OnAnimatorMove();
            handled = true;
        }
    if (!handled && applyRootMotion_) {
        FindHandlers();  // a handler may have added or removed components
        if (Rigidbody* body = body_) {
            // A body is moved the way physics expects: a kinematic one toward
            // its target in the next step, a dynamic one by its velocity, so
            // that it still collides (and falls, when gravity acts on it).
            if (body->IsKinematic()) {
                body->MovePosition(body->Position() + deltaPosition_);
            } else {
                Vector3 v = velocity_;
                // Gravity owns the vertical part: with a motion of (2, 0, 0) and a body falling at
                // 5 m/s, the velocity set is (2, -5, 0). Without this, each pass would cancel the
                // fall.
                if (body->UseGravity()) v.y = body->Velocity().y;
                body->SetVelocity(v);
            }
            // Skipped when there is no turn, so the animation does not command a rotation the body
            // may be getting from elsewhere.
            if (turn * dt != 0) body->MoveRotation(deltaRotation_ * body->Rotation());
        } else {
            tr.SetPosition(tr.Position() + deltaPosition_);
            tr.SetRotation(deltaRotation_ * tr.Rotation());
        }
    }
    // Looked up again because OnAnimatorMove may have changed the components. The IK hooks come
    // last, after the root motion has been applied or passed to the body, and are called for layer
    // 0 only.
    FindHandlers();
    for (auto [c, h] : ikHandlers_)
        if (c->Enabled()) h->OnAnimatorIK(0);
}

void Animator::FindHandlers() {
    // Components are freed only between frames and any removal moves the
    // version, so the pointers kept here are those of live components.
    if (handlersVersion_ == Runtime::ComponentSetVersion()) return;
    // The stored version starts with all bits set, so the first call searches.
    handlersVersion_ = Runtime::ComponentSetVersion();
    moveHandlers_.clear();
    ikHandlers_.clear();
    // The handler interfaces are not components themselves, hence the cross-cast. Both pointers
    // are kept: the component to ask whether it is enabled, the handler to call.
    for (auto& c : gameObject().Components()) {
        if (auto* h = dynamic_cast<AnimatorMoveHandler*>(c.get())) moveHandlers_.emplace_back(c.get(), h);
        if (auto* h = dynamic_cast<AnimatorIKHandler*>(c.get())) ikHandlers_.emplace_back(c.get(), h);
    }
    // Null when the object has no body, in which case Step moves the transform directly.
    body_ = GetComponent<Rigidbody>();
}

// ---------------------------------------------------------------- system

AnimationSystem& AnimationSystem::Get() {
    // Needs a current runtime, and the first animator enabled in it creates the system.
    Runtime& rt = Runtime::Current();
    if (auto* s = rt.GetSystem<AnimationSystem>()) return *s;
    return rt.AddSystem<AnimationSystem>();
}

// Ignores an animator that is already listed, since a second entry would step it twice per pass.
void AnimationSystem::Add(Animator* a) {
    for (auto* x : animators_)
        if (x == a) return;
    animators_.push_back(a);
}

void AnimationSystem::Remove(Animator* a) {
    for (size_t i = 0; i < animators_.size(); ++i)
        if (animators_[i] == a) {
            animators_.erase(animators_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// The size is read again on each turn, so an animator added by a hook during the pass is stepped
// in the same pass.
void AnimationSystem::AnimationPass(float dt) {
    // Index loop: a hook may enable or disable animators during the pass.
    for (size_t i = 0; i < animators_.size(); ++i) animators_[i]->Step(dt);
}

// ---------------------------------------------------------------- legacy player

void Animation::Fields(FieldVisitor& v) {
    v.Field("clips", clips_);
    v.Field("playAutomatically", playAutomatically_);
}

void Animation::OnEnable() {
    if (playAutomatically_ && !clips_.empty()) Play();
}

// An empty name matches the first clip. An unknown name, or an empty clip list, warns and returns
// false without touching the clip now playing.
bool Animation::StartClip(std::string_view name, bool once) {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (name.empty() || clips_[i].name == name) {
            playing_ = static_cast<int>(i);
            once_ = once;
            time_ = 0;
            return true;
        }
    Debug::LogWarning("Animation on " + Name() + ": no clip \"" + std::string(name) + "\"");
    return false;
}

bool Animation::Play(std::string_view name) { return StartClip(name, false); }
bool Animation::PlayOnce(std::string_view name) { return StartClip(name, true); }
// The time is left as it is; StartClip sets it back to 0.
void Animation::Stop() { playing_ = -1; }

bool Animation::IsPlaying(std::string_view name) const {
    // The index stays valid because AddClip only appends.
    return playing_ >= 0 && clips_[static_cast<size_t>(playing_)].name == name;
}

void Animation::Update() {
    if (playing_ < 0) return;
    const Clip& c = clips_[static_cast<size_t>(playing_)];
    time_ += Time::DeltaTime();
    // A clip ends in the frame in which its time reaches the length: 0.5 s at 0.2 s per frame ends
    // on the third, at 0.6. A looping clip not started by PlayOnce runs until Stop or another clip
    // is started.
    if ((!c.loop || once_) && time_ >= c.length) playing_ = -1;
}

ENGINE_REGISTER(Animator, {});
ENGINE_REGISTER(Animation, {});
ENGINE_REGISTER(Cloth, {});

}  // namespace Engine

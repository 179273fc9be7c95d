// Animator state machines, simulated headless: parameters, layers, states with
// clip lengths, transitions, state hooks, animation events and per-clip root
// motion, so that attacks fired by state hooks and bodies moved by animation
// behave in tests and in the runner as they do on a device.
//
// Controller assets are content/animators/<name>.json and avatars
// content/avatars/<name>.json; their forms are in docs/content.md.
//
// A state's normalised time counts on across loops (1.3 in its second loop).
// When a transition starts, its destination becomes the current state at once
// and the source keeps playing (and its update hooks running) until the
// transition's duration has passed, when its exit hooks run.
//
// Clips carry no curves headless, so the animated pose is the bind pose: the
// bones' local poses when the avatar was bound, written back every pass.
#pragma once

#include "platform/engine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Animator;
class Rigidbody;

struct AnimationEvent {
    float time = 0;  // seconds into the clip
    std::string method;
    Json::Value argument;  // null: the method is called without one
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = true;
    Vector3 velocity;    // root motion, local, metres per second
    float turnRate = 0;  // root motion, degrees per second about up
    std::vector<AnimationEvent> events;
};

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    int nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;
    float duration = 0;
};

struct BlendChild {
    int clip = 0;
    float threshold = 0;
    Vector2 position;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    int fullPathHash = 0;  // "<layer>.<state>"
    std::string tag;
    int tagHash = 0;
    int clip = -1;  // single-clip states
    float speed = 1;
    int speedParameter = -1;
    // Blend states.
    int blendParameter = -1;
    int blendParameterY = -1;
    std::vector<BlendChild> children;
    std::vector<std::string> behaviours;
    bool IsBlend() const { return !children.empty(); }
};

struct AnimatorControllerLayer {
    std::string name;
    float weight = 1;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
};

// A controller asset. Shared by every animator that uses it.
class AnimatorController {
public:
    virtual ~AnimatorController() = default;
    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimationClip> clips;
    std::vector<AnimatorControllerLayer> layers;

    // Throws EngineError naming the source on malformed documents.
    static std::shared_ptr<AnimatorController> FromJson(const Json::Value& document, std::string_view name);
    // content/animators/<name>.json of the current runtime, loaded once; a
    // controller registered under the name in code wins. Null (with an error
    // logged) when absent.
    static std::shared_ptr<AnimatorController> Load(std::string_view name);
    static void Register(std::string_view name, std::shared_ptr<AnimatorController> controller);

    int FindClip(std::string_view clipName) const;
    // The length of a clip by name; 0 when there is none.
    float ClipLength(std::string_view clipName) const;
};

// A controller with some of its clips replaced by slot (the base clip's name).
class AnimatorOverrideController : public AnimatorController {
public:
    explicit AnimatorOverrideController(std::shared_ptr<const AnimatorController> base);
    const AnimatorController* Base() const { return base_.get(); }
    // False when the base has no clip of that slot name.
    bool SetClip(std::string_view slot, AnimationClip clip);
    const AnimationClip* GetClip(std::string_view slot) const;

private:
    std::shared_ptr<const AnimatorController> base_;
    std::vector<std::string> slots_;
};

// A humanoid mapping, shared by every animator that uses it.
class Avatar {
public:
    std::string name;
    std::vector<std::pair<std::string, std::string>> bones;                  // bone name -> transform path
    std::vector<std::pair<std::string, std::vector<std::string>>> ikChains;  // chain -> bone names
    bool IsHuman() const { return !bones.empty(); }

    // Throws EngineError naming the source on malformed documents.
    static std::shared_ptr<Avatar> FromJson(const Json::Value& document, std::string_view name);
    // content/avatars/<name>.json, loaded once; one registered in code wins.
    // Null (with an error logged) when absent.
    static std::shared_ptr<Avatar> Load(std::string_view name);
    static void Register(std::string_view name, std::shared_ptr<Avatar> avatar);
};

struct AnimatorStateInfo {
    int fullPathHash = 0;
    int shortNameHash = 0;
    int tagHash = 0;
    float normalizedTime = 0;
    float length = 0;  // seconds of one loop at speed 1
    float speed = 1;
    bool loop = true;
    bool IsName(std::string_view name) const;
    bool IsTag(std::string_view tag) const;
};

struct AnimatorClipInfo {
    const AnimationClip* clip = nullptr;
    float weight = 0;
};

// State hooks. Registered by name for controller documents, or added in code.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateMachineEnter(Animator&, int /*stateMachinePathHash*/) {}

    using Factory = std::function<std::unique_ptr<StateMachineBehaviour>()>;
    static void Register(const std::string& name, Factory factory);
};

// Components that take the root motion themselves (OnAnimatorMove) or set IK
// goals each pass (OnAnimatorIK) implement these.
class AnimatorMoveHandler {
public:
    virtual ~AnimatorMoveHandler() = default;
    virtual void OnAnimatorMove() = 0;
};
class AnimatorIKHandler {
public:
    virtual ~AnimatorIKHandler() = default;
    virtual void OnAnimatorIK(int layer) = 0;
};

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };
enum class AvatarIKHint { LeftKnee, RightKnee, LeftElbow, RightElbow };

class Animator : public Component {
public:
    const char* KindName() const override { return "Animator"; }
    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static int StringToHash(std::string_view name);

    // Controller.
    const std::shared_ptr<AnimatorController>& Controller() const { return controller_; }
    void SetController(std::shared_ptr<AnimatorController> controller);
    const std::shared_ptr<Engine::Avatar>& Avatar() const { return avatar_; }
    // Binds the avatar's bones in this object's hierarchy, recording their
    // poses as the bind pose.
    void SetAvatar(std::shared_ptr<Engine::Avatar> avatar);
    bool HasAvatar() const { return avatar_ != nullptr; }
    bool IsInitialized() const { return controller_ != nullptr; }
    // Parameters back to their defaults, every layer back to its default
    // state, the bones back to the bind pose and bound again (a swapped model's
    // bones are found anew and their poses recorded).
    void Rebind();
    // The bound transform of a humanoid bone; null when the avatar has no such
    // bone or it was not found.
    Transform* GetBoneTransform(std::string_view bone) const;
    // The bones of an avatar's IK chain, in order; empty when unknown.
    std::vector<Transform*> GetIKChain(std::string_view chain) const;
    float Speed() const { return speed_; }
    void SetSpeed(float s) { speed_ = s; }
    bool ApplyRootMotion() const { return applyRootMotion_; }
    void SetApplyRootMotion(bool v) { applyRootMotion_ = v; }
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    void Play(int stateHash, int layer = -1, float normalizedTime = 0);
    // Stops the state machine until the next Play.
    void StopPlayback() { stopped_ = true; }

    // Parameters; unknown names are ignored with a warning.
    void SetFloat(std::string_view name, float value);
    void SetFloat(int hash, float value);
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    void SetFloat(int hash, float value, float dampTime, float deltaTime);
    void SetInteger(std::string_view name, int value);
    void SetInteger(int hash, int value);
    void SetBool(std::string_view name, bool value);
    void SetBool(int hash, bool value);
    void SetTrigger(std::string_view name);
    void SetTrigger(int hash);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int hash);
    float GetFloat(std::string_view name) const;
    float GetFloat(int hash) const;
    int GetInteger(std::string_view name) const;
    int GetInteger(int hash) const;
    bool GetBool(std::string_view name) const;
    bool GetBool(int hash) const;
    const std::vector<AnimatorControllerParameter>& Parameters() const;

    // State info.
    int LayerCount() const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // Clips of the current state with their weights (a blend's children).
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;
    float ClipLength(std::string_view clipName) const;

    // Root motion of the last pass.
    Vector3 DeltaPosition() const { return deltaPosition_; }
    Quaternion DeltaRotation() const { return deltaRotation_; }
    Vector3 Velocity() const { return velocity_; }
    Vector3 RootPosition() const;
    void SetRootPosition(Vector3 p);
    Quaternion RootRotation() const;
    void SetRootRotation(Quaternion q);

    // IK goals, recorded for the IK hook and for tests.
    struct IKGoal {
        Vector3 position;
        Quaternion rotation;
        float positionWeight = 0;
        float rotationWeight = 0;
    };
    struct LookAt {
        Vector3 position;
        float weight = 0, body = 0, head = 1, eyes = 0, clamp = 0.5f;
    };
    void SetIKPosition(AvatarIKGoal g, Vector3 p) { ik_[int(g)].position = p; }
    void SetIKRotation(AvatarIKGoal g, Quaternion q) { ik_[int(g)].rotation = q; }
    void SetIKPositionWeight(AvatarIKGoal g, float w) { ik_[int(g)].positionWeight = w; }
    void SetIKRotationWeight(AvatarIKGoal g, float w) { ik_[int(g)].rotationWeight = w; }
    const IKGoal& GetIKGoal(AvatarIKGoal g) const { return ik_[int(g)]; }
    void SetIKHintPosition(AvatarIKHint h, Vector3 p) { hints_[int(h)].position = p; }
    void SetIKHintPositionWeight(AvatarIKHint h, float w) { hints_[int(h)].positionWeight = w; }
    const IKGoal& GetIKHint(AvatarIKHint h) const { return hints_[int(h)]; }
    void SetLookAtPosition(Vector3 p) { lookAt_.position = p; }
    void SetLookAtWeight(float weight, float body = 0, float head = 1, float eyes = 0, float clamp = 0.5f) {
        lookAt_.weight = weight, lookAt_.body = body, lookAt_.head = head, lookAt_.eyes = eyes, lookAt_.clamp = clamp;
    }
    const LookAt& GetLookAt() const { return lookAt_; }

    // Hooks added in code to a state of a layer.
    void AddBehaviour(std::string_view stateName, std::unique_ptr<StateMachineBehaviour> behaviour, int layer = 0);
    // The first hook of a type on any state, as the game looks them up.
    template <class T>
    T* GetBehaviour() const {
        for (auto& l : layers_)
            for (auto& s : l.behaviours)
                for (auto& b : s)
                    if (auto p = dynamic_cast<T*>(b.get())) return p;
        return nullptr;
    }

    // Scripting for tests: root motion given per pass instead of the clips',
    // and animation events fired by hand.
    void ScriptRootMotion(std::optional<Vector3> localVelocity, float turnRate = 0);
    void FireEvent(const std::string& method, const Json::Value& argument = {});

    // One step of the state machine; the animation pass calls it.
    void Step(float deltaTime);

private:
    struct Playing {
        int state = -1;
        double time = 0;  // normalised, counting on across loops
    };
    struct LayerRuntime {
        Playing current;
        Playing previous;  // the source of a transition in progress
        float transitionLeft = 0, transitionDuration = 0;
        bool entered = false;
        std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;  // per state
    };
    struct ParamValue {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;
    };
    static constexpr int kMaxBlend = 8;
    struct Weights {
        int count = 0;
        int clip[kMaxBlend];
        float weight[kMaxBlend];
    };

    int FindParam(int hash, AnimatorControllerParameterType type, std::string_view nameForWarning) const;
    int FindParamByName(std::string_view name, AnimatorControllerParameterType type) const;
    void Build();
    void BlendWeights(const AnimatorState& s, Weights& w) const;
    float StateLength(const AnimatorState& s, const Weights& w) const;
    float StateSpeed(const AnimatorState& s) const;
    AnimatorStateInfo Info(int layer, const Playing& p) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    void EnterState(int layer, int state, float normalizedTime);
    void FireEvents(const AnimatorState& s, const Weights& w, double from, double to);
    void Advance(int layer, Playing& p, float dt, bool isCurrent, Vector3& motion, float& turn, float weight);

    struct Bone {
        std::string name;
        Ref<Transform> transform;
        Vector3 position, scale;
        Quaternion rotation;
    };
    void BindBones();
    void ApplyBindPose();
    // The components of this object that take the root motion or set IK
    // goals, and the body the root motion moves, found again only when the
    // game's set of components changed: a cross-cast of every component twice
    // a pass was a crowd's largest cost, and at a crowd's size each component
    // a search reads is another read from memory.
    void FindHandlers();

    std::string controllerName_;
    std::string avatarName_;
    std::shared_ptr<Engine::Avatar> avatar_;
    std::vector<Bone> bones_;
    std::shared_ptr<AnimatorController> controller_;
    std::vector<ParamValue> params_;
    std::vector<LayerRuntime> layers_;
    float speed_ = 1;
    bool applyRootMotion_ = true;
    bool stopped_ = false;
    Vector3 deltaPosition_;
    Quaternion deltaRotation_;
    Vector3 velocity_;
    std::optional<Vector3> scriptedVelocity_;
    float scriptedTurn_ = 0;
    std::array<IKGoal, 4> ik_{};
    std::array<IKGoal, 4> hints_{};
    LookAt lookAt_;
    uint64_t handlersVersion_ = ~uint64_t{0};
    std::vector<std::pair<Component*, AnimatorMoveHandler*>> moveHandlers_;
    std::vector<std::pair<Component*, AnimatorIKHandler*>> ikHandlers_;
    Rigidbody* body_ = nullptr;
};

// The legacy clip player: named clips of given lengths played on scaled time.
class Animation : public Component {
public:
    struct Clip {
        std::string name;
        float length = 1;
        bool loop = false;
        void Fields(FieldVisitor& v) {
            v.Field("name", name);
            v.Field("length", length);
            v.Field("loop", loop);
        }
    };
    const char* KindName() const override { return "Animation"; }
    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void Update() override;

    void AddClip(Clip clip) { clips_.push_back(std::move(clip)); }
    // False when there is no such clip. The first clip when no name is given.
    bool Play(std::string_view name = {});
    // Plays the clip once even when it loops.
    bool PlayOnce(std::string_view name);
    void Stop();
    bool IsPlaying() const { return playing_ >= 0; }
    bool IsPlaying(std::string_view name) const;
    const std::vector<Clip>& Clips() const { return clips_; }

private:
    bool StartClip(std::string_view name, bool once);
    std::vector<Clip> clips_;
    bool playAutomatically_ = false;
    int playing_ = -1;
    bool once_ = false;
    double time_ = 0;
};

// Cloth is not simulated headless; its enabled flag is what the game switches.
class Cloth : public Component {
public:
    const char* KindName() const override { return "Cloth"; }
};

// Steps every enabled animator once per frame, after Update, before LateUpdate.
class AnimationSystem : public EngineSystem {
public:
    void AnimationPass(float deltaTime) override;
    void Add(Animator* a);
    void Remove(Animator* a);
    size_t Count() const { return animators_.size(); }
    static AnimationSystem& Get();

private:
    std::vector<Animator*> animators_;
};

}  // namespace Engine

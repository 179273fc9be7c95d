/*
 * Steps the animator frame by frame and checks its state machine, blending, clip events, root
 * motion, bone binding and content loading, along with the simpler clip player. Most tests share
 * one controller parsed from a JSON document, and their expected numbers follow from its clip
 * lengths, speeds and thresholds. A test sets parameters, runs frames of a fixed length and then
 * reads the state. A transition is taken at the end of a pass, so the frame that enters a state
 * leaves it at time 0 and the next one is the first to advance it. Rebind is the exception to
 * waiting for a frame: its effects are read straight after the call.
 */
#include "platform/animation.h"
#include "platform/physics.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Engine;

namespace {

const char* kSoldier = R"({
  "parameters": [ {"name": "Forward", "type": "float"}, {"name": "MoveSpeed", "type": "float", "default": 1},
                  {"name": "Shoot", "type": "trigger"}, {"name": "Dead", "type": "bool"} ],
  "clips": {
    "Idle":  {"length": 2.0},
    "Walk":  {"length": 1.0, "velocity": [0, 0, 1]},
    "Run":   {"length": 0.5, "velocity": [0, 0, 4]},
    "Shoot": {"length": 1.0, "loop": false, "events": [ {"time": 0.25, "method": "Fire"} ]},
    "Die":   {"length": 1.0, "loop": false}
  },
  "layers": [ {
    "name": "Base", "default": "Idle",
    "states": [
      {"name": "Idle", "clip": "Idle"},
      {"name": "Move", "speedParameter": "MoveSpeed",
       "blend": {"parameter": "Forward", "children": [ {"clip": "Walk", "threshold": 0}, {"clip": "Run", "threshold": 1} ]}},
      {"name": "Shooting", "clip": "Shoot", "tag": "Attack", "behaviours": ["ShotHook"]},
      {"name": "Dead", "clip": "Die"}
    ],
    "transitions": [
      {"from": "Idle", "to": "Move", "conditions": [ {"parameter": "Forward", "mode": "greater", "threshold": 0.1} ]},
      {"from": "Move", "to": "Idle", "conditions": [ {"parameter": "Forward", "mode": "less", "threshold": 0.1} ]},
      {"from": "Idle", "to": "Shooting", "conditions": [ {"parameter": "Shoot", "mode": "if"} ]},
      {"from": "Shooting", "to": "Idle", "exitTime": 1.0, "duration": 0.1},
      {"from": "Any", "to": "Dead", "conditions": [ {"parameter": "Dead", "mode": "if"} ]}
    ]
  } ]
})";

// Fires the shot once the state is far enough in, as the game's attack hooks do.
struct ShotHook : StateMachineBehaviour {
    // The hook is created through a factory by name, so the tests read its results from statics
    // instead of holding the instance.
    static inline int shots = 0;
    static inline float seenAt = 0;
    // Latches the shot for one visit to the state. Entering clears it, so a later visit can shoot
    // again; without it the count would rise on each update past the threshold.
    bool fired = false;
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { fired = false; }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& info, int) override {
        if (!fired && info.normalizedTime > 0.09f) {
            fired = true;
            ++shots;
            seenAt = info.normalizedTime;
        }
    }
};

// Stands in for a game component that a clip event calls; the counter shows whether the event
// arrived and whether it repeated.
struct FireReceiver : Component {
    int fired = 0;
    void Fire() { ++fired; }
};
// The clip's event carries just the text "Fire". This entry ties that text to the member function,
// so the two names have to match.
ENGINE_REGISTER(FireReceiver, { t.methods["Fire"] = ENGINE_METHOD(FireReceiver, Fire); });

class AnimatorTest : public TestSupport::EngineTest {
protected:
    // The base set-up comes first because the rest needs a running engine. The hook's factory is
    // registered before the controller that names it is parsed and used. The shot count is static
    // and would otherwise carry over from an earlier test. Root motion is switched off, and tests
    // about movement turn it on themselves.
    void SetUp() override {
        EngineTest::SetUp();
        StateMachineBehaviour::Register("ShotHook", [] { return std::make_unique<ShotHook>(); });
        ShotHook::shots = 0;
        controller = AnimatorController::FromJson(Json::Parse(kSoldier), "Soldier");
        go = Make("Soldier");
        receiver = go->AddComponent<FireReceiver>();
        anim = go->AddComponent<Animator>();
        anim->SetController(controller);
        anim->SetApplyRootMotion(false);
    }
    // Looks at layer 0. During a cross-fade the state being entered already counts as current, so
    // this can be true while IsInTransition is true as well.
    bool In(const char* state) { return anim->GetCurrentAnimatorStateInfo(0).IsName(state); }

    std::shared_ptr<AnimatorController> controller;
    GameObject* go = nullptr;
    FireReceiver* receiver = nullptr;
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, TransitionsFollowParametersAndExitTime) {
    Frame(0.1);
    EXPECT_TRUE(In("Idle"));
    anim->SetFloat("Forward", 0.5f);
    Frame(0.1);
    EXPECT_TRUE(In("Move"));
    // Zero lies below the 0.1 limit, so the way back to Idle opens in the next pass.
    anim->SetFloat("Forward", 0);
    Frame(0.1);
    EXPECT_TRUE(In("Idle"));

    anim->SetTrigger("Shoot");
    Frame(0.1);
    ASSERT_TRUE(In("Shooting"));
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsTag("Attack"));
    Frames(9, 0.1);  // 0.9 of the clip: no exit yet
    EXPECT_TRUE(In("Shooting"));
    // The tenth step brings Shoot to normalised time 1.0 and opens the exit. Idle becomes current
    // at once while the fade of 0.1 begins; one more frame of 0.1 s completes it.
    Frame(0.1);
    EXPECT_TRUE(In("Idle"));
    EXPECT_TRUE(anim->IsInTransition(0));
    Frame(0.1);
    EXPECT_FALSE(anim->IsInTransition(0));
}

TEST_F(AnimatorTest, TriggerIsConsumedByOneTransition) {
    anim->SetTrigger("Shoot");
    Frame(0.1);
    ASSERT_TRUE(In("Shooting"));
    // Ten frames finish the clip and the remaining ones run in Idle, where a trigger still set
    // would start a second shot.
    Frames(12, 0.1);  // back to idle; the trigger must not take it to shooting again
    EXPECT_TRUE(In("Idle"));
    EXPECT_EQ(ShotHook::shots, 1);

    // Set and reset before a pass, the trigger is gone by the time the conditions are looked at.
    anim->SetTrigger("Shoot");
    anim->ResetTrigger("Shoot");
    Frame(0.1);
    EXPECT_TRUE(In("Idle"));
}

TEST_F(AnimatorTest, ShootingHookSeesNormalisedTimePastThreshold) {
    anim->SetTrigger("Shoot");
    // The first frame enters the state at 0, the second brings it to 0.05 and the third to 0.10,
    // the first value above the hook's 0.09.
    Frame(0.05);
    Frame(0.05);
    EXPECT_EQ(ShotHook::shots, 0);
    Frame(0.05);
    EXPECT_EQ(ShotHook::shots, 1);
    EXPECT_GT(ShotHook::seenAt, 0.09f);
    EXPECT_NE(anim->GetBehaviour<ShotHook>(), nullptr);
}

TEST_F(AnimatorTest, NormalisedTimeCountsOnAcrossLoops) {
    Frames(13, 0.2);  // Idle is 2 s long: 2.6 s in
    // The whole part counts finished loops: 2.6 s / 2 s = 1.3, one full loop and 30 percent of the
    // next. Code that wants the place within the clip has to take the fraction.
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.3f, 1e-4f);
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).length, 2.f);
}

TEST_F(AnimatorTest, BlendStateSpeedAndLengthFollowParameters) {
    anim->SetFloat("Forward", 0.5f);
    Frame(0.1);
    ASSERT_TRUE(In("Move"));
    auto clips = anim->GetCurrentAnimatorClipInfo(0);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_FLOAT_EQ(clips[0].weight, 0.5f);
    // The length is the weighted mean of the blended clips: 0.5 * 1 s + 0.5 * 0.5 s = 0.75 s.
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).length, 0.75f);

    // A frame advances normalised time by 0.1 * speed / length. With Forward at 0.2 the length is
    // 0.8 * 1 + 0.2 * 0.5 = 0.9 s, and half speed gives 0.05 / 0.9. Every Forward value here stays
    // above 0.1, so the state does not fall back to Idle midway.
    struct Case {
        float forward, speed, expectedDelta;
    } cases[] = {{0.5f, 1, 0.1f / 0.75f}, {0.5f, 2, 0.2f / 0.75f}, {1, 1, 0.1f / 0.5f}, {0.2f, 0.5f, 0.05f / 0.9f}};
    for (auto c : cases) {
        anim->SetFloat("Forward", c.forward);
        anim->SetFloat("MoveSpeed", c.speed);
        // Time carries on from case to case, so the step is measured as a difference.
        float before = anim->GetCurrentAnimatorStateInfo(0).normalizedTime;
        Frame(0.1);
        EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime - before, c.expectedDelta, 1e-4f)
            << c.forward << " " << c.speed;
    }
}

TEST_F(AnimatorTest, EventsFireAtClipTimesOnce) {
    anim->SetTrigger("Shoot");
    Frame(0.1);  // enters shooting at time 0
    // Clip time goes from 0 to 0.2, short of the event at 0.25. The next frame spans 0.2 to 0.3
    // and fires it, and the five after that reach 0.8 without passing it again.
    Frame(0.2);
    EXPECT_EQ(receiver->fired, 0);
    Frame(0.1);
    EXPECT_EQ(receiver->fired, 1);
    Frames(5, 0.1);
    EXPECT_EQ(receiver->fired, 1);
}

TEST_F(AnimatorTest, OverrideClipChangesLengths) {
    auto over = std::make_shared<AnimatorOverrideController>(controller);
    AnimationClip slow{"SlowShot", 2.0f, false, {}, 0, {}};
    // The slot is named after the clip being replaced, not after the new one. A name the base
    // controller lacks is reported with false.
    EXPECT_TRUE(over->SetClip("Shoot", slow));
    EXPECT_FALSE(over->SetClip("NoSuchSlot", slow));
    anim->SetController(over);
    EXPECT_FLOAT_EQ(anim->ClipLength("SlowShot"), 2.f);
    // The override keeps its clips to itself: the base controller, which other animators may
    // share, still has the 1 s clip.
    EXPECT_FLOAT_EQ(controller->ClipLength("Shoot"), 1.f);
    anim->SetTrigger("Shoot");
    Frame(0.1);
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).length, 2.f);
    // With the original 1 s clip, the exit time would have been passed by now and the state would
    // be Idle.
    Frames(12, 0.1);  // 1.2 s: halfway through the longer clip
    EXPECT_TRUE(In("Shooting"));
}

TEST_F(AnimatorTest, RootMotionMovesTheObject) {
    anim->SetApplyRootMotion(true);
    // Root motion is in the object's own space: a yaw of 90 degrees turns the clip's forward z
    // into world x.
    go->transform().SetEulerAngles({0, 90, 0});
    anim->SetFloat("Forward", 1);
    Frame(0.1);  // transition taken at the end of this pass
    // Forward at 1 leaves Run alone in the blend, so one second at 4 units/s covers 4 units.
    Frames(10, 0.1);
    EXPECT_NEAR(go->transform().Position().x, 4.f, 1e-3f);
    EXPECT_NEAR(anim->Velocity().x, 4.f, 1e-3f);

    // Scripted motion replaces the clip's instead of adding to it: 4 - 1 * 0.25 = 3.75, where a
    // sum would have moved the object onward to 4.75.
    anim->ScriptRootMotion(Vector3{0, 0, -1});
    Frame(0.25);
    EXPECT_NEAR(go->transform().Position().x, 3.75f, 1e-3f);
}

TEST_F(AnimatorTest, RootMotionMovesARigidBody) {
    anim->SetApplyRootMotion(true);
    // Covers a dynamic body without and with gravity, and a kinematic one; root motion has to
    // carry each of them.
    struct Case {
        bool kinematic, gravity;
    } cases[] = {{false, false}, {false, true}, {true, false}};
    for (auto c : cases) {
        GameObject* body = Make("Body");
        body->transform().SetPosition({0, 10, 0});
        auto* rb = body->AddComponent<Rigidbody>();
        rb->SetIsKinematic(c.kinematic);
        rb->SetUseGravity(c.gravity);
        body->AddComponent<SphereCollider>()->SetRadius(0.5f);
        auto* a = body->AddComponent<Animator>();
        a->SetController(controller);
        // Moves forward at 2 units/s while turning 90 degrees per second. The path is a quarter
        // circle, so z ends near 2 / (pi / 2) = 1.27 instead of 2, and the limits below leave room
        // for the body's lag. Under gravity, y falls by about 9.81 / 2 = 4.9 units in the second,
        // from 10 to about 5.1.
        a->ScriptRootMotion(Vector3{0, 0, 2}, 90);
        Frames(30, 1.0 / 30);  // one second; the body follows a step behind
        Vector3 p = body->transform().Position();
        EXPECT_GT(p.z, 0.5f) << c.kinematic << c.gravity;
        EXPECT_LT(p.z, 2.f) << c.kinematic << c.gravity;
        EXPECT_NEAR(body->transform().EulerAngles().y, 90.f, 7.f) << c.kinematic << c.gravity;
        // Root motion leaves the fall to gravity.
        EXPECT_NEAR(p.y, c.gravity ? 5.1f : 10.f, c.gravity ? 0.5f : 1e-3f) << c.kinematic << c.gravity;
        // Removed at once, because the next case puts its body in the same place and the two would
        // collide.
        DestroyImmediate(body);
    }
}

TEST_F(AnimatorTest, RebindResetsParametersAndStates) {
    anim->SetFloat("Forward", 1);
    anim->SetBool("Dead", true);
    Frames(2, 0.1);
    EXPECT_TRUE(In("Dead"));
    // Everything goes back to the controller's defaults without a frame in between. Dead has to be
    // cleared too, or the next pass would leave Idle again.
    anim->Rebind();
    EXPECT_FLOAT_EQ(anim->GetFloat("Forward"), 0);
    EXPECT_FALSE(anim->GetBool("Dead"));
    EXPECT_TRUE(In("Idle"));
}

TEST_F(AnimatorTest, UnknownParametersAreIgnored) {
    // Writing to an unknown name does nothing, and reading it gives 0 rather than an error.
    anim->SetFloat("Nope", 3);
    EXPECT_FLOAT_EQ(anim->GetFloat("Nope"), 0);
    // A bool written to a float parameter is dropped, not converted to 1.
    anim->SetBool("Forward", true);  // wrong kind
    EXPECT_FLOAT_EQ(anim->GetFloat("Forward"), 0);
    // The hash of a name reaches the same parameter as the name, here with its default of 1 from
    // the document.
    EXPECT_FLOAT_EQ(anim->GetFloat(Animator::StringToHash("MoveSpeed")), 1);
}

TEST_F(AnimatorTest, DisabledAnimatorDoesNotStep) {
    anim->SetEnabled(false);
    Frames(3, 0.1);
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    anim->SetEnabled(true);
    // Idle moves on by 0.2 s / 2 s = 0.1. The 0.3 s spent disabled are not caught up, which would
    // have given 0.25.
    Frame(0.2);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f, 1e-5f);
}

TEST(AnimatorControllerTest, MalformedDocumentsNameTheProblem) {
    // A bad document throws while it is parsed, so the mistake does not wait until an animator
    // plays it. The cases are a controller without layers and a state naming a clip that is not
    // defined.
    EXPECT_THROW(AnimatorController::FromJson(Json::Parse(R"({"layers": []})"), "x"), EngineError);
    EXPECT_THROW(AnimatorController::FromJson(
                     Json::Parse(R"({"layers": [{"states": [{"name": "A", "clip": "Missing"}]}]})"), "x"),
                 EngineError);
}

}  // namespace

namespace {

// Takes over the root motion and merely records it. Because the handler leaves the transform
// alone, an object that moves anyway must have been moved by the animator. The IK callback sets
// its weights during the pass, and the test reads them back afterwards.
struct MoveAndIK : Component, AnimatorMoveHandler, AnimatorIKHandler {
    int moves = 0, iks = 0;
    Vector3 lastDelta;
    void OnAnimatorMove() override {
        ++moves;
        lastDelta = GetComponent<Animator>()->DeltaPosition();
    }
    void OnAnimatorIK(int) override {
        ++iks;
        auto* a = GetComponent<Animator>();
        a->SetLookAtWeight(0.8f, 0.1f);
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
    }
};

TEST_F(AnimatorTest, MoveHandlerTakesRootMotionAndIKGoalsAreRecorded) {
    auto* h = go->AddComponent<MoveAndIK>();
    anim->SetApplyRootMotion(true);
    anim->SetFloat("Forward", 1);
    // The handler is called in the first frame too, although Idle has no motion. The second frame
    // plays Run, and its delta is 4 * 0.1 = 0.4.
    Frames(2, 0.1);
    EXPECT_EQ(h->moves, 2);
    EXPECT_NEAR(h->lastDelta.z, 0.4f, 1e-4f);
    EXPECT_EQ(go->transform().Position(), Vector3{});  // the handler chose not to move
    EXPECT_FLOAT_EQ(anim->GetLookAt().weight, 0.8f);
    EXPECT_FLOAT_EQ(anim->GetIKGoal(AvatarIKGoal::RightHand).positionWeight, 1);
}

// The handlers are found once and kept: one added after the animator ran
// takes the motion from the next pass, one destroyed is no longer called and
// the animator moves the object itself again.
TEST_F(AnimatorTest, HandlersThatArriveOrLeaveLaterAreSeenAtTheNextPass) {
    anim->SetApplyRootMotion(true);
    anim->SetFloat("Forward", 1);
    auto z = [&] { return go->transform().Position().z; };
    Frames(1, 0.1);  // into the walk
    float before = z();
    Frames(1, 0.1);
    ASSERT_GT(anim->DeltaPosition().z, 0.01f);
    EXPECT_NEAR(z(), before + anim->DeltaPosition().z, 1e-4f);  // no handler: the animator moves it
    auto* h = go->AddComponent<MoveAndIK>();
    // The position is taken again after the handler arrives; from here on it must stand still
    // while the handler is enabled.
    before = z();
    Frames(2, 0.1);
    EXPECT_EQ(h->moves, 2);
    EXPECT_EQ(h->iks, 2);
    EXPECT_FLOAT_EQ(z(), before);
    h->SetEnabled(false);  // a disabled handler is passed over
    Frames(1, 0.1);
    EXPECT_EQ(h->moves, 2);
    EXPECT_NEAR(z(), before + anim->DeltaPosition().z, 1e-4f);
    // The disabled handler is skipped but not forgotten: enabling it again is enough for the next
    // pass to call it.
    h->SetEnabled(true);
    Frames(1, 0.1);
    EXPECT_EQ(h->moves, 3);
    Destroy(h);
    Frames(1, 0.1);  // gone at this frame's end: the next pass must not call it
    // Measured after the frame in which the handler still existed, so the comparison covers a
    // single pass without it.
    before = z();
    Frames(1, 0.1);
    EXPECT_NEAR(z(), before + anim->DeltaPosition().z, 1e-4f);
}

// The body the root motion moves is found again when one comes or goes: the
// motion becomes the body's velocity once it is there, and the object's own
// moves again once it is gone.
TEST_F(AnimatorTest, ABodyThatArrivesOrLeavesLaterTakesTheMotionFromTheNextPass) {
    anim->SetApplyRootMotion(true);
    anim->SetFloat("Forward", 1);
    auto z = [&] { return go->transform().Position().z; };
    Frames(2, 0.1);  // into the walk
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    go->AddComponent<SphereCollider>()->SetRadius(0.5f);
    Frames(2, 0.1);
    EXPECT_GT(anim->Velocity().z, 0.1f);
    // With a body present the motion is handed over as velocity, and physics does the moving; the
    // animator must not shift the transform as well.
    EXPECT_NEAR(rb->Velocity().z, anim->Velocity().z, 1e-3f);
    Destroy(rb);
    Frames(1, 0.1);  // gone at this frame's end
    // The body lived through the frame before this, so the object's own movement is measured from
    // here.
    float before = z();
    Frames(1, 0.1);
    EXPECT_NEAR(z(), before + anim->DeltaPosition().z, 1e-4f);
}

TEST_F(AnimatorTest, AnyStateTransitionsComeFirst) {
    // Idle's transition to Move holds in the same pass as the one from Any to Dead, so the outcome
    // depends on which is looked at first.
    anim->SetFloat("Forward", 1);
    anim->SetBool("Dead", true);
    Frame(0.1);
    EXPECT_TRUE(In("Dead"));
}

// Bone names map to paths below the model's root. Tail is listed here but MakeModel builds no such
// object, which gives the tests a bone, and a chain, that cannot be bound.
const char* kRig = R"({
  "bones": { "Hips": "metarig/hips", "RightUpperArm": "metarig/hips/upper_arm.R",
             "RightLowerArm": "metarig/hips/upper_arm.R/forearm.R",
             "RightHand": "metarig/hips/upper_arm.R/forearm.R/hand.R", "Tail": "metarig/tail" },
  "ikChains": { "RightArm": ["RightUpperArm", "RightLowerArm", "RightHand"], "Tail": ["Hips", "Tail"] }
})";

// A model under the animator's object, as the game's characters are built.
Transform* MakeModel(GameObject* owner, const char* name) {
    // The root's name is free because the rig's paths begin at metarig, beneath it. The hips are
    // raised to (0, 1, 0) so that a return to the bind pose can be told from a reset to zero.
    Transform* model = GameObject::Create(name, &owner->transform())->GetTransform();
    Transform* hips = GameObject::Create("hips", GameObject::Create("metarig", model)->GetTransform())->GetTransform();
    hips->SetLocalPosition({0, 1, 0});
    Transform* upper = GameObject::Create("upper_arm.R", hips)->GetTransform();
    GameObject::Create("hand.R", GameObject::Create("forearm.R", upper)->GetTransform());
    return model;
}

TEST_F(AnimatorTest, BonesBindByNameAndReturnToTheBindPose) {
    Transform* model = MakeModel(go, "Model");
    anim->SetAvatar(Avatar::FromJson(Json::Parse(kRig), "Rig"));
    ASSERT_TRUE(anim->HasAvatar());
    Transform* hips = anim->GetBoneTransform("Hips");
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips, model->Find("metarig/hips"));
    // Tail is in the rig but not in the model, and Head is not in the rig at all. Both give null,
    // so callers have to check.
    EXPECT_EQ(anim->GetBoneTransform("Tail"), nullptr);
    EXPECT_EQ(anim->GetBoneTransform("Head"), nullptr);

    // The pass writes the animated pose, which is the bind pose headless.
    hips->SetLocalPosition({3, 0, 0});
    hips->SetLocalEulerAngles({0, 90, 0});
    Frame(0.1);
    EXPECT_EQ(hips->LocalPosition(), (Vector3{0, 1, 0}));
    EXPECT_NEAR(hips->LocalRotation().w, 1.f, 1e-6f);

    // Stopped, the bones keep what the game set until a rebind.
    anim->StopPlayback();
    // The same move as before now survives a frame, since a stopped animator no longer writes the
    // bones.
    hips->SetLocalPosition({3, 0, 0});
    Frame(0.1);
    EXPECT_EQ(hips->LocalPosition(), (Vector3{3, 0, 0}));
    anim->Rebind();
    EXPECT_EQ(hips->LocalPosition(), (Vector3{0, 1, 0}));

    // A swapped model binds anew on rebind.
    model->SetParent(nullptr);
    // The old model was detached first, so the new one is what the rebind finds under the
    // animator. Bone pointers fetched earlier, such as hips, still refer to the old model and have
    // to be fetched again.
    Transform* other = MakeModel(go, "Other");
    anim->Rebind();
    EXPECT_EQ(anim->GetBoneTransform("Hips"), other->Find("metarig/hips"));
}

TEST_F(AnimatorTest, IKChainsBindToBonesByChainName) {
    Transform* model = MakeModel(go, "Model");
    anim->SetAvatar(Avatar::FromJson(Json::Parse(kRig), "Rig"));
    // The chain comes back in the order the rig lists it, from the upper arm to the hand.
    auto arm = anim->GetIKChain("RightArm");
    ASSERT_EQ(arm.size(), 3u);
    EXPECT_EQ(arm[0], model->Find("metarig/hips/upper_arm.R"));
    EXPECT_EQ(arm[2], model->Find("metarig/hips/upper_arm.R/forearm.R/hand.R"));
    // One unbound bone empties the whole chain, although Hips is there; a shortened chain could be
    // mistaken for a usable one.
    EXPECT_TRUE(anim->GetIKChain("Tail").empty());  // a bone is missing
    EXPECT_TRUE(anim->GetIKChain("LeftArm").empty());
    // A chain naming a bone the rig does not define is an error in the document and throws, unlike
    // a bone that is just absent from the model.
    EXPECT_THROW(Avatar::FromJson(Json::Parse(R"({"bones": {}, "ikChains": {"A": ["Hips"]}})"), "x"), EngineError);
}

class AnimatorContentTest : public TestSupport::EngineTest {
protected:
    // Writes a small content folder and points the runtime at it, so that Load can find files by
    // name. Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the settings are returned.
    RuntimeSettings Settings() const override {
        namespace fs = std::filesystem;
        fs::path root = fs::path(DataFolder()) / "anim_content";
        fs::create_directories(root / "animators");
        fs::create_directories(root / "settings");
        std::ofstream(root / "settings" / "world.json") << "{}";
        std::ofstream(root / "animators" / "Soldier.json") << kSoldier;
        fs::create_directories(root / "avatars");
        std::ofstream(root / "avatars" / "Rig.json") << kRig;
        RuntimeSettings s;
        s.contentFolder = root.string();
        return s;
    }
};

TEST_F(AnimatorContentTest, ControllersLoadFromContentByName) {
    auto c = AnimatorController::Load("Soldier");
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->ClipLength("Idle"), 2.f);
    // The same pointer comes back, so users of one name share one controller and a change to it
    // would reach them all.
    EXPECT_EQ(AnimatorController::Load("Soldier"), c);  // loaded once
    ExpectError("not found");
    // The file world.json does exist at that path, so null shows that a name cannot lead out of
    // the animators folder, not that the file is missing.
    EXPECT_EQ(AnimatorController::Load("../settings/world"), nullptr);
}

TEST_F(AnimatorContentTest, AvatarsLoadFromContentByName) {
    auto a = Avatar::Load("Rig");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsHuman());
    // Five counts what the document lists, Tail included; whether a bone exists in a model is
    // settled later, when an animator binds it.
    EXPECT_EQ(a->bones.size(), 5u);
    EXPECT_EQ(Avatar::Load("Rig"), a);
    ExpectError("avatar \"Nope\" not found");
    EXPECT_EQ(Avatar::Load("Nope"), nullptr);
}

TEST_F(AnimatorTest, LegacyPlayerPlaysForTheClipLength) {
    auto* player = Make("Door")->AddComponent<Animation>();
    player->AddClip({"Open", 0.5f, false});
    player->AddClip({"Spin", 0.5f, true});
    EXPECT_TRUE(player->Play("Open"));
    // Four frames reach 0.4 s of the 0.5 s clip; the fifth reaches its end and playback stops by
    // itself.
    Frames(4, 0.1);
    EXPECT_TRUE(player->IsPlaying("Open"));
    Frame(0.1);
    EXPECT_FALSE(player->IsPlaying());
    player->Play("Spin");
    // One second is twice the length of Spin, which goes on because it loops.
    Frames(10, 0.1);
    EXPECT_TRUE(player->IsPlaying());
    // PlayOnce overrides the clip's own loop flag, so Spin ends after 0.5 s.
    player->PlayOnce("Spin");
    Frames(5, 0.1);
    EXPECT_FALSE(player->IsPlaying());
}

}  // namespace

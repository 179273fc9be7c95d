/*
 * Pins down when component hooks run and in what order: on creation, activation, enabling,
 * destruction, scene loads and within a frame. Small probe components write each hook call to a
 * shared CallLog, and the tests compare the joined log with an exact string, so an extra, lost or
 * swapped call fails. Tests usually build objects, clear the log to drop the setup's entries, act,
 * and then run frames, because Start and deferred destruction wait for a frame. Other tests cover
 * handles, fixed-step timing, sibling order, cloning and the runtime's own start and end.
 */
#include <algorithm>

#include "support/engine_fixture.h"

using namespace Engine;
using TestSupport::CallLog;

namespace {

// Logs every hook with its object's name.
class Probe : public Component {
public:
    void Awake() override { CallLog::Add("Awake:" + Name()); }
    void OnEnable() override { CallLog::Add("OnEnable:" + Name()); }
    void Start() override { CallLog::Add("Start:" + Name()); }
    void FixedUpdate() override { CallLog::Add("Fixed:" + Name()); }
    void Update() override { CallLog::Add("Update:" + Name()); }
    void LateUpdate() override { CallLog::Add("Late:" + Name()); }
    void OnDisable() override { CallLog::Add("OnDisable:" + Name()); }
    void OnDestroy() override { CallLog::Add("OnDestroy:" + Name()); }
};

// Leaves out the per-frame hooks, so the log holds only life-cycle changes however many frames
// run. The hook mask test also depends on it having no Update.
class QuietProbe : public Component {
public:
    void Awake() override { CallLog::Add("Awake:" + Name()); }
    void OnEnable() override { CallLog::Add("OnEnable:" + Name()); }
    void Start() override { CallLog::Add("Start:" + Name()); }
    void OnDisable() override { CallLog::Add("OnDisable:" + Name()); }
    void OnDestroy() override { CallLog::Add("OnDestroy:" + Name()); }
};

// A second copy destroys itself inside Awake.
class Singleton : public Component {
public:
    // Static, so it outlives the objects of one test; a test using it resets it first.
    static inline Ref<Singleton> instance;
    void Awake() override {
        // A handle to a destroyed object reads as null, so this is true only while an earlier copy
        // still lives.
        if (instance) {
            Destroy(GetGameObject());
            return;
        }
        instance = this;
    }
    void Start() override { CallLog::Add("Start:" + Name()); }
    void Update() override { CallLog::Add("Update:" + Name()); }
};

// Destroys its own object while its Update is still on the stack, so the update loop must cope
// with an entry vanishing under it. Nothing of the object is touched after the call.
class SelfDestroyer : public Component {
public:
    void Update() override {
        CallLog::Add("Update:" + Name());
        DestroyImmediate(GetGameObject());
    }
};

class Thrower : public Component {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

// The scenes written as JSON below name QuietProbe as a component, which needs a registered type.
// Types added only from code, such as Singleton, do without this.
ENGINE_REGISTER(Probe);
ENGINE_REGISTER(QuietProbe);

class Lifecycle : public TestSupport::EngineTest {};

}  // namespace

// AddComponent itself runs Awake and OnEnable before it returns, while Start waits for the next
// frame.
TEST_F(Lifecycle, CreationRunsAwakeAndEnableAtOnceAndStartBeforeFirstUpdate) {
    auto* a = Make("A");
    a->AddComponent<QuietProbe>();
    EXPECT_EQ(CallLog::Joined(), "Awake:A OnEnable:A");
    Frame();
    EXPECT_EQ(CallLog::Joined(), "Awake:A OnEnable:A Start:A");
    Frame();
    EXPECT_EQ(CallLog::Joined(), "Awake:A OnEnable:A Start:A");  // Start runs once
}

TEST_F(Lifecycle, OrderOfHooksWithinAFrame) {
    Time::SetFixedDeltaTime(0.02f);
    Make("A")->AddComponent<Probe>();
    // Drops the Awake and OnEnable that AddComponent has just logged. Start comes ahead of even
    // the fixed step in the frame below, so FixedUpdate can rely on it.
    CallLog::Calls().clear();
    Frame(0.025);  // one fixed step
    EXPECT_EQ(CallLog::Joined(), "Start:A Fixed:A Update:A Late:A");
}

TEST_F(Lifecycle, ActivationTable) {
    struct Case {
        const char* name;
        std::function<void(Lifecycle&)> act;
        const char* expected;
    };
    // Each case starts from parent P with child C, both active, after one frame.
    std::vector<Case> cases = {
        {"deactivate parent: children first", [](Lifecycle&) { GameObject::Find("P")->SetActive(false); },
         "OnDisable:C OnDisable:P"},
        {"deactivate child only", [](Lifecycle&) { GameObject::Find("P/C")->SetActive(false); }, "OnDisable:C"},
        {"disable component", [](Lifecycle&) { GameObject::Find("P")->GetComponent<QuietProbe>()->SetEnabled(false); },
         "OnDisable:P"},
        {"destroy immediate: disable children first, destroy parents first",
         [](Lifecycle&) { DestroyImmediate(GameObject::Find("P")); },
         "OnDisable:C OnDisable:P OnDestroy:P OnDestroy:C"},
        {"destroy is deferred to the frame's end",
         [](Lifecycle& t) {
             Destroy(GameObject::Find("P"));
             // The marker shows that Destroy returned without running a hook: the disable and
             // destroy entries must come after it, from the frame.
             CallLog::Add("same-frame");
             t.Frame();
         },
         "same-frame OnDisable:C OnDisable:P OnDestroy:P OnDestroy:C"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = Make("P");
        p->AddComponent<QuietProbe>();
        Make("C", p->GetTransform())->AddComponent<QuietProbe>();
        Frame();
        // Setup logs Awake, OnEnable and Start for both objects; without the clear they would
        // stand in front of each expected string.
        CallLog::Calls().clear();
        c.act(*this);
        EXPECT_EQ(CallLog::Joined(), c.expected);
        if (auto* left = GameObject::Find("P")) DestroyImmediate(left);
        // The cases share one runtime, so what a case leaves must go before the next one makes its
        // own P and C. The true widens the search to inactive objects, such as those a case
        // switched off.
        if (auto* hidden = FindObjectOfType<QuietProbe>(true)) DestroyImmediate(hidden->GetGameObject());
        Frame();
    }
}

TEST_F(Lifecycle, ActivatingUnderAnInactiveParentRunsNothingUntilTheParentActivates) {
    auto* p = Make("P");
    p->SetActive(false);
    auto* c = Make("C", p->GetTransform());
    c->AddComponent<QuietProbe>();
    // Sets only the child's own flag. Hooks depend on the whole chain of parents, so nothing is
    // logged yet and ActiveInHierarchy stays false.
    c->SetActive(true);
    EXPECT_EQ(CallLog::Joined(), "");
    EXPECT_FALSE(c->ActiveInHierarchy());
    p->SetActive(true);
    EXPECT_EQ(CallLog::Joined(), "Awake:C OnEnable:C");
    // Switched off and on before any frame has run: the enable hooks repeat, but the pending Start
    // is neither lost nor doubled.
    p->SetActive(false);
    p->SetActive(true);
    Frame();
    // Awake and Start once per life; enable hooks on every activation.
    EXPECT_EQ(CallLog::Joined(), "Awake:C OnEnable:C OnDisable:C OnEnable:C Start:C");
}

TEST_F(Lifecycle, DisabledComponentGetsAwakeButNotEnableOrStart) {
    auto* go = Make("A");
    go->SetActive(false);
    // Awake follows the object's activity alone, whereas OnEnable and Start also need the
    // component to be enabled. That is why activation logs a lone Awake, and enabling later adds
    // the other two without a second Awake.
    go->AddComponent<QuietProbe>()->SetEnabled(false);
    go->SetActive(true);
    Frame();
    EXPECT_EQ(CallLog::Joined(), "Awake:A");
    go->GetComponent<QuietProbe>()->SetEnabled(true);
    Frame();
    EXPECT_EQ(CallLog::Joined(), "Awake:A OnEnable:A Start:A");
}

// Components that wait many frames to start (a disabled one, one on a
// switched-off object, as pooled copies wait) start once, in the order they
// were made, when they finally may; the rest keep waiting.
TEST_F(Lifecycle, ComponentsWaitingManyFramesStartOnceInTheirOrder) {
    auto* a = Make("A");
    a->AddComponent<QuietProbe>()->SetEnabled(false);
    auto* b = Make("B");
    b->SetActive(false);
    b->AddComponent<QuietProbe>();
    auto* c = Make("C");
    c->SetActive(false);
    c->AddComponent<QuietProbe>();
    Frames(5);
    CallLog::Calls().clear();
    // B is allowed to start before A here, and OnEnable follows that order at once. Start is put
    // off to the frame and sorted by creation, so A starts before B. C stays inactive and must log
    // nothing until its own turn.
    b->SetActive(true);
    a->GetComponent<QuietProbe>()->SetEnabled(true);
    Frames(3);
    EXPECT_EQ(CallLog::Joined(), "Awake:B OnEnable:B OnEnable:A Start:A Start:B");
    CallLog::Calls().clear();
    c->SetActive(true);
    Frame();
    EXPECT_EQ(CallLog::Joined(), "Awake:C OnEnable:C Start:C");
}

TEST_F(Lifecycle, SecondCopyDestroyingItselfInAwakeNeverStarts) {
    // Clears what an earlier run in the same process may have left, so that First is the copy that
    // claims the place.
    Singleton::instance = nullptr;
    Make("First")->AddComponent<Singleton>();
    Make("Second")->AddComponent<Singleton>();
    Frame();
    Frame();
    // Two frames give First one Start and two Updates. Second removes itself during Awake, inside
    // AddComponent, and so never reaches Start.
    EXPECT_EQ(CallLog::Joined(), "Start:First Update:First Update:First");
    EXPECT_EQ(GameObject::Find("Second"), nullptr);
}

TEST_F(Lifecycle, DestroyedThingsReadAsNullThroughEveryHandle) {
    auto* go = Make("A");
    auto* probe = go->AddComponent<QuietProbe>();
    Ref<GameObject> goRef = go;
    Ref<QuietProbe> compRef = probe;
    // The three handles differ on purpose: one to the object, one to the component by its exact
    // type, and one by its base class inside a container. Destroying the object must empty them
    // all.
    std::vector<Ref<Component>> list{Ref<Component>(probe)};
    Destroy(go);
    EXPECT_TRUE(goRef);  // still there until the frame ends
    Frame();
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(compRef == nullptr);
    EXPECT_EQ(list[0].Get(), nullptr);
}

// A list of handles is searched with the plain pointer a caller holds; the comparison must
// pick the handle's own operator on every compiler (clang once found it ambiguous).
TEST_F(Lifecycle, AHandleListIsSearchedByPlainPointer) {
    auto* probe = Make("A")->AddComponent<QuietProbe>();
    auto* other = Make("B")->AddComponent<QuietProbe>();
    std::vector<Ref<QuietProbe>> list{Ref<QuietProbe>(probe)};
    EXPECT_NE(std::find(list.begin(), list.end(), probe), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), other), list.end());
    const QuietProbe* constProbe = probe;
    EXPECT_TRUE(list[0] == constProbe);
}

// A removes itself in the middle of the update pass, and B must still get its turn in that same
// pass. The second frame shows that neither is called again.
TEST_F(Lifecycle, DestroyingDuringUpdateIsSafe) {
    Make("A")->AddComponent<SelfDestroyer>();
    Make("B")->AddComponent<SelfDestroyer>();
    Frame();
    Frame();
    EXPECT_EQ(CallLog::Joined(), "Update:A Update:B");
}

TEST_F(Lifecycle, AnExceptionInAHookIsLoggedAndTheLoopGoesOn) {
    ExpectError("boom");
    // Made before A, so its Update throws first; A's entry in the log then proves that the pass
    // went on beyond the exception.
    Make("T")->AddComponent<Thrower>();
    Make("A")->AddComponent<Probe>();
    Frame();
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Error, "boom"));
    EXPECT_NE(CallLog::Joined().find("Update:A"), std::string::npos);
}

TEST_F(Lifecycle, PauseFocusAndQuitReachActiveComponents) {
    struct App : Component {
        void OnApplicationPause(bool p) override { CallLog::Add(p ? "pause" : "resume"); }
        void OnApplicationFocus(bool f) override { CallLog::Add(f ? "focus" : "blur"); }
        void OnApplicationQuit() override { CallLog::Add("quit"); }
    };
    Make("A")->AddComponent<App>();
    auto* off = Make("Off");
    off->AddComponent<App>();
    // Off has the same component on an inactive object, so each notice must appear once rather
    // than twice, quit included.
    off->SetActive(false);
    Rt().SetApplicationPause(true);
    Rt().SetApplicationPause(false);
    Rt().SetApplicationFocus(false);
    Rt().QuitApplication();
    EXPECT_EQ(CallLog::Joined(), "pause resume blur quit");
}

// Builds its own Runtime instead of using the fixture, so the accumulator starts empty and the
// step lengths below add up exactly as traced.
TEST(FrameLoop, FixedStepsAccumulateOverUnevenFramesAndTimeScale) {
    struct Counter : Component {
        int fixed = 0;
        float seenDelta = 0;
        float seenTime = 0;
        void FixedUpdate() override {
            ++fixed;
            // Inside a fixed step DeltaTime gives the step's length, not the frame's: 0.02 here,
            // although the frame that triggers it lasts only 0.01.
            seenDelta = Time::DeltaTime();
            seenTime = Time::TimeSinceStart();
        }
    };
    Runtime rt;
    auto* c = GameObject::Create("C")->AddComponent<Counter>();
    rt.Step(0.01);  // none yet
    EXPECT_EQ(c->fixed, 0);
    rt.Step(0.01);  // 0.02 reached
    EXPECT_EQ(c->fixed, 1);
    EXPECT_FLOAT_EQ(c->seenDelta, 0.02f);
    EXPECT_FLOAT_EQ(c->seenTime, 0.02f);  // the first step reads 0.02
    rt.Step(0.07);                        // 3 more, 0.01 left over
    EXPECT_EQ(c->fixed, 4);
    // At scale zero a frame adds nothing to the accumulator, but the 0.01 already in it is kept
    // and counts in the half-speed frame that follows.
    Time::SetTimeScale(0);
    rt.Step(0.1);
    EXPECT_EQ(c->fixed, 4);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    Time::SetTimeScale(0.5f);
    rt.Step(0.06);  // 0.03 scaled + 0.01 left = 0.04
    EXPECT_EQ(c->fixed, 6);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.03f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.06f);
    Time::SetTimeScale(1);
    rt.Step(5.0);  // capped at a third of a second: 16 steps with the remainder
    // A third of a second holds 16 whole steps of 0.02 (0.3333 / 0.02 is about 16.7), which takes
    // the count from 6 to 22. The cap keeps one long stall from setting off 250 steps.
    EXPECT_EQ(c->fixed, 22);
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.0f / 3.0f, 1e-6);
}

TEST_F(Lifecycle, ObjectsMarkedToSurviveLoadsStay) {
    auto* keep = Make("Keep");
    keep->AddComponent<QuietProbe>();
    // Takes Keep out of the reach of the single load below. It is not even disabled and enabled
    // again, so it leaves no entry in the log.
    DontDestroyOnLoad(keep);
    Make("Go")->AddComponent<QuietProbe>();
    Json::Value scene =
        Json::Parse(R"({"name": "Next", "roots": [{"name": "New", "components": {"QuietProbe": {}}}]})");
    std::vector<std::string> notices;
    SceneManager::sceneUnloaded().Add([&](Scene s) { notices.push_back("unloaded:" + s.Name()); });
    SceneManager::sceneLoaded().Add([&](Scene s, LoadSceneMode) { notices.push_back("loaded:" + s.Name()); });
    CallLog::Calls().clear();
    Rt().LoadSceneFromJson(scene, "test", LoadSceneMode::Single);
    // The old scene's objects are gone before New wakes. There is no Start, because loading does
    // not run a frame.
    EXPECT_EQ(CallLog::Joined(), "OnDisable:Go OnDestroy:Go Awake:New OnEnable:New");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], "unloaded:");  // the untitled scene objects made in code live in
    EXPECT_EQ(notices[1], "loaded:Next");
    EXPECT_NE(GameObject::Find("Keep"), nullptr);
    EXPECT_EQ(GameObject::Find("Go"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Next");
    Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Third", "roots": []})"), "test", LoadSceneMode::Single);
    EXPECT_EQ(notices[2], "unloaded:Next");  // the notice still names the scene
}

// An additive load tears nothing down: the old object stays, the new root appears beside it, and
// the active scene is the same one as before.
TEST_F(Lifecycle, AdditiveLoadKeepsTheActiveScene) {
    Make("Old")->AddComponent<QuietProbe>();
    Scene before = SceneManager::GetActiveScene();
    Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Extra", "roots": [{"name": "X"}]})"), "t", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::GetActiveScene(), before);
    EXPECT_NE(GameObject::Find("Old"), nullptr);
    EXPECT_NE(GameObject::Find("X"), nullptr);
}

// The mask belongs to the type, so it can be read without a runtime or an instance. QuietProbe
// does not override Update, and its bit must therefore be clear.
TEST(HookOverride, OnlyComponentsWithAnUpdateJoinTheUpdateList) {
    EXPECT_TRUE(ComponentRegistry::TypeOf<Probe>().hooks & HookUpdate);
    EXPECT_FALSE(ComponentRegistry::TypeOf<QuietProbe>().hooks & HookUpdate);
}

TEST_F(Lifecycle, ComponentsDisabledBeforeStartWaitAcrossFramesAndStartInOrderWhenEnabled) {
    // Enabled, then disabled before their first frame: they wait for Start
    // while other components start and frames go by.
    std::vector<QuietProbe*> waiting;
    for (const char* name : {"W1", "W2", "W3"}) {
        auto* p = Make(name)->AddComponent<QuietProbe>();
        // AddComponent has already run Awake and OnEnable by now, so this takes back a Start that
        // was pending.
        p->SetEnabled(false);
        waiting.push_back(p);
    }
    Make("Now")->AddComponent<QuietProbe>();
    Frames(3);
    CallLog::Calls().clear();
    // Made after the waiting three, yet it starts in its first frame: components that may not
    // start yet do not hold up those behind them.
    Make("Later")->AddComponent<QuietProbe>();
    Frame();
    // W3 is enabled before W1, so OnEnable comes in that order, but both start in the next frame
    // by creation, W1 first. W2 is still disabled then and starts a frame later.
    waiting[2]->SetEnabled(true);
    waiting[0]->SetEnabled(true);
    Frame();
    waiting[1]->SetEnabled(true);
    Frame();
    EXPECT_EQ(CallLog::Joined(),
              "Awake:Later OnEnable:Later Start:Later OnEnable:W3 OnEnable:W1 Start:W1 Start:W3 OnEnable:W2 Start:W2");
}

namespace {

// Destroys its target (deferred) in the hook it is told to.
class Killer : public Component {
public:
    Ref<GameObject> target;
    bool inFixed = false;
    void FixedUpdate() override {
        // The handle turns null once the target is gone, which keeps later frames from destroying
        // it again.
        if (inFixed && target) Destroy(target.Get());
    }
    void Update() override {
        CallLog::Add("Update:" + Name());
        if (!inFixed && target) Destroy(target.Get());
    }
};

// Each link destroys the next one when it is destroyed itself.
class ChainLink : public Component {
public:
    Ref<GameObject> next;
    void OnDestroy() override {
        // Runs while deferred destruction is being carried out, so the next link is handled in a
        // further round of the same drain.
        if (next) Destroy(next.Get());
    }
};

// Makes a new object in its OnDestroy and destroys that one too, for ever.
class Breeder : public Component {
public:
    static inline int made = 0;
    // The switch that ends the breeding. Without it, every later destruction of a survivor would
    // make yet another object.
    static inline bool breeding = true;
    void OnDestroy() override {
        if (!breeding) return;
        ++made;
        Destroy(GameObject::Create("Bred")->AddComponent<Breeder>()->GetGameObject());
    }
};

}  // namespace

TEST_F(Lifecycle, AnObjectDestroyedByAnotherRunsTheRestOfItsFrame) {
    struct Case {
        const char* name;
        bool killerFirst;
        bool inFixed;
        const char* expected;
    };
    // The physics case first, while the fixed-step accumulator is empty; the
    // others with a step too long to be reached.
    std::vector<Case> cases = {
        {"destroyed in a physics step", true, true, "Fixed:B Update:K Update:B Late:B OnDisable:B OnDestroy:B"},
        {"destroyed by an earlier object's Update", true, false, "Update:K Update:B Late:B OnDisable:B OnDestroy:B"},
        {"destroyed by a later object's Update", false, false, "Update:B Update:K Late:B OnDisable:B OnDestroy:B"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a step of 0.02, the settling frame of 0.01 runs no fixed step and the next frame of
        // 0.02 brings the sum to 0.03, enough for exactly one. A step of 1000 is out of reach for
        // these frames.
        Time::SetFixedDeltaTime(c.inFixed ? 0.02f : 1000.0f);
        GameObject *k = nullptr, *b = nullptr;
        // Hooks run in creation order, so making K before or after B decides whether B's Update
        // comes after or before the Destroy. B finishes the frame either way.
        if (c.killerFirst) k = Make("K");
        b = Make("B");
        if (!c.killerFirst) k = Make("K");
        b->AddComponent<Probe>();
        auto* killer = k->AddComponent<Killer>();
        killer->inFixed = c.inFixed;
        Frame(0.01);  // Start, no fixed step yet
        CallLog::Calls().clear();
        // Set only after the settling frame; K would otherwise destroy B there, before the log is
        // cleared.
        killer->target = b;
        Frame(0.02);
        EXPECT_EQ(CallLog::Joined(), c.expected);
        EXPECT_EQ(GameObject::Find("B"), nullptr);
        DestroyImmediate(k);
        Frame(0.01);
    }
}

// Destroy usually lets an object finish its frame, but called from the object's own Awake or first
// OnEnable it must take effect before Start.
TEST_F(Lifecycle, DestroyInsideTheObjectsOwnCreationHooksActsAtOnce) {
    struct SelfRemover : Component {
        bool inEnable = false;
        void Awake() override {
            if (!inEnable) Destroy(this);
        }
        void OnEnable() override {
            if (inEnable) Destroy(GetGameObject());
        }
        void Start() override { CallLog::Add("Start:" + Name()); }
        void Update() override { CallLog::Add("Update:" + Name()); }
    };
    auto* inactive = Make("E");
    // AddComponent on an active object would run Awake and OnEnable before inEnable could be set,
    // so the object is switched off first.
    inactive->SetActive(false);
    inactive->AddComponent<SelfRemover>()->inEnable = true;
    inactive->SetActive(true);  // its first activation: OnEnable is a creation hook
    Make("A")->AddComponent<SelfRemover>();
    Frame();
    // Deferred destruction would have let both components log Start and Update in this frame, so
    // the empty log shows that they went earlier.
    EXPECT_EQ(CallLog::Joined(), "");
    EXPECT_EQ(GameObject::Find("E"), nullptr);
    // Destroy(this) removes the component alone. Object A is still found, while E, which destroyed
    // its whole object, is not.
    EXPECT_EQ(GameObject::Find("A")->GetComponent<SelfRemover>(), nullptr);
}

TEST_F(Lifecycle, DeferredDestructionDrainsLongChainsAndStopsARunawayWithAnError) {
    std::vector<GameObject*> chain;
    for (int i = 0; i < 40; ++i) chain.push_back(Make("L" + std::to_string(i)));
    // Only the first 39 objects get a link; the last has none and ends the chain. Destroying L0
    // destroys L1 from its OnDestroy, and so on to L39.
    for (int i = 0; i < 39; ++i) chain[i]->AddComponent<ChainLink>()->next = chain[i + 1];
    Ref<GameObject> last = chain.back();
    Destroy(chain.front());
    Frame();
    EXPECT_FALSE(last);  // 40 rounds of OnDestroy destroying more, all in this frame

    ExpectError("deferred destruction");
    Breeder::made = 0;
    Breeder::breeding = true;
    Destroy(Make("Seed")->AddComponent<Breeder>()->GetGameObject());
    Frame();
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Error, "deferred destruction"));
    // Each death makes one new object, so made counts the rounds. The exact limit is left open:
    // the test asks only for more than 16 rounds and for Frame to return.
    EXPECT_GT(Breeder::made, 16);
    int afterFirst = Breeder::made;
    Frame();  // what was left goes on in the next frame, bounded again
    EXPECT_GT(Breeder::made, afterFirst);
    // Lets the objects still left over die without making new ones when the test's runtime ends.
    Breeder::breeding = false;
}

TEST_F(Lifecycle, SingleLoadTearsTheOldSceneDownBeforeTheNewOneExists) {
    struct Watcher : Component {
        void OnDestroy() override {
            // Looks for the new object and the new scene from inside the old scene's teardown.
            // Neither suffix appears in the expected log, and the active scene is still Old.
            CallLog::Add(std::string("OnDestroy:") + Name() + (GameObject::Find("New") ? " sees-new" : "") +
                         (SceneManager::GetSceneByName("Next").IsValid() ? " sees-next" : "") +
                         " active=" + SceneManager::GetActiveScene().Name());
            // Made while its scene goes: it goes with that scene.
            GameObject::Create("Late")->AddComponent<QuietProbe>();
        }
    };
    // Replaces the untitled starting scene with a named one, so that the log can tell which scene
    // is active and which is unloaded.
    Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Old", "roots": []})"), "t", LoadSceneMode::Single);
    Make("W")->AddComponent<Watcher>();
    SceneManager::sceneUnloaded().Add([](Scene s) { CallLog::Add("unloaded:" + s.Name()); });
    SceneManager::sceneLoaded().Add([](Scene s, LoadSceneMode) { CallLog::Add("loaded:" + s.Name()); });
    CallLog::Calls().clear();
    Rt().LoadSceneFromJson(
        Json::Parse(R"({"name": "Next", "roots": [{"name": "New", "components": {"QuietProbe": {}}}]})"), "t",
        LoadSceneMode::Single);
    Frame();
    // Late goes through its whole life inside the load: it wakes when made in OnDestroy and is
    // torn down before Old is reported unloaded. It never starts, as no frame runs in between.
    // Start:New comes from the Frame call after the load.
    EXPECT_EQ(CallLog::Joined(),
              "OnDestroy:W active=Old Awake:Late OnEnable:Late OnDisable:Late OnDestroy:Late unloaded:Old "
              "Awake:New OnEnable:New loaded:Next Start:New");
    EXPECT_EQ(GameObject::Find("Late"), nullptr);
    // An object that outlived its scene would show up here with an invalid one.
    for (GameObject* go : Rt().AllObjects(true)) EXPECT_TRUE(go->GetScene().IsValid()) << go->Name();
}

// The events are reached through static functions, so listeners could outlast the runtime. One
// that captured a finished test's locals by reference, as the notice lists above do, would then be
// called with dangling references.
TEST(SceneNotices, EndWithTheRuntime) {
    {
        Runtime rt;
        SceneManager::sceneLoaded().Add([](Scene, LoadSceneMode) {});
        SceneManager::sceneUnloaded().Add([](Scene) {});
        SceneManager::activeSceneChanged().Add([](Scene, Scene) {});
        Application::urlOpened().Add([](const std::string&) {});
    }
    EXPECT_FALSE(SceneManager::sceneLoaded().HasListeners());
    EXPECT_FALSE(SceneManager::sceneUnloaded().HasListeners());
    EXPECT_FALSE(SceneManager::activeSceneChanged().HasListeners());
    EXPECT_FALSE(Application::urlOpened().HasListeners());
}

TEST_F(Lifecycle, InstantiateKeepingTheWorldPoseKeepsScaleAndPlacesBeforeAwake) {
    struct PoseProbe : Component {
        Vector3 seenPosition;
        // Records the position as Awake sees it, which shows whether the copy was placed before
        // its hooks ran or moved afterwards.
        void Awake() override { seenPosition = transform().Position(); }
    };
    auto* original = Make("O");
    original->transform().SetPosition({1, 2, 3});
    original->transform().SetLocalScale({2, 2, 2});
    original->AddComponent<PoseProbe>();
    auto* parent = Make("P");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetLocalScale({4, 1, 1});
    // The quarter turn lays the parent's stretched x axis along world z. A copy that keeps its
    // world rotation is therefore stretched by 4 along its own z, and its local scale has to make
    // up for that.
    parent->transform().SetEulerAngles({0, 90, 0});

    GameObject* kept = Instantiate(original, parent->GetTransform(), true);
    EXPECT_TRUE(Vector3::Distance(kept->transform().Position(), {1, 2, 3}) < 1e-4f);
    EXPECT_TRUE(Vector3::Distance(kept->transform().LossyScale(), {2, 2, 2}) < 1e-4f);
    EXPECT_TRUE(Vector3::Distance(kept->GetComponent<PoseProbe>()->seenPosition, {1, 2, 3}) < 1e-4f);

    GameObject* local = Instantiate(original, parent->GetTransform(), false);  // local values stay
    EXPECT_EQ(local->transform().LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(local->transform().LocalScale(), Vector3(2, 2, 2));
    // The parent scales the local (1, 2, 3) to (4, 2, 3), turns it and moves it by 10 along x.
    // That differs from the original's position, so the value must come from the copy's own Awake
    // under its new parent.
    EXPECT_TRUE(Vector3::Distance(local->GetComponent<PoseProbe>()->seenPosition,
                                  parent->transform().TransformPoint({1, 2, 3})) < 1e-4f);
}

TEST_F(Lifecycle, DisableRunsChildrenBeforeParentsAndSiblingsInOrder) {
    auto* p = Make("P");
    p->AddComponent<QuietProbe>();
    for (const char* n : {"A", "B"}) {
        auto* c = Make(n, p->GetTransform());
        c->AddComponent<QuietProbe>();
        Make(std::string(n) + "1", c->GetTransform())->AddComponent<QuietProbe>();
    }
    CallLog::Calls().clear();
    p->SetActive(false);
    // A walk that finishes each subtree before its parent. Plain reverse creation order would put
    // B1 and B ahead of A1 and A, so the two cannot be mixed up.
    EXPECT_EQ(CallLog::Joined(), "OnDisable:A1 OnDisable:A OnDisable:B1 OnDisable:B OnDisable:P");
}

TEST_F(Lifecycle, SiblingIndexOrdersRootObjectsToo) {
    auto* a = Make("A");
    auto* b = Make("B");
    auto* c = Make("C");
    EXPECT_EQ(c->transform().GetSiblingIndex(), 2);
    // A B C becomes C A B here, then C B A once A is moved to the end, which leaves B at index 1.
    c->transform().SetSiblingIndex(0);
    a->transform().SetAsLastSibling();
    std::vector<std::string> names;
    for (GameObject* go : SceneManager::GetActiveScene().GetRootGameObjects()) names.push_back(go->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
}

// A child leaving, from the front, the middle or the back, leaves its
// siblings in their order; one coming back joins at the end.
TEST_F(Lifecycle, ChildrenKeepTheirOrderAsOthersLeaveAndReturn) {
    auto* parent = Make("P");
    auto* other = Make("Q");
    for (const char* name : {"A", "B", "C", "D", "E"}) Make(name, &parent->transform());
    auto names = [&] {
        std::string out;
        for (int i = 0; i < parent->transform().ChildCount(); ++i)
            out += parent->transform().GetChild(i)->GetGameObject()->Name();
        return out;
    };
    auto child = [&](const char* name) { return parent->transform().Find(name); };
    // C leaves from the middle, E from the back and A from the front, the three places where
    // closing the gap could disturb the order.
    child("C")->SetParent(&other->transform());
    EXPECT_EQ(names(), "ABDE");
    child("E")->SetParent(nullptr);
    EXPECT_EQ(names(), "ABD");
    child("A")->SetParent(&other->transform());
    EXPECT_EQ(names(), "BD");
    // C does not get its old place between B and D back. Q keeps only A, hence the child count of
    // 1 below.
    other->transform().Find("C")->SetParent(&parent->transform());
    EXPECT_EQ(names(), "BDC");
    EXPECT_EQ(other->transform().ChildCount(), 1);
}

TEST_F(Lifecycle, HooksRunInCreationOrderWhateverTheActivationOrder) {
    // Made first, activated last; a component added to an old object runs
    // with its object, not after the objects made since.
    auto* first = Make("First");
    first->SetActive(false);
    first->AddComponent<Probe>();
    Make("Second")->AddComponent<Probe>();
    auto* third = Make("Third");
    third->AddComponent<Probe>();
    first->SetActive(true);
    Make("Fourth")->AddComponent<Probe>();
    Frame(0.01);
    CallLog::Calls().clear();
    // QuietProbe has no Update, so it must not show in the pass. Tail, added next, has to run
    // straight after Second's Probe and before Third, although Third is older than it.
    GameObject::Find("Second")->AddComponent<QuietProbe>();
    struct Tail : Component {
        void Update() override { CallLog::Add("Update:Tail" + Name()); }
    };
    GameObject::Find("Second")->AddComponent<Tail>();
    // Lets the two added components start, so that the frame compared below holds nothing but
    // updates.
    Frame(0.01);
    CallLog::Calls().clear();
    Frame(0.01);
    EXPECT_EQ(CallLog::Joined(),
              "Update:First Update:Second Update:TailSecond Update:Third Update:Fourth "
              "Late:First Late:Second Late:Third Late:Fourth");
}

TEST(RuntimeStart, AFailedStartLeavesNoRuntimeBehind) {
    RuntimeSettings bad;
    bad.contentFolder = "/nonexistent-overcity-content";
    // A constructor that throws gets no destructor call, so Runtime has to undo its own
    // registration on the way out. Otherwise Exists would stay true after the failure.
    EXPECT_THROW(Runtime{bad}, EngineError);
    EXPECT_FALSE(Runtime::Exists());
    Runtime rt;  // the next one starts
    EXPECT_TRUE(Runtime::Exists());
}

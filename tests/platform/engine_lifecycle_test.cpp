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
    static inline Ref<Singleton> instance;
    void Awake() override {
        if (instance) {
            Destroy(GetGameObject());
            return;
        }
        instance = this;
    }
    void Start() override { CallLog::Add("Start:" + Name()); }
    void Update() override { CallLog::Add("Update:" + Name()); }
};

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

ENGINE_REGISTER(Probe);
ENGINE_REGISTER(QuietProbe);

class Lifecycle : public TestSupport::EngineTest {};

}  // namespace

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
        CallLog::Calls().clear();
        c.act(*this);
        EXPECT_EQ(CallLog::Joined(), c.expected);
        if (auto* left = GameObject::Find("P")) DestroyImmediate(left);
        if (auto* hidden = FindObjectOfType<QuietProbe>(true)) DestroyImmediate(hidden->GetGameObject());
        Frame();
    }
}

TEST_F(Lifecycle, ActivatingUnderAnInactiveParentRunsNothingUntilTheParentActivates) {
    auto* p = Make("P");
    p->SetActive(false);
    auto* c = Make("C", p->GetTransform());
    c->AddComponent<QuietProbe>();
    c->SetActive(true);
    EXPECT_EQ(CallLog::Joined(), "");
    EXPECT_FALSE(c->ActiveInHierarchy());
    p->SetActive(true);
    EXPECT_EQ(CallLog::Joined(), "Awake:C OnEnable:C");
    p->SetActive(false);
    p->SetActive(true);
    Frame();
    // Awake and Start once per life; enable hooks on every activation.
    EXPECT_EQ(CallLog::Joined(), "Awake:C OnEnable:C OnDisable:C OnEnable:C Start:C");
}

TEST_F(Lifecycle, DisabledComponentGetsAwakeButNotEnableOrStart) {
    auto* go = Make("A");
    go->SetActive(false);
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
    Singleton::instance = nullptr;
    Make("First")->AddComponent<Singleton>();
    Make("Second")->AddComponent<Singleton>();
    Frame();
    Frame();
    EXPECT_EQ(CallLog::Joined(), "Start:First Update:First Update:First");
    EXPECT_EQ(GameObject::Find("Second"), nullptr);
}

TEST_F(Lifecycle, DestroyedThingsReadAsNullThroughEveryHandle) {
    auto* go = Make("A");
    auto* probe = go->AddComponent<QuietProbe>();
    Ref<GameObject> goRef = go;
    Ref<QuietProbe> compRef = probe;
    std::vector<Ref<Component>> list{Ref<Component>(probe)};
    Destroy(go);
    EXPECT_TRUE(goRef);  // still there until the frame ends
    Frame();
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(compRef == nullptr);
    EXPECT_EQ(list[0].Get(), nullptr);
}

TEST_F(Lifecycle, DestroyingDuringUpdateIsSafe) {
    Make("A")->AddComponent<SelfDestroyer>();
    Make("B")->AddComponent<SelfDestroyer>();
    Frame();
    Frame();
    EXPECT_EQ(CallLog::Joined(), "Update:A Update:B");
}

TEST_F(Lifecycle, AnExceptionInAHookIsLoggedAndTheLoopGoesOn) {
    ExpectError("boom");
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
    off->SetActive(false);
    Rt().SetApplicationPause(true);
    Rt().SetApplicationPause(false);
    Rt().SetApplicationFocus(false);
    Rt().QuitApplication();
    EXPECT_EQ(CallLog::Joined(), "pause resume blur quit");
}

TEST(FrameLoop, FixedStepsAccumulateOverUnevenFramesAndTimeScale) {
    struct Counter : Component {
        int fixed = 0;
        float seenDelta = 0;
        float seenTime = 0;
        void FixedUpdate() override {
            ++fixed;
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
    EXPECT_EQ(c->fixed, 22);
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.0f / 3.0f, 1e-6);
}

TEST_F(Lifecycle, ObjectsMarkedToSurviveLoadsStay) {
    auto* keep = Make("Keep");
    keep->AddComponent<QuietProbe>();
    DontDestroyOnLoad(keep);
    Make("Go")->AddComponent<QuietProbe>();
    Json::Value scene =
        Json::Parse(R"({"name": "Next", "roots": [{"name": "New", "components": {"QuietProbe": {}}}]})");
    std::vector<std::string> notices;
    SceneManager::sceneUnloaded().Add([&](Scene s) { notices.push_back("unloaded:" + s.Name()); });
    SceneManager::sceneLoaded().Add([&](Scene s, LoadSceneMode) { notices.push_back("loaded:" + s.Name()); });
    CallLog::Calls().clear();
    Rt().LoadSceneFromJson(scene, "test", LoadSceneMode::Single);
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

TEST_F(Lifecycle, AdditiveLoadKeepsTheActiveScene) {
    Make("Old")->AddComponent<QuietProbe>();
    Scene before = SceneManager::GetActiveScene();
    Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Extra", "roots": [{"name": "X"}]})"), "t", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::GetActiveScene(), before);
    EXPECT_NE(GameObject::Find("Old"), nullptr);
    EXPECT_NE(GameObject::Find("X"), nullptr);
}

TEST(HookOverride, OnlyComponentsWithAnUpdateJoinTheUpdateList) {
    EXPECT_TRUE(ComponentRegistry::TypeOf<Probe>().hooks & HookUpdate);
    EXPECT_FALSE(ComponentRegistry::TypeOf<QuietProbe>().hooks & HookUpdate);
}

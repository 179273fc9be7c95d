/*
 * Drives game modes through the static Manager front and through GameModeManager components, and
 * checks the order of events as one line of text. Recorder interpreters and the listeners added in
 * SetUp write into the shared CallLog; Calls() joins and empties it, so an expectation covers only
 * what was logged since the previous Calls(). A bare Calls() drops the entries of the setup before
 * the step under test.
 */
#include "quests/game_mode_manager.h"
#include "support/engine_fixture.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using TestSupport::CallLog;
using Vorlan::GameModes::GameMode;
using Vorlan::GameModes::RandomGameModeGetter;
using Vorlan::GameModes::Rule;
using Vorlan::GameModes::RuleInterpreter;

namespace {

// Writes "<op> <name>" into the call log; an action may run inside a call.
class Recorder : public RuleInterpreter {
public:
    // Run after the entry is written, so whatever a hook triggers is logged behind the call it ran
    // in.
    std::function<void()> onBegin, onProcess;
    void RuleBegin() override {
        CallLog::Add("begin " + Name());
        if (onBegin) onBegin();
    }
    void RuleProcess() override {
        CallLog::Add("process " + Name());
        if (onProcess) onProcess();
    }
    void RuleEnd() override { CallLog::Add("end " + Name()); }
    void RuleRestart() override { CallLog::Add("restart " + Name()); }
};

class GameModeTest : public TestSupport::EngineTest {
protected:
    // First, so that the members below can own assets through it.
    std::vector<std::unique_ptr<Engine::Asset>> assets_;

    void SetUp() override {
        EngineTest::SetUp();
        Manager::OnActivate().Add([] { CallLog::Add("OnActivate"); });
        Manager::OnDeactivate().Add([] { CallLog::Add("OnDeactivate"); });
        Manager::OnRestart().Add([] { CallLog::Add("OnRestart"); });
        Manager::OnFinal().Add([] { CallLog::Add("OnFinal"); });
        Manager::OnChangeGameMode().Add(
            [](GameMode* m) { CallLog::Add("OnChange " + (m ? m->Name() : std::string("none"))); });
    }

    // The raw pointer stays valid until the fixture goes: growing assets_ moves the unique_ptrs,
    // not the assets they point to.
    template <class T>
    T* Own(const std::string& name) {
        auto a = std::make_unique<T>();
        a->SetName(name);
        T* raw = a.get();
        assets_.push_back(std::move(a));
        return raw;
    }
    Recorder* Interpreter(const std::string& name) { return Own<Recorder>(name); }
    Rule* MakeRule(std::vector<RuleInterpreter*> interpreters) {
        Rule* r = Own<Rule>("rule");
        for (auto* i : interpreters) r->m_RuleInterpreters.emplace_back(i);
        return r;
    }
    GameMode* Mode(const std::string& name, std::vector<Rule*> rules) {
        GameMode* m = Own<GameMode>(name);
        for (auto* r : rules) m->m_rules.emplace_back(r);
        return m;
    }
    // The object is inactive while the component is added, so the getter is in place before the
    // component wakes. SetActive(true) then registers the manager, and whatever this triggers,
    // such as a mode taken from the getter, is logged before MakeManager returns.
    GameModeManager* MakeManager(VariableGameModeGetter* getter = nullptr) {
        Engine::GameObject* go = Make("Modes");
        go->SetActive(false);
        auto* m = go->AddComponent<GameModeManager>();
        m->m_VariableGameMode = getter;
        go->SetActive(true);
        return m;
    }
    static std::string Calls() {
        std::string s = CallLog::Joined();
        CallLog::Calls().clear();
        return s;
    }

    Recorder *x = Interpreter("X"), *y = Interpreter("Y"), *z = Interpreter("Z");
    GameMode* a = Mode("A", {MakeRule({x, y})});
    // Y is in both modes, so a change from A to B has one interpreter to keep, one to begin and
    // one to end.
    GameMode* b = Mode("B", {MakeRule({y}), MakeRule({z})});
};

// While active, only the difference between the lists is touched: from X Y to Y Z begins Z, ends X
// and leaves Y without an entry. While inactive, the change is just announced, and the later
// activation begins the whole new list.
TEST_F(GameModeTest, AModeChangeBeginsNewInterpretersBeforeDroppedOnesEnd) {
    struct Case {
        bool active;
        const char* atChange;
        const char* atActivate;
    };
    const Case cases[] = {
        {true, "begin Z end X OnChange B", ""},
        {false, "OnChange B", "begin Y begin Z OnActivate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active ? "active" : "inactive");
        GameModeManager* m = MakeManager();
        Manager::SetCurrentMod(a);
        if (c.active) Manager::Activate();
        Calls();
        Manager::SetCurrentMod(b);
        EXPECT_EQ(Calls(), c.atChange);
        Manager::Activate();
        EXPECT_EQ(Calls(), c.atActivate);
        Manager::SetCurrentMod(b);  // the same mode again: nothing
        EXPECT_EQ(Calls(), "");
        // The front is static, so an activation left over here would make the next case's manager
        // start active.
        Manager::Deactivate();
        Engine::DestroyImmediate(m->GetGameObject());
        Calls();
    }
}

// The lists X Y, null X Z and a null rule are flattened to X Y Z: nulls are dropped and the second
// X adds nothing.
TEST_F(GameModeTest, AnInterpreterListedTwiceRunsOncePerPassAtItsFirstPlace) {
    GameMode* twice = Mode("Twice", {MakeRule({x, y}), MakeRule({nullptr, x, z}), nullptr});
    EXPECT_EQ(twice->Interpreters().size(), 3u);
    GameModeManager* m = MakeManager();
    m->SetCurrentMod(twice);
    m->Activate();
    Calls();
    Frame();
    EXPECT_EQ(Calls(), "process X process Y process Z");
    Vorlan::GameModes::RunningGameMode running(twice);
    EXPECT_EQ(running.Interpreters().size(), 3u);
}

TEST_F(GameModeTest, RestartAndFinalInBothStates) {
    struct Case {
        bool active;
        void (*op)();
        const char* calls;
        bool activeAfter;
    };
    const Case cases[] = {
        {false, &Manager::Restart, "", false},  // the front ignores an inactive manager
        {true, &Manager::Restart, "restart X restart Y OnRestart", true},
        {false, &Manager::Final, "", false},
        {true, &Manager::Final, "OnFinal", true},
    };
    for (const auto& c : cases) {
        GameModeManager* m = MakeManager();
        m->SetCurrentMod(a);
        if (c.active) m->Activate();
        Calls();
        c.op();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(m->IsActivated(), c.activeAfter);
        Frame();  // interpreters run on after a final
        EXPECT_EQ(Calls(), c.activeAfter ? "process X process Y" : "");
        m->Deactivate();
        Engine::DestroyImmediate(m->GetGameObject());
        Calls();
    }
    // The manager itself activates on a restart while inactive.
    GameModeManager* m = MakeManager();
    m->SetCurrentMod(a);
    Calls();
    m->Restart();
    EXPECT_EQ(Calls(), "begin X begin Y OnActivate OnRestart");
    m->Final();
    EXPECT_EQ(Calls(), "OnFinal");
}

// Without a manager the front keeps the request to activate, and the next manager to register
// takes it over. The remembered mode does not survive the registration: the getter's choice A wins
// over B.
TEST_F(GameModeTest, ActivationBeforeAnyManagerIsHonouredAtRegistration) {
    Manager::SetCurrentMod(b);  // remembered, but not returned without a manager
    EXPECT_EQ(Manager::CurrentMod(), nullptr);
    Manager::Activate();
    EXPECT_TRUE(Manager::IsActivated());
    Calls();
    auto* getter = Own<VariableGameModeGetter>("Getter");
    getter->m_Mode = a;
    GameModeManager* m = MakeManager(getter);
    // Activated with an empty list, the remembered mode replaced by an empty
    // one, then the getter's mode begins.
    EXPECT_EQ(Calls(), "OnActivate OnChange none begin X begin Y OnChange A");
    EXPECT_TRUE(m->IsActivated());
    EXPECT_EQ(Manager::CurrentMod(), a);
}

// The front passes its activation on to the newest manager, but not its mode. No end entry for X
// or Y appears, so the takeover does not stop the first manager's interpreters.
TEST_F(GameModeTest, AReplacingManagerIsActivatedWithoutASecondAnnouncement) {
    GameModeManager* first = MakeManager();
    Manager::SetCurrentMod(a);
    Manager::Activate();
    Calls();
    GameModeManager* second = MakeManager();
    EXPECT_TRUE(second->IsActivated());
    EXPECT_EQ(Calls(), "OnChange none");
    // The first one is no longer heard; the second one is.
    first->Final();
    EXPECT_EQ(Calls(), "");
    second->SetCurrentMod(b);
    EXPECT_EQ(Calls(), "begin Y begin Z OnChange B");
    second->Deactivate();
    EXPECT_EQ(Calls(), "end Y end Z OnDeactivate");
    second->Activate();
    EXPECT_EQ(Calls(), "begin Y begin Z OnActivate");
}

// An excluded manager still drives its own interpreters, so their begin, restart and end entries
// stay, but none of the front's events fires for it.
TEST_F(GameModeTest, AfterExcludeTheOldManagerIsNotHeard) {
    GameModeManager* m = MakeManager();
    m->SetCurrentMod(a);
    Manager::Exclude(m);
    Calls();
    m->Activate();
    m->Restart();
    m->Final();
    m->Deactivate();
    EXPECT_EQ(Calls(), "begin X begin Y restart X restart Y end X end Y");
    EXPECT_EQ(Manager::CurrentMod(), nullptr);
    Manager::Restart();  // nothing registered: ignored
    EXPECT_FALSE(Manager::IsActivated());
}

// Destroying an active manager works like a deactivation: the interpreters end first, then it is
// announced. Activating afterwards finds no manager and announces nothing.
TEST_F(GameModeTest, ADestroyedManagerEndsItsRunAndNoLongerFollowsItsGetter) {
    auto* getter = Own<VariableGameModeGetter>("Getter");
    getter->m_Mode = a;
    GameModeManager* m = MakeManager(getter);
    m->Activate();
    Calls();
    Engine::DestroyImmediate(m->GetGameObject());
    EXPECT_EQ(Calls(), "end X end Y OnDeactivate");
    getter->SetGameMode(b);  // a later choice in another scene reaches no dead manager
    EXPECT_EQ(Calls(), "");
    EXPECT_FALSE(Manager::IsActivated());
    Manager::Activate();
    EXPECT_EQ(Calls(), "");
}

// The flag is set before the interpreters begin, and an exception from one passes through to the
// caller. The manager thus counts as activated although Y did not begin.
TEST_F(GameModeTest, AnExceptionEndsThePassAfterTheFlagChanged) {
    x->onBegin = [] { throw std::runtime_error("broken rule"); };
    GameModeManager* m = MakeManager();
    m->SetCurrentMod(a);
    Calls();
    EXPECT_THROW(m->Activate(), std::runtime_error);
    EXPECT_EQ(Calls(), "begin X");  // Y not begun, no announcement
    EXPECT_TRUE(m->IsActivated());
}

// X's hook switches to B in the middle of the pass over X Y. The change takes effect at once, so Z
// begins and X ends inside X's call, yet the pass goes on to Y from the old list. Z is first
// processed in the next frame.
TEST_F(GameModeTest, AModeChangeInsideAPassWalksTheListAsItWas) {
    x->onProcess = [this] { Manager::SetCurrentMod(b); };
    GameModeManager* m = MakeManager();
    m->SetCurrentMod(a);
    m->Activate();
    Calls();
    Frame();
    EXPECT_EQ(Calls(), "process X begin Z end X OnChange B process Y");
    Frame();
    EXPECT_EQ(Calls(), "process Y process Z");
}

TEST_F(GameModeTest, RandomGetterDrawsFromItsListAndGivesNoneFromAnEmptyOne) {
    auto* random = Own<RandomGameModeGetter>("Random");
    EXPECT_EQ(random->GetGameMode(), nullptr);
    random->m_Modes = {a, b};
    bool sawA = false, sawB = false;
    // If both modes are equally likely, 64 draws miss one of them with a chance of 2 in 2^64.
    for (int i = 0; i < 64; ++i) {
        GameMode* m = random->GetGameMode();
        sawA |= m == a;
        sawB |= m == b;
        ASSERT_TRUE(m == a || m == b);
    }
    EXPECT_TRUE(sawA && sawB);
}

TEST_F(GameModeTest, ASetterChoosesThroughTheSharedGetter) {
    auto* getter = Own<VariableGameModeGetter>("Getter");
    GameModeManager* m = MakeManager(getter);
    auto* setter = Make("Button")->AddComponent<Vorlan::GameModes::SingleGameModeSetter>();
    setter->m_ModeGetter = getter;
    setter->m_SettableGameMode = b;
    Calls();
    // The choice goes from the setter into the getter and from there to the manager, which is
    // inactive and so only announces it.
    ASSERT_TRUE(setter->CallMethod("SetGameMod"));
    EXPECT_EQ(m->CurrentMod(), b);
    EXPECT_EQ(Calls(), "OnChange B");
}

}  // namespace

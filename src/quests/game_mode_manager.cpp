/*
 * Runs the interpreters of a scene's current game mode and puts a static front before the scene's
 * manager. The component joins the front in Awake, follows its getter's mode and hands begin,
 * per-frame, restart and end calls to the interpreters in its flattened list. The front listens to
 * the registered manager's events, remembers activation and mode in one shared state, and raises
 * its own events in turn, so its listeners need not subscribe again when managers change.
 */
#include "quests/game_mode_manager.h"

#include <algorithm>

using Vorlan::GameModes::GameMode;
using Vorlan::GameModes::IGameModeManager;
using Vorlan::GameModes::RuleInterpreter;

ENGINE_REGISTER(VariableGameModeGetter);
ENGINE_REGISTER(GameModeManager);

// ---------------------------------------------------------------- getter

void VariableGameModeGetter::SetGameMode(GameMode* mode) {
    // Stored before the event, so a listener that reads the getter sees the new mode. The event is
    // raised for an unchanged mode too.
    m_Mode = mode;
    ChangeGameMode.Raise(mode);
}

// ---------------------------------------------------------------- manager

namespace {
bool Holds(const std::vector<Engine::Ref<RuleInterpreter>>& list, const RuleInterpreter* interpreter) {
    return std::find(list.begin(), list.end(), interpreter) != list.end();
}
}  // namespace

void GameModeManager::Awake() {
    // Joined first, so that the front already hears the mode change below. If this activates the
    // manager while its interpreter list is still empty, SetCurrentMod then begins each
    // interpreter of the new mode.
    Manager::Include(this);
    if (VariableGameModeGetter* getter = m_VariableGameMode.Get()) {
        getter->ChangeGameMode.Add(this, &GameModeManager::ChangeGameMOde);
        // Kept apart from the field, so OnDestroy leaves the getter that was joined even if
        // m_VariableGameMode has changed since.
        subscribedGetter_ = getter;
        SetCurrentMod(getter->GetGameMode());
    }
}

void GameModeManager::Update() {
    if (m_activated && m_CurrentGameMode) Pass(&RuleInterpreter::RuleProcess);
}

void GameModeManager::OnDestroy() {
    // The getter is a shared asset that outlives the scene: a later
    // SetGameMode must not reach this manager.
    if (VariableGameModeGetter* getter = subscribedGetter_.Get())
        getter->ChangeGameMode.Remove(this, &GameModeManager::ChangeGameMOde);
    subscribedGetter_.Reset();
    // Done before Exclude, so that the front still hears a registered manager's deactivation and
    // clears its flag; otherwise it would activate the next manager included.
    if (m_activated) Deactivate();
    Manager::Exclude(this);
}

// While active, only the interpreters that differ are told: going from [a, b] to [b, c] begins c,
// then ends a, and b runs on untouched. A null mode empties the list, so those that ran are ended.
void GameModeManager::SetCurrentMod(GameMode* value) {
    if (value == m_CurrentGameMode.Get()) return;
    std::vector<Engine::Ref<RuleInterpreter>> previous;
    if (m_activated) previous = ValidateRuleInterpreters;
    ValidateRuleInterpreters.clear();
    if (value) Vorlan::GameModes::AppendInterpreters(*value, ValidateRuleInterpreters);
    if (m_activated) {
        // Both walks go over copies: an interpreter may change the mode again.
        std::vector<Engine::Ref<RuleInterpreter>> current = ValidateRuleInterpreters;
        for (const auto& ref : current)
            if (RuleInterpreter* interpreter = ref.Get(); interpreter && !Holds(previous, interpreter))
                interpreter->RuleBegin();
        for (const auto& ref : previous)
            if (RuleInterpreter* interpreter = ref.Get(); interpreter && !Holds(current, interpreter))
                interpreter->RuleEnd();
    }
    m_CurrentGameMode = value;
    onChangeGameMode_.Raise(value);
}

// Each nesting level has its own buffer, so an interpreter that changes the mode or starts another
// pass leaves the snapshot being walked intact. The buffers are held by pointer because growing
// passBuffers_ in a nested pass would otherwise move the vector an outer loop iterates.
void GameModeManager::Pass(void (RuleInterpreter::*op)()) {
    if (passDepth_ == passBuffers_.size())
        passBuffers_.push_back(std::make_unique<std::vector<Engine::Ref<RuleInterpreter>>>());
    std::vector<Engine::Ref<RuleInterpreter>>& snapshot = *passBuffers_[passDepth_];
    snapshot.assign(ValidateRuleInterpreters.begin(), ValidateRuleInterpreters.end());
    // The destructor lowers the depth after an exception too, so the next pass finds its proper
    // buffer.
    struct Depth {
        size_t& depth;
        explicit Depth(size_t& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(passDepth_);
    // An exception from an interpreter ends the pass here and reaches the caller.
    for (const auto& ref : snapshot)
        if (RuleInterpreter* interpreter = ref.Get()) (interpreter->*op)();
}

void GameModeManager::Activate() {
    if (m_activated) return;
    // Set before the pass, so an Activate call from inside RuleBegin returns at once instead of
    // recursing.
    m_activated = true;
    Pass(&RuleInterpreter::RuleBegin);
    onActivate_.Raise();
}

void GameModeManager::Deactivate() {
    if (!m_activated) return;
    m_activated = false;
    Pass(&RuleInterpreter::RuleEnd);
    onDeactivate_.Raise();
}

void GameModeManager::Restart() {
    // An inactive manager is activated instead, and its listeners get the activate event followed
    // by the restart event.
    if (m_activated)
        Pass(&RuleInterpreter::RuleRestart);
    else
        Activate();
    onRestart_.Raise();
}

void GameModeManager::Final() {
    // Only an announcement: no interpreter is called and the active flag is not touched.
    if (m_activated) onFinal_.Raise();
}

// ---------------------------------------------------------------- static front

namespace {

struct FrontState {
    IGameModeManager* manager = nullptr;
    // A manager that is a scene component reads as gone once destroyed, even
    // if it never excluded itself.
    Engine::Ref<Engine::Object> managerObject;
    bool managerIsObject = false;
    bool activated = false;
    Engine::Ref<GameMode> mode;
    Engine::ListenerId activateId = 0, deactivateId = 0, restartId = 0, finalId = 0, changeId = 0;
};

struct FrontEvents {
    Engine::Event<> onActivate, onDeactivate, onRestart, onFinal;
    Engine::Event<GameMode*> onChangeGameMode;
};

FrontState& State() {
    static FrontState state;
    return state;
}

FrontEvents& Events() {
    static FrontEvents events;
    return events;
}

const bool resetRegistered = (Engine::Runtime::AddResetHook([] {
                                  State() = FrontState{};
                                  FrontEvents& e = Events();
                                  e.onActivate.Clear();
                                  e.onDeactivate.Clear();
                                  e.onRestart.Clear();
                                  e.onFinal.Clear();
                                  e.onChangeGameMode.Clear();
                              }),
                              true);

IGameModeManager* Registered() {
    FrontState& s = State();
    if (!s.manager) return nullptr;
    // The raw pointer of a destroyed component dangles, so the reference is checked first. A
    // manager that is no engine object has no such check and must call Exclude before it dies.
    if (s.managerIsObject && !s.managerObject) {
        s.manager = nullptr;
        return nullptr;
    }
    return s.manager;
}

void Unsubscribe(IGameModeManager& m) {
    FrontState& s = State();
    m.OnActivate().Remove(s.activateId);
    m.OnChangeGameMode().Remove(s.changeId);
    m.OnDeactivate().Remove(s.deactivateId);
    m.OnRestart().Remove(s.restartId);
    m.OnFinal().Remove(s.finalId);
    s.activateId = s.changeId = s.deactivateId = s.restartId = s.finalId = 0;
}

}  // namespace

GameMode* Manager::CurrentMod() {
    IGameModeManager* m = Registered();
    return m ? m->CurrentMod() : nullptr;
}

void Manager::SetCurrentMod(GameMode* value) {
    State().mode = value;
    if (IGameModeManager* m = Registered()) m->SetCurrentMod(value);
}

bool Manager::IsActivated() {
    IGameModeManager* m = Registered();
    return m ? m->IsActivated() : State().activated;
}

void Manager::Activate() {
    // With no manager registered the flag alone is kept, and Include activates the next manager
    // from it.
    State().activated = true;
    if (IGameModeManager* m = Registered(); m && !m->IsActivated()) m->Activate();
}

void Manager::Deactivate() {
    State().activated = false;
    if (IGameModeManager* m = Registered(); m && m->IsActivated()) m->Deactivate();
}

void Manager::Restart() {
    if (IGameModeManager* m = Registered(); m && m->IsActivated()) m->Restart();
}

void Manager::Final() {
    if (IGameModeManager* m = Registered(); m && m->IsActivated()) m->Final();
}

void Manager::Include(IGameModeManager* manager) {
    FrontState& s = State();
    IGameModeManager* previous = Registered();
    if (previous) {
        Unsubscribe(*previous);
        // Taken from the outgoing manager, so its replacement starts active if it was, and a mode
        // change is announced only when their modes differ.
        s.activated = previous->IsActivated();
        s.mode = previous->CurrentMod();
    }
    s.manager = manager;
    s.managerObject = dynamic_cast<Engine::Object*>(manager);
    s.managerIsObject = s.managerObject.Get() != nullptr;
    if (!manager) return;
    // A first manager is subscribed before it is activated, so an activation requested earlier is
    // announced now.
    if (!previous) s.activateId = manager->OnActivate().Add([] { OnActivateInvoke(); });
    if (s.activated) manager->Activate();
    // A manager that replaces another is activated without a second announcement.
    if (previous) s.activateId = manager->OnActivate().Add([] { OnActivateInvoke(); });
    s.changeId = manager->OnChangeGameMode().Add([](GameMode* mode) { OnChangeGameModeInvoke(mode); });
    s.deactivateId = manager->OnDeactivate().Add([] { OnDeactivateInvoke(); });
    s.restartId = manager->OnRestart().Add([] { OnRestartInvoke(); });
    s.finalId = manager->OnFinal().Add([] { OnFinalInvoke(); });
    if (s.mode.Get() != manager->CurrentMod()) OnChangeGameModeInvoke(manager->CurrentMod());
}

void Manager::Exclude(IGameModeManager* manager) {
    FrontState& s = State();
    // A late call from a manager already replaced must not detach its successor.
    if (!manager || manager != s.manager) return;
    Unsubscribe(*manager);
    s.manager = nullptr;
    s.managerObject.Reset();
    s.managerIsObject = false;
}

Engine::Event<>& Manager::OnActivate() { return Events().onActivate; }
Engine::Event<>& Manager::OnDeactivate() { return Events().onDeactivate; }
Engine::Event<>& Manager::OnRestart() { return Events().onRestart; }
Engine::Event<>& Manager::OnFinal() { return Events().onFinal; }
Engine::Event<GameMode*>& Manager::OnChangeGameMode() { return Events().onChangeGameMode; }

void Manager::OnActivateInvoke() {
    State().activated = true;
    Events().onActivate.Raise();
}

void Manager::OnDeactivateInvoke() {
    State().activated = false;
    Events().onDeactivate.Raise();
}

void Manager::OnRestartInvoke() { Events().onRestart.Raise(); }
void Manager::OnFinalInvoke() { Events().onFinal.Raise(); }

void Manager::OnChangeGameModeInvoke(GameMode* mode) {
    State().mode = mode;
    Events().onChangeGameMode.Raise(mode);
}

// ---------------------------------------------------------------- setters

namespace Vorlan::GameModes {

ENGINE_REGISTER(SingleGameModeSetter, { t.methods["SetGameMod"] = ENGINE_METHOD(SingleGameModeSetter, SetGameMod); });

void SingleGameModeSetter::SetGameMod() {
    // Without a getter nothing happens; an empty mode slot is still passed on as null.
    if (VariableGameModeGetter* getter = m_ModeGetter.Get()) getter->SetGameMode(m_SettableGameMode.Get());
}

}  // namespace Vorlan::GameModes

/*
 * Measures a survival run and counts arena waves, and turns each into a best result and a
 * leaderboard. When a run stops or a wave count is saved, the number is offered to that mode's
 * PlayerInfo, the table is rebuilt from its seed lines plus the player's best, and the new table
 * is published through PlayerInfo::SetCurrentTable. The clock, the wave number and the tables sit
 * in one process-wide State that a reset hook restores to its defaults. InitTable has to come
 * first for a rebuild to have seed lines.
 */
#include "quests/survival_timer.h"

#include "quests/game_mode_manager.h"

#include <cmath>

namespace Vorlan::GameModes {

ENGINE_REGISTER(SurvivalTimerInterpreter);

namespace {
// A seed table and the table shown, kept apart.
struct Tables {
    std::shared_ptr<ResultTable> current;
    // Holds the lines without the player's own, so each rebuild starts from the same lines and no
    // earlier result of the player piles up.
    std::shared_ptr<ResultTable> seed;
};

struct State {
    float startedTime = 0;
    bool isStarted = false;
    // One below the first wave, so the first Next() yields 0.
    int wave = -1;
    Tables survival;
    Tables waves;
};
State& S() {
    static State state;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { state = State{}; }), true);
    (void)resetRegistered;
    return state;
}

Engine::Event<>& ResetEvent(Engine::Event<>& event) {
    Engine::Runtime::AddResetHook([&event] { event.Clear(); });
    return event;
}

PlayerInfo& ResetInfo(PlayerInfo& info) {
    Engine::Runtime::AddResetHook([&info] { info.OnValueUpdate.Clear(); });
    return info;
}

std::shared_ptr<ResultTable> CopyOf(const ResultTable& table) {
    return std::make_shared<ResultTable>(table.ResultLines(), table.IsInvers());
}

bool SetTableOf(Tables& tables, std::shared_ptr<ResultTable> table) {
    // Compares the pointers, not the lines: setting the table already shown changes nothing and
    // lets the caller skip the event.
    if (table == tables.current) return false;
    tables.current = std::move(table);
    return true;
}

void AddPlayerLine(ResultTable& table, const PlayerInfo& info) {
    table.Add(ResultLine(PlayerInfo::PlayerName(), info.Value()));
}
}  // namespace

// ---------------------------------------------------------------- survival

PlayerInfo& SurvivalTimer::SurvivalPlayerInfo() {
    static PlayerInfo info(SurvivalResultKey, SurvivalDefaultValue);
    static PlayerInfo& registered = ResetInfo(info);
    return registered;
}

float& SurvivalTimer::StartedTime() { return S().startedTime; }
bool& SurvivalTimer::IsStarted() { return S().isStarted; }

float SurvivalTimer::CurrentTime() { return IsStarted() ? Engine::Time::TimeSinceStart() - StartedTime() : 0.0f; }

int SurvivalTimer::CurrentTimeToInt() {
    float now = Engine::Time::TimeSinceStart();
    if (!IsStarted() || now <= StartedTime()) return 0;
    return static_cast<int>(std::floor(now - StartedTime()));
}

void SurvivalTimer::Start() {
    StartedTime() = Engine::Time::TimeSinceStart();
    IsStarted() = true;
}

float SurvivalTimer::Stop() {
    if (!IsStarted()) return 0;
    // Cleared before scoring, so a second stop of the same run, such as RuleEnd after the final
    // event, returns 0 and scores nothing.
    IsStarted() = false;
    float t = Engine::Time::TimeSinceStart() - StartedTime();
    if (t > 0) ResultHandler(t);
    return t;
}

void SurvivalTimer::ResultHandler(float t) {
    // A run of 75.9 seconds is offered as 75; false means a higher result is better.
    SurvivalPlayerInfo().CheckResult(std::floor(t), false);
    UpdateTable();
    // Published after the rebuild, because UpdateTable replaces the current table with a new
    // object when there is a seed.
    PlayerInfo::SetCurrentTable(S().survival.current);
}

void SurvivalTimer::UpdateTable() {
    Tables& tables = S().survival;
    // Starting over from the seed keeps one player line: after bests of 50 and then 75, only 75 is
    // added, not both.
    if (tables.seed) tables.current = CopyOf(*tables.seed);
    if (!tables.current) return;
    AddPlayerLine(*tables.current, SurvivalPlayerInfo());
    OnTableUpdate().Raise();
}

ResultTable* SurvivalTimer::Table() { return S().survival.current.get(); }

void SurvivalTimer::SetTable(std::shared_ptr<ResultTable> table) {
    if (SetTableOf(S().survival, std::move(table))) OnTableUpdate().Raise();
}

std::shared_ptr<ResultTable> SurvivalTimer::InitTable(std::shared_ptr<ResultTable> table) {
    if (!table) return nullptr;
    S().survival.seed = CopyOf(*table);
    SetTable(table);
    return table;
}

void SurvivalTimer::Clear() {
    SurvivalPlayerInfo().Clear();
    // A new copy is a different pointer, so SetTable raises the event, and lines added later do
    // not reach the seed.
    if (S().survival.seed) SetTable(CopyOf(*S().survival.seed));
}

Engine::Event<>& SurvivalTimer::OnTableUpdate() {
    static Engine::Event<> event;
    static Engine::Event<>& registered = ResetEvent(event);
    return registered;
}

void SurvivalTimerInterpreter::RuleBegin() {
    Manager::OnFinal().Add(this, &SurvivalTimerInterpreter::StopTimer);
    SurvivalTimer::Start();
}

void SurvivalTimerInterpreter::RuleRestart() {
    SurvivalTimer::Stop();
    SurvivalTimer::Start();
}

void SurvivalTimerInterpreter::RuleEnd() { SurvivalTimer::Stop(); }

void SurvivalTimerInterpreter::StopTimer() { SurvivalTimer::Stop(); }

// ---------------------------------------------------------------- waves

PlayerInfo& ArenaWave::WavePlayerInfo() {
    static PlayerInfo info(WaveResultKey, WaveDefaultValue);
    static PlayerInfo& registered = ResetInfo(info);
    return registered;
}

int ArenaWave::Number() { return S().wave; }

Engine::Event<int>& ArenaWave::OnNumberUpdate() {
    static Engine::Event<int> event;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)resetRegistered;
    return event;
}

void ArenaWave::Reset() {
    S().wave = -1;
    OnNumberUpdate().Raise(S().wave);
}

void ArenaWave::Next() {
    ++S().wave;
    OnNumberUpdate().Raise(S().wave);
}

ResultTable* ArenaWave::Table() { return S().waves.current.get(); }

void ArenaWave::SetTable(std::shared_ptr<ResultTable> table) {
    if (SetTableOf(S().waves, std::move(table))) OnTableUpdate().Raise();
}

std::shared_ptr<ResultTable> ArenaWave::InitTable(std::shared_ptr<ResultTable> table) {
    if (!table) return nullptr;
    S().waves.seed = CopyOf(*table);
    // Added after the seed is copied; the other way round the seed would hold the player's line
    // and every rebuild would add a second one.
    AddPlayerLine(*table, WavePlayerInfo());
    SetTable(table);
    return table;
}

void ArenaWave::Clear() {
    WavePlayerInfo().Clear();
    if (S().waves.seed) SetTable(CopyOf(*S().waves.seed));
}

void ArenaWave::SaveCurrentValue() {
    // Waves count from 0, so saving during the fourth wave offers 3.
    WavePlayerInfo().CheckResult(static_cast<float>(Number()), false);
    UpdateTable();
    PlayerInfo::SetCurrentTable(S().waves.current);
}

void ArenaWave::UpdateTable() {
    Tables& tables = S().waves;
    if (tables.seed) tables.current = CopyOf(*tables.seed);
    if (!tables.current) return;
    AddPlayerLine(*tables.current, WavePlayerInfo());
    OnTableUpdate().Raise();
}

Engine::Event<>& ArenaWave::OnTableUpdate() {
    static Engine::Event<> event;
    static Engine::Event<>& registered = ResetEvent(event);
    return registered;
}

}  // namespace Vorlan::GameModes

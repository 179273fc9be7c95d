/*
 * Keeps bounded tables of results and the player's best and last result. A table stays sorted by
 * rising result, and its inverse flag decides whether low or high results survive when it is full.
 * One table at a time is current: PlayerInfo listens to it and passes its changes on as
 * OnTableUpdate, so a display needs only that event. The interpreters choose the current table
 * when a rule begins or their component is enabled. The shared state and static events are cleared
 * by the engine's reset hooks.
 */
#include "quests/result_table.h"

#include "core/persistant_data.h"
#include "platform/log.h"
#include "quests/survival_timer.h"

#include <algorithm>

namespace Vorlan::GameModes {

ENGINE_REGISTER(ResultTableObject);
ENGINE_REGISTER(SurvivalResultTableInterpreter);
ENGINE_REGISTER(WaveResultTableInterpreter);

using Game::GlobalComponent::PersistantData;

const ResultLineComparer ResultLineComparer::Instance{};

// ---------------------------------------------------------------- table

ResultTable::ResultTable(int maxCount, std::vector<ResultLine> lines, bool invers)
    : m_MaxCount(maxCount), m_Invers(invers), m_ResultLines(std::move(lines)) {
    // The sort must come first, since Trim cuts by position and SearchPosition relies on the
    // order. Being stable, it keeps equal results in the order given.
    std::stable_sort(m_ResultLines.begin(), m_ResultLines.end(), ResultLineComparer::Instance);
    Trim();
}

ResultTable::ResultTable(std::vector<ResultLine> lines, bool invers)
    : m_MaxCount(static_cast<int>(lines.size())), m_Invers(invers), m_ResultLines(std::move(lines)) {
    std::stable_sort(m_ResultLines.begin(), m_ResultLines.end(), ResultLineComparer::Instance);
}

// Cuts the worse end. With room for 3 and results 10, 20, 30, 40, 50, an inverse table keeps 10,
// 20, 30 and a normal one keeps 30, 40, 50. A negative maximum counts as 0.
void ResultTable::Trim() {
    size_t keep = static_cast<size_t>(std::max(m_MaxCount, 0));
    if (m_ResultLines.size() <= keep) return;
    size_t surplus = m_ResultLines.size() - keep;
    if (m_Invers)
        m_ResultLines.erase(m_ResultLines.begin() + static_cast<long>(keep), m_ResultLines.end());
    else
        m_ResultLines.erase(m_ResultLines.begin(), m_ResultLines.begin() + static_cast<long>(surplus));
}

// Binary search for the insertion index. For 25 in 10, 20, 30 it tests 20, then 30, and returns 2,
// just before 30. An equal result returns its own index, so a new line goes in front of it.
size_t ResultTable::SearchPosition(float value) const {
    long lo = 0, hi = static_cast<long>(m_ResultLines.size()) - 1;
    while (lo <= hi) {
        long mid = lo + (hi - lo) / 2;
        float at = m_ResultLines[static_cast<size_t>(mid)].Result;
        if (at == value) return static_cast<size_t>(mid);
        if (at < value)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return static_cast<size_t>(lo);
}

void ResultTable::Add(const ResultLine& line) {
    m_ResultLines.insert(m_ResultLines.begin() + static_cast<long>(SearchPosition(line.Result)), line);
    // The line dropped may be the one just inserted, when it is worse than all the others. The
    // event is raised even then.
    if (static_cast<int>(m_ResultLines.size()) > m_MaxCount) {
        if (m_Invers)
            m_ResultLines.pop_back();
        else
            m_ResultLines.erase(m_ResultLines.begin());
    }
    OnLinesUpdate.Raise();
}

void ResultTable::AddRange(const std::vector<ResultLine>& lines) {
    for (const ResultLine& line : lines)
        m_ResultLines.insert(m_ResultLines.begin() + static_cast<long>(SearchPosition(line.Result)), line);
    Trim();
    // Raised once for the whole batch, after trimming, so listeners never see the table over its
    // limit.
    OnLinesUpdate.Raise();
}

bool ResultTable::CanAdd(float value) const {
    if (m_Invers) return SearchPosition(value) < m_ResultLines.size();
    // A normal table compares with its lowest line: with 10, 20, 30 a result of 10 is refused and
    // 11 is accepted.
    return m_ResultLines.empty() || m_ResultLines.front().Result < value;
}

// ---------------------------------------------------------------- best results

namespace {
struct Shared {
    float lastResult = 0;
    bool lastIsRecord = false;
    std::shared_ptr<ResultTable> currentTable;
    Engine::ListenerId tableListener = 0;
};
Shared& S() {
    static Shared state;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { state = Shared{}; }), true);
    (void)resetRegistered;
    return state;
}
}  // namespace

float PlayerInfo::Value() const {
    if (PersistantData::HasInstance() && !m_InfoKey.empty() && PersistantData::HasKey(m_InfoKey))
        return PersistantData::GetFloat(m_InfoKey);
    return m_DefaultValue;
}

void PlayerInfo::SetValue(float value) {
    if (m_InfoKey.empty()) return;
    if (!PersistantData::HasInstance()) {
        Engine::Debug::LogWarning("No save store to keep \"" + m_InfoKey + "\" in");
        return;
    }
    PersistantData::SetFloat(m_InfoKey, value);
    PersistantData::Save();
    // Raised after the value is stored and saved, so a listener that calls Value() gets the new
    // one.
    OnValueUpdate.Raise();
}

// A tie is no record: against a best of 100, 120 is a record normally and 80 is one when inverse,
// but 100 is neither. The record flag is set before SetLastResult raises its event, so listeners
// can read LastIsRecord for this same result.
void PlayerInfo::CheckResult(float result, bool inverse) {
    float best = Value();
    bool record = inverse ? result < best : result > best;
    S().lastIsRecord = record;
    if (record) SetValue(result);
    SetLastResult(result);
}

void PlayerInfo::Clear() {
    if (m_InfoKey.empty() || !PersistantData::HasInstance() || !PersistantData::HasKey(m_InfoKey)) return;
    // From here Value() returns the default again. No Save follows, unlike in SetValue.
    PersistantData::DeleteKey(m_InfoKey);
}

const std::string& PlayerInfo::PlayerName() {
    static const std::string name = "Player";
    return name;
}

float PlayerInfo::LastResult() { return S().lastResult; }
void PlayerInfo::SetLastResult(float value) {
    S().lastResult = value;
    OnChangeLastResult().Raise();
}
bool PlayerInfo::LastIsRecord() { return S().lastIsRecord; }
ResultTable* PlayerInfo::CurrentTable() { return S().currentTable.get(); }

void PlayerInfo::SetCurrentTable(std::shared_ptr<ResultTable> table) {
    Shared& s = S();
    // Setting the same table again returns early, without a second listener or an event.
    if (table == s.currentTable) return;
    // The id belongs to the old table, so the listener is removed before the pointer is replaced.
    if (s.currentTable) s.currentTable->OnLinesUpdate.Remove(s.tableListener);
    s.currentTable = std::move(table);
    if (s.currentTable) s.tableListener = s.currentTable->OnLinesUpdate.Add([] { TableUpdateHandler(); });
    OnTableUpdate().Raise();
}

void PlayerInfo::TableUpdateHandler() { OnTableUpdate().Raise(); }

Engine::Event<>& PlayerInfo::OnChangeLastResult() {
    static Engine::Event<> event;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)resetRegistered;
    return event;
}

Engine::Event<>& PlayerInfo::OnTableUpdate() {
    static Engine::Event<> event;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)resetRegistered;
    return event;
}

// ---------------------------------------------------------------- interpreters

std::shared_ptr<::Vorlan::GameModes::ResultTable> ResultTableInterpreter::ResultTable() {
    // Fetched on first use and then kept, so later calls return the same table, which RuleEnd's
    // pointer comparison depends on.
    if (!m_ResultTable && DefaultResultTable) m_ResultTable = DefaultResultTable->GetResultTable();
    return m_ResultTable;
}

void ResultTableInterpreter::RuleBegin() { PlayerInfo::SetCurrentTable(ResultTable()); }

void ResultTableInterpreter::RuleEnd() {
    // Clears the current table only if it is still this one, so a table that another rule has set
    // meanwhile stays.
    if (m_ResultTable && PlayerInfo::CurrentTable() == m_ResultTable.get()) PlayerInfo::SetCurrentTable(nullptr);
}

void SurvivalResultTableInterpreter::OnEnable() {
    // An existing survival table is left alone, so enabling the component again doesn't replace
    // it.
    if (!SurvivalTimer::Table()) PlayerInfo::SetCurrentTable(SurvivalTimer::InitTable(ResultTable()));
}

void WaveResultTableInterpreter::OnEnable() {
    if (!ArenaWave::Table()) PlayerInfo::SetCurrentTable(ArenaWave::InitTable(ResultTable()));
}

}  // namespace Vorlan::GameModes

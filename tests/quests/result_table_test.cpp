#include "quests/result_table.h"
#include "core/persistant_data.h"
#include "quests/game_mode_manager.h"
#include "quests/survival_timer.h"
#include "support/game_fixture.h"

#include <memory>
#include <string>
#include <vector>

using namespace Vorlan::GameModes;
using Game::GlobalComponent::PersistantData;

namespace {

std::string Names(const ResultTable& t) {
    std::string out;
    for (const ResultLine& l : t.Lines()) out += (out.empty() ? "" : " ") + l.Name;
    return out;
}

std::vector<ResultLine> Seed() { return {{"e", 50}, {"a", 10}, {"c", 30}, {"b", 20}, {"d", 40}}; }

class Results : public TestSupport::GameTest {};

}  // namespace

// Sorted by result, trimmed at the worst end; Add's classic search puts a tie
// at the equal line it meets first, which decides the line that is trimmed.
TEST_F(Results, TablesSortTrimAndPlaceTiesByTheClassicSearch) {
    struct Case {
        bool invers;
        ResultLine added;
        std::string expected;
    };
    std::vector<Case> cases = {
        {false, {"Player", 5}, "a b c d e"},        // below all: no player line
        {false, {"Player", 60}, "b c d e Player"},  // best: the weakest goes
        {false, {"Player", 30}, "b Player c d e"},  // the midpoint hit: in front of c
        {false, {"Player", 10}, "a b c d e"},       // a tie with the worst is itself trimmed
        {true, {"Player", 5}, "Player a b c d"},   {true, {"Player", 60}, "a b c d e"},
        {true, {"Player", 30}, "a b Player c d"},
    };
    for (const Case& c : cases) {
        ResultTable t(Seed(), c.invers);
        EXPECT_EQ(t.MaxCount(), 5);
        int updates = 0;
        t.OnLinesUpdate.Add([&] { ++updates; });
        t.Add(c.added);
        EXPECT_EQ(Names(t), c.expected) << c.added.Result << (c.invers ? " inverse" : "");
        EXPECT_EQ(updates, 1);
    }
    EXPECT_EQ(Names(ResultTable(3, Seed(), false)), "c d e");
    EXPECT_EQ(Names(ResultTable(3, Seed(), true)), "a b c");
    ResultTable ranged(2, false);
    ranged.AddRange(Seed());
    EXPECT_EQ(Names(ranged), "d e");

    ResultTable normal(Seed(), false), inverse(Seed(), true), empty(3, false);
    EXPECT_TRUE(normal.CanAdd(11));
    EXPECT_FALSE(normal.CanAdd(10));
    EXPECT_TRUE(inverse.CanAdd(50));
    EXPECT_FALSE(inverse.CanAdd(51));
    EXPECT_TRUE(empty.CanAdd(-100));
}

TEST_F(Results, BestResultIsStoredOnARecordOnlyAndReadBackAsAFloat) {
    PlayerInfo info("SurvivalKey", 0);
    // No save store: the default, nothing stored, a warning.
    EXPECT_FLOAT_EQ(info.Value(), 0);
    info.SetValue(3);
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Warning, "No save store"));

    MakeSaveStore();
    int changes = 0;
    PlayerInfo::OnChangeLastResult().Add([&] { ++changes; });
    info.CheckResult(125, false);
    EXPECT_TRUE(PlayerInfo::LastIsRecord());
    EXPECT_FLOAT_EQ(PersistantData::GetFloat("SurvivalKey"), 125);
    uint64_t saves = PersistantData::SaveCount();
    info.CheckResult(125, false);  // equal is no record
    EXPECT_FALSE(PlayerInfo::LastIsRecord());
    EXPECT_EQ(PersistantData::SaveCount(), saves);
    EXPECT_EQ(changes, 2);
    info.CheckResult(100, true);  // lower is better when inverse
    EXPECT_TRUE(PlayerInfo::LastIsRecord());
    EXPECT_FLOAT_EQ(info.Value(), 100);

    // Stored as a whole number of 64 bits, as a reread file gives it back.
    PersistantData::instance().Store().Data() =
        Game::GlobalComponent::SaveDictionary::FromText(R"({"WaveKey": 7})", "reread");
    EXPECT_FLOAT_EQ(PlayerInfo("WaveKey", 0).Value(), 7);
    PlayerInfo("", 4).SetValue(9);
    EXPECT_FLOAT_EQ(PlayerInfo("", 4).Value(), 4);
}

TEST_F(Results, CurrentTableAnnouncesChangesOfItselfAndOfItsLines) {
    int updates = 0;
    PlayerInfo::OnTableUpdate().Add([&] { ++updates; });
    auto table = std::make_shared<ResultTable>(Seed(), false);
    PlayerInfo::SetCurrentTable(table);
    PlayerInfo::SetCurrentTable(table);
    EXPECT_EQ(updates, 1);
    table->Add({"x", 99});
    EXPECT_EQ(updates, 2);
    auto other = std::make_shared<ResultTable>(Seed(), false);
    PlayerInfo::SetCurrentTable(other);
    table->Add({"y", 99});  // no longer current
    EXPECT_EQ(updates, 3);
    PlayerInfo::SetCurrentTable(nullptr);
    EXPECT_EQ(updates, 4);
}

TEST_F(Results, SurvivalRunIsScoredInWholeSecondsIntoItsTable) {
    MakeSaveStore();
    ResultTableObject seed;
    seed.m_ResultLines = Seed();
    for (auto& l : seed.m_ResultLines) l.Result *= 10;  // 100 .. 500 s
    SurvivalResultTableInterpreter tableRule;
    tableRule.DefaultResultTable = &seed;
    tableRule.OnEnable();
    ASSERT_NE(SurvivalTimer::Table(), nullptr);
    EXPECT_EQ(PlayerInfo::CurrentTable(), SurvivalTimer::Table());

    SurvivalTimerInterpreter timer;
    Frame(0.1);
    timer.RuleBegin();
    for (int i = 0; i < 1257; ++i) Frame(0.1);  // 125.7 s
    EXPECT_EQ(SurvivalTimer::CurrentTimeToInt(), 125);
    timer.StopTimer();
    EXPECT_FLOAT_EQ(PersistantData::GetFloat("SurvivalKey"), 125);
    EXPECT_TRUE(PlayerInfo::LastIsRecord());
    EXPECT_FLOAT_EQ(PlayerInfo::LastResult(), 125);
    EXPECT_EQ(Names(*PlayerInfo::CurrentTable()), "Player b c d e");  // the weakest seed line goes
    EXPECT_EQ(SurvivalTimer::Stop(), 0);                              // stopped: nothing more is recorded

    timer.RuleRestart();  // stopped already, so only a new start
    EXPECT_FLOAT_EQ(PlayerInfo::LastResult(), 125);
    for (int i = 0; i < 1252; ++i) Frame(0.1);  // 125.2 s
    timer.RuleEnd();
    EXPECT_FALSE(PlayerInfo::LastIsRecord());
    EXPECT_FLOAT_EQ(PersistantData::GetFloat("SurvivalKey"), 125);

    SurvivalTimer::Clear();
    EXPECT_FALSE(PersistantData::HasKey("SurvivalKey"));
    EXPECT_EQ(Names(*SurvivalTimer::Table()), "a b c d e");
}

TEST_F(Results, WaveResultIsTheWaveNumberAndATableOfNoSeedIsLeftAlone) {
    MakeSaveStore();
    // Neither seed nor table: nothing to add the line to, the best is kept.
    ArenaWave::Reset();
    for (int i = 0; i < 7; ++i) ArenaWave::Next();  // 6
    ArenaWave::SaveCurrentValue();
    EXPECT_FLOAT_EQ(PersistantData::GetFloat("WaveKey"), 6);
    EXPECT_EQ(ArenaWave::Table(), nullptr);

    ResultTableObject seed;
    seed.m_ResultLines = Seed();
    WaveResultTableInterpreter tableRule;
    tableRule.DefaultResultTable = &seed;
    tableRule.OnEnable();
    EXPECT_EQ(Names(*ArenaWave::Table()), "a b c d e");  // best 6 is below the seed
    tableRule.RuleBegin();
    ArenaWave::Next();  // 7
    PersistantData::SetFloat("WaveKey", 5);
    ArenaWave::SaveCurrentValue();
    EXPECT_FLOAT_EQ(PersistantData::GetFloat("WaveKey"), 7);
    PersistantData::SetFloat("WaveKey", 9);
    ArenaWave::SaveCurrentValue();
    EXPECT_FLOAT_EQ(PersistantData::GetFloat("WaveKey"), 9);
    // The result's table stays shown after the mode ends.
    ResultTable* shown = PlayerInfo::CurrentTable();
    tableRule.RuleEnd();
    EXPECT_EQ(PlayerInfo::CurrentTable(), shown);
}

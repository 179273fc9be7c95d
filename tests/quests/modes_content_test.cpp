/*
 * Loads the modes bundled with the game and checks them as content: which interpreters they list,
 * the spawn data behind them, and a run of the survival mode in the game scene. The first test
 * only loads assets; the second drives the mode through the Manager front and reads the result
 * from the horde's events and counters and from the stored score.
 */
#include "core/persistant_data.h"
#include "player/ragdoll_status.h"
#include "player/ragdollable_hit_entity.h"
#include "quests/game_mode_manager.h"
#include "quests/npc_generator_interpreters.h"
#include "quests/survival_timer.h"
#include "quests/zombie_poison.h"
#include "support/game_fixture.h"

#include <string>

using namespace Vorlan::GameModes;
using namespace Vorlan::GameModes::Inheritors;

namespace {
class ModesContent : public TestSupport::BundledGameTest {};

// Reads the flattened list, so the names come in the order in which the interpreters run.
std::string Kinds(GameMode& mode) {
    std::string out;
    for (const auto& i : mode.Interpreters()) out += std::string(out.empty() ? "" : " ") + i->Name();
    return out;
}
}  // namespace

TEST_F(ModesContent, SurvivalAndWavesModesLoadWithTheirSpawnData) {
    auto* survival = Engine::LoadAsset<GameMode>("Survival");
    auto* waves = Engine::LoadAsset<GameMode>("Waves");
    ASSERT_NE(survival, nullptr);
    ASSERT_NE(waves, nullptr);
    EXPECT_EQ(Kinds(*survival),
              "SurvivalHorde SurvivalPoison SurvivalClock SurvivalResults DeathEndsRun MenuEndsRun NoMapSignal");
    EXPECT_EQ(Kinds(*waves), "IntoArena ArenaWaves WaveResults DeathEndsRun MenuEndsRun");
    auto* horde = Engine::LoadAsset<NonstopNPCGeneratorInterpreter>("SurvivalHorde");
    ASSERT_NE(horde, nullptr);
    EXPECT_EQ(horde->MaxCount, 10);
    auto* zombie = Engine::LoadTemplate("Zombie")->GetComponent<Vorlan::Entity::RagdollableHitEntity>();
    ASSERT_NE(zombie, nullptr);
    EXPECT_EQ(zombie->Faction, Faction::Zombie);
    EXPECT_NE(zombie->m_Ragdoll.Get(), nullptr);
    ASSERT_NE(SurvivalTimer::Table(), nullptr);  // seeded as its result rule loaded
    EXPECT_EQ(SurvivalTimer::Table()->Lines().size(), 5u);
    EXPECT_NE(ArenaWave::Table(), nullptr);
}

// Thirty seconds of survival in the game scene: the horde spawns over the
// ground up to its cap, the poison runs, and the run's end scores the time.
TEST_F(ModesContent, ThirtySecondsOfSurvivalInTheGameScene) {
    LoadBundledGame();
    Frame(0.02);
    auto* horde = Engine::LoadAsset<NonstopNPCGeneratorInterpreter>("SurvivalHorde");
    int spawned = 0;
    horde->OnEntityGenerate.Add([&](HitEntity*) { ++spawned; });
    Manager::SetCurrentMod(Engine::LoadAsset<GameMode>("Survival"));
    Manager::Activate();
    ASSERT_TRUE(Manager::IsActivated());
    // 1500 frames of 0.02 s make the 30 s that Final stores as the score. The spawn count stops at
    // the horde's MaxCount of 10, so nobody was replaced in between.
    Frames(1500, 0.02);
    EXPECT_EQ(spawned, 10);
    EXPECT_EQ(horde->EntityCount(), 10);
    EXPECT_GT(ZombiePosionTimer::Value(), 0);
    Manager::Final();
    EXPECT_FLOAT_EQ(Game::GlobalComponent::PersistantData::GetFloat("SurvivalKey"), 30);
    Manager::Deactivate();
    // Ending the run clears the horde, so the asset counts no enemy afterwards.
    EXPECT_EQ(horde->EntityCount(), 0);
}

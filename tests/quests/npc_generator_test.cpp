/*
 * Checks how the spawn interpreters choose data, place enemies, count them and give them back. The
 * fixture supplies a pool, a ground box, a zombie template and spawn data; Spawner makes the
 * interpreter under test, and Pass advances time and calls its RuleProcess directly, in most tests
 * without a manager. One attempt falls on 51 passes, which is why the tests step in that unit.
 * Enemies leave an interpreter by dying or when it restarts or ends.
 */
#include "core/pool_manager.h"
#include "platform/physics.h"
#include "player/ragdoll_status.h"
#include "player/ragdollable_hit_entity.h"
#include "quests/game_mode_manager.h"
#include "quests/npc_generator_interpreters.h"
#include "quests/qwest_profile.h"
#include "quests/survival_timer.h"
#include "support/engine_fixture.h"

#include <memory>
#include <string>
#include <vector>

using namespace Vorlan::GameModes;
using namespace Vorlan::GameModes::Inheritors;
using namespace Vorlan::SpawnSystem;
using Game::GlobalComponent::PoolManager;
using Vorlan::Entity::RagdollableHitEntity;

namespace {

// Counts the spawn attempts that reach the generator.
class CountingGenerator : public Generator {
public:
    int asked = 0;
    HitEntityModifablePair CurrentSpawnPair() const override { return {}; }
    // Answers that there is no pair, which ends the attempt before anything is spawned. The cast
    // is needed because the override is const; the object itself is not, so the write is legal.
    bool HasCurrent() const override {
        ++const_cast<CountingGenerator*>(this)->asked;
        return false;
    }
    void Next() override {}
    void Reset() override {}
};

class CountingInterpreter : public NPCGeneratorInterpreter {
public:
    CountingGenerator generator;
    // The return type is fully qualified because inside the class the name Generator means this
    // function.
    Vorlan::SpawnSystem::Generator* Generator() override { return &generator; }
};

class NpcGenerators : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A fixed seed makes random draws repeat from run to run.
        Engine::Random::InitState(3);
        Make("Pool")->AddComponent<PoolManager>();
        Engine::GameObject* ground = Make("Ground");
        ground->AddComponent<Engine::BoxCollider>()->SetSize({100, 1, 100});
        // The box is 1 high, so at y = -0.5 its top lies at 0, just under the spawn points at 0.5.
        ground->GetTransform()->SetPosition({0, -0.5f, 0});
        zombie = Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": "Zombie", "layer": 9, "components": {"RagdollableHitEntity": {}}})"),
            "Zombie");
        ragdoll = Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": "ZombieRagdoll", "components": {"Animator": {}}})"), "ZombieRagdoll");
        modifier.SetName("Tough");
        modifier.m_Health = 300;
    }

    // Each count becomes a block of its own with one subblock, so {2} means one block of two
    // modified zombies. The returned pointer stays valid because `data` owns the object itself.
    GenerableData* Data(const std::string& name, std::vector<int> counts) {
        auto d = std::make_unique<GenerableData>();
        d->SetName(name);
        for (int c : counts) {
            GenerableBlock b;
            GenerableSubblock s;
            s.Count = c;
            s.Entity = zombie->GetComponent<HitEntity>();
            s.Modifier = &modifier;
            b.Subblocks.push_back(s);
            d->m_Blocks.push_back(b);
        }
        data.push_back(std::move(d));
        return data.back().get();
    }

    template <class T>
    T* Spawner() {
        auto s = std::make_unique<T>();
        s->SetName("Spawner");
        s->m_SpawnPoints = {SpatialPoint{{0, 0.5f, 0}, Engine::Quaternion::Identity()},
                            SpatialPoint{{5, 0.5f, 5}, Engine::Quaternion::Identity()}};
        // Bit 9 is the layer of the zombie template, so the mask stands for the enemies and not
        // for the ground.
        s->m_SpawnMask = 1 << 9;
        T* raw = s.get();
        spawners.push_back(std::move(s));
        return raw;
    }

    // One second of mode passes at 0.02 s frames: one attempt.
    void Pass(RuleInterpreter& i, int frames = 51) {
        for (int f = 0; f < frames; ++f) {
            // The frame comes first, since it sets the time step that RuleProcess then adds up.
            Frame(0.02);
            i.RuleProcess();
        }
    }

    // A ragdoll from the pool standing in for the entity.
    Engine::GameObject* KnockDown(HitEntity* e) {
        // The cast holds because the entities come from the zombie template, which carries this
        // component.
        auto* ragdollable = static_cast<RagdollableHitEntity*>(e);
        ragdollable->m_Ragdoll = ragdoll;
        ragdollable->ReplaceOnRagdoll(false);
        return ragdollable->CurrentRagdoll();
    }
    static bool InUse(Engine::GameObject* go) { return PoolManager::Instance().IsInUse(go); }

    Engine::GameObject* zombie = nullptr;
    Engine::GameObject* ragdoll = nullptr;
    SimpleHitEntityModifier modifier;
    std::vector<std::unique_ptr<GenerableData>> data;
    // Declared last and so destroyed first, while the data and the modifier they point to still
    // exist.
    std::vector<std::unique_ptr<RuleInterpreter>> spawners;
};

}  // namespace

// `time` must exceed the interval and then restarts from 0: at 0.02 s frames
// and 1 s the attempts fall on passes 51 and 102.
TEST_F(NpcGenerators, AttemptsFallOnThePassAfterTheIntervalIsExceeded) {
    auto* s = Spawner<CountingInterpreter>();
    s->RuleBegin();
    std::vector<int> at;
    for (int pass = 1; pass <= 110; ++pass) {
        Frame(0.02);
        int before = s->generator.asked;
        s->RuleProcess();
        if (s->generator.asked != before) at.push_back(pass);
    }
    // The restart from 0 drops the 0.02 s by which pass 51 overshoots; carried over, it would
    // bring the second attempt at pass 101.
    EXPECT_EQ(at, (std::vector<int>{51, 102}));

    // No spawn point: no attempt at all.
    s->m_SpawnPoints.clear();
    s->generator.asked = 0;
    Pass(*s, 120);
    EXPECT_EQ(s->generator.asked, 0);
}

TEST_F(NpcGenerators, SpawnedEnemyIsModifiedAndAFailedSphereTestConsumesNothing) {
    auto* s = Spawner<SimpleNPCGeneratorInterpreter>();
    // Two enemies for four attempts: the first fails in the air, the next two spawn one each, and
    // the last finds nothing left. Had the failed one cost a pair, the count would stop at 1.
    s->m_GenerableData = Data("Two", {2});
    std::vector<HitEntity*> generated;
    s->OnEntityGenerate.Add([&](HitEntity* e) { generated.push_back(e); });
    s->RuleBegin();

    // Spawn points in the air touch nothing that counts: the pair stays.
    auto points = s->m_SpawnPoints;
    s->m_SpawnPoints = {SpatialPoint{{0, 50, 0}, Engine::Quaternion::Identity()}};
    Pass(*s);
    EXPECT_TRUE(generated.empty());
    // The enemy's own layer is in the mask: an enemy alone does not count either.
    s->m_SpawnPoints = points;
    Pass(*s);
    ASSERT_EQ(generated.size(), 1u);
    EXPECT_FLOAT_EQ(generated[0]->Health.Current, 300);
    EXPECT_FLOAT_EQ(generated[0]->Health.Max, 300);
    Pass(*s);
    EXPECT_EQ(s->EntityCount(), 2);
    Pass(*s);
    EXPECT_EQ(s->EntityCount(), 2);  // data used up

    // Never reset: another run of the same asset spawns nothing.
    s->RuleEnd();
    s->RuleBegin();
    Pass(*s, 200);
    EXPECT_EQ(s->EntityCount(), 0);
}

TEST_F(NpcGenerators, NonstopKindKeepsAtMostMaxCountAliveAndWalksTheCycles) {
    auto* s = Spawner<NonstopNPCGeneratorInterpreter>();
    s->MaxCount = 2;
    CycleGenerableDataArray forever;
    // With 0 the cycle does not run out, so only MaxCount limits the spawning.
    forever.CycleCount = 0;
    forever.Database = {Data("One", {1})};
    s->dataArrays = {forever};
    s->RuleBegin();
    Pass(*s, 51 * 5);
    EXPECT_EQ(s->EntityCount(), 2);
    // Each data set holds one enemy. Those at 0 and 1 are used up, and the one at 2 waits because
    // the cap is reached.
    EXPECT_EQ(s->Index, 2);
    s->Entities[0]->Die();
    EXPECT_EQ(s->EntityCount(), 1);
    Pass(*s);
    EXPECT_EQ(s->EntityCount(), 2);
    s->RuleEnd();
    EXPECT_EQ(s->Index, -1);
    EXPECT_EQ(s->CurrentGenerator(), nullptr);
}

// [{2, [A, B]}, {0, [C]}] gives B A B A B C C C for k = -1 .. 6; [{1, [A]}] ends.
TEST_F(NpcGenerators, SpawnDataIsChosenAlongTheCycles) {
    struct Probe : NonstopNPCGeneratorInterpreter {
        using NPCGeneratorInterpreter::ChooseData;
    };
    GenerableData* a = Data("A", {1});
    GenerableData* b = Data("B", {1});
    GenerableData* c = Data("C", {1});
    CycleGenerableDataArray first{2, {a, b}}, rest{0, {c}};
    std::string chosen;
    // The first entry covers 2 * 2 = 4 values, 0 to 3, and the count of 0 lets C take the rest. -1
    // wraps round to the last of the first list, B.
    for (int k = -1; k <= 6; ++k) {
        GenerableData* d = Probe::ChooseData({first, rest}, k);
        chosen += d ? d->Name() : "-";
    }
    EXPECT_EQ(chosen, "BABABCCC");
    CycleGenerableDataArray once{1, {a}};
    EXPECT_EQ(Probe::ChooseData({once}, 0), a);
    EXPECT_EQ(Probe::ChooseData({once}, 1), nullptr);
}

// Covers three states an enemy can be in at a restart: knocked down with its ragdoll in use, dead
// with its ragdoll left behind, and untouched. The dead one was reported when it died, so the
// restart adds two reports to make three.
TEST_F(NpcGenerators, RestartReturnsEnemiesTheirLiveRagdollAndDeadRagdolls) {
    auto* s = Spawner<SimpleNPCGeneratorInterpreter>();
    s->m_GenerableData = Data("Three", {3});
    std::vector<HitEntity*> degenerated;
    s->OnEntityDegenerate.Add([&](HitEntity* e) { degenerated.push_back(e); });
    s->RuleBegin();
    Pass(*s, 51 * 3);
    ASSERT_EQ(s->EntityCount(), 3);
    HitEntity* knocked = s->Entities[0].Get();
    HitEntity* dying = s->Entities[1].Get();
    HitEntity* alive = s->Entities[2].Get();
    Engine::GameObject* liveRagdoll = KnockDown(knocked);
    Engine::GameObject* deadRagdoll = KnockDown(dying);
    dying->Die();
    ASSERT_EQ(s->DeadRagdolls.size(), 1u);
    EXPECT_EQ(s->EntityCount(), 2);
    EXPECT_EQ(degenerated, (std::vector<HitEntity*>{dying}));

    s->RuleRestart();
    EXPECT_EQ(s->EntityCount(), 0);
    EXPECT_TRUE(s->DeadRagdolls.empty());
    for (Engine::GameObject* go : {knocked->GetGameObject(), alive->GetGameObject(), liveRagdoll, deadRagdoll})
        EXPECT_FALSE(InUse(go)) << go->Name();
    EXPECT_EQ(degenerated.size(), 3u);
    // Cleared entities carry no death handler of the generator any more.
    EXPECT_EQ(knocked->DiedEvent.ListenerCount(), 0u);
}

TEST_F(NpcGenerators, DeadRagdollReturnedByItselfLeavesTheList) {
    auto* s = Spawner<SimpleNPCGeneratorInterpreter>();
    s->m_GenerableData = Data("One", {1});
    s->RuleBegin();
    Pass(*s);
    ASSERT_EQ(s->EntityCount(), 1);
    HitEntity* e = s->Entities[0].Get();
    Engine::GameObject* body = KnockDown(e);
    e->Die();
    ASSERT_EQ(s->DeadRagdolls.size(), 1u);
    // Returned from outside the interpreter, the body must drop out of DeadRagdolls; otherwise a
    // later restart would return an object that the pool may have given out again.
    PoolManager::Instance().ReturnToPool(body);
    EXPECT_TRUE(s->DeadRagdolls.empty());
}

TEST_F(NpcGenerators, NextWaveStartsOnlyAfterTheWaveIsSpawnedAndItsLastEnemyDied) {
    auto* s = Spawner<WaveNPCGeneratorInterpreter>();
    std::vector<int> numbers;
    ArenaWave::OnNumberUpdate().Add([&](int n) { numbers.push_back(n); });
    CycleGenerableDataArray once{1, {Data("Pair", {2})}};
    s->dataArrays = {once};
    s->RuleBegin();
    EXPECT_EQ(ArenaWave::Number(), 0);
    Pass(*s);
    ASSERT_EQ(s->EntityCount(), 1);
    s->Entities[0]->Die();  // the wave still has one to spawn
    Pass(*s, 1);
    EXPECT_EQ(ArenaWave::Number(), 0);
    // One pass went by above, so 50 more complete the 51 up to the next attempt.
    Pass(*s, 50);
    ASSERT_EQ(s->EntityCount(), 1);
    s->Entities[0]->Die();
    Pass(*s, 1);
    EXPECT_EQ(ArenaWave::Number(), 1);
    // Wave 1 has no data: nothing spawns and it never ends.
    Pass(*s, 51 * 3);
    EXPECT_EQ(s->EntityCount(), 0);
    EXPECT_EQ(ArenaWave::Number(), 1);

    // A restart tells -1, then 0.
    numbers.clear();
    s->RuleRestart();
    EXPECT_EQ(numbers, (std::vector<int>{-1, 0}));
    s->RuleEnd();
    EXPECT_EQ(ArenaWave::Number(), -1);
}

TEST_F(NpcGenerators, TutorialIsWonWhenEveryEnemyIsSpawnedAndKilled) {
    using Game::GlobalComponent::Qwest::ArenaTutorial;
    Engine::GameObject* go = Make("Modes");
    go->AddComponent<GameModeManager>();
    auto* s = Spawner<TutorialNPCGeneratorInterpreter>();
    s->m_GeneratorData = Data("Solo", {1});
    int finals = 0;
    Manager::OnFinal().Add([&] { ++finals; });
    auto rule = std::make_unique<Rule>();
    rule->m_RuleInterpreters.emplace_back(s);
    auto mode = std::make_unique<GameMode>();
    mode->m_rules.emplace_back(rule.get());
    Manager::SetCurrentMod(mode.get());
    Manager::Activate();
    // The manager is active here, so a frame already processes the spawner through the mode and
    // Pass then does it a second time. The win must still be announced just once.
    Pass(*s);
    ASSERT_EQ(s->EntityCount(), 1);
    Pass(*s, 5);
    EXPECT_EQ(finals, 0);
    s->Entities[0]->Die();
    Pass(*s, 1);
    EXPECT_EQ(finals, 1);
    EXPECT_EQ(ArenaTutorial::State(), ArenaTutorial::TutorialState::RoulettleClick);
    Pass(*s, 100);
    EXPECT_EQ(finals, 1);
    // Ends the run while rule and mode, which are locals of this test, still exist.
    Manager::Deactivate();
}

TEST_F(NpcGenerators, FullPoolFailsTheAttemptWithAWarningAndKeepsThePair) {
    auto* s = Spawner<SimpleNPCGeneratorInterpreter>();
    s->m_GenerableData = Data("One", {1});
    std::vector<Engine::GameObject*> taken;
    // 100 objects use up what the pool gives for this template. Returning one of them is enough
    // for the next attempt, which still has its pair.
    for (int i = 0; i < 100; ++i) taken.push_back(PoolManager::Instance().GetFromPool(zombie));
    s->RuleBegin();
    Pass(*s);
    EXPECT_EQ(s->EntityCount(), 0);
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Warning, "No enemy spawned from Zombie"));
    PoolManager::Instance().ReturnToPool(taken[0]);
    Pass(*s);
    EXPECT_EQ(s->EntityCount(), 1);
}

// Cycles without spawn data would be chosen by k modulo 0.
TEST_F(NpcGenerators, CyclesWithoutSpawnDataAreRefusedNamingTheField) {
    for (const char* kind : {"WaveNPCGeneratorInterpreter", "NonstopNPCGeneratorInterpreter"}) {
        std::string error;
        try {
            Rt().RegisterAsset(
                Engine::Json::Parse(std::string(R"({"type": ")") + kind +
                                    R"(", "name": "Empty", "dataArrays": [{"CycleCount": 1, "Database": []}]})"),
                "modes.json");
        } catch (const Engine::EngineError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "modes.json: asset 'Empty': dataArrays[0].Database: no spawn data to choose from");
        // The refused asset is not kept, so the second kind can be tried under the same name.
        EXPECT_EQ(Engine::LoadAsset("Empty"), nullptr);
    }
}

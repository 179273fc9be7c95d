/*
 * Turns short layout strings into spawn blocks and checks the sequence of entity and modifier
 * pairs that a generator makes of them. Block builds the data, a DataGenerator walks it, and Drain
 * steps it through HasCurrent, CurrentSpawnPair and Next into a string of names to compare. Random
 * blocks draw from the engine's shared random state, partly while the generator is being built, so
 * a seed has to be set before its construction. The last tests cover what a modifier does to an
 * entity and which spawn assets are refused on loading.
 */
#include "ai/spawn_generators.h"
#include "player/hit_entity.h"
#include "support/engine_fixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Vorlan::SpawnSystem;
using Vorlan::AttaskSystem::AnimatedAttackBehaviour;
using Vorlan::AttaskSystem::AnimatedAttackData;

namespace {

// Blocks refer to the fixture's own modifier and entities, so they are meant to be used only
// within the test that builds them.
class SpawnGenerators : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A fixed seed gives the tests that set none of their own the same draws on every run.
        Engine::Random::InitState(7);
        modifier_.SetName("Mod");
        for (const char* name : {"A", "B", "C", "D"}) {
            Engine::GameObject* go = Make(name);
            entities_.push_back(go->AddComponent<HitEntity>());
        }
    }

    // Maps 'A' to index 0 and 'D' to 3; other letters have no entity behind them.
    HitEntity* E(char name) { return entities_[static_cast<size_t>(name - 'A')]; }

    // "A2B1": subblocks of A twice then B once.
    GenerableBlock Block(const std::string& layout, bool random = false) {
        GenerableBlock b;
        b.IsRandom = random;
        // Reads a letter and one digit per step, so a count can be 0 to 9. Comparing i + 1 with
        // the size also covers the empty layout, where size() - 1 would wrap around to a huge
        // number.
        for (size_t i = 0; i + 1 < layout.size(); i += 2) {
            GenerableSubblock s;
            s.Entity = E(layout[i]);
            s.Modifier = &modifier_;
            s.Count = layout[i + 1] - '0';
            b.Subblocks.push_back(s);
        }
        return b;
    }

    // The names a generator yields until it has none (at most 40).
    static std::string Drain(Generator& g) {
        std::string out;
        // The cap makes a generator that never ends fail the comparison instead of hanging the
        // test.
        for (int i = 0; i < 40 && g.HasCurrent(); ++i) {
            HitEntity* e = g.CurrentSpawnPair().Entity;
            // A pair without an entity shows up as "?" in the result, so it cannot pass unnoticed.
            out += e ? e->GetGameObject()->Name() : "?";
            g.Next();
        }
        return out;
    }

    SimpleHitEntityModifier modifier_;
    std::vector<HitEntity*> entities_;
};

}  // namespace

TEST_F(SpawnGenerators, OrderedBlocksYieldInOrderAndResetRepeats) {
    GenerableData data;
    // The empty block in the middle must be stepped over without ending the sequence or yielding
    // an empty pair.
    data.m_Blocks = {Block("A2B1"), Block(""), Block("C1")};
    DataGenerator g(data);
    EXPECT_EQ(Drain(g), "AABC");
    EXPECT_FALSE(g.HasCurrent());
    EXPECT_TRUE(g.CurrentSpawnPair().IsEmpty());
    g.Next();  // a spent generator stays spent
    EXPECT_TRUE(g.CurrentSpawnPair().IsEmpty());
    g.Reset();
    EXPECT_EQ(Drain(g), "AABC");
}

TEST_F(SpawnGenerators, RandomBlockYieldsEachEntryItsCountInAnyOrder) {
    for (int seed = 1; seed <= 8; ++seed) {
        Engine::Random::InitState(seed);
        GenerableData data;
        data.m_Blocks = {Block("A1B1", true), Block("C2D1", true)};
        DataGenerator g(data);
        std::string out = Drain(g);
        ASSERT_EQ(out.size(), 5u) << seed;
        // The blocks keep their order even when their entries do not. The first two names come
        // from the first block and the next three from the second, so each part is sorted alone:
        // "BACDC" becomes "AB" and "CCD", while a name from the wrong block would fail.
        std::string first = out.substr(0, 2), second = out.substr(2);
        std::sort(first.begin(), first.end());
        std::sort(second.begin(), second.end());
        EXPECT_EQ(first + second, "ABCCD") << seed;
        g.Reset();
        // A reset may draw a new order, so only the total of 1 + 1 + 2 + 1 = 5 is compared.
        EXPECT_EQ(Drain(g).size(), 5u);
    }
}

// Nothing to spawn must never read as a pair: an empty first block, a first
// entry of count 0, or a random first choice of count 0 are passed over at
// once, and a random block whose first entry is spent still yields the rest.
TEST_F(SpawnGenerators, EntriesWithNothingToSpawnAreSkippedFromTheStart) {
    struct Case {
        std::vector<GenerableBlock> blocks;
        std::string expected;
    };
    // Each random block here has just one entry with a count above 0, so its result is the same
    // under every seed: "A0B1C0" can only give B.
    std::vector<Case> cases = {
        {{Block(""), Block("B1")}, "B"}, {{Block("A0B2")}, "BB"},
        {{Block("A0B2", true)}, "BB"},   {{Block("A0B1C0", true), Block("D1")}, "BD"},
        {{Block(""), Block("A0")}, ""},
    };
    for (int seed = 1; seed <= 6; ++seed)
        for (size_t i = 0; i < cases.size(); ++i) {
            Engine::Random::InitState(seed);
            GenerableData data;
            data.m_Blocks = cases[i].blocks;
            DataGenerator g(data);
            // Asked before any Next, so the constructor itself must already have moved on to the
            // first real entry, or found that there is none.
            EXPECT_EQ(g.HasCurrent(), !cases[i].expected.empty()) << i;
            if (g.HasCurrent()) {
                EXPECT_NE(g.CurrentSpawnPair().Entity, nullptr) << i;
            }
            EXPECT_EQ(Drain(g), cases[i].expected) << "case " << i << " seed " << seed;
            g.Reset();
            EXPECT_EQ(Drain(g), cases[i].expected) << "after reset, case " << i;
        }
}

// The last block draws its random choice first.
TEST_F(SpawnGenerators, BlocksAreMadeLastFirstSoRandomDrawsGoInThatOrder) {
    for (int seed = 1; seed <= 10; ++seed) {
        Engine::Random::InitState(seed);
        // The test makes the draws itself in the expected order: one of the last block's 2
        // entries, then one of the first block's 3. The upper bound is exclusive, so the results
        // are usable as indexes.
        int lastBlockDraw = Engine::Random::Range(0, 2);
        int firstBlockDraw = Engine::Random::Range(0, 3);
        // The same seed again gives the generator the same stream of draws.
        Engine::Random::InitState(seed);
        GenerableData data;
        data.m_Blocks = {Block("A1B1C1", true), Block("C1D1", true)};
        DataGenerator g(data);
        ASSERT_EQ(g.BlockGenerators().size(), 2u);
        // Although the blocks are made last first, the list keeps the order of the data, so index
        // 0 is the first block.
        EXPECT_EQ(g.BlockGenerators()[0].CurrentIndex(), firstBlockDraw) << seed;
        EXPECT_EQ(g.BlockGenerators()[1].CurrentIndex(), lastBlockDraw) << seed;
        EXPECT_EQ(g.CurrentSpawnPair().Entity, E(static_cast<char>('A' + firstBlockDraw)));
    }
}

TEST_F(SpawnGenerators, EmptyGeneratorNeverYields) {
    EmptyGenerator g;
    g.Reset();
    g.Next();
    EXPECT_FALSE(g.HasCurrent());
    EXPECT_TRUE(g.CurrentSpawnPair().IsEmpty());
}

TEST_F(SpawnGenerators, SimpleModifierSetsHealthAndSharesItsAttackList) {
    AnimatedAttackData bite;
    modifier_.m_Health = 300;
    modifier_.m_Attacks.emplace_back(&bite);
    HitEntity* plain = E('A');
    plain->Health.Max = 50;
    plain->Health.Current = 10;
    // This entity has no attack behaviour, so Modify has to set the health and do without one.
    // Both values become 300, and the earlier 10 of 50 is not kept as a proportion.
    modifier_.Modify(plain);
    EXPECT_FLOAT_EQ(plain->Health.Max, 300);
    EXPECT_FLOAT_EQ(plain->Health.Current, 300);

    auto* attacker = E('B')->GetGameObject()->AddComponent<AnimatedAttackBehaviour>();
    EXPECT_TRUE(attacker->Attacks().empty());
    modifier_.Modify(E('B'));
    ASSERT_EQ(attacker->Attacks().size(), 1u);
    // Equal contents would not be enough here: the behaviour has to use the modifier's own list
    // and not a copy.
    EXPECT_TRUE(attacker->SharesAttacksOf(modifier_.m_Attacks));
    EXPECT_EQ(attacker->Attacks()[0].Get(), &bite);
}

// Spawn data that would spawn a missing template, or nothing modifiable, is
// refused whole, naming the field; a count of 0 and empty blocks are valid.
TEST_F(SpawnGenerators, BadSpawnDataIsRefusedNamingTheField) {
    // The template and the modifier are registered first, because the spawn data names them with
    // "@" and those names must resolve while it loads.
    Rt().RegisterTemplate(Engine::Json::Parse(R"({"name": "Zombie", "components": {"HitEntity": {}}})"), "Zombie");
    Rt().RegisterAsset(Engine::Json::Parse(R"({"type": "SimpleHitEntityModifier", "name": "Tough", "m_Health": 300})"),
                       "mods.json");
    // The tested subblock comes second, after a valid one. The error must therefore name index 1,
    // and the good neighbour must not save the asset.
    auto doc = [](const std::string& second) {
        return R"({"type": "GenerableData", "name": "Bad", "m_Blocks": [{"Subblocks": [
            {"Count": 1, "Entity": "@Zombie", "Modifier": "@Tough"}, )" +
               second + "]}]}";
    };
    struct Row {
        std::string subblock, error;
    };
    std::vector<Row> rows = {
        {R"({"Count": 1, "Modifier": "@Tough"})", "m_Blocks[0].Subblocks[1].Entity"},
        {R"({"Count": 1, "Entity": "@Zombie"})", "m_Blocks[0].Subblocks[1].Modifier"},
        {R"({"Count": -1, "Entity": "@Zombie", "Modifier": "@Tough"})", "m_Blocks[0].Subblocks[1].Count"},
        {R"({"Count": 1, "Entity": "@Nobody", "Modifier": "@Tough"})", "names nothing"},
    };
    for (const Row& row : rows) {
        // If nothing is thrown this stays empty and both searches below fail, so an accepted bad
        // asset cannot pass.
        std::string error;
        try {
            Rt().RegisterAsset(Engine::Json::Parse(doc(row.subblock)), "spawns.json");
        } catch (const Engine::EngineError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("spawns.json: asset 'Bad'"), std::string::npos) << error;
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        EXPECT_EQ(Engine::LoadAsset("Bad"), nullptr) << row.error;
    }
    auto* good = dynamic_cast<GenerableData*>(Rt().RegisterAsset(
        Engine::Json::Parse(R"({"type": "GenerableData", "name": "Good", "m_Blocks": [{"Subblocks": []},
            {"IsRandom": true, "Subblocks": [{"Count": 0, "Entity": "@Zombie", "Modifier": "@Tough"}]}]})"),
        "spawns.json"));
    ASSERT_NE(good, nullptr);
    // Both blocks are kept on loading although neither yields anything; passing over them is the
    // generator's work.
    EXPECT_EQ(good->Blocks().size(), 2u);
}

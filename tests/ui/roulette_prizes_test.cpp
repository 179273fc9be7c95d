/*
 * Tests how the roulette draws a prize from weighted entries, how it normalises the weights and
 * what the prizes do when they are given. The draw tests feed GetRandomPrize a fixed list of r
 * values and count how many it takes, which tells a redraw from a direct hit. The entries hold
 * plain pointers, so the prizes must outlive them; the fixture owns those used in the draws.
 */
#include "ui/roulette_prizes.h"
#include "support/game_fixture.h"
#include "ui/game_item.h"
#include "ui/player_info_manager.h"

#include <deque>
#include <memory>
#include <vector>

using Game::Character::PlayerInfoManager;
using namespace Roulette;

namespace {

// A prize whose availability the test sets.
class Flag : public Prize {
public:
    bool givable = true;
    int given = 0;
    bool CanBeGiven() override { return givable; }
    void WillBeGiven() override { ++given; }
};

class RoulettePrizesTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        for (const char* name : {"A", "B", "C"}) {
            auto p = std::make_unique<Flag>();
            p->SetName(name);
            prizes_.push_back(std::move(p));
        }
    }
    Flag& A() { return *prizes_[0]; }
    Flag& B() { return *prizes_[1]; }
    Flag& C() { return *prizes_[2]; }
    // Draws with the given values of r, in order; counts how many it took.
    Prize* Draw(const std::vector<PrizeProbability>& entries, std::deque<float> rs) {
        draws = 0;
        return PrizeProbabilitiesUtility::GetRandomPrize(entries, [&] {
            ++draws;
            float r = rs.front();
            // The last value stays in the queue and is handed out again, so front() is valid
            // however often the draw repeats.
            if (rs.size() > 1) rs.pop_front();
            return r;
        });
    }
    static std::string Names(const std::vector<PrizeProbability>& list) {
        std::string s;
        for (const auto& e : list) s += e.Prize->Name() + " " + FloatText(e.Probability) + "; ";
        return s;
    }

    // Held by pointer so that the addresses kept in the entries stay the same while the list
    // grows.
    std::vector<std::unique_ptr<Flag>> prizes_;
    int draws = 0;
};

TEST_F(RoulettePrizesTest, TheDrawTakesTheFirstEntryWhoseRunningTotalReachesR) {
    // The running totals are 0.5, 0.8 and 1.0, so 0.6 passes A and stops at B, while 0.5 just
    // reaches A.
    const std::vector<PrizeProbability> abc = {{&A(), 0.5f}, {&B(), 0.3f}, {&C(), 0.2f}};
    // A's total is 0, which only r = 0 can reach; 0.01 already goes on to B.
    const std::vector<PrizeProbability> zeroFirst = {{&A(), 0}, {&B(), 1}};
    struct Case {
        const char* what;
        const std::vector<PrizeProbability>* entries;
        std::deque<float> rs;
        Prize* expected;
        int draws;
    };
    const Case cases[] = {
        {"inside A", &abc, {0.2f}, &A(), 1},
        {"on A's boundary picks the earlier", &abc, {0.5f}, &A(), 1},
        {"inside B", &abc, {0.6f}, &B(), 1},
        {"the top end", &abc, {1.0f}, &C(), 1},
        {"r = 0 takes the first even at probability 0", &zeroFirst, {0.0f}, &A(), 1},
        {"above zero skips it", &zeroFirst, {0.01f}, &B(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Draw(*c.entries, c.rs), c.expected);
        EXPECT_EQ(draws, c.draws);
    }
    // Past the total, or a prize that cannot be given: drawn again.
    const std::vector<PrizeProbability> short_ = {{&A(), 0.3f}, {&B(), 0.3f}};
    // The total is 0.6, so 0.9 and 0.8 reach no entry and are drawn again. 0.4 lies between A's
    // 0.3 and B's 0.6.
    EXPECT_EQ(Draw(short_, {0.9f, 0.8f, 0.4f}), &B());
    EXPECT_EQ(draws, 3);
    A().givable = false;
    // 0.1 and 0.3 both land on A, which cannot be given now; 0.7 falls to B.
    EXPECT_EQ(Draw(abc, {0.1f, 0.3f, 0.7f}), &B());
    EXPECT_EQ(draws, 3);
}

TEST_F(RoulettePrizesTest, NothingGivableInReachReturnsNoneWithoutDrawing) {
    struct Case {
        const char* what;
        std::vector<PrizeProbability> entries;
        bool aGivable;
    };
    // Each row would make the redraw go on for ever, so the answer must come before the first
    // draw. An entry counts as in reach only with a probability above 0 and a start below 1: in
    // the third row B begins at 1, where A's share ends.
    const Case cases[] = {
        {"every probability 0", {{&A(), 0}, {&B(), 0}}, true},
        {"the only chance is not givable", {{&A(), 1}, {&B(), 0}}, false},
        {"the givable one lies past 1", {{&A(), 1}, {&B(), 0.5f}}, false},
        {"empty", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        A().givable = c.aGivable;
        EXPECT_EQ(Draw(c.entries, {0.5f}), nullptr);
        EXPECT_EQ(draws, 0);
    }
    // The seeded source ends too: B is the only prize within reach.
    A().givable = false;
    // About half the draws should hit A and be repeated, so twenty rounds make it very likely that
    // the redraw is used.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(PrizeProbabilitiesUtility::GetRandomPrize({{&A(), 0.5f}, {&B(), 0.5f}}), &B());
}

TEST_F(RoulettePrizesTest, NormalisingSumsRepeatsDropsNegativesAndSharesAZeroTotal) {
    struct Case {
        std::vector<PrizeProbability> entries;
        const char* expected;
        const char* sum;
    };
    // The logged sum is the total before dividing. A's 0.5 and 0.2 merge into 0.7; 0.6 out of 1.2
    // becomes 0.5; the -0.2 is left out, so 0.4 is divided by 0.8. The null entry goes along with
    // its 0.4, and the two zeros left share equally.
    const Case cases[] = {
        {{{&A(), 0.5f}, {&B(), 0.3f}, {&A(), 0.2f}}, "A 0.7; B 0.3; ", "Sum = 1"},
        {{{&A(), 0.6f}, {&B(), 0.6f}}, "A 0.5; B 0.5; ", "Sum = 1.2"},
        {{{&A(), -0.2f}, {&B(), 0.4f}, {&C(), 0.4f}}, "B 0.5; C 0.5; ", "Sum = 0.8"},
        {{{&A(), 0}, {nullptr, 0.4f}, {&B(), 0}}, "A 0.5; B 0.5; ", "Sum = 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Names(PrizeProbabilitiesUtility::Normalized(c.entries)), c.expected);
        EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, c.sum));
    }
    // With repeats the first position is returned, and -1 when the prize is not in the list.
    EXPECT_EQ(PrizeProbabilitiesUtility::IndexOf({{&A(), 0}, {&B(), 0}, {&B(), 0}}, &B()), 1);
    EXPECT_EQ(PrizeProbabilitiesUtility::IndexOf({{&A(), 0}}, &C()), -1);
}

TEST_F(RoulettePrizesTest, CurrencyExperienceAndAntiHiderGrants) {
    Make("Economy")->AddComponent<PlayerInfoManager>();
    // A starting balance shows that a prize with gems alone leaves the money as it was.
    PlayerInfoManager::SetMoney(40);
    PrizeCurrency gems;
    gems.m_Gems = 10;
    gems.WillBeGiven();
    EXPECT_EQ(PlayerInfoManager::Money(), 40);
    EXPECT_EQ(PlayerInfoManager::Gems(), 10);
    PrizeExperience exp;
    exp.m_Value = 250;
    exp.WillBeGiven();
    EXPECT_EQ(PlayerInfoManager::Experience(), 250);

    Game::Items::SimpleGameItemHider hider;
    hider.KeySave = "HiddenCar";
    PrizeAntiHider unveil;
    unveil.m_Hider = &hider;
    EXPECT_FALSE(unveil.CanBeGiven());  // visible already
    hider.SetHide(true);
    EXPECT_TRUE(unveil.CanBeGiven());
    // Giving the prize makes the item visible, which also stops the same prize from being given
    // again.
    unveil.WillBeGiven();
    EXPECT_FALSE(unveil.CanBeGiven());

    PrizeGameItem item;
    item.GameItemID = 7;
    EXPECT_FALSE(item.CanBeGiven());  // no shop, no catalogue
    item.WillBeGiven();               // and nothing happens
}

TEST(RouletteTexts, PercentagesWithOneDecimalInSinglePrecision) {
    // One decimal is kept, and dropped when it is 0: 12.34 reads 12.3 and 50.0 reads 50. As a
    // float, 0.29 lies slightly below its written value but must still read 29, not 28.9.
    const std::pair<float, const char*> cases[] = {{0.29f, "29"}, {0.333f, "33.3"},  {0.5f, "50"},
                                                   {0.0f, "0"},   {0.1234f, "12.3"}, {1.0f, "100"}};
    for (auto [p, text] : cases) EXPECT_EQ(PercentText(p), text) << p;
}

}  // namespace

/*
 * Drives the roulette from earning a chip to receiving a prize, first on a strip built in code and
 * then in the bundled game scene. Rules turn survival time or waves into chips on a controller,
 * the controller mirrors them into PersistantData with a check value, and a panel spends one chip
 * per spin and grants the prize of the cell it stops on. Timer, waves and controllers are reached
 * through static state, so tests set or reset it before use. The prizes are counting stubs owned
 * by the fixture, so they can be compared by address, even after a runtime restart.
 */
#include "ui/roulette.h"
#include "core/persistant_data.h"
#include "platform/ui.h"
#include "quests/survival_timer.h"
#include "support/game_fixture.h"
#include "ui/player_info_manager.h"

#include <memory>
#include <vector>

using Game::GlobalComponent::PersistantData;
using namespace Roulette;

namespace {

// Counts grants instead of paying anything, so a test can tell a prize given once from one given
// twice or not at all.
class Counted : public Prize {
public:
    int given = 0;
    void WillBeGiven() override { ++given; }
};

class RouletteTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        // Each prize gets 1/6, so the six weights sum to 1. The distribution takes p.get() before
        // the pointer moves into prizes; moving a unique_ptr leaves the object where it is, so the
        // address stays valid.
        for (int i = 0; i < 6; ++i) {
            auto p = std::make_unique<Counted>();
            p->SetName("P" + std::to_string(i));
            distribution.m_Distributions.emplace_back(p.get(), 1.0f / 6);
            prizes.push_back(std::move(p));
        }
    }
    // The object is inactive while the component is added, so the controller starts only at
    // SetActive(true) and finds its distribution already set. Tests that want stored chips write
    // them to PersistantData first.
    SurvivalRouletteController* MakeController() {
        Engine::GameObject* go = Make("Survival");
        go->SetActive(false);
        auto* c = go->AddComponent<SurvivalRouletteController>();
        c->m_Distribution = &distribution;
        go->SetActive(true);
        return c;
    }
    // A window 300 wide with six cells 100 wide; the selection point in its middle.
    RoulettePanel* MakePanel(RouletteController* controller) {
        // Everything is wired while root is inactive, and the frame after activation lets the
        // panel measure its cells before a test reads them. With both pivots on the left edge the
        // selection point is at 300 / 2 = 150, inside the second cell, which covers 100 to 200.
        Engine::GameObject* root = Make("Roulette");
        root->SetActive(false);
        auto* panel = root->AddComponent<RoulettePanel>();
        auto* mask = Make("Mask", &root->transform())->AddComponent<Engine::RectTransform>();
        mask->sizeDelta = {300, 100};
        mask->pivot = {0, 0.5f};
        auto* strip = Make("Strip", &mask->transform())->AddComponent<Engine::RectTransform>();
        strip->pivot = {0, 0.5f};
        for (int i = 0; i < 6; ++i) {
            Engine::GameObject* cell = Make("Cell" + std::to_string(i), &strip->transform());
            cell->AddComponent<Engine::RectTransform>()->sizeDelta = {100, 100};
            cell->AddComponent<RouletteCell>();
        }
        panel->m_Mask = mask;
        panel->m_MovableContainer = strip;
        panel->m_Slider = Make("Slider", &root->transform())->AddComponent<Engine::Slider>();
        // The first curve maps the slider linearly to a distance: 0.5 gives 500, or five cells.
        // The second keeps the speed at 2000 for every distance used here, so a spin's duration
        // can be worked out: 600 units take 0.3 s.
        panel->m_TotalLenghtPerSlider = Engine::Json::Value::parse(R"({"keys": [[0, 0], [1, 1000]]})");
        panel->m_SpeedPerLenght = Engine::Json::Value::parse(R"({"keys": [[0, 2000], [100000, 2000]]})");
        controller->m_RoulettePanel = panel;
        panel->SetController(controller);
        root->SetActive(true);
        Frame();
        return panel;
    }
    // Plays the gesture in order: the pull starts from 0, and the final slider value must be in
    // place before EndDrag(), which starts the spin.
    void Spin(RoulettePanel* panel, float slider) {
        panel->m_Slider->SetValueWithoutNotify(0);
        panel->MouseDown();
        panel->BeginDrag();
        panel->m_Slider->SetValueWithoutNotify(slider);
        panel->EndDrag();
    }
    void Travel(RoulettePanel* panel) {
        // The cap of 100 frames, 10 s of game time, lets a spin that does not stop fail the later
        // checks instead of hanging the test.
        for (int i = 0; i < 100 && panel->Spinning(); ++i) Frame(0.1);
    }
    // Sums over all prizes, so a result of 1 also rules out a second prize given beside the
    // expected one.
    int Granted() const {
        int n = 0;
        for (const auto& p : prizes) n += p->given;
        return n;
    }

    PrizeDistribution distribution;
    std::vector<std::unique_ptr<Counted>> prizes;
};

TEST(RouletteChips, TheRulesEarnAtOddMinutesAndOddWaves) {
    // The pairs sit on both sides of a step: 2459 s is still minute 40 and keeps 3 chips, while
    // 2460 s is minute 41 and gives 4.
    const std::pair<int, int> survival[] = {{179, 1}, {180, 1}, {300, 2}, {359, 2}, {420, 3}, {2459, 3}, {2460, 4}};
    for (auto [t, chips] : survival) EXPECT_EQ(SurvivorRouletteRule::ChipsAt(t), chips) << t;
    const std::pair<int, int> waves[] = {{3, 1}, {4, 1}, {5, 2}, {7, 3}, {39, 3}, {41, 4}};
    for (auto [w, chips] : waves) EXPECT_EQ(WaveRouletteRule::ChipsAt(w), chips) << w;
}

TEST_F(RouletteTest, ARunEarnsChipsThatReachTheStoreAtOnce) {
    SurvivalRouletteController* roulette = MakeController();
    SurvivorRouletteRule rule;
    rule.RuleBegin();
    Vorlan::GameModes::SurvivalTimer::IsStarted() = true;
    // t seconds into the run, each from a fresh minute.
    const std::pair<int, int> cases[] = {{179, 0}, {180, 1}, {300, 2}, {359, 0}, {420, 3}, {2460, 4}};
    // An odd minute pays once: 179 s is minute 2 and gives nothing, 300 s pays 2 for minute 5, and
    // 359 s is still minute 5, so it adds nothing.
    for (auto [t, earned] : cases) {
        SCOPED_TRACE(t);
        int before = roulette->Spins();
        // Moving the start time back sets the elapsed time to t without running frames;
        // RuleProcess() then polls it once.
        Vorlan::GameModes::SurvivalTimer::StartedTime() = Engine::Time::TimeSinceStart() - static_cast<float>(t);
        rule.RuleProcess();
        EXPECT_EQ(roulette->Spins() - before, earned);
        if (roulette->Spins() == 0) continue;
        EXPECT_EQ(PersistantData::GetInt("ChipsSurvival"), roulette->Spins());
        EXPECT_EQ(PersistantData::GetInt("ChipsCheetSurvival"), ChipsCheck(roulette->Spins()));
    }

    WaveRouletteController::Clear();
    Engine::GameObject* go = Make("Waves");
    auto* waves = go->AddComponent<WaveRouletteController>();
    WaveRouletteRule waveRule;
    waveRule.RuleBegin();
    using Vorlan::GameModes::ArenaWave;
    ArenaWave::Reset();
    // The wave rule is not polled: after RuleBegin() it reacts to ArenaWave::Next() itself. Waves
    // 3, 5 and 7 pay 1, 2 and 3 chips.
    for (int w = 0; w <= 7; ++w) ArenaWave::Next();
    EXPECT_EQ(waves->Spins(), 1 + 2 + 3);
    waveRule.RuleEnd();
    ArenaWave::Next();
    EXPECT_EQ(waves->Spins(), 6);
}

TEST_F(RouletteTest, AMismatchedCheckZeroesTheChipsAndClearReachesALiveRoulette) {
    // Stored before the controller exists, so its start meets a count whose check does not match.
    // The check is then rewritten for 0, which leaves a consistent pair.
    PersistantData::SetInt("ChipsSurvival", 50);
    PersistantData::SetInt("ChipsCheetSurvival", 1234);
    SurvivalRouletteController* roulette = MakeController();
    EXPECT_EQ(roulette->Spins(), 0);
    EXPECT_EQ(PersistantData::GetInt("ChipsSurvival"), 0);
    EXPECT_EQ(PersistantData::GetInt("ChipsCheetSurvival"), ChipsCheck(0));

    roulette->AddChips(4);
    // Clear() is static yet has to reach the live object too. If the controller kept its 4 chips
    // in memory, its destruction could store them again after the keys were removed.
    SurvivalRouletteController::Clear();
    EXPECT_FALSE(PersistantData::HasKey("ChipsSurvival"));
    Engine::Destroy(&roulette->gameObject());
    Frame();
    EXPECT_EQ(PersistantData::GetInt("ChipsSurvival"), 0);  // not written back
    EXPECT_EQ(MakeController()->Spins(), 0);
}

TEST_F(RouletteTest, ASpinLandsCPlusOneCellsOnWithTheDrawnPrize) {
    SurvivalRouletteController* roulette = MakeController();
    roulette->AddChips(2);
    RoulettePanel* panel = MakePanel(roulette);
    ASSERT_EQ(panel->CellSpace, 100);
    ASSERT_EQ(panel->SelectOffset, 150);
    EXPECT_TRUE(panel->m_Slider->Interactable());
    RouletteCell* before = panel->SelectedCell.Get();
    ASSERT_EQ(before, panel->MovableCells[1].Get());
    // Neighbouring cells differ.
    for (size_t i = 1; i < panel->MovableCells.size(); ++i)
        EXPECT_NE(panel->MovableCells[i]->Prize(), panel->MovableCells[i - 1]->Prize());

    Spin(panel, 0.5f);  // c = 5: six cells on, the second recycled one
    EXPECT_EQ(roulette->Spins(), 1);
    EXPECT_TRUE(panel->Spinning());
    EXPECT_FALSE(panel->m_Slider->Interactable());
    Prize* drawn = panel->NeedPrize;
    ASSERT_NE(drawn, nullptr);
    // A pause mid-spin counts the travelling chip as unspent.
    Rt().SetApplicationPause(true);
    // One chip is left and one is travelling, so 1 + 1 = 2 is stored.
    EXPECT_EQ(PersistantData::GetInt("ChipsSurvival"), 2);
    Rt().SetApplicationPause(false);
    Travel(panel);
    EXPECT_EQ(panel->SelectedCell->Prize(), drawn);
    EXPECT_EQ(static_cast<Counted*>(drawn)->given, 1);
    EXPECT_EQ(Granted(), 1);
    EXPECT_EQ(PersistantData::GetInt("ChipsSurvival"), 1);
    EXPECT_TRUE(panel->m_Slider->Interactable());

    // A short spin lands on a cell that was already on the strip: its old prize.
    int at = -1;
    // Cells are recycled during a spin, so the selected one is looked up by address instead of by
    // a computed index.
    for (size_t i = 0; i < panel->MovableCells.size(); ++i)
        if (panel->MovableCells[i].Get() == panel->SelectedCell.Get()) at = static_cast<int>(i);
    ASSERT_GE(at, 0);
    // Slider 0 moves 0 + 1 cells, so the next cell must already be on the strip for its prize to
    // be known before the spin.
    ASSERT_LT(at + 1, 6);
    RouletteCell* target = panel->MovableCells[static_cast<size_t>(at + 1)].Get();
    Prize* old = target->Prize();
    Spin(panel, 0.0f);
    Travel(panel);
    EXPECT_EQ(roulette->Spins(), 0);
    EXPECT_EQ(panel->SelectedCell.Get(), target);
    // The counters run on from the first spin. If this cell holds the prize drawn then, its count
    // goes from 1 to 2; another prize is given for the first time and stands at 1.
    EXPECT_EQ(static_cast<Counted*>(old)->given, old == drawn ? 2 : 1);
    EXPECT_FALSE(panel->m_Slider->Interactable());  // no chips left
}

TEST_F(RouletteTest, AKillMidSpinReturnsTheChipAndASpinWithNothingGivableKeepsIt) {
    SurvivalRouletteController* roulette = MakeController();
    roulette->AddChips(1);
    RoulettePanel* panel = MakePanel(roulette);
    Spin(panel, 0.5f);
    // One frame of 0.1 s covers 200 of the 600 units, so the restart falls in the middle of the
    // spin.
    Frame(0.1);
    ASSERT_TRUE(panel->Spinning());
    RestartRuntime();  // killed: the store holds what was last written
    MakeSaveStore();
    EXPECT_EQ(MakeController()->Spins(), 1);
    EXPECT_EQ(Granted(), 0);

    // With all weights at 0 there is nothing to draw, so the spin must not start and the chip must
    // stay. The distribution belongs to the fixture and outlives the restart, so the new
    // controller sees the change.
    for (auto& e : distribution.m_Distributions) e.Probability = 0;
    RoulettePanel* again = MakePanel(SurvivalRouletteController::instance());
    Spin(again, 0.5f);
    EXPECT_FALSE(again->Spinning());
    EXPECT_EQ(SurvivalRouletteController::instance()->Spins(), 1);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Warning, "The roulette has no prize that can be given"));
}

}  // namespace

namespace {

class BundledRouletteTest : public TestSupport::BundledGameTest {};

TEST_F(BundledRouletteTest, TheGameSceneSpinsABundledPrize) {
    LoadBundledGame();
    Frame();
    SurvivalRouletteController* roulette = SurvivalRouletteController::instance();
    ASSERT_NE(roulette, nullptr);
    ASSERT_NE(WaveRouletteController::instance(), nullptr);
    for (RouletteController* c : {static_cast<RouletteController*>(roulette),
                                  static_cast<RouletteController*>(WaveRouletteController::instance())}) {
        ASSERT_NE(c->Distribution(), nullptr);
        float sum = 0;
        for (const PrizeProbability& e : c->Distribution()->m_Distributions) sum += e.Probability;
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        EXPECT_EQ(c->Distribution()->Count(), 6);
        EXPECT_EQ(c->LuckPrizes().size(), 2u);
    }

    RoulettePanel* panel = roulette->m_RoulettePanel.Get();
    ASSERT_NE(panel, nullptr);
    roulette->AddChips(1);
    EXPECT_TRUE(roulette->m_ShowButton->ActiveSelf());
    // Picks this roulette for the panel before the panel opens, so the description below counts
    // its single chip.
    roulette->SetCurrent();
    panel->gameObject().SetActive(true);
    Frame();
    ASSERT_EQ(panel->MovableCells.size(), 6u);
    EXPECT_EQ(panel->CellSpace, 160);
    EXPECT_EQ(panel->m_Description->GetText(), "You have 1 spins");

    using Game::Character::PlayerInfoManager;
    const int money = PlayerInfoManager::Money(), gems = PlayerInfoManager::Gems(),
              experience = PlayerInfoManager::Experience();
    panel->m_Slider->SetValueWithoutNotify(0);
    panel->MouseDown();
    panel->BeginDrag();
    // The pull has to be long enough to reach a recycled cell, because a short one ends on a cell
    // that still shows its old prize.
    panel->m_Slider->SetValueWithoutNotify(0.6f);
    panel->EndDrag();
    Prize* drawn = panel->NeedPrize;
    ASSERT_NE(drawn, nullptr);
    // Up to 30 s of game time, since the speed comes from the bundled curves here.
    for (int i = 0; i < 600 && panel->Spinning(); ++i) Frame(0.05);
    EXPECT_FALSE(panel->Spinning());
    EXPECT_EQ(panel->SelectedCell->Prize(), drawn);
    EXPECT_EQ(roulette->Spins(), 0);
    EXPECT_EQ(PersistantData::GetInt("ChipsSurvival"), 0);
    // The shop lives in the menu, so the item prize cannot be drawn here; every
    // other prize shows in the economy or unveils the hidden starter kit.
    EXPECT_NE(drawn->Name(), "RouletteShotgun");
    // The drawn prize is random, so a change in any one of these values counts as payment.
    const bool paid = PlayerInfoManager::Money() != money || PlayerInfoManager::Gems() != gems ||
                      PlayerInfoManager::Experience() != experience || PersistantData::HasKey("HideStarterKit");
    EXPECT_TRUE(paid) << drawn->Name();
}

}  // namespace

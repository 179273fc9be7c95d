// The bundled "RaceCity" scene: its race as authored, and its quest played
// through the race's question, the set-up, two laps and the reward of the
// player's place.
#include "player/player_interactions_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "support/game_fixture.h"
#include "ui/player_info_manager.h"
#include "ui/universal_yes_no_panel.h"
#include "vehicles/race_manager.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/ui_race_manager.h"
#include "world/object_respawner.h"

#include <string>

namespace {

using Code::Game::Race::Utils::RaceState;
using Game::GlobalComponent::Qwest::GameEventManager;
using Game::GlobalComponent::Qwest::Qwest;

// Runs the shipped scene at a fixed step of 0.02 s. The frame after loading lets the scene's
// objects update once before a test looks at them.
class RaceCity : public TestSupport::BundledGameTest {
protected:
    void SetUp() override {
        BundledGameTest::SetUp();
        LoadBundledGame("RaceCity");
        Frame(0.02);
    }
    // Adding 0.5 rounds to the nearest frame, so a quotient just below a whole number doesn't lose
    // one: 0.2 s is 10 frames, 11 s is 550.
    void Seconds(double s) { Frames(static_cast<int>(s / 0.02 + 0.5), 0.02); }
};

TEST_F(RaceCity, ItsRaceIsTwoLapsOfFourCheckpointsAgainstThreeOpponents) {
    RaceManager& manager = RaceManager::Instance();
    ASSERT_EQ(manager.races.size(), 1u);
    ::Race* race = manager.races[0].Get();
    ASSERT_TRUE(race);
    EXPECT_EQ(race->GetRacers().size(), 3u);
    for (const auto& racer : race->GetRacers()) EXPECT_TRUE(racer.GetDrivableVehicle());
    EXPECT_TRUE(dynamic_cast<Code::Game::Race::StartGrid::Grids::TwoLinesGrid*>(race->GetGrid()));
    EXPECT_EQ(race->GetLapsCount(), 2);
    EXPECT_EQ(race->GetCheckPoints().size(), 4u);
    EXPECT_EQ(race->GetRewards().size(), 3u);
    ASSERT_TRUE(manager.garage);
    ASSERT_TRUE(manager.garage->ObjectPrefab);
    // The garage's prefab becomes the player's car, so it needs a DrivableVehicle.
    EXPECT_TRUE(manager.garage->ObjectPrefab->GetComponent<Game::Vehicle::DrivableVehicle>());
    // The state Start lasts as long as this clip, so a length of 0 would leave no countdown.
    EXPECT_GT(Code::Game::Race::UI::UiRaceManager::Instance().GetAnimationCountdown().length, 0);
}

TEST_F(RaceCity, TheQuestEndsWithTheRaceAndPaysThePlayersPlace) {
    GameEventManager& hub = GameEventManager::Instance();
    Qwest* quest = nullptr;
    for (Qwest* q : hub.testQwests())
        if (q->Name == "R1") quest = q;
    ASSERT_TRUE(quest);
    hub.StartQwest(quest);
    Seconds(0.2);
    auto* panel = Game::UI::UniversalYesNoPanel::Instance();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->Shown()) << "the race asks first";
    panel->YesClick();

    RaceManager& manager = RaceManager::Instance();
    // The set-up takes 7.5 s before the countdown starts, which leaves up to 3.5 s for the clip.
    Seconds(11);
    ASSERT_EQ(manager.CurrentState(), RaceState::Race);
    ASSERT_EQ(manager.Racers().size(), 3u);
    auto* car = manager.PlayerVehicle();
    ASSERT_TRUE(car);
    EXPECT_TRUE(PlayerInteractionsManager::Instance()->sitInVehicle);

    // Taken before the first checkpoint, so the difference at the end is what the race paid.
    const int money = Game::Character::PlayerInfoManager::Money();
    const auto points = manager.GetCurrentRace()->GetCheckPoints();
    // Two laps of four checkpoints make eight jumps, one frame each. The order matters because the
    // manager tests one checkpoint at a time. The whole drive lasts 0.16 s, too short for an
    // opponent to finish first.
    for (int lap = 0; lap < 2; ++lap)
        for (const auto& point : points) {
            car->MainRigidbody()->SetPosition(point->Position() + Engine::Vector3{0, 1, 0});
            Frame(0.02);
        }
    EXPECT_EQ(manager.CurrentState(), RaceState::Finish);
    EXPECT_FALSE(hub.IsActive(quest));
    // Rewards are listed by place, the winner's at index 0.
    EXPECT_EQ(Game::Character::PlayerInfoManager::Money() - money,
              manager.GetCurrentRace()->GetRewards()[0].MoneyReward)
        << "the player finished first";
    // Finishing has paused the game. Ending the race resumes it, and the second that follows runs
    // the scene on after the race.
    manager.DeInit();
    Seconds(1);
}

}  // namespace

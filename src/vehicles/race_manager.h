// Races: the authored race definitions, the scene's race manager with its
// state and state event, the result table's finisher event, and the adapter
// through which a race quest task asks for its race.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "quests/universal_reward.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game::GlobalComponent::Qwest {
class Qwest;
}

namespace Code::Game::Race::Utils {
enum class RaceState : int32_t { BeforeStart = 0, Start = 1, Race = 2, Finish = 3 };
}

// One authored race.
class Race : public Engine::Component {
public:
    // The finishing place of an opponent at which the race counts as lost
    // while the player has not finished.
    int minPlaceForWin = 1;
    // Entry i is the reward for place i + 1.
    std::vector<::Game::GlobalComponent::Qwest::UniversalReward> rewards;
    // The screen-mark type of the race car the player left.
    std::string marksType;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("minPlaceForWin", minPlaceForWin);
        v.Field("rewards", rewards);
        v.Field("marksType", marksType);
    }
    int GetMinPlaceForWin() const { return minPlaceForWin; }
    const std::vector<::Game::GlobalComponent::Qwest::UniversalReward>& GetRewards() const { return rewards; }
    const std::string& GetMarksType() const { return marksType; }
};

class RaceManager : public Engine::Component, public ::Game::GlobalComponent::Singleton<RaceManager> {
public:
    using RaceState = Code::Game::Race::Utils::RaceState;

    std::vector<Engine::Ref<Race>> races;

    static RaceManager& Instance() { return RequireInstance("RaceManager is not initialized"); }
    static Engine::Event<RaceState>& OnRaceStateChanged();

    void Awake() override { ForceInstance(this); }
    void OnDestroy() override;
    void Fields(Engine::FieldVisitor& v) override { v.Field("races", races); }

    Race* GetCurrentRace() const { return currentRace.Get(); }
    void SetCurrentRace(Race* race) { currentRace = race; }
    RaceState CurrentState() const { return currentRaceState; }
    // Stores the state and tells every listener.
    void SetRaceState(RaceState state);
    // Ends the race early: a finished race resumes the game, any other is
    // quit; the state returns to BeforeStart.
    void DeInit();

private:
    RaceState currentRaceState = RaceState::BeforeStart;
    Engine::Ref<Race> currentRace;
};

class ResultTableInfoPanel : public Engine::Component {
public:
    // Every finisher: (its place, the player's place or 0 while the player has not finished).
    static Engine::Event<int, int>& OnRacerFinished();

    void OnDestroy() override { OnRacerFinished().Clear(); }

    // The next finisher; for the player its place becomes the player's.
    void AddRaceItem(bool isPlayer);
    void ClearResultTable() { itemPosition = playerPosition = 0; }

private:
    int itemPosition = 0;
    int playerPosition = 0;
};

namespace Code::Game::Race {

// Connects a race quest task to the race manager.
class QuestToRaceAdapter : public Engine::Component, public ::Game::GlobalComponent::Singleton<QuestToRaceAdapter> {
public:
    std::string displayText = "Are you sure you want to start the race?";
    int delayTime = 10;

    static QuestToRaceAdapter& Instance() { return RequireInstance("QuestToRaceAdapter is not initialized"); }

    void Awake() override { ForceInstance(this); }
    void Fields(Engine::FieldVisitor& v) override {
        v.Field("displayText", displayText);
        v.Field("delayTime", delayTime);
    }

    // The race question's opening wait of 0.1 s; the shared yes/no panel that
    // asks the question is not among this build's objects, so nothing is asked.
    Engine::Routine StartUniversalYesNoPanel(int raceNumber, ::Game::GlobalComponent::Qwest::Qwest* quest);
    // Takes the quest off the map for the seconds, then places it again.
    Engine::Routine Timer(int seconds, ::Game::GlobalComponent::Qwest::Qwest* quest);
};

}  // namespace Code::Game::Race

// Races: the authored race definitions, the participants' progress records
// and their ranking, the start grids, the scene's race manager (set-up,
// countdown, the player's checkpoints and laps, the end), the race HUD with
// its result table, and the adapter through which a race quest task asks
// for its race.
#pragma once

#include "core/singleton.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "quests/universal_reward.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/racer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Text;
}

namespace Game::GlobalComponent::Qwest {
class Qwest;
}

namespace Code::Game::Race::RaceTrackManager {
class RaceTrackPointClick;
}

class ControlableObjectRespawner;
class CutsceneManager;

namespace Code::Game::Race::Utils {

enum class RaceState : int32_t { BeforeStart = 0, Start = 1, Race = 2, Finish = 3 };

class RaceUtils {
public:
    // Object tags: race cars keep theirs until the race ends, which keeps
    // them from the far-away clean-up and from being entered.
    static constexpr const char* Untagged = "Untagged";
    static constexpr const char* Racer = "Racer";
    static constexpr const char* PlayerRacer = "PlayerRacer";

    // Rotates every offset about the origin; returns the same array.
    static std::vector<Engine::Vector3>& CalculateGridAdvanced(std::vector<Engine::Vector3>& offsets,
                                                               Engine::Quaternion rotation);
    template <class T>
    static void SwapElements(std::vector<T>& list, int a, int b) {
        std::swap(list[static_cast<size_t>(a)], list[static_cast<size_t>(b)]);
    }
    // A blocked controller ignores the driver's input; nothing for none.
    static void BlockVehicleControl(::Game::Vehicle::VehicleController* controller, bool block);
    // Points the screen's static mark at the target and shows or hides it,
    // when the scene has a mark manager.
    static void RefreshCheckPointArrow(Engine::Transform* target, bool activate);
};

}  // namespace Code::Game::Race::Utils

namespace Code::Game::Race::StartGrid {

// Lays out the start positions in its own frame (x right, z forward).
class StartGrid : public Engine::Component {
public:
    virtual std::vector<Engine::Vector3> CalculateGrid(int count) const = 0;
};

}  // namespace Code::Game::Race::StartGrid

namespace Code::Game::Race::StartGrid::Grids {

// A single file, 7 m apart.
class OneLineGrid : public StartGrid {
public:
    std::vector<Engine::Vector3> CalculateGrid(int count) const override;
};

// Pairs side by side 4 m apart, rows 8 m apart.
class TwoLinesGrid : public StartGrid {
public:
    std::vector<Engine::Vector3> CalculateGrid(int count) const override;
};

}  // namespace Code::Game::Race::StartGrid::Grids

// One authored race.
class Race : public Engine::Component {
public:
    // The opponents: car template and shown name each.
    std::vector<Code::Game::Race::Racer> racers;
    Engine::Ref<Engine::Transform> startPoint;
    Engine::Ref<Code::Game::Race::RaceTrackManager::RaceTrackPointClick> raceCheckPoints;
    int lapsCount = 1;
    // 1-based.
    int playerPlaceOnStartGrid = 1;
    Engine::Ref<Code::Game::Race::StartGrid::StartGrid> grid;
    // The finishing place of an opponent at which the race counts as lost
    // while the player has not finished.
    int minPlaceForWin = 1;
    // Entry i is the reward for place i + 1.
    std::vector<::Game::GlobalComponent::Qwest::UniversalReward> rewards;
    // The screen-mark type of the race car the player left.
    std::string marksType;

    void Fields(Engine::FieldVisitor& v) override;

    std::vector<Code::Game::Race::Racer>& GetRacers() { return racers; }
    Engine::Transform* GetStartPoint() const { return startPoint.Get(); }
    // The checkpoint objects' transforms, in list order.
    std::vector<Engine::Ref<Engine::Transform>> GetCheckPoints() const;
    int GetLapsCount() const { return lapsCount; }
    int GetPlayerPlaceOnStartGrid() const { return playerPlaceOnStartGrid; }
    void SetPlayerPlaceOnStartGrid(int place) { playerPlaceOnStartGrid = place; }
    Code::Game::Race::StartGrid::StartGrid* GetGrid() const { return grid.Get(); }
    int GetMinPlaceForWin() const { return minPlaceForWin; }
    const std::vector<::Game::GlobalComponent::Qwest::UniversalReward>& GetRewards() const { return rewards; }
    const std::string& GetMarksType() const { return marksType; }
};

class RaceManager : public Engine::Component, public ::Game::GlobalComponent::Singleton<RaceManager> {
public:
    using RaceState = Code::Game::Race::Utils::RaceState;
    using Racer = Code::Game::Race::Racer;

    static constexpr float CheckDistance = 30;
    // The set-up's waits, in scaled seconds.
    static constexpr float CutsceneDelay = 0.5f;
    static constexpr float PlayerCarDelay = 1;
    static constexpr float HoldBeforeStart = 6;

    // The marker shown at the next checkpoint.
    Engine::Ref<Engine::GameObject> nextPointHighlighterPrefab;
    // Its object template is the player's race car.
    Engine::Ref<ControlableObjectRespawner> garage;
    std::vector<Engine::Ref<Race>> races;
    Engine::Ref<CutsceneManager> enterCutsceneManager;
    Engine::Ref<CutsceneManager> exitCutsceneManager;

    static RaceManager& Instance() { return RequireInstance("RaceManager is not initialized"); }
    static Engine::Event<RaceState>& OnRaceStateChanged();

    void Awake() override { ForceInstance(this); }
    void OnDestroy() override;
    void FixedUpdate() override;
    void Fields(Engine::FieldVisitor& v) override;

    // Sets up and runs race n (clamped to the list).
    void InitRace(int raceNumber);
    // Ends the race early: a finished race resumes the game, any other is
    // quit; the state returns to BeforeStart and the opponents drive on.
    void DeInit();

    int GetLaps() const { return laps; }
    int GetCurrentLap() const { return lapIndex; }
    Race* GetCurrentRace() const { return currentRace.Get(); }
    void SetCurrentRace(Race* race) { currentRace = race; }
    RaceState CurrentState() const { return currentRaceState; }
    int CheckpointIndex() const { return checkpointIndex; }
    float DistanceToPoint() const { return distanceToPoint; }
    ::Game::Vehicle::DrivableVehicle* PlayerVehicle() const { return playerDrivableVehicle.Get(); }
    const std::vector<std::shared_ptr<Racer>>& Racers() const { return racers; }
    Racer* PlayerRacer() const { return playerRacer.get(); }
    Engine::GameObject* NextPointHighlighter() const { return nextPointHighlighter.Get(); }
    const std::vector<Engine::Vector3>& VehicleSpawnPositions() const { return vehicleSpawnPositions; }

    Engine::Routine StartRace();
    Engine::Routine InitPlayerRacer();
    void Finish();
    void QuitRace();
    // Stores the state and tells every listener.
    void SetRaceState(RaceState state);
    // Once per race: every opponent drives the circuit on its autopilot.
    void AddAutopilotsForRacers();
    Engine::Vector3 GetDriverVehicleSpawnPosition() const;
    void EnterToCutscene();
    void ExitFromCutscene();
    void Callback();

private:
    void SpawnRacers();
    void RaceFixedUpdate();
    void MoveHighlighter();
    ::Game::Vehicle::VehicleController* PlayerController() const;
    void SetRadio(bool on);

    RaceState currentRaceState = RaceState::BeforeStart;
    Engine::Ref<Engine::GameObject> nextPointHighlighter;
    Engine::Ref<::Game::Vehicle::DrivableVehicle> playerDrivableVehicle;
    Engine::Ref<Race> currentRace;
    std::vector<std::shared_ptr<Racer>> racers;
    bool isAutopiloted = false;
    std::vector<Engine::Vector3> vehicleSpawnPositions;
    std::vector<Engine::Ref<Engine::Transform>> checkPoints;
    int checkpointIndex = 0;
    float distanceToPoint = 0;
    int laps = 1;
    int lapIndex = 0;
    std::shared_ptr<Racer> playerRacer;
};

namespace Code::Game::Race {

// One row of the result table.
class RaceItemView : public Engine::Component {
public:
    Engine::Ref<Engine::Text> position;
    Engine::Ref<Engine::Text> racerName;

    void Fields(Engine::FieldVisitor& v) override;
    void SetPosition(int place);
    void SetRacerName(const std::string& name);
};

}  // namespace Code::Game::Race

class ResultTableInfoPanel : public Engine::Component {
public:
    Engine::Ref<Code::Game::Race::RaceItemView> raceItemViewPrefab;
    Engine::Ref<Engine::Transform> raceItemViewHolder;

    // Every finisher: (its place, the player's place or 0 while the player has not finished).
    static Engine::Event<int, int>& OnRacerFinished();

    void Fields(Engine::FieldVisitor& v) override;
    void OnDestroy() override { OnRacerFinished().Clear(); }

    // The next finisher; for the player its place becomes the player's.
    void AddRaceItem(const Code::Game::Race::Racer* racer, bool isPlayer);
    void AddView(const Code::Game::Race::Racer* racer);
    void ClearResultTable();
    int GetItemPosition() const { return itemPosition; }
    int GetPlayerPosition() const { return playerPosition; }
    const std::vector<Engine::Ref<Code::Game::Race::RaceItemView>>& Rows() const { return rows; }

private:
    int itemPosition = 0;
    int playerPosition = 0;
    std::vector<Engine::Ref<Code::Game::Race::RaceItemView>> rows;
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

    void InitQuest(int raceNumber, ::Game::GlobalComponent::Qwest::Qwest* quest);
    // After 0.1 s asks the player; yes starts the race, no takes the quest
    // off the map for a while.
    Engine::Routine StartUniversalYesNoPanel(int raceNumber, ::Game::GlobalComponent::Qwest::Qwest* quest);
    // Takes the quest off the map for the seconds, then places it again.
    Engine::Routine Timer(int seconds, ::Game::GlobalComponent::Qwest::Qwest* quest);
};

}  // namespace Code::Game::Race

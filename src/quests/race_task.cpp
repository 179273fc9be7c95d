// The race task: asks for its race through the race adapter and ends with the
// race, paying the reward of the player's place.
#include "quests/qwest_hud.h"
#include "quests/qwest_tasks.h"
#include "quests/task_support.h"
#include "vehicles/race_manager.h"

namespace Code::Managers::QuestsManager::Tasks {

using Code::Game::Race::Utils::RaceState;
using ::Game::GlobalComponent::Qwest::GameEventManager;
using ::Game::GlobalComponent::Qwest::QwestTimerManager;
using ::Game::Vehicle::DrivableVehicle;

void RaceTask::TaskStart() {
    BaseTask::TaskStart();
    // Drops listeners left from an earlier start; otherwise a restarted task would handle each
    // race event twice and lose the older ids.
    Unsubscribe();
    // Both listeners capture this, so they have to be removed before the task is destroyed. Cancel
    // and Finished do that.
    stateListener = RaceManager::OnRaceStateChanged().Add([this](RaceState s) { OnRaceStateChanged(s); });
    finishListener = ResultTableInfoPanel::OnRacerFinished().Add(
        [this](int opponent, int player) { OnRacerFinished(opponent, player); });
    auto& adapter = Code::Game::Race::QuestToRaceAdapter::Instance();
    adapter.StartRoutine(adapter.StartUniversalYesNoPanel(RaceNumber, CurrentQwest));
}

void RaceTask::OnRacerFinished(int opponentPlace, int place) {
    playerPlace = place;
    // A player who already has a place can't fail here. If the lowest winning place is 3,
    // opponents in places 1 and 2 change nothing, but one taking place 3 while the player has none
    // fails the quest.
    if (playerPlace > 0 || !RaceManager::HasInstance()) return;
    const ::Race* race = RaceManager::Instance().GetCurrentRace();
    if (race && opponentPlace == race->GetMinPlaceForWin()) GameEventManager::Instance().QwestFailed(CurrentQwest);
}

void RaceTask::OnRaceStateChanged(RaceState state) {
    raceState = state;
    if (state != RaceState::Finish) return;
    const ::Race* race = RaceManager::HasInstance() ? RaceManager::Instance().GetCurrentRace() : nullptr;
    const auto* rewards = race ? &race->GetRewards() : nullptr;
    // With three rewards, place 2 takes element 1, while place 0 or 4 leaves the quest's own
    // reward as it was.
    if (rewards && playerPlace >= 1 && playerPlace <= static_cast<int>(rewards->size())) {
        if (CurrentQwest) CurrentQwest->Rewards = (*rewards)[static_cast<size_t>(playerPlace - 1)];
    } else {
        Engine::Debug::LogWarning("RaceTask: no race reward for place " + std::to_string(playerPlace) +
                                  "; the quest keeps its own reward");
    }
    // Comes after the reward is set, so if this move ends the quest, the new reward is already in
    // place.
    MoveQuestTo(NextTask);
}

void RaceTask::GetOutVehicleEvent(DrivableVehicle* vehicle) {
    if (!vehicle || !vehicle->CompareTag("PlayerRacer")) return;
    QwestTimerManager::Instance().StartCountdown(30, CurrentQwest);
    // searchGo holds one object, so getting out again must first destroy the search made the last
    // time.
    DestroySearch();
    const ::Race* race = RaceManager::HasInstance() ? RaceManager::Instance().GetCurrentRace() : nullptr;
    Engine::GameObject* search = ::Game::GlobalComponent::Qwest::TaskSupport::MakeSearchObject("RaceTask");
    searchGo = search;
    ::Game::GlobalComponent::Qwest::TaskSupport::AddSearch<DrivableVehicle>(
        *search, [](DrivableVehicle* v) { return v->CompareTag("PlayerRacer"); }, 1,
        race ? race->GetMarksType() : std::string("Kill"));
}

void RaceTask::GetIntoVehicleEvent(DrivableVehicle* vehicle) {
    if (!vehicle || !vehicle->CompareTag("PlayerRacer")) return;
    DestroySearch();
    // Getting back into the racing car stops the countdown that GetOutVehicleEvent started.
    QwestTimerManager::Instance().EndCountdown();
}

void RaceTask::PlayerDeadEvent(::Game::GlobalComponent::Qwest::SuicideAchievment::DethType) {
    // Stopped before the quest fails, so no countdown for it is left running.
    QwestTimerManager::Instance().EndCountdown();
    GameEventManager::Instance().QwestFailed(CurrentQwest);
}

void RaceTask::Unsubscribe() {
    if (stateListener) RaceManager::OnRaceStateChanged().Remove(stateListener);
    if (finishListener) ResultTableInfoPanel::OnRacerFinished().Remove(finishListener);
    // Zero marks a listener as absent, which lets TaskStart, Cancel and Finished call this in any
    // order and more than once.
    stateListener = finishListener = 0;
}

void RaceTask::DestroySearch() { ::Game::GlobalComponent::Qwest::TaskSupport::DestroySearchObject(searchGo); }

void RaceTask::Cancel() {
    BaseTask::Cancel();
    Unsubscribe();
    DestroySearch();
}

void RaceTask::Finished() {
    BaseTask::Finished();
    // Shuts the race down when the task ends early. On a normal finish OnRaceStateChanged has
    // already stored Finish before moving the quest, so this is skipped.
    if (raceState != RaceState::Finish && RaceManager::HasInstance()) RaceManager::Instance().DeInit();
    Unsubscribe();
    DestroySearch();
}

}  // namespace Code::Managers::QuestsManager::Tasks

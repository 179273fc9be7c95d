#include "vehicles/race_manager.h"

#include "core/gameplay_utils.h"
#include "quests/game_event_manager.h"

using Code::Game::Race::Utils::RaceState;

Engine::Event<RaceState>& RaceManager::OnRaceStateChanged() {
    static Engine::Event<RaceState> event;
    static const bool registered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)registered;
    return event;
}

void RaceManager::OnDestroy() { OnRaceStateChanged().Clear(); }

void RaceManager::SetRaceState(RaceState state) {
    currentRaceState = state;
    OnRaceStateChanged().Raise(state);
}

void RaceManager::DeInit() {
    if (currentRaceState == RaceState::Finish) ::Game::GlobalComponent::GameplayUtils::ResumeGame();
    StopAllRoutines();
    SetRaceState(RaceState::BeforeStart);
}

Engine::Event<int, int>& ResultTableInfoPanel::OnRacerFinished() {
    static Engine::Event<int, int> event;
    static const bool registered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)registered;
    return event;
}

void ResultTableInfoPanel::AddRaceItem(bool isPlayer) {
    int place = ++itemPosition;
    if (isPlayer) playerPosition = place;
    OnRacerFinished().Raise(place, playerPosition);
}

namespace Code::Game::Race {

Engine::Routine QuestToRaceAdapter::StartUniversalYesNoPanel(int, ::Game::GlobalComponent::Qwest::Qwest*) {
    co_await Engine::WaitForSeconds(0.1);
}

Engine::Routine QuestToRaceAdapter::Timer(int seconds, ::Game::GlobalComponent::Qwest::Qwest* quest) {
    using ::Game::GlobalComponent::Qwest::GameEventManager;
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->QwestCancel(quest);
    co_await Engine::WaitForSeconds(seconds);
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->ResetQwestCancel(quest);
}

ENGINE_REGISTER(QuestToRaceAdapter);

}  // namespace Code::Game::Race

ENGINE_REGISTER(Race);
ENGINE_REGISTER(RaceManager);
ENGINE_REGISTER(ResultTableInfoPanel);

/*
 * Keeps the race screen in step with the race. Start subscribes to race state changes, and each
 * change shows or hides the position and lap texts, runs the countdown or fills the result table.
 * Between changes, Update polls the race table and lap counter, but only in the Race state.
 */
#include "vehicles/ui_race_manager.h"

#include "platform/ui.h"

#include <stdexcept>

using Code::Game::Race::RacePositionController;
using Code::Game::Race::Racer;

namespace Code::Game::Race::UI {

void UiRaceManager::Fields(Engine::FieldVisitor& v) {
    v.Field("racePositionView", racePositionView);
    v.Field("lapNumberView", lapNumberView);
    v.Field("resultTableInfoPanelView", resultTableInfoPanelView);
    v.Field("countdown", countdown);
    if (v.BeginRecord("animationCountdown")) {
        v.Field("name", animationCountdown.name);
        v.Field("length", animationCountdown.length);
        v.EndRecord();
    }
}

void UiRaceManager::Start() {
    stateListener = RaceManager::OnRaceStateChanged().Add([this](RaceState s) { OnRaceStateChanged(s); });
}

void UiRaceManager::OnDestroy() {
    // The listener captures this, so it must not outlive the component. Zero stands for no
    // subscription.
    if (stateListener) RaceManager::OnRaceStateChanged().Remove(stateListener);
    stateListener = 0;
}

void UiRaceManager::AddItemToResultTable(const Racer* racer, bool isPlayer) {
    if (ResultTableInfoPanel* panel = resultTableInfoPanelView.Get()) panel->AddRaceItem(racer, isPlayer);
}

void UiRaceManager::OnRaceStateChanged(RaceState state) {
    // Stored before the switch because Update reads it to decide whether to refresh the texts.
    raceState = state;
    ResultTableInfoPanel* panel = resultTableInfoPanelView.Get();
    switch (state) {
    case RaceState::BeforeStart:
        ShowRaceElements(false);
        if (panel) {
            panel->gameObject().SetActive(false);
            panel->ClearResultTable();
        }
        break;
    // The countdown spans several seconds, so it runs as a routine and the state change returns
    // without waiting for it.
    case RaceState::Start: StartRoutine(Countdown()); break;
    case RaceState::Race:
        ShowRaceElements(true);
        if (panel) panel->ClearResultTable();
        break;
    case RaceState::Finish:
        ShowRaceElements(false);
        if (panel) panel->gameObject().SetActive(true);
        CompleteResultTable();
        break;
    // Any state without a case above throws, so a new RaceState needs its own case here.
    default: throw std::out_of_range("Unsupported type of RaceState (Parameter 'raceState')");
    }
}

void UiRaceManager::ShowRaceElements(bool show) {
    if (Engine::Text* text = racePositionView.Get()) text->gameObject().SetActive(show);
    // The lap text appears only in races of more than one lap. Without a race manager the count
    // cannot be read, and the text stays hidden.
    const bool manyLaps = RaceManager::HasInstance() && RaceManager::Instance().GetLaps() > 1;
    if (Engine::Text* text = lapNumberView.Get()) text->gameObject().SetActive(show && manyLaps);
}

// Adds the racers that have no row yet, taking the panel's item position as the first index to
// add. With four racers and a position of 2, indexes 2 and 3 are added; at 4 or more, nothing is.
void UiRaceManager::CompleteResultTable() {
    ResultTableInfoPanel* panel = resultTableInfoPanelView.Get();
    RacePositionController* table = RacePositionController::Instance();
    if (!panel || !table) return;
    // Sorted before the loop, because the rows are appended in table order.
    table->Sort();
    const auto& racers = table->GetRaceTable();
    for (size_t i = static_cast<size_t>(panel->GetItemPosition()); i < racers.size(); ++i)
        panel->AddRaceItem(racers[i].get(), false);
}

// Holds the animator flag for the animation's length plus one second, so a length of 3 gives 4
// seconds. The animator is fetched again after the waits, as it may be gone by then.
Engine::Routine UiRaceManager::Countdown() {
    if (Engine::Animator* animator = countdown.Get()) animator->SetBool("StartCountdown", true);
    co_await Engine::WaitForSeconds(animationCountdown.length);
    co_await Engine::WaitForSeconds(1);
    if (Engine::Animator* animator = countdown.Get()) animator->SetBool("StartCountdown", false);
}

void UiRaceManager::Update() {
    if (raceState != RaceState::Race || !RaceManager::HasInstance()) return;
    RacePositionController* table = RacePositionController::Instance();
    if (Engine::Text* text = racePositionView.Get(); text && table) {
        // The index counts from zero, so index 1 among four racers shows as "2/4".
        const int position = table->GetIndexOfItem(table->GetPlayerRacer()) + 1;
        const int count = static_cast<int>(table->GetRaceTable().size());
        // The text is rebuilt only when a number differs from what was last shown, not on every
        // frame.
        if (position != shownPosition || count != shownCount) {
            shownPosition = position;
            shownCount = count;
            text->SetText(std::to_string(position) + "/" + std::to_string(count));
        }
    }
    const RaceManager& races = RaceManager::Instance();
    if (Engine::Text* text = lapNumberView.Get(); text && races.GetLaps() > 1) {
        // Laps are counted from zero too: a current lap of 0 in a three-lap race reads "LAP 1/3".
        const int lap = races.GetCurrentLap() + 1;
        if (lap != shownLap) {
            shownLap = lap;
            text->SetText("LAP " + std::to_string(lap) + "/" + std::to_string(races.GetLaps()));
        }
    }
}

ENGINE_REGISTER(UiRaceManager);

}  // namespace Code::Game::Race::UI

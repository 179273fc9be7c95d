/*
 * Runs a race from set-up to results as a chain of routines over state held by the race manager.
 * Set-up checks the race, lays out the grid and spawns the rivals; one routine then brings in the
 * player's car and waits until it has a controller, and a second runs the countdown and releases
 * everyone. From there the physics step follows the player through the checkpoints until the last
 * lap ends the race and pauses the game. DeInit has to follow to lift that pause and the block on
 * the player's car. State changes go out through a static event.
 */
#include "vehicles/race_manager.h"

#include "core/gameplay_utils.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "quests/cutscene_manager.h"
#include "quests/game_event_manager.h"
#include "ui/universal_yes_no_panel.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/race_track_point_click.h"
#include "vehicles/radio_manager.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/ui_race_manager.h"
#include "world/object_respawner.h"
#include "world/ui_mark_manager.h"

#include <algorithm>

using Code::Game::Race::RacePositionController;
using Code::Game::Race::Racer;
using Code::Game::Race::Utils::RaceState;
using Code::Game::Race::Utils::RaceUtils;
using ::Game::GlobalComponent::GameplayUtils;
using ::Game::Traffic::TrafficManager;
using ::Game::Vehicle::DrivableVehicle;
using ::Game::Vehicle::VehicleController;

// ---------------------------------------------------------------- utilities

namespace Code::Game::Race::Utils {

// Turns the offsets in place and returns the same vector. They stay relative to the start point,
// whose position is added only when a car is spawned.
std::vector<Engine::Vector3>& RaceUtils::CalculateGridAdvanced(std::vector<Engine::Vector3>& offsets,
                                                               Engine::Quaternion rotation) {
    for (Engine::Vector3& offset : offsets) offset = rotation * offset;
    return offsets;
}

// The block is the controller's IsInitialized flag switched off, so lifting it marks the
// controller as initialised. Null is accepted, which lets callers pass the player's controller
// unchecked.
void RaceUtils::BlockVehicleControl(::Game::Vehicle::VehicleController* controller, bool block) {
    if (!controller) return;
    controller->IsInitialized = !block;
}

void RaceUtils::RefreshCheckPointArrow(Engine::Transform* target, bool activate) {
    if (!UIMarkManager::InstanceExist()) return;
    UIMarkManager& marks = UIMarkManager::Instance();
    marks.SetTargetStaticMark(target);
    marks.ActivateStaticMark(activate);
}

}  // namespace Code::Game::Race::Utils

// ---------------------------------------------------------------- start grids

namespace Code::Game::Race::StartGrid::Grids {

// A single column with 7 units between cars: three stand at z 0, -7 and -14. A negative count
// gives an empty grid.
std::vector<Engine::Vector3> OneLineGrid::CalculateGrid(int count) const {
    std::vector<Engine::Vector3> slots(static_cast<size_t>(std::max(0, count)));
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = {0, 0, -7.0f * static_cast<float>(i)};
    return slots;
}

std::vector<Engine::Vector3> TwoLinesGrid::CalculateGrid(int count) const {
    std::vector<Engine::Vector3> slots(static_cast<size_t>(std::max(0, count)));
    // An even slot opens a row and an odd one copies the slot before it, 4 units to the side. The
    // depth uses the slot index, not the row, so rows are 8 units apart: four cars stand at x, z
    // of (0, 0), (4, 0), (0, -8) and (4, -8).
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] =
            i % 2 == 0 ? Engine::Vector3{0, 0, -4.0f * static_cast<float>(i)} : slots[i - 1] + Engine::Vector3{4, 0, 0};
    return slots;
}

ENGINE_REGISTER(OneLineGrid);
ENGINE_REGISTER(TwoLinesGrid);

}  // namespace Code::Game::Race::StartGrid::Grids

// ---------------------------------------------------------------- the authored race

void Race::Fields(Engine::FieldVisitor& v) {
    v.Field("racers", racers);
    v.Field("startPoint", startPoint);
    v.Field("raceCheckPoints", raceCheckPoints);
    v.Field("lapsCount", lapsCount);
    v.Field("playerPlaceOnStartGrid", playerPlaceOnStartGrid);
    v.Field("grid", grid);
    v.Field("minPlaceForWin", minPlaceForWin);
    v.Field("rewards", rewards);
    v.Field("marksType", marksType);
}

// Empty nodes are left out, so the result can be shorter than the authored list. Without a
// checkpoint object it is empty, which InitRace refuses.
std::vector<Engine::Ref<Engine::Transform>> Race::GetCheckPoints() const {
    std::vector<Engine::Ref<Engine::Transform>> points;
    if (const auto* click = raceCheckPoints.Get())
        for (const Engine::Ref<Engine::GameObject>& node : click->GetRaceNodesList())
            if (Engine::GameObject* go = node.Get()) points.emplace_back(&go->transform());
    return points;
}

// ---------------------------------------------------------------- the race manager

Engine::Event<RaceState>& RaceManager::OnRaceStateChanged() {
    static Engine::Event<RaceState> event;
    // A static's initialiser runs once, so the reset hook is added a single time however often the
    // event is asked for.
    static const bool registered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)registered;
    return event;
}

// The event is static and outlives this object, so its listeners are dropped here; whoever wants
// the states of a later manager has to subscribe again.
void RaceManager::OnDestroy() { OnRaceStateChanged().Clear(); }

void RaceManager::Fields(Engine::FieldVisitor& v) {
    v.Field("nextPointHighlighterPrefab", nextPointHighlighterPrefab);
    v.Field("garage", garage);
    v.Field("races", races);
    v.Field("enterCutsceneManager", enterCutsceneManager);
    v.Field("exitCutsceneManager", exitCutsceneManager);
}

void RaceManager::SetRaceState(RaceState state) {
    // Stored before the event is raised, so a listener that reads the state back sees the new one.
    currentRaceState = state;
    OnRaceStateChanged().Raise(state);
}

void RaceManager::InitRace(int raceNumber) {
    // A race that cannot run is refused before traffic goes off, so that
    // nothing is half set up: the physics step reads the current checkpoint.
    if (races.empty()) {
        Engine::Debug::LogError("RaceManager: no race to run");
        return;
    }
    // A number out of range picks the nearest race: of three races, 7 runs the last and -1 the
    // first.
    const int n = std::clamp(raceNumber, 0, static_cast<int>(races.size()) - 1);
    Race* race = races[static_cast<size_t>(n)].Get();
    const std::string name = "RaceManager: race " + std::to_string(n);
    if (!race) return Engine::Debug::LogError(name + " is missing");
    std::vector<Engine::Ref<Engine::Transform>> points = race->GetCheckPoints();
    if (points.empty()) return Engine::Debug::LogError(name + " has no checkpoints");
    if (!race->GetGrid()) return Engine::Debug::LogError(name + " has no start grid");
    if (!TrafficManager::HasInstance()) return Engine::Debug::LogError(name + ": no traffic manager to spawn its cars");

    // The last race's car and record are not this one's.
    playerDrivableVehicle = nullptr;
    playerRacer.reset();

    currentRace = race;
    // At least one lap, because the finish is an equality test on a counter that is raised first:
    // with 0 laps it would go from 0 to 1 and never match.
    laps = std::max(1, race->GetLapsCount());
    lapIndex = 0;
    checkPoints = std::move(points);
    checkpointIndex = 0;
    distanceToPoint = 0;
    if (RacePositionController* table = RacePositionController::Instance()) table->Clear();

    racers.assign(race->GetRacers().size(), nullptr);
    isAutopiloted = false;

    const Engine::Transform* start = race->GetStartPoint();
    // One slot more than there are rivals, for the player.
    std::vector<Engine::Vector3> offsets = race->GetGrid()->CalculateGrid(static_cast<int>(racers.size()) + 1);
    RaceUtils::CalculateGridAdvanced(offsets, start ? start->Rotation() : Engine::Quaternion::Identity());
    const int place = std::clamp(race->GetPlayerPlaceOnStartGrid(), 1, static_cast<int>(offsets.size()));
    race->SetPlayerPlaceOnStartGrid(place);
    // The authored place counts from 1. The swap puts the player's slot at the back and leaves the
    // rivals' slots at the indices of their definitions. With three rivals and place 2, slots 0,
    // 1, 2, 3 become 0, 3, 2, 1, and the player takes the old slot 1.
    RaceUtils::SwapElements(offsets, place - 1, static_cast<int>(offsets.size()) - 1);
    vehicleSpawnPositions = std::move(offsets);

    SpawnRacers();
}

void RaceManager::SpawnRacers() {
    Race* race = currentRace.Get();
    TrafficManager& traffic = TrafficManager::Instance();
    // Traffic spawning stays off until the countdown is over or the race is de-initialised,
    // whichever comes first.
    traffic.AllowSpawnTraffic(false);
    const Engine::Transform* start = race->GetStartPoint();
    const Engine::Vector3 origin = start ? start->Position() : Engine::Vector3::Zero();
    const Engine::Quaternion rotation = start ? start->Rotation() : Engine::Quaternion::Identity();
    for (size_t i = 0; i < racers.size(); ++i) {
        const Racer& definition = race->GetRacers()[i];
        DrivableVehicle* car = nullptr;
        if (DrivableVehicle* carTemplate = definition.GetDrivableVehicle()) {
            car = traffic.SpawnConcreteVehicleForRace(carTemplate, origin + vehicleSpawnPositions[i], RaceUtils::Racer,
                                                      true);
            car->transform().SetRotation(rotation);
        } else {
            Engine::Debug::LogWarning("RaceManager: racer " + definition.GetRacerName() + " has no car");
        }
        // A new record is made because the definition's vehicle is a template, not the car on the
        // track. A racer without a car still gets one, which keeps the indices in line with the
        // definitions; later loops test for the car.
        racers[i] = std::make_shared<Racer>(car, definition.GetRacerName());
    }
    StartRoutine(InitPlayerRacer());
}

Engine::Vector3 RaceManager::GetDriverVehicleSpawnPosition() const {
    const Race* race = currentRace.Get();
    const Engine::Transform* start = race ? race->GetStartPoint() : nullptr;
    const Engine::Vector3 origin = start ? start->Position() : Engine::Vector3::Zero();
    // The last offset is the player's since the swap in InitRace.
    return vehicleSpawnPositions.empty() ? origin : origin + vehicleSpawnPositions.back();
}

// Each step needs the one before: the car must exist before the player can enter it, and its
// controller must be there before it can be blocked. Scene objects are looked up after the waits,
// not before, since they may change while the routine is suspended. StartRace is launched only at
// the end, so a missing garage car ends the chain.
Engine::Routine RaceManager::InitPlayerRacer() {
    co_await Engine::WaitForSeconds(CutsceneDelay);
    EnterToCutscene();
    co_await Engine::WaitForSeconds(PlayerCarDelay);

    Engine::GameObject* garageCar = garage ? garage->ObjectPrefab.Get() : nullptr;
    DrivableVehicle* carTemplate = garageCar ? garageCar->GetComponent<DrivableVehicle>() : nullptr;
    TrafficManager* traffic = TrafficManager::InstanceOrNull();
    if (!carTemplate || !traffic) {
        Engine::Debug::LogError("RaceManager: the garage holds no car for the player");
        co_return;
    }
    const Race* race = currentRace.Get();
    const Engine::Transform* start = race ? race->GetStartPoint() : nullptr;
    DrivableVehicle* car = traffic->SpawnConcreteVehicleForRace(carTemplate, GetDriverVehicleSpawnPosition(),
                                                                RaceUtils::PlayerRacer, false);
    car->transform().SetRotation(start ? start->Rotation() : Engine::Quaternion::Identity());
    playerDrivableVehicle = car;
    if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance()) {
        if (::Player* hero = access->Player()) hero->transform().SetPosition(car->GetExitPosition(false));
        // GetIntoVehicle takes no argument, so the car is named here before the call.
        access->LastDrivableVehicle = car;
        access->GetIntoVehicle();
    }

    // Until the player sits at the wheel, however long that takes.
    co_await Engine::WaitUntil([this] { return PlayerController() != nullptr; });
    // Holds the car through the countdown; StartRace lifts it.
    RaceUtils::BlockVehicleControl(PlayerController(), true);

    co_await Engine::WaitForSeconds(HoldBeforeStart);
    // The player's record is kept apart from the rivals' list, so loops over the racers do not
    // reach the player's car and it is handled on its own. Until this point the record is null,
    // which the physics step allows for.
    playerRacer = std::make_shared<Racer>(playerDrivableVehicle.Get(), "Player");
    if (RacePositionController* table = RacePositionController::Instance()) table->AddItem(playerRacer, true);
    StartRoutine(StartRace());
}

Engine::Routine RaceManager::StartRace() {
    SetRaceState(RaceState::Start);
    SetRadio(false);
    auto* hud = Code::Game::Race::UI::UiRaceManager::InstanceOrNull();
    // The countdown lasts as long as the interface's animation; without the interface the wait is
    // zero seconds and the race starts without one.
    co_await Engine::WaitForSeconds(hud ? hud->GetAnimationCountdown().length : 0);

    SetRadio(true);
    SetRaceState(RaceState::Race);
    if (TrafficManager* traffic = TrafficManager::InstanceOrNull()) traffic->AllowSpawnTraffic(true);
    RaceUtils::BlockVehicleControl(PlayerController(), false);
    AddAutopilotsForRacers();
    if (Engine::GameObject* marker = nextPointHighlighterPrefab.Get())
        if (Engine::Transform* first = checkPoints.empty() ? nullptr : checkPoints[0].Get())
            nextPointHighlighter = Engine::Instantiate(marker, first->Position(), first->Rotation());
    // The state was set to Race above, before this call, because it decides whether the arrow is
    // shown.
    RaceUtils::RefreshCheckPointArrow(checkPoints.empty() ? nullptr : checkPoints[checkpointIndex].Get(),
                                      currentRaceState == RaceState::Race);
}

// Acts only while the player sits in a vehicle and the race car's specific part has a radio. Any
// missing link leaves the radio as it is, so the calls before and after the countdown need no
// checks of their own.
void RaceManager::SetRadio(bool on) {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    DrivableVehicle* car = playerDrivableVehicle.Get();
    auto* radio = ::Game::GlobalComponent::RadioManager::Instance();
    if (!access || !access->sitInVehicle || !car || !radio) return;
    const VehicleController* controller = car->controller.Get();
    const auto* part = controller ? controller->VehicleSpecific.Get() : nullptr;
    if (!part || !part->HasRadio) return;
    if (on)
        radio->EnableRadio();
    else
        radio->DisableRadio();
}

VehicleController* RaceManager::PlayerController() const {
    DrivableVehicle* car = playerDrivableVehicle.Get();
    return car ? car->controller.Get() : nullptr;
}

// Takes effect once per race: InitRace clears the flag and the first call sets it. DeInit calls
// this too, so rivals of a race left before its start still get their autopilots, while after a
// started race that call does nothing.
void RaceManager::AddAutopilotsForRacers() {
    if (isAutopiloted) return;
    isAutopiloted = true;
    TrafficManager* traffic = TrafficManager::InstanceOrNull();
    if (!traffic) return;
    for (const std::shared_ptr<Racer>& racer : racers)
        if (racer && racer->GetDrivableVehicle()) traffic->AddAutopilotForRacer(racer, checkPoints, laps);
}

void RaceManager::FixedUpdate() {
    DrivableVehicle* car = playerDrivableVehicle.Get();
    // QuitRace takes the tag off the car, so progress needs both a tagged car and the Race state.
    if (car && car->CompareTag(RaceUtils::PlayerRacer) && currentRaceState == RaceState::Race) RaceFixedUpdate();
}

void RaceManager::RaceFixedUpdate() {
    // The index is in range because InitRace refuses an empty list and the step below wraps it at
    // the list's size.
    Engine::Transform* point = checkPoints[static_cast<size_t>(checkpointIndex)].Get();
    if (!point) return;
    distanceToPoint = Engine::Vector3::Distance(playerDrivableVehicle->transform().Position(), point->Position());
    if (playerRacer) {
        playerRacer->SetLap(lapIndex);
        playerRacer->SetWaypointIndex(checkpointIndex);
        playerRacer->SetDistanceToPoint(distanceToPoint);
    }
    // Written as a negation so that a distance that is not a number also counts as not reached.
    if (!(distanceToPoint < CheckDistance)) return;

    checkpointIndex = (checkpointIndex + 1) % static_cast<int>(checkPoints.size());
    MoveHighlighter();
    // A lap ends when the index wraps to 0, that is, on reaching the last checkpoint. With 3
    // checkpoints and 2 laps, the third hit makes lapIndex 1 and the sixth makes it 2, which
    // finishes. The counter is raised only behind the test for 0, so the other checkpoints leave
    // it alone.
    if (checkpointIndex == 0 && ++lapIndex == laps) {
        if (auto* hud = Code::Game::Race::UI::UiRaceManager::InstanceOrNull())
            hud->AddItemToResultTable(playerRacer.get(), true);
        Finish();
    }
    // The state is read again here: once Finish has changed it, this same call keeps the arrow off
    // instead of bringing it back.
    RaceUtils::RefreshCheckPointArrow(checkPoints[static_cast<size_t>(checkpointIndex)].Get(),
                                      currentRaceState == RaceState::Race);
}

void RaceManager::MoveHighlighter() {
    Engine::GameObject* marker = nextPointHighlighter.Get();
    Engine::Transform* next = checkPoints[static_cast<size_t>(checkpointIndex)].Get();
    if (marker && next) marker->transform().SetPosition(next->Position());
}

// The Finish state tells DeInit that the game is paused and QuitRace has already run, so the
// pause, the clean-up and the state belong together. The car is blocked again and stays so until
// DeInit.
void RaceManager::Finish() {
    GameplayUtils::PauseGame();
    QuitRace();
    SetRaceState(RaceState::Finish);
    RaceUtils::BlockVehicleControl(PlayerController(), true);
}

// Removes the arrow, the marker and the race tags but leaves the cars themselves in the world. The
// state is not touched, so the caller sets it. Clearing the marker's reference makes a second call
// harmless to it.
void RaceManager::QuitRace() {
    RaceUtils::RefreshCheckPointArrow(nullptr, false);
    if (Engine::GameObject* marker = nextPointHighlighter.Get()) Engine::Destroy(marker);
    nextPointHighlighter = nullptr;
    for (const std::shared_ptr<Racer>& racer : racers)
        if (DrivableVehicle* car = racer ? racer->GetDrivableVehicle() : nullptr)
            car->gameObject().SetTag(RaceUtils::Untagged);
    if (DrivableVehicle* car = playerDrivableVehicle.Get()) car->gameObject().SetTag(RaceUtils::Untagged);
}

void RaceManager::DeInit() {
    if (TrafficManager* traffic = TrafficManager::InstanceOrNull()) traffic->AllowSpawnTraffic(true);
    // After a finish only the pause is left to undo; a race left midway was not paused and still
    // has its arrow, marker and tags to lose.
    if (currentRaceState == RaceState::Finish)
        GameplayUtils::ResumeGame();
    else
        QuitRace();
    SetRaceState(RaceState::BeforeStart);
    RaceUtils::BlockVehicleControl(PlayerController(), false);
    // Also ends a start-up still waiting in one of its delays, which could otherwise set the Race
    // state after the return to BeforeStart.
    StopAllRoutines();
    AddAutopilotsForRacers();
}

void RaceManager::EnterToCutscene() {
    if (CutsceneManager* cutscene = enterCutsceneManager.Get()) {
        // The callback holds a reference instead of this, so a cutscene that ends after the
        // manager is gone does nothing. The same callback fills both slots of Init, so either one
        // leads on to the exit cutscene.
        Engine::Ref<RaceManager> self(this);
        auto exit = [self] {
            if (RaceManager* m = self.Get()) m->ExitFromCutscene();
        };
        cutscene->Init(exit, exit);
    }
}

void RaceManager::ExitFromCutscene() {
    if (CutsceneManager* cutscene = exitCutsceneManager.Get()) {
        Engine::Ref<RaceManager> self(this);
        auto done = [self] {
            if (RaceManager* m = self.Get()) m->Callback();
        };
        cutscene->Init(done, done);
    }
}

void RaceManager::Callback() { Engine::Debug::Log("Callback"); }

// ---------------------------------------------------------------- the race interface

namespace Code::Game::Race {

void RaceItemView::Fields(Engine::FieldVisitor& v) {
    v.Field("position", position);
    v.Field("racerName", racerName);
}

void RaceItemView::SetPosition(int place) {
    if (Engine::Text* text = position.Get()) text->SetText(std::to_string(place));
}

void RaceItemView::SetRacerName(const std::string& name) {
    if (Engine::Text* text = racerName.Get()) text->SetText(name);
}

ENGINE_REGISTER(RaceItemView);

}  // namespace Code::Game::Race

Engine::Event<int, int>& ResultTableInfoPanel::OnRacerFinished() {
    static Engine::Event<int, int> event;
    static const bool registered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)registered;
    return event;
}

void ResultTableInfoPanel::Fields(Engine::FieldVisitor& v) {
    v.Field("raceItemViewPrefab", raceItemViewPrefab);
    v.Field("raceItemViewHolder", raceItemViewHolder);
}

// Places are given in order of the calls, from 1. The player's place stays 0 until their own row
// arrives: if two rivals come in first, listeners get (1, 0), (2, 0), then (3, 3), and (4, 3) for
// the next rival. The event goes out before the row is built, so places are counted even without a
// row prefab.
void ResultTableInfoPanel::AddRaceItem(const Racer* racer, bool isPlayer) {
    int place = ++itemPosition;
    if (isPlayer) playerPosition = place;
    OnRacerFinished().Raise(place, playerPosition);
    AddView(racer);
}

void ResultTableInfoPanel::AddView(const Racer* racer) {
    const Code::Game::Race::RaceItemView* prefab = raceItemViewPrefab.Get();
    if (!prefab) return;
    // Without a holder the rows go under the panel itself.
    Engine::Transform* holder = raceItemViewHolder ? raceItemViewHolder.Get() : &transform();
    Engine::GameObject* copy = Engine::Instantiate(&prefab->gameObject(), holder);
    copy->SetActive(true);  // the scene's own row is a hidden model
    auto* row = copy->GetComponent<Code::Game::Race::RaceItemView>();
    row->SetPosition(itemPosition);
    row->SetRacerName(racer ? racer->GetRacerName() : std::string());
    rows.emplace_back(row);
}

void ResultTableInfoPanel::ClearResultTable() {
    // Both counters restart, so the next arrival is first again and the player counts as not yet
    // in.
    itemPosition = playerPosition = 0;
    for (const auto& row : rows)
        if (Code::Game::Race::RaceItemView* view = row.Get()) Engine::Destroy(view->GetGameObject());
    rows.clear();
}

// ---------------------------------------------------------------- the quest adapter

namespace Code::Game::Race {

void QuestToRaceAdapter::InitQuest(int raceNumber, ::Game::GlobalComponent::Qwest::Qwest* quest) {
    StartRoutine(StartUniversalYesNoPanel(raceNumber, quest));
}

Engine::Routine QuestToRaceAdapter::StartUniversalYesNoPanel(int raceNumber,
                                                             ::Game::GlobalComponent::Qwest::Qwest* quest) {
    co_await Engine::WaitForSeconds(0.1);
    auto* panel = ::Game::UI::UniversalYesNoPanel::Instance();
    if (!panel) {
        Engine::Debug::LogError("QuestToRaceAdapter: no yes/no panel to ask \"" + displayText + "\"");
        co_return;
    }
    // The answer can come long after this routine has ended, so the second callback checks that
    // the adapter still exists before it starts the timer on it.
    Engine::Ref<QuestToRaceAdapter> self(this);
    panel->DisplayOffer(
        std::nullopt, displayText, [raceNumber] { RaceManager::Instance().InitRace(raceNumber); },
        [self, quest] {
            if (QuestToRaceAdapter* adapter = self.Get())
                adapter->StartRoutine(adapter->Timer(adapter->delayTime, quest));
        },
        false);
}

Engine::Routine QuestToRaceAdapter::Timer(int seconds, ::Game::GlobalComponent::Qwest::Qwest* quest) {
    using ::Game::GlobalComponent::Qwest::GameEventManager;
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->QwestCancel(quest);
    co_await Engine::WaitForSeconds(seconds);
    // The hub is looked up again because it may have gone during the wait.
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->ResetQwestCancel(quest);
}

ENGINE_REGISTER(QuestToRaceAdapter);

}  // namespace Code::Game::Race

ENGINE_REGISTER(Race);
ENGINE_REGISTER(RaceManager);
ENGINE_REGISTER(ResultTableInfoPanel);

/*
 * Moves the player between stations by teleport and keeps the map marks in step. Each station
 * registers itself with the manager on start; the manager's current and destination stations are
 * the state that both travelling and the panel's colouring read. Leaving at a station makes it the
 * current one and drops the destination, so the next trip needs a new choice.
 */
#include "vehicles/metro.h"

#include "core/gameplay_utils.h"
#include "player/player_interactions_manager.h"
#include "world/mark_for_mini_map.h"

#include <algorithm>

namespace Game::GlobalComponent {

void Metro::Fields(Engine::FieldVisitor& v) {
    v.Field("EnterPoint", EnterPoint);
    v.Field("MetroMark", MetroMark);
}

void Metro::Start() {
    if (MetroManager* manager = MetroManager::InstanceOrNull()) manager->RegisterMetro(this);
    if (!MetroMark) MetroMark = GetComponentInChildren<MetroMarkForMiniMap>(true);
}

void Metro::ExitFromMetro() {
    MetroManager* manager = MetroManager::InstanceOrNull();
    if (manager) {
        manager->CurrentMetro = this;
        manager->TerminusMetro = nullptr;
    }
    if (Engine::Transform* exit = EnterPoint.Get())
        if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance())
            access->TeleportPlayerToPosition(exit->Position(), exit->Rotation());
    // No exit cutscene is played: the player is out at once.
    if (manager) manager->InMetro = false;
}

void MetroManager::RegisterMetro(Metro* metro) {
    if (!metro) return;
    for (const auto& m : Metros)
        if (m.Get() == metro) return;
    Metros.emplace_back(metro);
}

void MetroManager::TakeTheSubway() {
    Metro* from = CurrentMetro.Get();
    Metro* to = TerminusMetro.Get();
    // The origin is only tested: leaving at the destination does the whole move.
    if (!from || !to) return;
    GameplayUtils::ResumeGame();
    to->ExitFromMetro();
}

void MetroPanel::CheckSelected() {
    if (!gameObject().ActiveInHierarchy() || !MetroManager::InstanceExists()) return;
    MetroManager& manager = MetroManager::Instance();
    for (const auto& ref : manager.Metros) {
        Metro* metro = ref.Get();
        MetroMarkForMiniMap* mark = metro ? metro->MetroMark.Get() : nullptr;
        if (!mark) continue;
        // Tested first, so the current station keeps its own look even when it is also the chosen
        // destination.
        if (metro == manager.CurrentMetro.Get())
            mark->SetCurrent();
        else if (metro == manager.TerminusMetro.Get())
            mark->Select();
        else
            mark->DisableSelected();
    }
}

ENGINE_REGISTER(Metro);
ENGINE_REGISTER(MetroManager);
ENGINE_REGISTER(MetroPanel);

}  // namespace Game::GlobalComponent

#include "vehicles/autopilot.h"

#include "platform/physics.h"
#include "vehicles/race_manager.h"

namespace Game::Vehicle {

void Autopilot::Fields(Engine::FieldVisitor& v) { v.Field("MaxDistanceToDrop", MaxDistanceToDrop); }

void Autopilot::DeInit() {
    DriverExit = false;
    DriverWasKilled = false;
    target = nullptr;
    waypoints.clear();
    racer.reset();
}

void Autopilot::InitChase(Engine::Rigidbody* chased) {
    tactic = Tactic::Chase;
    target = chased;
}

void Autopilot::InitRace(const std::vector<Engine::Ref<Engine::Transform>>& circuit,
                         std::shared_ptr<Code::Game::Race::Racer> participant, int rounds) {
    tactic = Tactic::Race;
    waypoints = circuit;
    laps = rounds;
    lapIndex = 0;
    waypointIndex = 0;
    racer = std::move(participant);
    if (auto* table = Code::Game::Race::RacePositionController::Instance()) table->AddItem(racer, false);
}

ENGINE_REGISTER(Autopilot);
ENGINE_REGISTER(TransformerAutopilot);

}  // namespace Game::Vehicle

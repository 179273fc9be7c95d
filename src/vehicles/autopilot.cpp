#include "vehicles/autopilot.h"

#include "platform/physics.h"

namespace Game::Vehicle {

void Autopilot::Fields(Engine::FieldVisitor& v) { v.Field("MaxDistanceToDrop", MaxDistanceToDrop); }

void Autopilot::DeInit() {
    DriverExit = false;
    DriverWasKilled = false;
    target = nullptr;
}

void Autopilot::InitChase(Engine::Rigidbody* chased) {
    tactic = Tactic::Chase;
    target = chased;
}

ENGINE_REGISTER(Autopilot);
ENGINE_REGISTER(TransformerAutopilot);

}  // namespace Game::Vehicle

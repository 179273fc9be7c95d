/*
 * Registers the tank component with the engine; its behaviour is header-only.
 */
#include "vehicles/drivable_tank.h"

namespace Game::Vehicle {
ENGINE_REGISTER(DrivableTank);
}  // namespace Game::Vehicle

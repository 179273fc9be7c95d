/*
 * Registers the mech component with the engine; its behaviour is header-only.
 */
#include "vehicles/drivable_mech.h"

namespace Game::Mech {
ENGINE_REGISTER(DrivableMech);
}  // namespace Game::Mech

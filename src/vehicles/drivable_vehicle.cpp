#include "vehicles/drivable_vehicle.h"

namespace Game::Vehicle {

ENGINE_REGISTER(DrivableVehicle);

}  // namespace Game::Vehicle

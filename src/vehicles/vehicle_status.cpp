#include "vehicles/vehicle_status.h"

namespace Game::Vehicle {

ENGINE_REGISTER(VehicleStatus);

}  // namespace Game::Vehicle

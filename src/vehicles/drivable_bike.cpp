/*
 * Adds the rig to the fields that the base vehicle binds.
 */
#include "vehicles/drivable_bike.h"

namespace Game::Vehicle {

void DrivableBike::Fields(Engine::FieldVisitor& v) {
    DrivableVehicle::Fields(v);
    v.Field("metarig", metarig);
}

ENGINE_REGISTER(DrivableBike);

}  // namespace Game::Vehicle

// The damageable part of a vehicle.
#pragma once

#include "player/hit_entity.h"

namespace Game::Vehicle {

class VehicleStatus : public HitEntity {};

}  // namespace Game::Vehicle

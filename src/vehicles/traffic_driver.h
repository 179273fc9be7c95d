// The lane follower that drives a civilian traffic car along the road graph,
// parented to the car while it drives it.
#pragma once

#include "platform/engine.h"

namespace Game::Vehicle {
class DrivableVehicle;
}

namespace Game::Traffic {

class TrafficDriver : public Engine::Component {
public:
    // Hands the car back to the traffic, which returns it to the pool.
    void DestroyVehicle();
};

}  // namespace Game::Traffic

// The lane follower that drives a civilian traffic car along the road graph,
// parented to the car while it drives it: the route it was handed.
#pragma once

#include "core/pool_manager.h"
#include "platform/engine.h"

namespace Engine {
class Rigidbody;
}

namespace Game::Vehicle {
class DrivableVehicle;
}

namespace Game::Traffic {

struct RoadPoint;

class TrafficDriver : public Engine::Component {
public:
    // Run by the callback the traffic registers for the return to the pool.
    void DeInit();
    // Takes the car's body at the seat along the lane from `from` to `to`.
    void Init(Engine::Rigidbody* rootBody, Engine::Transform* seat, const RoadPoint* from, const RoadPoint* to,
              int lane);

    // Hands the car back to the traffic, which returns it to the pool.
    void DestroyVehicle();

    const RoadPoint* FromPoint() const { return fromPoint; }
    const RoadPoint* ToPoint() const { return toPoint; }
    int Line() const { return line; }
    Engine::Rigidbody* RootBody() const { return rootBodyRef.Get(); }

private:
    Engine::Ref<Engine::Rigidbody> rootBodyRef;
    const RoadPoint* fromPoint = nullptr;
    const RoadPoint* toPoint = nullptr;
    int line = 1;
};

}  // namespace Game::Traffic

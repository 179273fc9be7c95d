// The navigation driver of police cars, race opponents and transformer cars,
// as far as the traffic hands cars to it: a pooled component on its own
// object, parented to the car it chases with.
#pragma once

#include "core/pool_manager.h"
#include "platform/engine.h"

#include <memory>
#include <vector>

namespace Engine {
class Rigidbody;
}

namespace Code::Game::Race {
class Racer;
}

namespace Game::Vehicle {

class Autopilot : public Engine::Component {
public:
    enum class Tactic : int32_t { Chase = 0, WaypointTour = 1, Race = 2 };

    // The driver got out next to the player, or was killed at the wheel.
    bool DriverExit = false;
    bool DriverWasKilled = false;
    float MaxDistanceToDrop = 20;

    void Fields(Engine::FieldVisitor& v) override;
    // Run by the callback the traffic registers for the return to the pool.
    void DeInit();

    // Hunts the target body.
    void InitChase(Engine::Rigidbody* target);
    // Drives the checkpoint loop for the rounds as a race opponent, ranked in
    // the race table.
    void InitRace(const std::vector<Engine::Ref<Engine::Transform>>& waypoints,
                  std::shared_ptr<Code::Game::Race::Racer> racer, int rounds);
    Tactic CurrentTactic() const { return tactic; }
    Code::Game::Race::Racer* RacerOf() const { return racer.get(); }
    int Laps() const { return laps; }
    const std::vector<Engine::Ref<Engine::Transform>>& Waypoints() const { return waypoints; }
    Engine::Rigidbody* Target() const { return target.Get(); }

    virtual void DropPassangers() {}
    virtual void DropedCopKillEvent() {}
    // The driver who got out no longer counts as the car's.
    virtual void ChangeDropedCopKillEvent() {}

protected:
    Tactic tactic = Tactic::Chase;
    Engine::Ref<Engine::Rigidbody> target;
    std::shared_ptr<Code::Game::Race::Racer> racer;
    std::vector<Engine::Ref<Engine::Transform>> waypoints;
    int waypointIndex = 0;
    int laps = 0;
    int lapIndex = 0;
};

// The chase of transformer cars, which turn into robots instead of letting
// a driver out.
class TransformerAutopilot : public Autopilot {};

}  // namespace Game::Vehicle

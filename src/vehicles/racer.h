// One participant's progress in a race, and the table that keeps every
// participant of the running race.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "vehicles/drivable_vehicle.h"

#include <memory>
#include <string>
#include <vector>

namespace Game::Vehicle {
class DrivableVehicle;
}

namespace Code::Game::Race {

// In a race's definition only the car template and the name are authored.
class Racer {
public:
    Racer() = default;
    Racer(::Game::Vehicle::DrivableVehicle* vehicle, std::string name);
    virtual ~Racer() = default;

    Engine::Ref<::Game::Vehicle::DrivableVehicle> drivableVehicle;
    std::string driverName;
    int lap = 0;
    int waypointIndex = 0;
    float distanceToPoint = 0;

    void SetLap(int value) { lap = value; }
    int GetLap() const { return lap; }
    void SetWaypointIndex(int value) { waypointIndex = value; }
    void SetDistanceToPoint(float value) { distanceToPoint = value; }
    ::Game::Vehicle::DrivableVehicle* GetDrivableVehicle() const { return drivableVehicle.Get(); }
    const std::string& GetRacerName() const { return driverName; }

    // Negative when this racer is ahead: more laps, then the later
    // waypoint, then the shorter way to it.
    virtual int CompareTo(const Racer& other) const;

    void Fields(Engine::FieldVisitor& v);
};

// The racers of the running race, re-sorted by progress every frame.
class RacePositionController : public Engine::Component,
                               public ::Game::GlobalComponent::Singleton<RacePositionController> {
public:
    // The scene's controller, looked up when first asked for; may be none.
    static RacePositionController* Instance() { return InstanceOrFind(); }

    void Awake() override { ForceInstance(this); }
    void Update() override { Sort(); }

    std::shared_ptr<Racer> AddItem(std::shared_ptr<Racer> racer, bool isPlayer);
    int GetIndexOfItem(const Racer* racer) const;
    Racer* GetPlayerRacer() const { return playerRacer.get(); }
    const std::vector<std::shared_ptr<Racer>>& GetRaceTable() const { return raceTable; }
    void Clear();
    void Sort();

private:
    std::vector<std::shared_ptr<Racer>> raceTable;
    std::shared_ptr<Racer> playerRacer;
};

}  // namespace Code::Game::Race

/*
 * Orders racers by progress and keeps the table of participants. Racers enter the table through
 * AddItem, Sort reorders them in place through CompareTo, and an index from GetIndexOfItem holds
 * only until the next sort.
 */
#include "vehicles/racer.h"

#include "vehicles/drivable_vehicle.h"

#include <algorithm>

namespace Code::Game::Race {

Racer::Racer(::Game::Vehicle::DrivableVehicle* vehicle, std::string name)
    : drivableVehicle(vehicle), driverName(std::move(name)) {}

// Lap outweighs waypoint and waypoint outweighs distance: lap 2 at waypoint 0 ranks before lap 1
// at waypoint 9.
int Racer::CompareTo(const Racer& other) const {
    if (lap != other.lap) return lap > other.lap ? -1 : 1;
    if (waypointIndex != other.waypointIndex) return waypointIndex > other.waypointIndex ? -1 : 1;
    if (distanceToPoint != other.distanceToPoint) return distanceToPoint < other.distanceToPoint ? -1 : 1;
    return 0;
}

void Racer::Fields(Engine::FieldVisitor& v) {
    v.Field("drivableVehicle", drivableVehicle);
    v.Field("driverName", driverName);
}

void RacePositionController::Sort() {
    std::sort(raceTable.begin(), raceTable.end(),
              [](const std::shared_ptr<Racer>& a, const std::shared_ptr<Racer>& b) { return a->CompareTo(*b) < 0; });
}

// The player's record has a second owner here, so both must be let go.
void RacePositionController::Clear() {
    raceTable.clear();
    playerRacer.reset();
}

std::shared_ptr<Racer> RacePositionController::AddItem(std::shared_ptr<Racer> racer, bool isPlayer) {
    if (!racer) return racer;
    raceTable.push_back(racer);
    if (isPlayer) playerRacer = racer;
    return racer;
}

// Zero-based and matched by identity, or -1 when absent.
int RacePositionController::GetIndexOfItem(const Racer* racer) const {
    auto it = std::find_if(raceTable.begin(), raceTable.end(), [racer](const auto& r) { return r.get() == racer; });
    return it == raceTable.end() ? -1 : static_cast<int>(it - raceTable.begin());
}

ENGINE_REGISTER(RacePositionController);

}  // namespace Code::Game::Race

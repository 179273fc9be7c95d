// The traffic manager: the cars and pedestrians it spawned, calming the
// police down once a quest's massacre is over, and the sidewalk graph the
// pedestrians walk, filed by sector.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "vehicles/road_point.h"

#include <memory>
#include <unordered_map>
#include <vector>

class BaseNPC;

namespace Game::Traffic {
class TrafficDriver;
}

namespace Game::Vehicle {

class DrivableVehicle;

class TrafficManager : public Engine::Component, public Game::GlobalComponent::Singleton<TrafficManager> {
public:
    // Null when the scene has no traffic.
    static TrafficManager* Instance() { return InstanceOrNull(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

    // Books what the traffic put into the city.
    void AddSpawnedNpc(BaseNPC* npc) { spawnedNpcs.emplace_back(npc); }
    void AddSpawnedVehicle(DrivableVehicle* vehicle) { spawnedVehicles.emplace_back(vehicle); }

    // Every spawned police NPC goes back to its calm controller; every spawned
    // vehicle driven by an autopilot goes back to the pool.
    void CalmDownCops();
    // A traffic car that left the active sectors goes back to the pool.
    void TrafficVehicleOutOfRange(DrivableVehicle* vehicle, Traffic::TrafficDriver* driver);

    // Width of one sidewalk lane, in metres.
    float SideWalkLineSize = 0.3f;

    // Adds a sidewalk point, filed under its sector; the manager owns it.
    RoadPoint* AddPedestrianPoint(Engine::Vector3 point, int lineCount);
    static void Link(RoadPoint* from, RoadPoint* to, float spacerLineWidth = 0);
    // The nearest sidewalk point of the position's own sector (first of
    // equals); none when that sector has none.
    const RoadPoint* FindClosestPedestrianPoint(Engine::Vector3 position) const;
    // The only link of a point with fewer than two, else a random one.
    static const RoadPoint* BestDestinationPoint(const RoadPoint* point);
    // Advances a route by one link, choosing the lane on the new link.
    static void GetNextRoute(const RoadPoint*& from, const RoadPoint*& to, int& line);
    // The start and end of a sidewalk lane (counted from 1) from `from` to `to`.
    void CalcTargetSidewalkPoint(const RoadPoint* from, const RoadPoint* to, int line, Engine::Vector3& startLine,
                                 Engine::Vector3& endLine) const;

private:
    static Engine::Vector3 CrossRoadShift(const RoadPoint* point, Engine::Vector3 lineDirection, float shiftValue);
    static Engine::Vector3 LineNormal(const RoadPoint* normalPoint, const RoadPoint* oppositePoint, float& turnRadius);
    static float CalculateSpacerLineWidth(const RoadPoint* first, const RoadPoint* second);
    static int SectorOf(Engine::Vector3 position);

    std::vector<std::unique_ptr<RoadPoint>> pedestrianGraph;
    std::unordered_map<int, std::vector<const RoadPoint*>> pedestrianPointsBySector;

    std::vector<Engine::Ref<BaseNPC>> spawnedNpcs;
    std::vector<Engine::Ref<DrivableVehicle>> spawnedVehicles;
};

}  // namespace Game::Vehicle

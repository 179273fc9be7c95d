// The traffic of the city around the camera: civilian cars on the road graph,
// pedestrians on the sidewalk graph, police cars by the wanted level and
// transformer cars, each capped, each taken from the pool out of sight and
// counted back through its before-return callbacks. It owns both graphs,
// filed by sector, and the pedestrian mix of each sector.
#pragma once

#include "core/singleton.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"
#include "vehicles/prefab_distribution.h"
#include "vehicles/road_point.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class BaseNPC;

namespace Engine {
class Collider;
}

namespace Game::Vehicle {
class Autopilot;
class DrivableVehicle;
class TransformerAutopilot;
}  // namespace Game::Vehicle

namespace Code::Game::Race {
class Racer;
}

namespace Game::Traffic {

class TrafficDriver;

class TrafficManager : public Engine::Component, public GlobalComponent::Singleton<TrafficManager> {
public:
    static constexpr float LinePointUpShift = 0.5f;
    // Seconds from creation to the deferred start.
    static constexpr float AwakeDelay = 10;
    // Used by the graph tools.
    static inline float NodesMaxDistance = 50;

    // When set, a graph comes from these scene points instead of its text.
    bool useRoadPointsList = false;
    std::vector<Engine::Ref<RoadPointComponent>> roadPointsList;
    bool usePedestrainPointsList = false;
    std::vector<Engine::Ref<RoadPointComponent>> PedestrainPointsList;
    // Layers that block a spawn position.
    int CollisionDetectionLayes = 0;
    float RoadLineSize = 3;
    Engine::Ref<TrafficDriver> TrafficDriverPrefab;
    Engine::Ref<Vehicle::Autopilot> AutopilotPrefab;
    Engine::Ref<Vehicle::Autopilot> RacerAutopilotPrefab;
    Engine::Ref<Vehicle::TransformerAutopilot> TransformerAutopilotPrefab;
    std::vector<Engine::Ref<Vehicle::DrivableVehicle>> VehiclesPrefab;
    std::vector<Engine::Ref<Vehicle::DrivableVehicle>> CopVehiclesPrefab;
    std::vector<Engine::Ref<Vehicle::DrivableVehicle>> TransformerVehiclesPrefab;
    // Only pre-warmed: cars that only the player gets.
    std::vector<Engine::Ref<Vehicle::DrivableVehicle>> OnlyPlayerVehicles;
    Engine::Ref<Traffic::VehicleDriversWeight> VehicleDriversWeight;
    int MaxCountVehicles = 0;
    int MaxCountPedestrians = 0;
    float SideWalkLineSize = 0.3f;
    bool DebugShowLines = false;
    // Text resources holding the road and sidewalk graphs.
    std::string SerializedMapForVehicle;
    std::string SerializedMapForPedestrian;
    // Its children carry the pedestrian-mix markers.
    Engine::Ref<Engine::GameObject> CiviliansWeightPoints;
    float CopsSpawnCooldown = 1;
    int CopsPerStar = 1;
    float TransformerSpawnCooldown = 0;
    int TransformersMaxCountOnHighLevel = 3;

    static TrafficManager& Instance() { return RequireInstance("TrafficManager is not initialized"); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void FixedUpdate() override;
    // The deferred start: graphs, mixes, pools, then spawning.
    void AwakeDeferred();
    bool Awaked() const { return awaked; }

    // ---- graphs and lanes
    // Where a graph comes from: a scene list when one is given, else a text
    // (none when empty), named in errors.
    struct GraphSource {
        std::string_view text;
        std::string_view name;
        const std::vector<Engine::Ref<RoadPointComponent>>* list = nullptr;
    };
    // Reads both graphs; with either unusable, one error is logged and both
    // stay empty. Points are filed only once both are read.
    bool LoadGraphs(const GraphSource& road, const GraphSource& sidewalk);
    bool LoadGraphs(std::string_view roadText, std::string_view roadName, std::string_view sidewalkText,
                    std::string_view sidewalkName) {
        return LoadGraphs(GraphSource{roadText, roadName}, GraphSource{sidewalkText, sidewalkName});
    }
    // Adds a point to a graph, filed under its sector; the manager owns it.
    RoadPoint* AddRoadPoint(Engine::Vector3 point, int lineCount);
    RoadPoint* AddPedestrianPoint(Engine::Vector3 point, int lineCount);
    static void Link(RoadPoint* from, RoadPoint* to, float spacerLineWidth = 0);
    const std::vector<RoadPoint*>& RoadPoints() const { return listRoadPoints; }
    const std::vector<RoadPoint*>& SidewalkPoints() const { return listPointsSidewalk; }
    const std::vector<RoadPoint*>* RoadPointsOfSector(int sector) const;
    const std::unordered_map<int, std::vector<RoadPoint*>>& RoadPointsBySector() const { return sectorToRoadPoints; }
    const std::vector<RoadPoint*>* SidewalkPointsOfSector(int sector) const;

    // The nearest sidewalk point of the position's own sector (first of
    // equals); none when that sector has none.
    const RoadPoint* FindClosestPedestrianPoint(Engine::Vector3 position) const;
    // The only link of a point with fewer than two, else a random one; none
    // for a point without links.
    static const RoadPoint* BestDestinationPoint(const RoadPoint* point);
    static RoadPoint* BestDestinationPoint(RoadPoint* point) {
        return const_cast<RoadPoint*>(BestDestinationPoint(static_cast<const RoadPoint*>(point)));
    }
    // Advances a route by one link, choosing the lane on the new link.
    static void GetNextRoute(const RoadPoint*& from, const RoadPoint*& to, int& line);
    // The start and end of a road or sidewalk lane (counted from 1).
    void CalcTargetPoint(const RoadPoint* from, const RoadPoint* to, int line, Engine::Vector3& startLine,
                         Engine::Vector3& endLine) const;
    void CalcTargetSidewalkPoint(const RoadPoint* from, const RoadPoint* to, int line, Engine::Vector3& startLine,
                                 Engine::Vector3& endLine) const;
    static Engine::Vector3 CrossRoadShift(const RoadPoint* point, Engine::Vector3 lineDirection, float shiftValue);
    static Engine::Vector3 LineNormal(const RoadPoint* normalPoint, const RoadPoint* oppositePoint, float& turnRadius);
    static float CalculateSpacerLineWidth(const RoadPoint* first, const RoadPoint* second);

    // ---- pedestrian mix
    void InitDistribution();
    const PrefabDistribution* PedestrianDistribution(int sector) const;

    // ---- counters and slots
    // Counts a car that a direct call of the spawner placed, as the slow
    // update counts its spawner's result; the car's return gives it back.
    void TakeVehicleSlot() { ++currentVehicleCount; }
    void TakePedestrianSlot(BaseNPC* npc);
    void FreePedestrianSlot() { --currentPedestrianCount; }
    void TakeCopVehicleSlot() { ++currentCopsVehicleCount; }
    void FreeCopVehicleSlot() { --currentCopsVehicleCount; }
    void TakeTransformerVehicleSlot() { ++currentTransformersCount; }
    void FreeTransformerVehicleSlot() { --currentTransformersCount; }
    void ChangeTrafficDensity(float value);
    void AllowSpawnTraffic(bool allowed);
    void ClearTraffic();
    void CalmDownCops();
    void ResetTransformersSpawnTime();
    void UpdateTransformerSpawnRate();
    int TransformersMaxCount() const;
    void SetTransformersMaxCount(int value) { TransformersMaxCountOnHighLevel = value / 3 * 3; }
    void TrafficVehicleOutOfRange(Vehicle::DrivableVehicle* vehicle, TrafficDriver* driver);

    // ---- spawning
    // Offers points of the active sectors beyond the spawn distance to the
    // spawner until `count` objects appeared; the number that did.
    using Spawner = int (TrafficManager::*)(RoadPoint* point);
    int SpawnTraffic(int count, const std::unordered_map<int, std::vector<RoadPoint*>>& points, Spawner spawner);
    int SpawnVehicleAtPoint(RoadPoint* point);
    int SpawnPedestrtianAtPoint(RoadPoint* point);
    bool CheckCopsSpawn();
    int SpawnAggressive(Engine::Transform* spawnPoint, BaseNPC* npcTemplate);
    Vehicle::DrivableVehicle* SpawnConcreteVehicleForRace(Vehicle::DrivableVehicle* vehicleTemplate,
                                                          Engine::Vector3 position, const std::string& tag,
                                                          bool withDriver);
    // A race autopilot for the opponent's car, driving the circuit for the rounds.
    Vehicle::Autopilot* AddAutopilotForRacer(const std::shared_ptr<Code::Game::Race::Racer>& racer,
                                             const std::vector<Engine::Ref<Engine::Transform>>& waypoints, int rounds);
    void AddTrafficDriverForVehicle(Vehicle::DrivableVehicle* vehicle);

    // Inspection.
    bool IsAllowedSpawnTraffic() const { return isAllowedSpawnTraffic; }
    int CurrentVehicleCount() const { return currentVehicleCount; }
    int CurrentPedestrianCount() const { return currentPedestrianCount; }
    int CurrentCopsVehicleCount() const { return currentCopsVehicleCount; }
    int CurrentTransformersCount() const { return currentTransformersCount; }
    int MaxCopsVehicle() const { return maxCopsVehicle; }
    int CurrentStarsCount() const { return currStarsCount; }
    float LastCopsSpawnTime() const { return lastCopsSpawnTime; }
    const std::vector<Engine::Ref<BaseNPC>>& SpawnedNpcs() const { return spawnedNpcs; }
    const std::vector<Engine::Ref<Vehicle::DrivableVehicle>>& SpawnedVehicles() const { return spawnedVehicle; }

private:
    enum class VehicleKind { Civilian, Police, Transformer };

    void SlowUpdate();
    void AddPoints(const std::vector<RoadPoint*>& points, std::vector<RoadPoint*>& all,
                   std::unordered_map<int, std::vector<RoadPoint*>>& bySector);
    void PreInitPrefabs();
    static int SectorOf(Engine::Vector3 position);
    static float Now();
    static Vehicle::DrivableVehicle* RandomOf(const std::vector<Engine::Ref<Vehicle::DrivableVehicle>>& list);
    // Lane start and end of the first lane of the point whose start is clear.
    bool FindFreeLane(RoadPoint* point, const RoadPoint* to, bool road, float radius, int& lane, Engine::Vector3& start,
                      Engine::Vector3& end);
    bool IsTransformerWindow() const;
    void AddSeatedDriver(Vehicle::DrivableVehicle* vehicle, Vehicle::DrivableVehicle* vehicleTemplate);
    void RegisterRemoval(Vehicle::DrivableVehicle* vehicle);
    void RegisterDriverRelease(Vehicle::DrivableVehicle* vehicle, Engine::GameObject* driver);
    void Unlist(const BaseNPC* npc);
    void Unlist(const Vehicle::DrivableVehicle* vehicle);

    int currentVehicleCount = 0;
    int currentCopsVehicleCount = 0;
    int maxCopsVehicle = 0;
    int currStarsCount = 0;
    float lastTransformerSpawnTime = 0;
    float lastCopsSpawnTime = 0;
    float deffTransformerSpawnTime = 0;
    int currentTransformersCount = 0;
    int currentPedestrianCount = 0;
    std::optional<GlobalComponent::SlowUpdateProc> slowUpdateProc;
    // The graphs' records, in storage that never moves.
    std::deque<RoadPoint> roadStorage;
    std::deque<RoadPoint> sidewalkStorage;
    std::unordered_map<int, std::vector<RoadPoint*>> sectorToRoadPoints;
    std::unordered_map<int, std::vector<RoadPoint*>> sectorToSidewalkPoints;
    std::vector<RoadPoint*> listRoadPoints;
    std::vector<RoadPoint*> listPointsSidewalk;
    std::unordered_map<int, PrefabDistribution> sectorToPedestrianDestribution;
    std::vector<Engine::Ref<CivilianWeightObject>> civilianWeightObjects;
    std::vector<int> currentActiveSectors;
    std::vector<Engine::Ref<BaseNPC>> spawnedNpcs;
    std::vector<Engine::Ref<Vehicle::DrivableVehicle>> spawnedVehicle;
    // The object deaths counted at the last pass that dropped gone entries.
    uint64_t npcsCleanAt = ~uint64_t{0};
    uint64_t vehiclesCleanAt = ~uint64_t{0};
    bool npcsMayRepeat = false;  // an NPC may stand in spawnedNpcs more than once
    bool awaked = false;
    bool isAllowedSpawnTraffic = true;
    std::array<Engine::Collider*, 1> arrayForOverlapSphereNonAlloc{};
};

}  // namespace Game::Traffic

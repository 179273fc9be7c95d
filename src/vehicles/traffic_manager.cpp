/*
 * Fills the active sectors with cars and pedestrians from the object pool and holds the road and
 * sidewalk graphs they move on. AwakeDeferred reads the graphs, files their points by sector,
 * spreads the pedestrian mixes and prepares the pool; from then on SlowUpdate tries to add one car
 * and one pedestrian per run. Spawned objects carry pool callbacks that undo their listing and
 * counting, so the counts hold only if objects leave through the pool. The lane geometry near the
 * end serves spawns and drivers alike.
 */
#include "vehicles/traffic_manager.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "ai/simple_humanoid_controller.h"
#include "ai/smart_humanoid_controller.h"
#include "core/pool_manager.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/surface_sensor.h"
#include "ui/player_info_manager.h"
#include "vehicles/autopilot.h"
#include "vehicles/car_transformer.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"
#include "vehicles/dummy_driver.h"
#include "vehicles/fast_spawn_area.h"
#include "vehicles/race_manager.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/vehicle_status.h"
#include "world/sector_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Game::Traffic {

using GlobalComponent::PoolEventProcessor;
using GlobalComponent::PoolManager;
using Vehicle::DrivableVehicle;

void TrafficManager::Fields(Engine::FieldVisitor& v) {
    v.Field("useRoadPointsList", useRoadPointsList);
    v.Field("roadPointsList", roadPointsList);
    v.Field("usePedestrainPointsList", usePedestrainPointsList);
    v.Field("PedestrainPointsList", PedestrainPointsList);
    v.Field("CollisionDetectionLayes", CollisionDetectionLayes);
    v.Field("RoadLineSize", RoadLineSize);
    v.Field("TrafficDriverPrefab", TrafficDriverPrefab);
    v.Field("AutopilotPrefab", AutopilotPrefab);
    v.Field("RacerAutopilotPrefab", RacerAutopilotPrefab);
    v.Field("TransformerAutopilotPrefab", TransformerAutopilotPrefab);
    v.Field("VehiclesPrefab", VehiclesPrefab);
    v.Field("CopVehiclesPrefab", CopVehiclesPrefab);
    v.Field("TransformerVehiclesPrefab", TransformerVehiclesPrefab);
    v.Field("OnlyPlayerVehicles", OnlyPlayerVehicles);
    v.Field("VehicleDriversWeight", VehicleDriversWeight);
    v.Field("MaxCountVehicles", MaxCountVehicles);
    v.Field("MaxCountPedestrians", MaxCountPedestrians);
    v.Field("SideWalkLineSize", SideWalkLineSize);
    v.Field("DebugShowLines", DebugShowLines);
    v.Field("SerializedMapForVehicle", SerializedMapForVehicle);
    v.Field("SerializedMapForPedestrian", SerializedMapForPedestrian);
    v.Field("CiviliansWeightPoints", CiviliansWeightPoints);
    v.Field("CopsSpawnCooldown", CopsSpawnCooldown);
    v.Field("CopsPerStar", CopsPerStar);
    v.Field("TransformerSpawnCooldown", TransformerSpawnCooldown);
    v.Field("TransformersMaxCountOnHighLevel", TransformersMaxCountOnHighLevel);
}

float TrafficManager::Now() { return Engine::Time::TimeSinceStart(); }

int TrafficManager::SectorOf(Engine::Vector3 position) {
    // Without a sector grid every point shares one sector.
    SectorManager* sectors = SectorManager::InstanceOrNull();
    return sectors ? sectors->GetSector(position) : -1;
}

// ---------------------------------------------------------------- start-up

void TrafficManager::Awake() {
    ClaimInstance(this, false, Duplicate::Keep);
    // The method is found by the name registered at the bottom of the file, so both strings have
    // to match.
    Invoke("AwakeDeferred", AwakeDelay);
}

void TrafficManager::AwakeDeferred() {
    // The flag is set as the last step: it makes a repeated call harmless and keeps FixedUpdate
    // from ticking the slow update before the set-up is complete.
    if (awaked) return;
    ClaimInstance(this, false, Duplicate::Keep);
    // Both graphs are read before either is filed; an unusable one leaves
    // both empty and the rest of the start runs, so nothing spawns.
    auto text = [](const std::string& name, std::string& out) {
        // No name is no error: the text stays empty and LoadGraphs takes it as a graph without
        // points.
        if (name.empty()) return true;
        std::optional<std::string> read = Engine::Storage::LoadTextResource(name);
        if (!read) {
            Engine::Debug::LogError(name + ": the graph text is missing");
            return false;
        }
        out = std::move(*read);
        return true;
    };
    std::string roads, sidewalks;
    if ((useRoadPointsList || text(SerializedMapForVehicle, roads)) &&
        (usePedestrainPointsList || text(SerializedMapForPedestrian, sidewalks))) {
        GraphSource road{roads, SerializedMapForVehicle, useRoadPointsList ? &roadPointsList : nullptr};
        GraphSource sidewalk{sidewalks, SerializedMapForPedestrian,
                             usePedestrainPointsList ? &PedestrainPointsList : nullptr};
        // An error then names the scene list that was read and not the unused text asset.
        if (useRoadPointsList) road.name = "roadPointsList";
        if (usePedestrainPointsList) sidewalk.name = "PedestrainPointsList";
        LoadGraphs(road, sidewalk);
    }

    slowUpdateProc.emplace([this] { SlowUpdate(); }, 0.5f);

    civilianWeightObjects.clear();
    if (Engine::GameObject* weights = CiviliansWeightPoints.Get())
        for (CivilianWeightObject* marker : weights->GetComponentsInChildren<CivilianWeightObject>(true))
            civilianWeightObjects.emplace_back(marker);
    // Needs both the markers collected above and the sidewalk points filed by sector, because
    // mixes are given only to sectors that have such points or a marker.
    InitDistribution();
    PreInitPrefabs();

    // Keeps the authored cooldown, since UpdateTransformerSpawnRate overwrites the field with 1
    // while the player is in a fast-spawn area and restores it from here.
    deffTransformerSpawnTime = TransformerSpawnCooldown;
    // Rounds down to a multiple of three so that the thirds in TransformersMaxCount come out
    // whole: 8 becomes 6, which gives 2, 4 and 6.
    TransformersMaxCountOnHighLevel = TransformersMaxCountOnHighLevel / 3 * 3;
    awaked = true;
}

void TrafficManager::FixedUpdate() {
    if (awaked && slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
}

// Takes both graphs or neither: points are filed only after both reads have passed. A reader that
// throws leaves its own storage as it was, so a bad sidewalk graph leaves just the roads read
// before it to be taken back.
bool TrafficManager::LoadGraphs(const GraphSource& road, const GraphSource& sidewalk) {
    const size_t roadsBefore = roadStorage.size();
    auto read = [](const GraphSource& source, std::deque<RoadPoint>& storage) {
        if (source.list) return RoadGraph::FromComponents(*source.list, source.name, storage);
        if (source.text.empty()) return std::vector<RoadPoint*>();
        return RoadGraph::Read(source.text, source.name, storage);
    };
    std::vector<RoadPoint*> roads, sidewalks;
    try {
        roads = read(road, roadStorage);
        sidewalks = read(sidewalk, sidewalkStorage);
    } catch (const RoadGraphError& e) {
        // Shrinking a deque at its end does not move the earlier elements, so pointers to points
        // filed before this call still hold.
        roadStorage.resize(roadsBefore);
        Engine::Debug::LogError(e.what());
        return false;
    }
    AddPoints(roads, listRoadPoints, sectorToRoadPoints);
    AddPoints(sidewalks, listPointsSidewalk, sectorToSidewalkPoints);
    return true;
}

// The lists and the sector map hold plain pointers into the storage. A deque that grows at its end
// keeps its elements in place; a vector of points would break these pointers.
void TrafficManager::AddPoints(const std::vector<RoadPoint*>& points, std::vector<RoadPoint*>& all,
                               std::unordered_map<int, std::vector<RoadPoint*>>& bySector) {
    all.reserve(all.size() + points.size());
    for (RoadPoint* p : points) {
        all.push_back(p);
        bySector[SectorOf(p->Point)].push_back(p);
    }
}

// The new point has no links yet, and the spawns pass over it until Link gives it one. The
// returned pointer stays good while further points are added.
RoadPoint* TrafficManager::AddRoadPoint(Engine::Vector3 point, int lineCount) {
    RoadPoint& record = roadStorage.emplace_back();
    record.Point = point;
    record.LineCount = lineCount;
    AddPoints({&record}, listRoadPoints, sectorToRoadPoints);
    return &record;
}

RoadPoint* TrafficManager::AddPedestrianPoint(Engine::Vector3 point, int lineCount) {
    RoadPoint& record = sidewalkStorage.emplace_back();
    record.Point = point;
    record.LineCount = lineCount;
    AddPoints({&record}, listPointsSidewalk, sectorToSidewalkPoints);
    return &record;
}

// Links one way only: a road open in both directions needs a second call with the ends swapped.
void TrafficManager::Link(RoadPoint* from, RoadPoint* to, float spacerLineWidth) {
    from->RoadLinks.push_back(RoadLink{to, spacerLineWidth});
}

// Null when no road point lies in the sector. Otherwise the result is the map's own list, which
// grows with later calls of AddRoadPoint.
const std::vector<RoadPoint*>* TrafficManager::RoadPointsOfSector(int sector) const {
    auto it = sectorToRoadPoints.find(sector);
    return it == sectorToRoadPoints.end() ? nullptr : &it->second;
}

const std::vector<RoadPoint*>* TrafficManager::SidewalkPointsOfSector(int sector) const {
    auto it = sectorToSidewalkPoints.find(sector);
    return it == sectorToSidewalkPoints.end() ? nullptr : &it->second;
}

// Gathers everything a spawn may need (NPCs with their controllers, seated drivers, vehicle parts,
// wrecks) and registers it with the pool up front, so that the pool is prepared before the first
// spawn asks for it.
void TrafficManager::PreInitPrefabs() {
    std::vector<Engine::GameObject*> collected;
    // One template can be named by several tables, for instance the same driver for two cars, so
    // it is collected once.
    auto collect = [&collected](Engine::GameObject* o) {
        if (o && std::find(collected.begin(), collected.end(), o) == collected.end()) collected.push_back(o);
    };
    for (const auto& ref : civilianWeightObjects)
        if (CivilianWeightObject* marker = ref.Get())
            for (const PrefabDistribution::Chance& c : marker->Distribution.Chances)
                if (BaseNPC* npc = c.Prefab ? c.Prefab->GetComponent<BaseNPC>() : nullptr) {
                    collect(c.Prefab.Get());
                    for (const auto& link : npc->Controllers)
                        if (link.Controller) collect(link.Controller->GetGameObject());
                }
    if (Traffic::VehicleDriversWeight* drivers = VehicleDriversWeight.Get())
        for (const auto& entry : drivers->VehicleDistributions)
            for (const PrefabDistribution::Chance& c : entry.Distribution.Chances) {
                // A chance whose prefab carries no DummyDriver is passed over; GetVehicleDriver
                // deals in that type. One that does brings up to two more templates, its model and
                // its NPC.
                Vehicle::DummyDriver* dummy = c.Prefab ? c.Prefab->GetComponent<Vehicle::DummyDriver>() : nullptr;
                if (!dummy) continue;
                collect(c.Prefab.Get());
                collect(dummy->DriverModel.Get());
                if (BaseNPC* npc = dummy->DriverNPC.Get()) collect(npc->GetGameObject());
            }
    std::vector<DrivableVehicle*> vehicles;
    // No spawn here draws from the player-only list, but its cars are prepared in the pool along
    // with the others.
    for (const auto* list : {&VehiclesPrefab, &CopVehiclesPrefab, &TransformerVehiclesPrefab, &OnlyPlayerVehicles})
        for (const auto& ref : *list)
            if (DrivableVehicle* v = ref.Get()) {
                vehicles.push_back(v);
                if (v->VehicleSpecificPrefab) collect(v->VehicleSpecificPrefab->GetGameObject());
                if (v->VehicleControllerPrefab) collect(v->VehicleControllerPrefab->GetGameObject());
                // A wreck appears at a car's death, in the middle of play.
                if (auto* status = v->GetComponentInChildren<Vehicle::VehicleStatus>(true))
                    collect(status->DestroyReplace.Get());
            }
    PoolManager* pool = PoolManager::InstanceOrNull();
    if (!pool) return;
    if (TrafficDriverPrefab) pool->InitPoolingPrefab(TrafficDriverPrefab.Get(), 5);
    if (AutopilotPrefab) pool->InitPoolingPrefab(AutopilotPrefab.Get(), 5);
    if (TransformerAutopilotPrefab) pool->InitPoolingPrefab(TransformerAutopilotPrefab.Get(), 5);
    for (DrivableVehicle* v : vehicles) pool->InitPoolingPrefab(v, 5);
    for (Engine::GameObject* o : collected) pool->InitPoolingPrefab(o, 5);
}

// ---------------------------------------------------------------- slow update and spawn search

void TrafficManager::SlowUpdate() {
    // A negative count would overstate the room left: with a cap of 20 and a count of -3 the
    // difference below would read 23.
    currentPedestrianCount = std::max(0, currentPedestrianCount);
    // The spawners do not raise these counts themselves: they return 1 for a success, which is
    // added here, and the callback on the object takes it back later. Any other caller of a
    // spawner has to add the result too.
    if (MaxCountVehicles - currentVehicleCount > 0)
        currentVehicleCount += SpawnTraffic(1, sectorToRoadPoints, &TrafficManager::SpawnVehicleAtPoint);
    if (MaxCountPedestrians - currentPedestrianCount > 0)
        currentPedestrianCount += SpawnTraffic(1, sectorToSidewalkPoints, &TrafficManager::SpawnPedestrtianAtPoint);
    UpdateTransformerSpawnRate();
}

// Goes round the active sectors, and round the points in each, from random starts. With 5 points
// and a start at 3 the order is 3, 4, 0, 1, 2, so no point of a sector is tried twice and none is
// favoured. Stops once count spawns have succeeded; the result is lower if the points run out.
int TrafficManager::SpawnTraffic(int count, const std::unordered_map<int, std::vector<RoadPoint*>>& points,
                                 Spawner spawner) {
    if (count == 0 || !isAllowedSpawnTraffic) return 0;
    SectorManager* sectors = SectorManager::InstanceOrNull();
    if (!sectors) return 0;
    // The sector manager appends.
    currentActiveSectors.clear();
    sectors->GetAllActiveSectorsNonAlloc(currentActiveSectors);
    const Engine::Vector3 viewer = sectors->DynamicWorldCenter();
    const float spawnDistance = sectors->DynamicSectorSize();
    const int sectorCount = static_cast<int>(currentActiveSectors.size());
    if (sectorCount == 0) return 0;
    int sum = 0;
    const int firstSector = Engine::Random::Range(0, sectorCount);
    for (int s = 0; s < sectorCount; ++s) {
        auto it = points.find(currentActiveSectors[static_cast<size_t>((firstSector + s) % sectorCount)]);
        if (it == points.end() || it->second.empty()) continue;
        const std::vector<RoadPoint*>& list = it->second;
        const int pointCount = static_cast<int>(list.size());
        const int firstPoint = Engine::Random::Range(0, pointCount);
        for (int p = 0; p < pointCount; ++p) {
            RoadPoint* point = list[static_cast<size_t>((firstPoint + p) % pointCount)];
            // Points within one sector size of the world centre are passed over, so nothing
            // appears close to it.
            if (Engine::Vector3::Distance(point->Point, viewer) <= spawnDistance) continue;
            sum += (this->*spawner)(point);
            if (sum >= count) return sum;
        }
    }
    return sum;
}

// Tries the lanes of the point until one has a free start, and reports it through lane, start and
// end. After a failure these hold the last lane tried and must not be used.
bool TrafficManager::FindFreeLane(RoadPoint* point, const RoadPoint* to, bool road, float radius, int& lane,
                                  Engine::Vector3& start, Engine::Vector3& end) {
    const int lines = point->LineCount;
    // Without lanes there is nothing to draw from, and the remainder below would divide by zero.
    if (lines <= 0) return false;
    int r = Engine::Random::Range(0, lines);
    for (int attempt = 0; attempt < lines; ++attempt) {
        lane = r + 1;
        // Lanes count from 1 while r counts from 0, so lane is also the next r before wrapping:
        // with 3 lanes and r = 2 the lanes tried are 3, 1, 2.
        r = lane % lines;
        if (road)
            CalcTargetPoint(point, to, lane, start, end);
        else
            CalcTargetSidewalkPoint(point, to, lane, start, end);
        // Only the start of the lane is tested, because that is where the object will appear;
        // whatever stands further along is left to the driver.
        bool blocked = road ? Engine::Physics::CheckSphere(start, radius, CollisionDetectionLayes)
                            : Engine::Physics::OverlapSphereNonAlloc(start, radius, arrayForOverlapSphereNonAlloc,
                                                                     CollisionDetectionLayes) > 0;
        if (!blocked) return true;
    }
    return false;
}

// ---------------------------------------------------------------- vehicles

DrivableVehicle* TrafficManager::RandomOf(const std::vector<Engine::Ref<DrivableVehicle>>& list) {
    if (list.empty()) return nullptr;
    // The drawn entry may itself be empty. The caller treats that like an empty list and goes on
    // to the next kind of vehicle.
    return list[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(list.size())))].Get();
}

// Inside a fast-spawn area the window is open regardless of the clock. Elsewhere an authored
// cooldown below 1 keeps it shut, and otherwise it opens once the cooldown has passed.
bool TrafficManager::IsTransformerWindow() const {
    return FastSpawnArea::PlayerInArea() ||
           (deffTransformerSpawnTime >= 1 && Now() - lastTransformerSpawnTime > TransformerSpawnCooldown);
}

// More than a test: it also refreshes currStarsCount and maxCopsVehicle, which SpawnVehicleAtPoint
// reads after the spawn. A relation of -6 makes 3 stars, and with 2 cars per star the limit is 6.
// Good relations give a number of stars as well, but the test for -2 or less then refuses the
// spawn.
bool TrafficManager::CheckCopsSpawn() {
    FactionsManager* factions = FactionsManager::HasInstance() ? FactionsManager::Instance() : nullptr;
    float value = factions ? factions->GetPlayerRelationsValue(Faction::Police) : 0;
    int stars = static_cast<int>(std::fabs(value) * 0.5f);
    currStarsCount = stars;
    maxCopsVehicle = CopsPerStar * stars;
    return value <= -2 && Now() - lastCopsSpawnTime >= CopsSpawnCooldown && currentCopsVehicleCount < maxCopsVehicle;
}

int TrafficManager::TransformersMaxCount() const {
    auto* economy = Game::Character::PlayerInfoManager::InstanceOrNull();
    int level = economy ? economy->GetInfoValue(Game::Character::PlayerInfoType::LvL) : 0;
    const int m = TransformersMaxCountOnHighLevel;
    // With a maximum of 6 this allows 2 up to level 8, 4 up to level 16 and 6 above. Without
    // player data the level counts as 0.
    if (level <= 8) return m / 3;
    if (level <= 16) return 2 * m / 3;
    return m;
}

// Pairs with one raise of currentVehicleCount and one entry in spawnedVehicle: registering it
// twice for one life would lower the count twice. The callback holds a Ref because the car can
// come back after the manager is gone.
void TrafficManager::RegisterRemoval(DrivableVehicle* vehicle) {
    Engine::Ref<TrafficManager> self(this);
    PoolManager::Instance().AddBeforeReturnEvent(vehicle, PoolEventProcessor::PoolEvent([self](Engine::GameObject* o) {
                                                     TrafficManager* manager = self.Get();
                                                     if (!manager) return;
                                                     manager->Unlist(o->GetComponent<DrivableVehicle>());
                                                     --manager->currentVehicleCount;
                                                 }));
}

void TrafficManager::RegisterDriverRelease(DrivableVehicle* vehicle, Engine::GameObject* driver) {
    Engine::Ref<Engine::GameObject> driverRef(driver);
    PoolManager::Instance().AddBeforeReturnEvent(vehicle,
                                                 PoolEventProcessor::PoolEvent([driverRef](Engine::GameObject* o) {
                                                     auto* car = o->GetComponent<DrivableVehicle>();
                                                     // A car with nobody at the wheel drops its faction,
                                                     // so that the next life from the pool does not start
                                                     // as police or transformer.
                                                     if (car && !car->CurrentDriver)
                                                         if (Vehicle::VehicleStatus* status = car->GetVehicleStatus())
                                                             status->Faction = Faction::NoneFaction;
                                                     Engine::GameObject* d = driverRef.Get();
                                                     // Only a driver that still sits under this car goes
                                                     // back with it. One that has been moved elsewhere
                                                     // has its own way home and must not be returned from
                                                     // here.
                                                     if (d && d->transform().Parent() == &o->transform())
                                                         if (PoolManager* pool = PoolManager::InstanceOrNull())
                                                             pool->ReturnToPool(d);
                                                 }));
}

void TrafficManager::AddSeatedDriver(DrivableVehicle* vehicle, DrivableVehicle* vehicleTemplate) {
    Traffic::VehicleDriversWeight* drivers = VehicleDriversWeight.Get();
    // The driver is looked up by the template and not by the copy from the pool, because the
    // weight table is built on templates.
    Vehicle::DummyDriver* dummyTemplate = drivers ? drivers->GetVehicleDriver(vehicleTemplate) : nullptr;
    if (!dummyTemplate) return;
    PoolManager& pool = PoolManager::Instance();
    // A full pool of seated models leaves the car without one rather than
    // failing a spawn that already took the car and its driver.
    if (!pool.CanTake(dummyTemplate)) return;
    const Engine::Transform& t = vehicle->transform();
    auto* dummy = pool.GetFromPool(dummyTemplate, t.Position(), t.Rotation());
    if (!dummy) return;
    dummy->transform().SetParent(&vehicle->transform());
    Engine::Ref<Vehicle::DummyDriver> dummyRef(dummy);
    // Two callbacks share the work. This one cleans the dummy up however it gets back to the pool;
    // the one on the car sends it there, provided it is still seated.
    pool.AddBeforeReturnEvent(dummy, PoolEventProcessor::PoolEvent([dummyRef](Engine::GameObject*) {
                                  if (Vehicle::DummyDriver* d = dummyRef.Get()) d->DeInitDriver();
                              }));
    pool.AddBeforeReturnEvent(vehicle, PoolEventProcessor::PoolEvent([dummyRef](Engine::GameObject* o) {
                                  Vehicle::DummyDriver* d = dummyRef.Get();
                                  if (d && d->transform().Parent() == &o->transform())
                                      if (PoolManager* p = PoolManager::InstanceOrNull()) p->ReturnToPool(d);
                              }));
    dummy->InitDriver(vehicle);
    // The car takes the side of whoever drives it. RegisterDriverRelease clears that again when
    // the car comes back without a driver.
    if (Vehicle::VehicleStatus* status = vehicle->GetVehicleStatus())
        if (Enemy::DriverStatus* driverStatus = dummy->DriverStatus.Get()) status->Faction = driverStatus->Faction;
}

// Picks a kind of vehicle, a lane and a driver for the point and returns 1, or 0 if nothing was
// spawned. The tests that can refuse the spawn come before the first take from the pool, so a
// refusal leaves no half-built car behind.
int TrafficManager::SpawnVehicleAtPoint(RoadPoint* point) {
    if (!point || point->RoadLinks.empty()) return 0;
    RoadPoint* to = BestDestinationPoint(point);

    // A kind without templates or driver falls through to the next:
    // transformer, police, civilian.
    VehicleKind kind = VehicleKind::Civilian;
    DrivableVehicle* vehicleTemplate = nullptr;
    bool copsPass = CheckCopsSpawn();
    if (IsTransformerWindow() && currentTransformersCount < TransformersMaxCount() && TransformerAutopilotPrefab) {
        vehicleTemplate = RandomOf(TransformerVehiclesPrefab);
        kind = VehicleKind::Transformer;
    }
    if (!vehicleTemplate && copsPass && AutopilotPrefab) {
        vehicleTemplate = RandomOf(CopVehiclesPrefab);
        kind = VehicleKind::Police;
    }
    if (!vehicleTemplate && TrafficDriverPrefab) {
        vehicleTemplate = RandomOf(VehiclesPrefab);
        kind = VehicleKind::Civilian;
    }
    if (!vehicleTemplate) return 0;

    // The free space asked for is a sphere with the car's full length as radius. A template
    // without a part asks for none.
    const float radius = vehicleTemplate->VehicleSpecificPrefab ? vehicleTemplate->VehicleSpecificPrefab->MaxLength : 0;
    int lane = 1;
    Engine::Vector3 start, end;
    if (!FindFreeLane(point, to, true, radius, lane, start, end)) return 0;

    PoolManager& pool = PoolManager::Instance();
    // The car is listed as soon as it is taken: a driver take that failed
    // after it would leave it listed and in use for good.
    const Engine::Component* driverTemplate = TrafficDriverPrefab.Get();
    if (kind == VehicleKind::Transformer) driverTemplate = TransformerAutopilotPrefab.Get();
    if (kind == VehicleKind::Police) driverTemplate = AutopilotPrefab.Get();
    if (!pool.CanTake(vehicleTemplate) || !pool.CanTake(driverTemplate)) return 0;
    DrivableVehicle* vehicle = pool.GetFromPool(vehicleTemplate, start, Engine::Quaternion::Identity());
    Engine::Transform& car = vehicle->transform();
    car.SetParent(&transform());
    // The car stays unturned while the driver and the seated model are attached, since their
    // places were worked out for this rotation.
    car.SetRotation(Engine::Quaternion::Identity());
    spawnedVehicle.emplace_back(vehicle);
    Engine::Transform* seat = vehicle->VehiclePoints.TrafficDriverPosition.Get();
    const Engine::Vector3 driverPosition = (seat ? seat->Position() : car.Position()) + Engine::Vector3::Up() * 0.5f;
    const Engine::Quaternion driverRotation = seat ? seat->Rotation() : car.Rotation();
    Vehicle::VehicleStatus* status = vehicle->GetVehicleStatus();
    Engine::Ref<TrafficManager> self(this);

    Engine::GameObject* driverObject = nullptr;
    Vehicle::Autopilot* autopilot = nullptr;
    TrafficDriver* trafficDriver = nullptr;
    if (kind == VehicleKind::Transformer) {
        autopilot = pool.GetFromPool<Vehicle::TransformerAutopilot>(TransformerAutopilotPrefab.Get(), driverPosition,
                                                                    driverRotation);
        CarTransformer* transformer = vehicle->GetComponentInChildren<CarTransformer>(true);
        Engine::GameObject* robot = transformer ? transformer->NPCRobotPrefab.Get() : nullptr;
        if (HumanoidStatusNPC* robotStatus = robot ? robot->GetComponentInChildren<HumanoidStatusNPC>(true) : nullptr)
            if (status) {
                // The car takes over the robot's health. Setting the current value as well means a
                // car reused from the pool starts unhurt.
                status->Health.Max = robotStatus->Health.Max;
                status->Health.Current = robotStatus->Health.Max;
            }
        ++currentTransformersCount;
        Engine::Ref<Vehicle::Autopilot> ref(autopilot);
        // The slot hangs on the autopilot, so it becomes free when the autopilot returns, whether
        // alone or together with the car.
        pool.AddBeforeReturnEvent(autopilot, PoolEventProcessor::PoolEvent([self, ref](Engine::GameObject*) {
                                      if (TrafficManager* m = self.Get()) m->FreeTransformerVehicleSlot();
                                      if (Vehicle::Autopilot* a = ref.Get()) a->DeInit();
                                  }));
    } else if (kind == VehicleKind::Police) {
        autopilot = pool.GetFromPool(AutopilotPrefab.Get(), driverPosition, driverRotation);
        ++currentCopsVehicleCount;
        Engine::Ref<Vehicle::Autopilot> ref(autopilot);
        // The slot is freed here only for a cop who was neither killed nor got out. One who got
        // out is handled by ChangeDropedCopKillEvent, and for a killed one this callback leaves
        // the count alone. DeInit comes last, after the flags have been read.
        pool.AddBeforeReturnEvent(autopilot, PoolEventProcessor::PoolEvent([self, ref](Engine::GameObject*) {
                                      Vehicle::Autopilot* a = ref.Get();
                                      if (a && !a->DriverWasKilled) {
                                          if (a->DriverExit)
                                              a->ChangeDropedCopKillEvent();
                                          else if (TrafficManager* m = self.Get())
                                              m->FreeCopVehicleSlot();
                                      }
                                      if (a) a->DeInit();
                                  }));
    } else {
        trafficDriver = pool.GetFromPool(TrafficDriverPrefab.Get(), driverPosition, driverRotation);
        Engine::Ref<TrafficDriver> ref(trafficDriver);
        pool.AddBeforeReturnEvent(trafficDriver, PoolEventProcessor::PoolEvent([ref](Engine::GameObject*) {
                                      if (TrafficDriver* d = ref.Get()) d->DeInit();
                                  }));
    }
    driverObject = autopilot ? autopilot->GetGameObject() : trafficDriver->GetGameObject();

    // The pool runs a vehicle's callbacks last registered first: the driver's
    // release, then the seated model's, then the removal from the lists.
    RegisterRemoval(vehicle);
    driverObject->transform().SetParent(&car);
    // A transformer has no model at the wheel.
    if (kind != VehicleKind::Transformer) AddSeatedDriver(vehicle, vehicleTemplate);
    RegisterDriverRelease(vehicle, driverObject);

    Engine::Vector3 direction = end - start;
    // Turned after the driver and the model are in place, so that they turn along as children. If
    // start and end coincide there is no direction, and the car keeps its rotation.
    if (direction.SqrMagnitude() > 0) car.SetRotation(Engine::Quaternion::LookRotation(direction.Normalized()));

    if (kind == VehicleKind::Transformer) {
        if (status) status->Faction = Faction::Transformer;
        autopilot->InitChase(vehicle->MainRigidbody());
        // The cooldown starts when the limit is reached and not at each spawn: while there is
        // room, the next transformer may come on the following run. The police below work the same
        // way with maxCopsVehicle.
        if (currentTransformersCount >= TransformersMaxCount()) lastTransformerSpawnTime = Now();
    } else if (kind == VehicleKind::Police) {
        autopilot->InitChase(vehicle->MainRigidbody());
        if (currentCopsVehicleCount >= maxCopsVehicle) lastCopsSpawnTime = Now();
    } else {
        // Has to follow the turn above, because Init reads the seat's position and rotation.
        trafficDriver->Init(vehicle->MainRigidbody(), seat, point, to, lane);
    }
    return 1;
}

// ---------------------------------------------------------------- pedestrians

int TrafficManager::SpawnPedestrtianAtPoint(RoadPoint* point) {
    if (!point || point->RoadLinks.empty()) return 0;
    RoadPoint* to = BestDestinationPoint(point);
    int lane = 1;
    Engine::Vector3 start, end;
    // People need less room than cars: a sphere of radius 2 around the start of the lane.
    if (!FindFreeLane(point, to, false, 2, lane, start, end)) return 0;
    // A sector without a mix, an empty mix or a drawn template that is no
    // NPC spawns nothing rather than taking a broken copy from the pool.
    auto mix = sectorToPedestrianDestribution.find(SectorOf(point->Point));
    if (mix == sectorToPedestrianDestribution.end()) return 0;
    Engine::GameObject* npcTemplate = mix->second.GetRandomPrefab();
    if (!npcTemplate || !npcTemplate->GetComponent<BaseNPC>()) return 0;

    PoolManager& pool = PoolManager::Instance();
    BaseNPC* npc = pool.GetFromPool<BaseNPC>(npcTemplate, start, Engine::Quaternion::Identity());
    spawnedNpcs.emplace_back(npc);
    Engine::Ref<TrafficManager> self(this);
    pool.AddBeforeReturnEvent(npc, PoolEventProcessor::PoolEvent([self](Engine::GameObject* o) {
                                  // The listing and the slot are given back together, whatever
                                  // sent the NPC to the pool.
                                  if (TrafficManager* m = self.Get()) {
                                      m->Unlist(o->GetComponent<BaseNPC>());
                                      m->FreePedestrianSlot();
                                  }
                              }));
    // The copy may have been used before, so its water sensor starts from a clean state.
    if (::WaterSensor* water = npc->WaterSensor.Get()) water->Reset();
    npc->transform().SetParent(&transform());
    npc->transform().SetRotation(Engine::Quaternion::Identity());

    BaseStatusNPC* status = npc->StatusNpc.Get();
    FactionsManager* factions = FactionsManager::HasInstance() ? FactionsManager::Instance() : nullptr;
    // Without a status or a factions manager the NPC counts as peaceful and walks.
    bool hostile = status && factions && factions->GetPlayerRelations(status->Faction) == Relations::Hostile;
    if (hostile) {
        npc->ChangeController(BaseNPC::NPCControllerType::Smart);
        if (auto* fighter = dynamic_cast<SmartHumanoidController*>(npc->CurrentController())) {
            PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
            if (::Player* player = access ? access->Player() : nullptr) fighter->AddTarget(player, false);
            fighter->InitBackToDummyLogic();
        }
    } else {
        npc->ChangeController(BaseNPC::NPCControllerType::Pedestrian);
        // CalmDownCops switches to this type, so a walker that was stirred up has its walk to go
        // back to.
        npc->QuietControllerType = BaseNPC::NPCControllerType::Pedestrian;
        if (auto* walker = dynamic_cast<PedestrianHumanoidController*>(npc->CurrentController()))
            walker->InitPedestrianPath(point, to, lane);
    }
    return 1;
}

// The NPC is not put in spawnedNpcs, so ClearTraffic and CalmDownCops pass it by. The count is not
// raised here either: the caller adds the returned 1, which the callback takes back.
int TrafficManager::SpawnAggressive(Engine::Transform* spawnPoint, BaseNPC* npcTemplate) {
    PoolManager& pool = PoolManager::Instance();
    BaseNPC* npc = pool.GetFromPool(npcTemplate, spawnPoint->Position(), Engine::Quaternion::Identity());
    Engine::Ref<TrafficManager> self(this);
    pool.AddBeforeReturnEvent(npc, PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
                                  if (TrafficManager* m = self.Get()) --m->currentPedestrianCount;
                              }));
    if (::WaterSensor* water = npc->WaterSensor.Get()) water->Reset();
    npc->transform().SetParent(&transform());
    npc->transform().SetRotation(Engine::Quaternion::Identity());
    npc->ChangeController(BaseNPC::NPCControllerType::Smart);
    if (auto* fighter = dynamic_cast<SmartHumanoidController*>(npc->CurrentController())) {
        PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
        if (::Player* player = access ? access->Player() : nullptr) fighter->AddTarget(player, false);
        fighter->InitBackToDummyLogic();
    }
    return 1;
}

void TrafficManager::TakePedestrianSlot(BaseNPC* npc) {
    ++currentPedestrianCount;
    // Without an NPC the slot is taken with no callback to return it, so the caller has to free
    // it.
    if (!npc) return;
    // Spawns list fresh takes; an NPC handed in here may be listed already
    // (a driver who got out twice), and from then on a return unlists every
    // entry of its NPC.
    if (!npcsMayRepeat)
        npcsMayRepeat = std::any_of(spawnedNpcs.begin(), spawnedNpcs.end(),
                                    [npc](const Engine::Ref<BaseNPC>& r) { return r.Get() == npc; });
    spawnedNpcs.emplace_back(npc);
    // The slot is given back with the NPC: otherwise every driver who got
    // out would keep one for good and the count would creep to the cap.
    Engine::Ref<TrafficManager> self(this);
    PoolManager::Instance().AddBeforeReturnEvent(npc, PoolEventProcessor::PoolEvent([self](Engine::GameObject* o) {
                                                     if (TrafficManager* m = self.Get()) {
                                                         m->Unlist(o->GetComponent<BaseNPC>());
                                                         m->FreePedestrianSlot();
                                                     }
                                                 }));
}

namespace {
// Drops the item and every gone entry. Gone entries can exist only if some
// object died since the last full pass; otherwise the item's entries are
// told by their handles alone, without a look-up per entry in the table.
// While the list names each item once, the search stops at the item, and
// goes from the back, where a recent spawn lies.
template <class T>
void UnlistFrom(std::vector<Engine::Ref<T>>& list, const T* item, uint64_t& cleanAt, bool mayRepeat) {
    const uint64_t releases = Engine::HandleTable::Releases();
    if (releases == cleanAt) {
        auto names = [item](const Engine::Ref<T>& r) { return r.Names(item); };
        if (mayRepeat) {
            std::erase_if(list, names);
        } else if (auto at = std::find_if(list.rbegin(), list.rend(), names); at != list.rend()) {
            // The base of a reverse iterator lies one past the element it names. For an item at
            // index 2 of 4, at.base() is index 3, and the step by next brings it to 2.
            list.erase(std::next(at).base());
        }
        return;
    }
    std::erase_if(list, [item](const Engine::Ref<T>& r) { return !r || r.Get() == item; });
    // Stores the number read before the pass, so that an object released in the meantime leads to
    // another full pass next time.
    cleanAt = releases;
}
}  // namespace

// Each list keeps its own mark, since a full pass over one says nothing about gone entries in the
// other.
void TrafficManager::Unlist(const BaseNPC* npc) { UnlistFrom(spawnedNpcs, npc, npcsCleanAt, npcsMayRepeat); }

// Cars are listed only as they are taken from the pool, whose return unlists them.
void TrafficManager::Unlist(const DrivableVehicle* vehicle) {
    UnlistFrom(spawnedVehicle, vehicle, vehiclesCleanAt, false);
}

// ---------------------------------------------------------------- operations for other parts

void TrafficManager::ChangeTrafficDensity(float value) {
    // Both caps get the same whole number, with the fraction cut: 12.7 becomes 12. Lowering a cap
    // removes nobody; SlowUpdate just adds none until the count has dropped below it.
    MaxCountVehicles = static_cast<int>(value);
    MaxCountPedestrians = static_cast<int>(value);
}

void TrafficManager::AllowSpawnTraffic(bool allowed) {
    isAllowedSpawnTraffic = allowed;
    // The flag stops SpawnTraffic alone. Race cars and SpawnAggressive do not ask for it.
    if (!allowed) ClearTraffic();
}

void TrafficManager::ClearTraffic() {
    // Copies: each return edits the lists through its callback. A car the
    // player drives is his, not traffic.
    std::vector<Engine::Ref<DrivableVehicle>> vehicles = spawnedVehicle;
    // Each entry is resolved right before its use, because returning one object may already have
    // taken a later one with it.
    for (const auto& ref : vehicles)
        if (DrivableVehicle* v = ref.Get(); v && !v->controller) v->DestroyVehicle();
    std::vector<Engine::Ref<BaseNPC>> npcs = spawnedNpcs;
    for (const auto& ref : npcs)
        if (BaseNPC* npc = ref.Get())
            if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(npc);
}

// Police on foot go back to their quiet controller, while cars leave the scene. The cars are told
// by an Autopilot among their children, so transformers go too; civilian cars have a TrafficDriver
// instead and stay.
void TrafficManager::CalmDownCops() {
    std::vector<Engine::Ref<BaseNPC>> npcs = spawnedNpcs;
    for (const auto& ref : npcs) {
        BaseNPC* npc = ref.Get();
        if (!npc) continue;
        BaseStatusNPC* status = npc->StatusNpc ? npc->StatusNpc.Get() : npc->GetComponent<BaseStatusNPC>();
        if (status && status->Faction == Faction::Police) npc->ChangeController(npc->QuietControllerType);
    }
    std::vector<Engine::Ref<DrivableVehicle>> vehicles = spawnedVehicle;
    for (const auto& ref : vehicles) {
        DrivableVehicle* vehicle = ref.Get();
        // A police car the player took keeps its autopilot but is his now.
        if (!vehicle || vehicle->controller) continue;
        Vehicle::Autopilot* autopilot = vehicle->GetComponentInChildren<Vehicle::Autopilot>(true);
        if (!autopilot) continue;
        Engine::Transform* parent = autopilot->transform().Parent();
        // The autopilot is a child of its car, so the parent is what has to go back. An autopilot
        // without a parent is returned itself.
        Engine::GameObject* car = parent ? parent->GetGameObject() : autopilot->GetGameObject();
        if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(car);
    }
}

void TrafficManager::ResetTransformersSpawnTime() { lastTransformerSpawnTime = Now(); }

void TrafficManager::UpdateTransformerSpawnRate() {
    // Outside the area the authored value comes back, so the short cooldown lasts no longer than
    // the visit.
    TransformerSpawnCooldown = FastSpawnArea::PlayerInArea() ? 1 : deffTransformerSpawnTime;
}

void TrafficManager::TrafficVehicleOutOfRange(DrivableVehicle* vehicle, TrafficDriver*) {
    if (!vehicle) return;
    // The car alone is enough: its callbacks release the driver and the model and take it off the
    // list.
    if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(vehicle);
}

// Puts a given car at a given place, past the caps and the ban on spawning. There is no lane
// search and no look at what the pool can still give, so the caller answers for both.
DrivableVehicle* TrafficManager::SpawnConcreteVehicleForRace(DrivableVehicle* vehicleTemplate, Engine::Vector3 position,
                                                             const std::string& tag, bool withDriver) {
    PoolManager& pool = PoolManager::Instance();
    DrivableVehicle* vehicle = pool.GetFromPool(vehicleTemplate, position, Engine::Quaternion::Identity());
    vehicle->gameObject().SetTag(tag);
    vehicle->transform().SetParent(&transform());
    vehicle->transform().SetRotation(Engine::Quaternion::Identity());
    spawnedVehicle.emplace_back(vehicle);
    // SlowUpdate does not add up this spawn, so the count is raised here, once for the removal
    // registered next. If it passes the cap, ordinary traffic waits.
    ++currentVehicleCount;
    RegisterRemoval(vehicle);
    // Comes after RegisterRemoval for the same order as in SpawnVehicleAtPoint: the model is
    // released before the car leaves the list.
    if (withDriver) AddSeatedDriver(vehicle, vehicleTemplate);
    return vehicle;
}

// Seats an autopilot in a racer's car and gives it the course. Returns null if the racer, its car
// or the prefab is missing, and nothing has been taken from the pool by then.
Vehicle::Autopilot* TrafficManager::AddAutopilotForRacer(const std::shared_ptr<Code::Game::Race::Racer>& racer,
                                                         const std::vector<Engine::Ref<Engine::Transform>>& waypoints,
                                                         int rounds) {
    DrivableVehicle* vehicle = racer ? racer->GetDrivableVehicle() : nullptr;
    if (!vehicle || !RacerAutopilotPrefab) return nullptr;
    PoolManager& pool = PoolManager::Instance();
    Engine::Transform* seat = vehicle->VehiclePoints.TrafficDriverPosition.Get();
    const Engine::Transform& car = vehicle->transform();
    Vehicle::Autopilot* autopilot = pool.GetFromPool(
        RacerAutopilotPrefab.Get(), (seat ? seat->Position() : car.Position()) + Engine::Vector3::Up() * 0.5f,
        seat ? seat->Rotation() : car.Rotation());
    autopilot->transform().SetParent(&vehicle->transform());
    autopilot->InitRace(waypoints, racer, rounds);
    Engine::Ref<Vehicle::Autopilot> ref(autopilot);
    pool.AddBeforeReturnEvent(autopilot, PoolEventProcessor::PoolEvent([ref](Engine::GameObject*) {
                                  if (Vehicle::Autopilot* a = ref.Get()) a->DeInit();
                              }));
    // Sends the autopilot back together with the car, which was spawned earlier by another call
    // and has no such callback for it yet.
    RegisterDriverRelease(vehicle, autopilot->GetGameObject());
    return autopilot;
}

// Gives an existing car a civilian driver. Without road points in the car's own sector nothing
// happens, since there would be no lane to follow.
void TrafficManager::AddTrafficDriverForVehicle(DrivableVehicle* vehicle) {
    if (!vehicle || !TrafficDriverPrefab) return;
    auto it = sectorToRoadPoints.find(SectorOf(vehicle->transform().Position()));
    if (it == sectorToRoadPoints.end() || it->second.empty()) return;
    PoolManager& pool = PoolManager::Instance();
    Engine::Transform* seat = vehicle->VehiclePoints.TrafficDriverPosition.Get();
    const Engine::Transform& car = vehicle->transform();
    TrafficDriver* driver = pool.GetFromPool(TrafficDriverPrefab.Get(),
                                             (seat ? seat->Position() : car.Position()) + Engine::Vector3::Up() * 0.5f,
                                             seat ? seat->Rotation() : car.Rotation());
    Engine::Ref<TrafficDriver> ref(driver);
    pool.AddBeforeReturnEvent(driver, PoolEventProcessor::PoolEvent([ref](Engine::GameObject*) {
                                  if (TrafficDriver* d = ref.Get()) d->DeInit();
                              }));
    RegisterDriverRelease(vehicle, driver->GetGameObject());
    driver->transform().SetParent(&vehicle->transform());
    const std::vector<RoadPoint*>& points = it->second;
    // Any point of the sector will do, not necessarily the nearest, so the car may first have to
    // cross to its lane.
    RoadPoint* from = points[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(points.size())))];
    // A drawn point without links gives a null destination. Init accepts that and leaves the lane
    // alone.
    driver->Init(vehicle->MainRigidbody(), seat, from, BestDestinationPoint(from), 1);
}

// ---------------------------------------------------------------- routes and lanes

const RoadPoint* TrafficManager::FindClosestPedestrianPoint(Engine::Vector3 position) const {
    // Searches the position's own sector only, so a nearer point just over its border is not
    // considered. Null if the sector has no sidewalk points; of two equally near points the first
    // one filed wins.
    auto it = sectorToSidewalkPoints.find(SectorOf(position));
    if (it == sectorToSidewalkPoints.end()) return nullptr;
    const RoadPoint* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const RoadPoint* p : it->second) {
        float d = Engine::Vector3::Distance(p->Point, position);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

// In spite of the name nothing is compared: the destination is drawn at random from the links.
// Null for a point without links.
const RoadPoint* TrafficManager::BestDestinationPoint(const RoadPoint* point) {
    if (!point || point->RoadLinks.empty()) return nullptr;
    if (point->RoadLinks.size() < 2) return point->RoadLinks.front().Link;
    return point->RoadLinks[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(point->RoadLinks.size())))]
        .Link;
}

// Moves the pair one link on: the old end becomes the start and a neighbour of it the new end. At
// a point without links the pair stays as it is.
void TrafficManager::GetNextRoute(const RoadPoint*& from, const RoadPoint*& to, int& line) {
    if (!to || to->RoadLinks.empty()) return;
    int count = static_cast<int>(to->RoadLinks.size());
    int a = Engine::Random::Range(0, count);
    const RoadPoint* next = to->RoadLinks[static_cast<size_t>(a)].Link;
    // Avoids turning back by taking the link after the drawn one: with 3 links and a = 2 leading
    // back, index 0 is used. At a dead end with one link (0 + 1) % 1 is 0 again, so the car does
    // turn round there.
    if (next == from) next = to->RoadLinks[static_cast<size_t>((a + 1) % count)].Link;
    from = to;
    to = next;
    // Here from is the point just reached. On a plain stretch with two links the car keeps its
    // lane, cut to the lanes available: lane 3 becomes 2 on a road of 2. At crossings, at dead
    // ends and where lanes are added, a lane from 1 to LineCount is drawn.
    if (from->LineCount < to->LineCount || from->RoadLinks.size() != 2)
        line = Engine::Random::Range(1, to->LineCount + 1);
    else
        line = std::min(line, to->LineCount);
}

// Three links or more make a crossing, and lanes end short of it to leave room for turning. Cars
// pass twice the lane width: with a width of 3 and 2 lanes at the crossing the lane stops 12
// before the point.
Engine::Vector3 TrafficManager::CrossRoadShift(const RoadPoint* point, Engine::Vector3 lineDirection,
                                               float shiftValue) {
    if (point->RoadLinks.size() < 3) return Engine::Vector3::Zero();
    return lineDirection * shiftValue * static_cast<float>(point->LineCount);
}

// Gives the sideways direction at one end of a link, and in turnRadius the factor by which lanes
// are pushed out there. At a bend both links use the same bisector, so a lane's end on one meets
// its start on the next if their gaps are equal.
Engine::Vector3 TrafficManager::LineNormal(const RoadPoint* normalPoint, const RoadPoint* oppositePoint,
                                           float& turnRadius) {
    const Engine::Vector3 up = Engine::Vector3::Up();
    if (normalPoint->RoadLinks.size() == 2) {
        Engine::Vector3 a = (normalPoint->Point - oppositePoint->Point).Normalized();
        // Whichever of the two neighbours is not the other end of this link.
        const RoadPoint* other = normalPoint->RoadLinks[0].Link == oppositePoint ? normalPoint->RoadLinks[1].Link
                                                                                 : normalPoint->RoadLinks[0].Link;
        Engine::Vector3 b = (other->Point - normalPoint->Point).Normalized();
        Engine::Vector3 bisector = a + b;
        // Both neighbours on one side (a full reversal): the bisector has no
        // direction, so the point counts as a plain end of the link.
        if (bisector.SqrMagnitude() > 1e-6f) {
            // The difference of the two directions grows with the bend: a right angle gives about
            // 1.41, which keeps the lane's width round the corner. Bends of up to 60 degrees stay
            // at 1.
            turnRadius = std::max(1.0f, (a - b).Magnitude());
            return Engine::Vector3::Cross(bisector.Normalized(), up);
        }
    }
    turnRadius = 1;
    return Engine::Vector3::Cross((normalPoint->Point - oppositePoint->Point).Normalized(), up);
}

float TrafficManager::CalculateSpacerLineWidth(const RoadPoint* first, const RoadPoint* second) {
    const RoadLink* there = nullptr;
    const RoadLink* back = nullptr;
    for (const RoadLink& l : first->RoadLinks)
        if (l.Link == second && !there) there = &l;
    for (const RoadLink& l : second->RoadLinks)
        if (l.Link == first && !back) back = &l;
    // Averaging makes both directions of a road use the same median even if it was entered
    // differently: 2 one way and 4 the other give 3. A one-way link counts with its own value.
    if (there && back) return (there->SpacerLineWidth + back->SpacerLineWidth) * 0.5f;
    if (there) return there->SpacerLineWidth;
    if (back) return back->SpacerLineWidth;
    return 0;
}

void TrafficManager::CalcTargetPoint(const RoadPoint* from, const RoadPoint* to, int line, Engine::Vector3& startLine,
                                     Engine::Vector3& endLine) const {
    const float w = RoadLineSize;
    // Aims for the middle of the lane: with a width of 3, lane 1 runs 1.5 from the median and lane
    // 2 runs 4.5.
    const float k = static_cast<float>(line) - 0.5f;
    const Engine::Vector3 up = Engine::Vector3::Up() * LinePointUpShift;
    Engine::Vector3 d = (to->Point - from->Point).Normalized();
    Engine::Vector3 shiftTo = CrossRoadShift(to, d, 2 * w);
    Engine::Vector3 shiftFrom = CrossRoadShift(from, d, 2 * w);
    float rTo = 1, rFrom = 1;
    Engine::Vector3 nTo = LineNormal(to, from, rTo);
    Engine::Vector3 nFrom = LineNormal(from, to, rFrom);
    float gap = CalculateSpacerLineWidth(from, to);
    // LineNormal looks away from the other end, so nTo and nFrom point to opposite sides, and
    // subtracting one while adding the other puts both ends on the same side of the road. For a
    // link from (0, 0, 0) to (0, 0, 50) between two plain ends, with a gap of 1, a width of 3 and
    // lane 1, both ends get x = 2.5.
    endLine = to->Point - shiftTo - (nTo * gap + nTo * w * k * rTo) + up;
    startLine = nFrom * gap + nFrom * w * k * rFrom + (shiftFrom + from->Point) + up;
}

// The same geometry as for cars, with three differences: the sidewalk's own lane width, a shift at
// crossings of one width per lane instead of two, and no lift above the ground. A change to the
// lane formula has to be made in both.
void TrafficManager::CalcTargetSidewalkPoint(const RoadPoint* from, const RoadPoint* to, int line,
                                             Engine::Vector3& startLine, Engine::Vector3& endLine) const {
    const float w = SideWalkLineSize;
    const float k = static_cast<float>(line) - 0.5f;
    Engine::Vector3 d = (to->Point - from->Point).Normalized();
    Engine::Vector3 shiftTo = CrossRoadShift(to, d, w);
    Engine::Vector3 shiftFrom = CrossRoadShift(from, d, w);
    float rTo = 1, rFrom = 1;
    Engine::Vector3 nTo = LineNormal(to, from, rTo);
    Engine::Vector3 nFrom = LineNormal(from, to, rFrom);
    float gap = CalculateSpacerLineWidth(from, to);
    endLine = to->Point - shiftTo - (nTo * gap + nTo * w * k * rTo);
    startLine = nFrom * gap + nFrom * w * k * rFrom + (shiftFrom + from->Point);
}

// ---------------------------------------------------------------- pedestrian mix

const PrefabDistribution* TrafficManager::PedestrianDistribution(int sector) const {
    auto it = sectorToPedestrianDestribution.find(sector);
    return it == sectorToPedestrianDestribution.end() ? nullptr : &it->second;
}

// Gives each sector with sidewalks its mix of pedestrians in two stages. A marker first passes its
// mix to its own sector and the ones around it, averaged where a mix already exists. Sectors that
// no marker reached then get a blend of the nearest markers by distance.
void TrafficManager::InitDistribution() {
    SectorManager* sectors = SectorManager::InstanceOrNull();
    PoolManager* pool = PoolManager::InstanceOrNull();
    std::vector<int> markerSectors;
    for (const auto& ref : civilianWeightObjects) {
        CivilianWeightObject* marker = ref.Get();
        if (!marker) continue;
        const PrefabDistribution& own = marker->Distribution;
        int s = SectorOf(marker->transform().Position());
        markerSectors.push_back(s);
        // If two markers stand in one sector, the first sets the mix here and the second is
        // averaged in below.
        sectorToPedestrianDestribution.try_emplace(s, own);
        for (const PrefabDistribution::Chance& c : own.Chances) {
            Engine::GameObject* prefab = c.Prefab.Get();
            // Reported but not removed: the entry stays in the mix, and SpawnPedestrtianAtPoint
            // spawns nothing when it is drawn.
            if (!prefab || !prefab->GetComponent<BaseNPC>())
                Engine::Debug::LogError("Weight object '" + marker->gameObject().Name() +
                                        "' contains not suitable prefab = " + (prefab ? prefab->Name() : "null"));
            else if (pool)
                pool->InitPoolingPrefab(prefab, 2);
        }
        std::vector<int> around = sectors ? sectors->GetAroundSectors(s) : std::vector<int>{s};
        for (int a : around) {
            // Pedestrians start from sidewalk points, so a sector without them needs no mix.
            if (!sectorToSidewalkPoints.count(a)) continue;
            auto existing = sectorToPedestrianDestribution.find(a);
            if (existing != sectorToPedestrianDestribution.end())
                existing->second = PrefabDistribution::AverageDistribution({&existing->second, &own});
            else
                sectorToPedestrianDestribution.emplace(a, own);
        }
    }
    // Without markers there is nothing to blend, no sector has a mix and no pedestrian is spawned
    // from the graph.
    if (markerSectors.empty()) return;

    std::vector<int> missing;
    for (const auto& [sector, points] : sectorToSidewalkPoints)
        if (!sectorToPedestrianDestribution.count(sector)) missing.push_back(sector);
    // The map has no fixed order; sorting makes the log lines below come out by sector number.
    std::sort(missing.begin(), missing.end());
    std::vector<float> distances;
    for (int sector : missing) {
        distances.clear();
        for (int m : markerSectors) distances.push_back(sectors ? sectors->DistanceInSectors(sector, m) : 1.0f);
        float cutOff = std::numeric_limits<float>::infinity();
        if (distances.size() > 2) {
            std::vector<float> sorted = distances;
            std::nth_element(sorted.begin(), sorted.begin() + 2, sorted.end());
            // The third smallest distance is the limit: 4, 1, 3, 2 give 3, so three markers count.
            // Ties with the third are let in as well: 1, 2, 2, 2 use all four. With one or two
            // markers the limit stays infinite and both are used.
            cutOff = sorted[2];
        }
        std::vector<std::pair<const PrefabDistribution*, float>> nearest;
        size_t i = 0;
        for (const auto& ref : civilianWeightObjects) {
            CivilianWeightObject* marker = ref.Get();
            // Skips the same gone markers as the first loop did, so that i stays in step with
            // distances.
            if (!marker) continue;
            if (distances[i] <= cutOff) nearest.emplace_back(&marker->Distribution, distances[i]);
            ++i;
        }
        PrefabDistribution& mix = sectorToPedestrianDestribution[sector] =
            PrefabDistribution::AverageDistanceDistribution(nearest);
        if (DebugShowLines) Engine::Debug::Log("Sector #" + std::to_string(sector) + "\n" + mix.GetStatusForLog());
    }
}

// Registers the deferred start under the name that Awake passes to Invoke.
ENGINE_REGISTER(TrafficManager, { t.methods["AwakeDeferred"] = ENGINE_METHOD(TrafficManager, AwakeDeferred); });

}  // namespace Game::Traffic

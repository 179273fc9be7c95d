#include "vehicles/traffic_manager.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "core/pool_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "world/sector_manager.h"

#include <algorithm>
#include <limits>

namespace Game::Vehicle {

void TrafficManager::CalmDownCops() {
    for (const auto& ref : spawnedNpcs) {
        BaseNPC* npc = ref.Get();
        if (!npc) continue;
        BaseStatusNPC* status = npc->GetComponent<BaseStatusNPC>();
        if (status && status->Faction == Faction::Police) npc->ChangeController(npc->QuietControllerType);
    }
    for (const auto& ref : spawnedVehicles) {
        DrivableVehicle* vehicle = ref.Get();
        if (!vehicle) continue;
        Autopilot* autopilot = vehicle->GetComponentInChildren<Autopilot>(true);
        if (!autopilot) continue;
        Engine::Transform* parent = autopilot->transform().Parent();
        Engine::GameObject* car = parent ? parent->GetGameObject() : autopilot->GetGameObject();
        if (GlobalComponent::PoolManager* pool = GlobalComponent::PoolManager::InstanceOrNull())
            pool->ReturnToPool(car);
    }
}

void TrafficManager::TrafficVehicleOutOfRange(DrivableVehicle* vehicle, Traffic::TrafficDriver*) {
    if (!vehicle) return;
    if (GlobalComponent::PoolManager* pool = GlobalComponent::PoolManager::InstanceOrNull())
        pool->ReturnToPool(vehicle);
}

int TrafficManager::SectorOf(Engine::Vector3 position) {
    // Without a sector grid every point shares one sector.
    SectorManager* sectors = SectorManager::InstanceOrNull();
    return sectors ? sectors->GetSector(position) : -1;
}

RoadPoint* TrafficManager::AddPedestrianPoint(Engine::Vector3 point, int lineCount) {
    auto record = std::make_unique<RoadPoint>();
    record->Point = point;
    record->LineCount = lineCount;
    RoadPoint* raw = record.get();
    pedestrianGraph.push_back(std::move(record));
    pedestrianPointsBySector[SectorOf(point)].push_back(raw);
    return raw;
}

void TrafficManager::Link(RoadPoint* from, RoadPoint* to, float spacerLineWidth) {
    from->RoadLinks.push_back(RoadLink{to, spacerLineWidth});
}

const RoadPoint* TrafficManager::FindClosestPedestrianPoint(Engine::Vector3 position) const {
    auto it = pedestrianPointsBySector.find(SectorOf(position));
    if (it == pedestrianPointsBySector.end()) return nullptr;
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

const RoadPoint* TrafficManager::BestDestinationPoint(const RoadPoint* point) {
    if (!point || point->RoadLinks.empty()) return nullptr;
    if (point->RoadLinks.size() < 2) return point->RoadLinks.front().Link;
    return point->RoadLinks[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(point->RoadLinks.size())))]
        .Link;
}

void TrafficManager::GetNextRoute(const RoadPoint*& from, const RoadPoint*& to, int& line) {
    if (!to || to->RoadLinks.empty()) return;
    int count = static_cast<int>(to->RoadLinks.size());
    int a = Engine::Random::Range(0, count);
    const RoadPoint* next = to->RoadLinks[static_cast<size_t>(a)].Link;
    if (next == from) next = to->RoadLinks[static_cast<size_t>((a + 1) % count)].Link;
    from = to;
    to = next;
    if (from->LineCount < to->LineCount || from->RoadLinks.size() != 2)
        line = Engine::Random::Range(1, to->LineCount + 1);
    else
        line = std::min(line, to->LineCount);
}

Engine::Vector3 TrafficManager::CrossRoadShift(const RoadPoint* point, Engine::Vector3 lineDirection,
                                               float shiftValue) {
    if (point->RoadLinks.size() < 3) return Engine::Vector3::Zero();
    return lineDirection * shiftValue * static_cast<float>(point->LineCount);
}

Engine::Vector3 TrafficManager::LineNormal(const RoadPoint* normalPoint, const RoadPoint* oppositePoint,
                                           float& turnRadius) {
    const Engine::Vector3 up = Engine::Vector3::Up();
    if (normalPoint->RoadLinks.size() == 2) {
        Engine::Vector3 a = (normalPoint->Point - oppositePoint->Point).Normalized();
        const RoadPoint* other = normalPoint->RoadLinks[0].Link == oppositePoint ? normalPoint->RoadLinks[1].Link
                                                                                 : normalPoint->RoadLinks[0].Link;
        Engine::Vector3 b = (other->Point - normalPoint->Point).Normalized();
        turnRadius = std::max(1.0f, (a - b).Magnitude());
        return Engine::Vector3::Cross((a + b).Normalized(), up);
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
    if (there && back) return (there->SpacerLineWidth + back->SpacerLineWidth) * 0.5f;
    if (there) return there->SpacerLineWidth;
    if (back) return back->SpacerLineWidth;
    return 0;
}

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

ENGINE_REGISTER(TrafficManager);

}  // namespace Game::Vehicle

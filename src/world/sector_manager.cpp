/*
 * Keeps the set of active grid sectors in step with the viewer. Start fills the first set
 * silently, then a slow update driven by FixedUpdate measures the viewer's velocity, sets its own
 * next period from it and, when the viewer has changed sector, builds the new set and raises the
 * differences. Queries read the set left by the last run, so they can lag behind the viewer by up
 * to one period. Sector ids run along x first, then z, and -1 stands for outside the grid.
 */
#include "world/sector_manager.h"

#include "platform/rendering.h"

#include <algorithm>
#include <cmath>

void SectorManager::Fields(Engine::FieldVisitor& v) {
    v.Field("SectorUpdateTime", SectorUpdateTime);
    v.Field("SectorUpdateTimeSpeedFactor", SectorUpdateTimeSpeedFactor);
    v.Field("SectorSize", SectorSize);
    v.Field("SectorLineCount", SectorLineCount);
    v.Field("IsDebug", IsDebug);
}

void SectorManager::Awake() {
    // Only the first manager works; a later one stays idle.
    ClaimInstance(this, false, Duplicate::Keep);
}

void SectorManager::Start() {
    if (!IsInstance(this)) return;
    // Only the claimed instance creates the updater, which is what keeps FixedUpdate idle on a
    // duplicate. SectorUpdate replaces the initial one-second period on its first run.
    sectorUpdateProc.emplace([this] { SectorUpdate(); }, 1.0f);
    // Two neighbourhoods at speed: at most 18 sectors.
    activeSectors.reserve(18);
    newSectors.reserve(18);
    activated.reserve(18);
    deactivated.reserve(18);
    // The first set calls no listener.
    if (Engine::Transform* viewer = Viewer()) {
        // Seeding the old position keeps the first velocity from being measured from the origin.
        dynamicWorldCenterOld = viewer->Position();
        viewerSector = GetSector(dynamicWorldCenterOld);
    }
    AppendAround(viewerSector, activeSectors);
}

void SectorManager::FixedUpdate() {
    if (sectorUpdateProc) sectorUpdateProc->ProceedOnFixedUpdate();
}

Engine::Transform* SectorManager::Viewer() {
    if (!dynamicWorldCenter)
        if (Engine::Camera* main = Engine::Camera::Main()) dynamicWorldCenter = main->GetTransform();
    return dynamicWorldCenter.Get();
}

Engine::Vector3 SectorManager::DynamicWorldCenter() const {
    // Without a viewer the last sampled position stands in for it.
    const Engine::Transform* viewer = dynamicWorldCenter.Get();
    return viewer ? viewer->Position() : dynamicWorldCenterOld;
}

Engine::Vector3 SectorManager::StartPoint() const {
    float half = SectorLineCount * SectorSize * 0.5f;
    Engine::Vector3 centre = transform().Position();
    return {centre.x - half, centre.y, centre.z - half};
}

Engine::Vector3 SectorManager::EndPoint() const {
    float half = SectorLineCount * SectorSize * 0.5f;
    Engine::Vector3 centre = transform().Position();
    return {centre.x + half, centre.y, centre.z + half};
}

int SectorManager::GetSector(Engine::Vector3 position) const {
    Engine::Vector3 start = StartPoint(), end = EndPoint();
    if (position.x < start.x || position.x > end.x || position.z < start.z || position.z > end.z) return -1;
    // With the default grid centred on the origin, the start is -500 on both axes, so x 30 and z
    // -120 give column 5, row 3 and id 35.
    int x = static_cast<int>((position.x - start.x) / SectorSize);
    int z = static_cast<int>((position.z - start.z) / SectorSize);
    // A position exactly on the maximum edge passes the range test above but divides to
    // SectorLineCount, one past the last cell.
    if (x >= SectorLineCount || z >= SectorLineCount) return -1;
    return x + z * SectorLineCount;
}

int SectorManager::SectorByCoords(int x, int z) const {
    if (x < 0 || z < 0 || x >= SectorLineCount || z >= SectorLineCount) return -1;
    return x + z * SectorLineCount;
}

void SectorManager::GetSectorCoords(int id, int& x, int& z) const {
    x = id % SectorLineCount;
    z = id / SectorLineCount;
}

Engine::Vector3 SectorManager::GetSectorCenter(int id) const {
    int x = 0, z = 0;
    GetSectorCoords(id, x, z);
    Engine::Vector3 start = StartPoint();
    return {start.x + (x + 0.5f) * SectorSize, start.y, start.z + (z + 0.5f) * SectorSize};
}

// Adds to the list without clearing it and skips ids already there, so two calls yield the union
// of two neighbourhoods. An inner cell contributes nine ids and a corner cell four.
void SectorManager::AppendAround(int id, std::vector<int>& out) const {
    if (id < 0 || id >= SectorCount()) return;
    int x = 0, z = 0;
    GetSectorCoords(id, x, z);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz) {
            if (dx == 0 && dz == 0) continue;
            int around = SectorByCoords(x + dx, z + dz);
            if (around >= 0 && std::find(out.begin(), out.end(), around) == out.end()) out.push_back(around);
        }
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
}

std::vector<int> SectorManager::GetAroundSectors(int id) const {
    std::vector<int> around;
    AppendAround(id, around);
    return around;
}

float SectorManager::DistanceInSectors(int id1, int id2) const {
    int x1 = 0, z1 = 0, x2 = 0, z2 = 0;
    GetSectorCoords(id1, x1, z1);
    GetSectorCoords(id2, x2, z2);
    float dx = static_cast<float>(x1 - x2), dz = static_cast<float>(z1 - z2);
    return std::sqrt(dx * dx + dz * dz);
}

bool SectorManager::IsInActiveSector(Engine::Vector3 position) const {
    int sector = GetSector(position);
    // A position outside the grid matches only while the viewer is outside too, since both are
    // then -1.
    return sector == viewerSector ||
           std::find(activeSectors.begin(), activeSectors.end(), sector) != activeSectors.end();
}

std::vector<int> SectorManager::GetAllActiveSectors() const {
    std::vector<int> all;
    GetAllActiveSectorsNonAlloc(all);
    return all;
}

void SectorManager::GetAllActiveSectorsNonAlloc(std::vector<int>& list) const {
    list.insert(list.end(), activeSectors.begin(), activeSectors.end());
    // Inside the grid the viewer's sector is already among the active ones, so it appears twice;
    // outside it is appended as -1.
    list.push_back(viewerSector);
}

void SectorManager::SectorUpdate() {
    Engine::Transform* viewer = Viewer();
    if (!viewer) return;
    Engine::Vector3 position = viewer->Position();
    // The time since the previous run; the period on the first.
    float elapsed = sectorUpdateProc->DeltaTime();
    // Height is left out, so climbing or falling does not count as speed.
    Engine::Vector3 moved{position.x - dynamicWorldCenterOld.x, 0, position.z - dynamicWorldCenterOld.z};
    dynamicCenterVelocity = elapsed > 0 ? moved / elapsed : Engine::Vector3{};
    float speed = dynamicCenterVelocity.Magnitude();
    if (speed < VelocityEpsilon) {
        dynamicCenterVelocity = {};
        speed = 0;
    }
    // With the defaults, a viewer at rest is checked every 2 s and one moving at 20 units per
    // second every 2 / (20 * 0.2 + 1) = 0.4 s.
    sectorUpdateProc->SetUpdateTime(SectorUpdateTime / (speed * SectorUpdateTimeSpeedFactor + 1));

    int sector = GetSector(position);
    // The set is rebuilt only on a change of sector, so speeding up or slowing down within one
    // does not alter it. Leaving the grid gives an empty new set, which deactivates everything.
    if (sector != viewerSector) {
        newSectors.clear();
        AppendAround(sector, newSectors);
        if (speed > ExtraSectorsAtVelocity && sector >= 0) {
            int x = 0, z = 0;
            GetSectorCoords(sector, x, z);
            Engine::Vector3 direction = dynamicCenterVelocity / speed;
            // An axis counts only when it carries more than 0.3 of the direction, so a diagonal
            // course shifts both column and row. From sector 55 straight along +x the one ahead is
            // 56, and the two neighbourhoods together hold 12 sectors. A sector ahead that falls
            // off the grid becomes -1 and adds nothing.
            if (std::fabs(direction.x) > 0.3f) x += direction.x > 0 ? 1 : -1;
            if (std::fabs(direction.z) > 0.3f) z += direction.z > 0 ? 1 : -1;
            AppendAround(SectorByCoords(x, z), newSectors);
        }
        activated.clear();
        deactivated.clear();
        for (int id : newSectors)
            if (std::find(activeSectors.begin(), activeSectors.end(), id) == activeSectors.end())
                activated.push_back(id);
        for (int id : activeSectors)
            if (std::find(newSectors.begin(), newSectors.end(), id) == newSectors.end()) deactivated.push_back(id);
        // Listeners run before the swap below, so one that queries the manager still sees the
        // previous set and viewer sector; the list it receives is the news. Activations are raised
        // before deactivations.
        activateSectors.Raise(activated);
        deactivateSectors.Raise(deactivated);
        activeSectors.swap(newSectors);
        viewerSector = sector;
    }
    // Stored on every completed run, changed sector or not, because the next velocity is measured
    // from here.
    dynamicWorldCenterOld = position;
}

ENGINE_REGISTER(SectorManager);

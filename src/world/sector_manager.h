// The city's square grid of sectors around the viewer (the main camera). The
// viewer's sector, its neighbours and, at speed, the neighbourhood of the
// sector ahead are active; everything that must not live far from the player
// asks whether it stands in one, and listeners hear which sectors turned
// active and which inactive.
#pragma once

#include "core/singleton.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"
#include "platform/event.h"

#include <optional>
#include <vector>

class SectorManager : public Engine::Component, public Game::GlobalComponent::Singleton<SectorManager> {
public:
    // The sector ids that changed state.
    using SectorStatusChange = Engine::Event<const std::vector<int>&>;

    // Below this speed (units per second) the viewer counts as standing.
    static constexpr float VelocityEpsilon = 0.1f;
    // Above this speed the sectors ahead of the viewer are active too.
    static constexpr float ExtraSectorsAtVelocity = 15;

    // The update period at rest, shortened with the viewer's speed.
    float SectorUpdateTime = 2;
    float SectorUpdateTimeSpeedFactor = 0.2f;
    float SectorSize = 100;
    int SectorLineCount = 10;
    bool IsDebug = false;

    static SectorManager& Instance() { return RequireInstance("SectorManager is not initialized"); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    // -1 outside the grid (a position on the maximum edge included).
    int GetSector(Engine::Vector3 position) const;
    int SectorByCoords(int x, int z) const;
    void GetSectorCoords(int id, int& x, int& z) const;
    // The cell's centre at the grid's height.
    Engine::Vector3 GetSectorCenter(int id) const;
    // The grid's corners of smallest and of largest x and z.
    Engine::Vector3 StartPoint() const;
    Engine::Vector3 EndPoint() const;
    // The existing neighbours, column offset -1, 0, +1 outside, row offset
    // inside, then the cell itself; empty for an id outside the grid.
    std::vector<int> GetAroundSectors(int id) const;
    float DistanceInSectors(int id1, int id2) const;

    // The position's sector is the viewer's or an active one.
    bool IsInActiveSector(Engine::Vector3 position) const;
    // The active sectors followed by the viewer's.
    std::vector<int> GetAllActiveSectors() const;
    void GetAllActiveSectorsNonAlloc(std::vector<int>& list) const;

    void AddOnActivateListener(SectorStatusChange::Handler listener) { activateSectors.Add(std::move(listener)); }
    void AddOnDeactivateListener(SectorStatusChange::Handler listener) { deactivateSectors.Add(std::move(listener)); }

    Engine::Vector3 DynamicWorldCenter() const;
    float DynamicSectorSize() const { return IsExtraSectors() ? SectorSize * 2 : SectorSize; }
    int SectorCount() const { return SectorLineCount * SectorLineCount; }
    bool IsExtraSectors() const { return dynamicCenterVelocity.Magnitude() > ExtraSectorsAtVelocity; }

    int ViewerSector() const { return viewerSector; }
    const std::vector<int>& ActiveSectors() const { return activeSectors; }
    Engine::Vector3 DynamicCenterVelocity() const { return dynamicCenterVelocity; }

private:
    // The viewer: the main camera's transform, taken when first needed.
    Engine::Transform* Viewer();
    void SectorUpdate();
    void AppendAround(int id, std::vector<int>& out) const;

    SectorStatusChange activateSectors;
    SectorStatusChange deactivateSectors;
    std::optional<Game::GlobalComponent::SlowUpdateProc> sectorUpdateProc;
    Engine::Ref<Engine::Transform> dynamicWorldCenter;
    int viewerSector = -1;
    std::vector<int> activeSectors;
    Engine::Vector3 dynamicCenterVelocity;
    Engine::Vector3 dynamicWorldCenterOld;
    // Reused by the update, so that crossing a sector allocates nothing once warm.
    std::vector<int> newSectors, activated, deactivated;
};

// For measurements only: the Detour mesh behind a NavMeshData, so that a
// benchmark can run the same query on Detour directly. Game code never uses it.
#pragma once

class dtNavMesh;

namespace Engine {
class NavMeshData;
dtNavMesh* DetourNavMeshOf(NavMeshData& data);
}  // namespace Engine

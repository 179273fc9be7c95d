/*
 * Builds or loads a Detour navigation mesh and answers path, position and ray queries on it. Build
 * voxelises triangles with Recast into tile cache layers that can be carved again as obstacles
 * come and go, while LoadBaked turns JSON polygons into a single tile without a cache. Obstacle
 * changes wait in the cache until Flush, which the queries call first. Each polygon's flags hold
 * the bit of its area, so an area mask works directly as a filter. Paths remember their polygons
 * and mesh ID, which shows when they are outdated. Queries share scratch buffers, so one mesh
 * cannot serve two threads at once.
 */
#include "platform/navigation.h"

#include "platform/internal/navigation/detour_access.h"
#include "platform/json.h"

#include <climits>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace Engine {

namespace {

// Detour's polygon flags have 16 bits and each area takes one of them.
constexpr int MaxAreas = 16;
// Size of the shared polygon buffer. A longer route is cut off and reported as partial.
constexpr int MaxPathPolys = 2048;
constexpr int MaxCorners = 2048;
// Bounds the search of one query; when the nodes run out, the path is partial instead of failing.
constexpr int MaxQueryNodes = 8192;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vector3 ToVector(const float* p) { return {p[0], p[1], p[2]}; }

unsigned short FlagsOfMask(int areaMask) {
    // Going through unsigned makes the mask -1 come out as 0xFFFF, all areas. Bits above 15 have
    // no area and are dropped.
    return static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xFFFFu);
}

void SetError(std::string* error, std::string text) {
    // Callers may pass null when they do not want the text.
    if (error) *error = std::move(text);
}

// Tile cache layers are small and built once; storing them as they are costs
// little memory and keeps carving cheap.
struct CopyCompressor final : dtTileCacheCompressor {
    // A copy never grows, so the input size is already the upper bound.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Recast area ids are area numbers + 1 (0 is Recast's "nothing"); Detour
// polygons carry the area number and its mask bit as flags.
struct AreaProcess final : dtTileCacheMeshProcess {
    // The tile cache calls this for each tile it builds, also when carving rebuilds one, so areas
    // and flags are derived anew from the stored Recast ids. Id 4 becomes area 3 with flags 8.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            int rc = polyAreas[i];
            if (rc >= 1 && rc <= MaxAreas) {
                polyAreas[i] = static_cast<unsigned char>(rc - 1);
                polyFlags[i] = static_cast<unsigned short>(1u << (rc - 1));
            } else {
                // Flags of 0 share no bit with any mask, so no query enters such a polygon.
                polyAreas[i] = 0;
                polyFlags[i] = 0;
            }
        }
    }
};

// Rounds up: 5 gives 8, while 0 and 1 both give 1.
unsigned NextPow2(unsigned v) {
    unsigned p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Rounds up as well: 5 and 8 both give 3, the bits needed to number that many items.
unsigned Log2(unsigned v) {
    unsigned r = 0;
    while ((1u << r) < v) ++r;
    return r;
}

// Monotone chain on the x/z plane: sorts the points, then builds one side of the hull going
// forward and the other coming back. Heights are carried along but ignored. It needs at least one
// point, because pts.size() - 1 wraps round on an empty list; AddSolid passes three or more.
std::vector<Vector3> ConvexHull2D(std::vector<Vector3> pts) {
    std::sort(pts.begin(), pts.end(), [](Vector3 a, Vector3 b) { return std::tie(a.x, a.z) < std::tie(b.x, b.z); });
    auto cross = [](Vector3 o, Vector3 a, Vector3 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); };
    std::vector<Vector3> hull(2 * pts.size());
    size_t k = 0;
    // A new point removes earlier ones that no longer make a left turn. The test <= 0 also drops
    // duplicates and points on a straight edge.
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // t marks where the second side begins, so its removals cannot eat into the finished first
    // side.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    // The last point repeats the first. A square leaves k = 5 and keeps 4 points; points on one
    // line leave fewer than 3, and Build skips those.
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

}  // namespace

// ---------------------------------------------------------------------------

int NavMeshPath::GetCornersNonAlloc(Vector3* results, int size) const {
    if (!results || size <= 0) return 0;
    // Copies no more than fits; a result equal to size can mean that further corners were left
    // out.
    int n = std::min(size, static_cast<int>(corners_.size()));
    std::copy_n(corners_.begin(), n, results);
    return n;
}

void NavMeshPath::ClearCorners() {
    corners_.clear();
    polys_.clear();
    status_ = NavMeshPathStatus::PathInvalid;
    // Mesh IDs start at 1, so 0 matches no mesh and IsPathValid refuses a cleared path.
    meshId_ = 0;
}

// Each triangle gets its own three vertices. Nothing needs them shared, because Build rasterises
// triangles one by one.
void NavMeshGeometry::AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area) {
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
    areas.push_back(area);
}

void NavMeshGeometry::AddBox(Vector3 center, Vector3 size, Quaternion rotation, int area) {
    Vector3 h = size * 0.5f;
    Vector3 c[8];
    // The bits of i choose the sides: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        Vector3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        c[i] = center + rotation * local;
    }
    // Corner indices of each face; 2, 3, 7, 6 all have bit 1 set and form the top. Build accepts
    // either winding, so only the order round each face matters.
    static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) {
        AddTriangle(c[f[0]], c[f[1]], c[f[2]], area);
        AddTriangle(c[f[0]], c[f[2]], c[f[3]], area);
    }
    // The faces alone describe a hollow shell. Recording the volume too lets Build clear floor
    // that lies inside the box.
    AddSolid(std::vector<Vector3>(c, c + 8));
}

// Reduces the points to an upright prism: their hull seen from above, from lowest to highest y. A
// tilted box therefore covers more than its real volume.
void NavMeshGeometry::AddSolid(const std::vector<Vector3>& points) {
    if (points.size() < 3) return;
    Solid solid;
    solid.footprint = ConvexHull2D(points);
    solid.minY = points[0].y;
    solid.maxY = points[0].y;
    for (const Vector3& v : points) {
        solid.minY = std::min(solid.minY, v.y);
        solid.maxY = std::max(solid.maxY, v.y);
    }
    solids.push_back(std::move(solid));
}

// Adds only a surface and no solid, so floors below it are not cleared.
void NavMeshGeometry::AddGround(Vector3 min, Vector3 max, float y, int area) {
    Vector3 a{min.x, y, min.z}, b{max.x, y, min.z}, c{max.x, y, max.z}, d{min.x, y, max.z};
    AddTriangle(a, b, c, area);
    AddTriangle(a, c, d, area);
}

// ---------------------------------------------------------------------------

static std::uint64_t NextMeshId() {
    static std::uint64_t next = 0;
    // The first ID is 1, leaving 0 free to mean "no mesh" in paths and obstacles.
    return ++next;
}

// The tile cache is given pointers to allocator, compressor and process, so an Impl must stay at
// one address; NavMeshData holds it through a unique_ptr for its whole life.
struct NavMeshData::Impl {
    std::uint64_t id = NextMeshId();
    NavMeshAgentType agent;
    std::vector<std::string> areaNames;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    // Null for a baked mesh; Tiled, Flush and the obstacle methods decide by this.
    dtTileCache* cache = nullptr;
    CopyCompressor compressor;
    dtTileCacheAlloc allocator;
    AreaProcess process;
    // Set when a carve or removal is queued, cleared by Flush.
    bool cacheDirty = false;
    std::vector<Obstacle> obstacles;
    // A ref of 0 marks an obstacle that is recorded but not carved.
    std::vector<dtObstacleRef> obstacleRefs;  // parallel to obstacles
    // Handles are not reused, and 0 is left to mean failure.
    int nextHandle = 1;
    // Half extents of the box searched around a query point. SetEndpointExtents replaces these
    // values once the agent is known.
    float endpointExtents[3] = {1, 2, 1};

    // Scratch kept between queries so that steady-state queries allocate
    // nothing beyond the caller's own result vectors.
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(MaxPathPolys);
    std::vector<float> straight = std::vector<float>(MaxCorners * 3);
    std::vector<unsigned char> straightFlags = std::vector<unsigned char>(MaxCorners);
    std::vector<dtPolyRef> straightRefs = std::vector<dtPolyRef>(MaxCorners);
    std::vector<Vector3> points;

    // The query refers to the mesh and so goes first. This body runs before the members are
    // destroyed, so the cache can still use its allocator while it is freed. Objects that were not
    // created are null, which these functions accept.
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeTileCache(cache);
        dtFreeNavMesh(mesh);
    }

    // A polygon passes if its flags share a bit with the mask, so a mask of 0 lets nothing
    // through.
    dtQueryFilter Filter(int areaMask) const {
        dtQueryFilter f;
        f.setIncludeFlags(FlagsOfMask(areaMask));
        f.setExcludeFlags(0);
        return f;
    }

    void Flush() {
        // Keeps queries cheap when nothing has changed since the last one.
        if (!cache || !cacheDirty) return;
        bool upToDate = false;
        // Each update rebuilds at most one tile; a bounded loop guards against
        // a tile cache that never reports done.
        for (int i = 0; i < 100000 && !upToDate; ++i) {
            if (dtStatusFailed(cache->update(0, mesh, &upToDate))) break;
        }
        // Cleared after a failed update as well, so that the next query does not run into the same
        // failure again.
        cacheDirty = false;
    }

    // A null or outdated ref gives -1, which MaskOf turns into an empty mask.
    int AreaOf(dtPolyRef ref) const {
        unsigned char area = 0;
        if (!ref || dtStatusFailed(mesh->getPolyArea(ref, &area))) return -1;
        return area;
    }
    int MaskOf(dtPolyRef ref) const {
        int a = AreaOf(ref);
        return a >= 0 && a < MaxAreas ? (1 << a) : 0;
    }

    // Finds the polygon for a point within endpointExtents. A result of 0 means that nothing there
    // passes the filter, and then nearest holds no usable point.
    dtPolyRef Nearest(Vector3 p, const dtQueryFilter& filter, float* nearest) const {
        float pos[3] = {p.x, p.y, p.z};
        dtPolyRef ref = 0;
        if (dtStatusFailed(query->findNearestPoly(pos, endpointExtents, &filter, &ref, nearest))) return 0;
        return ref;
    }

    // Corners from start (on polys[0]) to end (on polys[n-1]).
    bool StraightPath(const float* start, const float* end, const dtPolyRef* path, int n, std::vector<Vector3>& corners,
                      int options, int* count) {
        int c = 0;
        // The shared straightRefs are filled too: entry i is the polygon entered at corner i. They
        // hold until the next call, and SamplePathPosition reads them after this returns.
        dtStatus s = query->findStraightPath(start, end, path, n, straight.data(), straightFlags.data(),
                                             straightRefs.data(), &c, MaxCorners, options);
        if (dtStatusFailed(s) || c == 0) return false;
        corners.resize(static_cast<size_t>(c));
        for (int i = 0; i < c; ++i) corners[static_cast<size_t>(i)] = ToVector(&straight[static_cast<size_t>(i) * 3]);
        if (count) *count = c;
        return true;
    }
};

NavMeshData::NavMeshData() : impl_(std::make_unique<Impl>()) {}
NavMeshData::~NavMeshData() = default;

dtNavMesh* DetourNavMeshOf(NavMeshData& data) {
    // Hands out the raw mesh with all pending carving applied. It still belongs to data, and later
    // obstacle changes reach it only through another flush.
    data.Internal().Flush();
    return data.Internal().mesh;
}

const std::vector<std::string>& NavMeshData::DefaultAreaNames() {
    // The position in the list is the area number. Build and LoadBaked look for "Not Walkable" by
    // its text, so renaming it changes which surfaces are left out.
    static const std::vector<std::string> names{"Walkable", "Not Walkable", "Jump", "Water"};
    return names;
}

const NavMeshAgentType& NavMeshData::AgentType() const { return impl_->agent; }
std::uint64_t NavMeshData::Id() const { return impl_->id; }
const std::vector<std::string>& NavMeshData::AreaNames() const { return impl_->areaNames; }
bool NavMeshData::Tiled() const { return impl_->cache != nullptr; }
const std::vector<NavMeshData::Obstacle>& NavMeshData::Obstacles() const { return impl_->obstacles; }

int NavMeshData::GetAreaFromName(std::string_view name) const {
    for (size_t i = 0; i < impl_->areaNames.size(); ++i)
        if (impl_->areaNames[i] == name) return static_cast<int>(i);
    return -1;
}

int NavMeshData::PolygonCount() const {
    // Carving splits and removes polygons, so the count is right only after pending work is done.
    impl_->Flush();
    const dtNavMesh* m = impl_->mesh;
    int count = 0;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        // Tile slots that are not in use have no header.
        if (t && t->header) count += t->header->polyCount;
    }
    return count;
}

namespace {

// The finite tests matter because infinity would pass the comparisons. A radius of 0 is allowed, a
// height of 0 is not.
bool ValidAgent(const NavMeshAgentType& a) {
    return std::isfinite(a.radius) && std::isfinite(a.height) && std::isfinite(a.climb) && std::isfinite(a.slope) &&
           a.radius >= 0 && a.height > 0 && a.climb >= 0 && a.slope > 0 && a.slope < 90;
}

void SetEndpointExtents(NavMeshData::Impl& impl) {
    // Radius 0.5 searches 1 unit to each side. The lower bound of 0.25 lets a point-sized agent
    // still find the mesh after small placement errors.
    float across = std::max(impl.agent.radius * 2.0f, 0.25f);
    impl.endpointExtents[0] = across;
    impl.endpointExtents[1] = impl.agent.height;
    impl.endpointExtents[2] = across;
}

// Needs impl.mesh to be initialised already, as the query keeps a pointer to it.
bool InitQuery(NavMeshData::Impl& impl, std::string* error) {
    impl.query = dtAllocNavMeshQuery();
    if (!impl.query || dtStatusFailed(impl.query->init(impl.mesh, MaxQueryNodes))) {
        SetError(error, "navigation: could not create the query");
        return false;
    }
    SetEndpointExtents(impl);
    return true;
}

// Owns nothing by itself: data comes from Detour's allocator and must be freed with dtFree until
// addTile takes it over.
struct BuiltLayer {
    unsigned char* data = nullptr;
    int size = 0;
};

}  // namespace

// Checks the input, gives each triangle a Recast area, voxelises tile by tile into layers, and
// only then creates the mesh from those layers. Every failure returns null and leaves the reason
// in error.
std::unique_ptr<NavMeshData> NavMeshData::Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                                std::string* error) {
    const NavMeshAgentType& agent = settings.agent;
    if (!ValidAgent(agent)) return SetError(error, "navigation: invalid agent type settings"), nullptr;
    // Written as a negated comparison so that NaN fails too. The tile size has to stay below 256
    // because the layer header keeps width and height in one byte each.
    if (!(settings.cellSize > 0.01f) || !(settings.cellHeight > 0.01f) || !std::isfinite(settings.cellSize) ||
        !std::isfinite(settings.cellHeight) || settings.tileSize < 8 || settings.tileSize > 200 ||
        settings.maxObstacles < 1)
        return SetError(error, "navigation: invalid build settings"), nullptr;
    const std::vector<std::string>& names = settings.areaNames.empty() ? DefaultAreaNames() : settings.areaNames;
    if (names.size() > MaxAreas) return SetError(error, "navigation: more than 16 areas"), nullptr;
    size_t triCount = geometry.triangles.size() / 3;
    if (triCount == 0 || geometry.triangles.size() % 3 != 0 || geometry.areas.size() != triCount)
        return SetError(error, "navigation: geometry needs whole triangles with one area each"), nullptr;

    // Stays -1 if the list has no such name; no valid area equals that, so nothing is left out on
    // its account.
    int notWalkable = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == "Not Walkable") notWalkable = static_cast<int>(i);

    // Per-triangle Recast areas: slope and the "Not Walkable" area give none.
    // Faces may come in either winding, so the slope is taken from |normal.y|.
    const float slopeCos = std::cos(agent.slope * Mathf::Deg2Rad);
    std::vector<float> verts;
    verts.reserve(geometry.vertices.size() * 3);
    // Starting from inverted extremes lets the first vertex set both bounds.
    float bmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, bmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Vector3& v : geometry.vertices) {
        if (!Finite(v)) return SetError(error, "navigation: geometry has a non-finite vertex"), nullptr;
        float p[3] = {v.x, v.y, v.z};
        verts.insert(verts.end(), p, p + 3);
        dtVmin(bmin, p);
        dtVmax(bmax, p);
    }
    std::vector<unsigned char> areas(triCount);
    std::vector<float> triBounds(triCount * 4);  // min x, min z, max x, max z
    int nv = static_cast<int>(geometry.vertices.size());
    for (size_t t = 0; t < triCount; ++t) {
        const int* idx = &geometry.triangles[t * 3];
        for (int k = 0; k < 3; ++k)
            if (idx[k] < 0 || idx[k] >= nv) return SetError(error, "navigation: triangle index out of range"), nullptr;
        int area = geometry.areas[t];
        Vector3 a = geometry.vertices[static_cast<size_t>(idx[0])], b = geometry.vertices[static_cast<size_t>(idx[1])],
                c = geometry.vertices[static_cast<size_t>(idx[2])];
        // The length of the cross product does not matter, only its direction. With a slope limit
        // of 45 degrees, |n.y| must be at least 0.707. A degenerate triangle has no direction and
        // is not walkable.
        Vector3 n = Vector3::Cross(b - a, c - a).Normalized();
        bool walkable = area >= 0 && area < static_cast<int>(names.size()) && area != notWalkable &&
                        std::fabs(n.y) >= slopeCos && n.SqrMagnitude() > 0;
        // Unwalkable triangles are still rasterised, so that walls block and ceilings limit the
        // headroom. The area moves up by one because Recast reserves 0.
        areas[t] = walkable ? static_cast<unsigned char>(area + 1) : RC_NULL_AREA;
        triBounds[t * 4 + 0] = std::min({a.x, b.x, c.x});
        triBounds[t * 4 + 1] = std::min({a.z, b.z, c.z});
        triBounds[t * 4 + 2] = std::max({a.x, b.x, c.x});
        triBounds[t * 4 + 3] = std::max({a.z, b.z, c.z});
    }
    // Leaves room below the lowest surface and, with the next line, a full agent height above the
    // highest, so that its headroom lies inside the heightfield.
    bmin[1] -= 1.0f;
    bmax[1] += agent.height + 1.0f;

    const float cs = settings.cellSize, ch = settings.cellHeight;
    const int ts = settings.tileSize;
    // Cells of 0.2 and 50 cells to a tile make 10 units; geometry 95 units wide then needs
    // ceil(9.5) = 10 tiles.
    const float tileWorld = ts * cs;
    const int tw = static_cast<int>(std::ceil((bmax[0] - bmin[0]) / tileWorld));
    const int th = static_cast<int>(std::ceil((bmax[2] - bmin[2]) / tileWorld));
    // Geometry without width or depth gives 0 tiles and is refused here. The product is taken in
    // 64 bits, since two int counts could overflow.
    if (tw <= 0 || th <= 0 || static_cast<long long>(tw) * th > (1 << 16))
        return SetError(error, "navigation: geometry too large for the tile size"), nullptr;

    // Each rounding takes the stricter side. With height 2, climb 0.4, ch 0.3, radius 0.5 and cs
    // 0.2 this gives 7 cells of headroom, 1 of climb and 3 of radius.
    const int walkableHeight = static_cast<int>(std::ceil(agent.height / ch));
    const int walkableClimb = static_cast<int>(std::floor(agent.climb / ch));
    const int walkableRadius = static_cast<int>(std::ceil(agent.radius / cs));
    // Each tile is voxelised with a strip of its neighbours around it, so that erosion and filters
    // see what lies beyond the edge and adjoining tiles agree. Radius 3 gives a border of 6, so 50
    // cells become 62.
    const int border = walkableRadius + 3;
    const int size = ts + border * 2;

    rcContext ctx(false);
    std::vector<BuiltLayer> layers;
    // The layers are raw pointers, so every return between here and addTile has to go through this
    // first.
    auto freeLayers = [&layers] {
        for (BuiltLayer& l : layers) dtFree(l.data);
        layers.clear();
    };
    // The compressor has no state, so data packed with this local one can be unpacked by the one
    // in Impl.
    CopyCompressor compressor;
    std::vector<int> tileTris;

    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            float tmin[3] = {bmin[0] + tx * tileWorld - border * cs, bmin[1], bmin[2] + ty * tileWorld - border * cs};
            float tmax[3] = {bmin[0] + (tx + 1) * tileWorld + border * cs, bmax[1],
                             bmin[2] + (ty + 1) * tileWorld + border * cs};
            tileTris.clear();
            for (size_t t = 0; t < triCount; ++t) {
                const float* b = &triBounds[t * 4];
                // Triangles that only touch the bounds are kept. The bounds include the border, so
                // one triangle can go into several tiles.
                if (b[0] > tmax[0] || b[2] < tmin[0] || b[1] > tmax[2] || b[3] < tmin[2]) continue;
                tileTris.push_back(static_cast<int>(t));
            }
            // No layer is made here; buildNavMeshTilesAt later finds nothing at this position and
            // leaves a gap.
            if (tileTris.empty()) continue;

            rcHeightfield* hf = rcAllocHeightfield();
            rcCompactHeightfield* chf = rcAllocCompactHeightfield();
            rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
            // From here on failures only clear ok, so that all three Recast objects are freed at
            // one place below, whichever step failed.
            bool ok = hf && chf && lset && rcCreateHeightfield(&ctx, *hf, size, size, tmin, tmax, cs, ch);
            for (size_t i = 0; ok && i < tileTris.size(); ++i) {
                size_t t = static_cast<size_t>(tileTris[i]);
                // One triangle per call, each with its own area.
                ok = rcRasterizeTriangles(&ctx, verts.data(), nv, &geometry.triangles[t * 3], &areas[t], 1, *hf,
                                          walkableClimb);
            }
            if (ok) {
                // The order counts: first low steps within the climb height become walkable again,
                // then ledges and spans without headroom are taken out. All three must run before
                // the compact heightfield, which keeps only the walkable spans.
                rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *hf);
                rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *hf);
                rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *hf);
                // Erosion pulls the floor back from walls and edges by the agent's radius, so the
                // agent's centre may stand anywhere on the result.
                ok = rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *hf, *chf) &&
                     rcErodeWalkableArea(&ctx, walkableRadius, *chf);
            }
            if (ok) {
                // Rasterising gives only the shell of a solid, so floor inside a tall one would
                // otherwise become an unreachable walkable patch.
                for (const NavMeshGeometry::Solid& s : geometry.solids) {
                    if (s.footprint.size() < 3) continue;
                    std::vector<float> fp;
                    // Only x and z of these points count; the height range is passed separately. A
                    // solid from 0 to 2 with ch 0.2 clears -0.2 to 1.6.
                    for (const Vector3& v : s.footprint) fp.insert(fp.end(), {v.x, s.minY, v.z});
                    // The top stays walkable: only floors strictly inside are cleared.
                    rcMarkConvexPolyArea(&ctx, fp.data(), static_cast<int>(s.footprint.size()), s.minY - ch,
                                         s.maxY - 2 * ch, RC_NULL_AREA, *chf);
                }
                // Splits floors that lie above each other, such as a bridge over a road, because a
                // tile cache layer stores one height per cell. The border is cut off here.
                ok = rcBuildHeightfieldLayers(&ctx, *chf, border, walkableHeight, *lset);
            }
            for (int i = 0; ok && i < lset->nlayers; ++i) {
                const rcHeightfieldLayer& layer = lset->layers[i];
                dtTileCacheLayerHeader header{};
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = tx;
                header.ty = ty;
                // Tells apart the layers that share one tx, ty.
                header.tlayer = i;
                dtVcopy(header.bmin, layer.bmin);
                dtVcopy(header.bmax, layer.bmax);
                header.width = static_cast<unsigned char>(layer.width);
                header.height = static_cast<unsigned char>(layer.height);
                header.minx = static_cast<unsigned char>(layer.minx);
                header.maxx = static_cast<unsigned char>(layer.maxx);
                header.miny = static_cast<unsigned char>(layer.miny);
                header.maxy = static_cast<unsigned char>(layer.maxy);
                header.hmin = static_cast<unsigned short>(layer.hmin);
                header.hmax = static_cast<unsigned short>(layer.hmax);
                BuiltLayer built;
                ok = dtStatusSucceed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons,
                                                           &built.data, &built.size));
                if (ok) layers.push_back(built);
            }
            rcFreeHeightfieldLayerSet(lset);
            rcFreeCompactHeightfield(chf);
            rcFreeHeightField(hf);
            if (!ok) {
                freeLayers();
                return SetError(error, "navigation: Recast could not build a tile"), nullptr;
            }
        }
    }
    if (layers.empty()) return SetError(error, "navigation: the geometry has no walkable surface"), nullptr;

    std::unique_ptr<NavMeshData> data(new NavMeshData());
    Impl& impl = *data->impl_;
    impl.agent = agent;
    impl.areaNames = names;

    // Every layer becomes a tile of its own, so the count is taken from the layers and not from
    // the grid.
    unsigned maxTiles = NextPow2(static_cast<unsigned>(layers.size()));
    unsigned tileBits = Log2(maxTiles);
    if (tileBits > 14) {
        freeLayers();
        return SetError(error, "navigation: too many tiles; raise the tile size"), nullptr;
    }
    // A 32-bit polygon ref is shared between salt, tile and polygon, and Detour insists on at
    // least 10 bits of salt, leaving 22. Five layers give 8 tiles, 3 tile bits and 19 polygon
    // bits; the limit of 14 tile bits still leaves 256 polygons per tile.
    unsigned polyBits = 22 - tileBits;

    dtTileCacheParams tcp{};
    dtVcopy(tcp.orig, bmin);
    tcp.cs = cs;
    tcp.ch = ch;
    tcp.width = ts;
    tcp.height = ts;
    // Here the agent's sizes are in world units, unlike the cell counts used with Recast above.
    tcp.walkableHeight = agent.height;
    tcp.walkableRadius = agent.radius;
    tcp.walkableClimb = agent.climb;
    tcp.maxSimplificationError = 1.3f;
    tcp.maxTiles = static_cast<int>(maxTiles);
    // Boxes beyond this number are not carved; AddBoxObstacle keeps them as recorded ones.
    tcp.maxObstacles = settings.maxObstacles;

    dtNavMeshParams nmp{};
    // Origin and tile size must equal those of the tile cache, or its tiles would land in the
    // wrong places.
    dtVcopy(nmp.orig, bmin);
    nmp.tileWidth = tileWorld;
    nmp.tileHeight = tileWorld;
    nmp.maxTiles = static_cast<int>(maxTiles);
    nmp.maxPolys = static_cast<int>(1u << polyBits);

    impl.cache = dtAllocTileCache();
    impl.mesh = dtAllocNavMesh();
    if (!impl.cache || !impl.mesh ||
        dtStatusFailed(impl.cache->init(&tcp, &impl.allocator, &impl.compressor, &impl.process)) ||
        dtStatusFailed(impl.mesh->init(&nmp))) {
        freeLayers();
        return SetError(error, "navigation: could not create the tile cache"), nullptr;
    }
    for (size_t i = 0; i < layers.size(); ++i) {
        if (dtStatusFailed(impl.cache->addTile(layers[i].data, layers[i].size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            // Tiles before i already belong to the cache, which frees them with itself; only those
            // from i on are still ours.
            for (size_t j = i; j < layers.size(); ++j) dtFree(layers[j].data);
            layers.clear();
            return SetError(error, "navigation: could not add a tile"), nullptr;
        }
    }
    // The cache now owns all the data. From here on a failure needs no cleanup, since destroying
    // data frees cache and mesh.
    layers.clear();
    // Turns the stored layers into polygons for the first time. Later rebuilds happen tile by tile
    // in Flush.
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx)
            if (dtStatusFailed(impl.cache->buildNavMeshTilesAt(tx, ty, impl.mesh)))
                return SetError(error, "navigation: could not build a tile's polygons"), nullptr;
    if (!InitQuery(impl, error)) return nullptr;
    return data;
}

// ---------------------------------------------------------------------------
// Baked meshes

std::unique_ptr<NavMeshData> NavMeshData::LoadBaked(std::string_view jsonText, std::string_view sourceName,
                                                    std::string* error) {
    // Everything is checked before a mesh is created. The first problem ends the load with null
    // and a message that names the source.
    std::string where(sourceName);
    Json::Value doc;
    try {
        doc = Json::Parse(jsonText, sourceName);
    } catch (const std::exception& e) {
        return SetError(error, e.what()), nullptr;
    }
    // Returns a null pointer, so that a check can report and leave in one statement.
    auto fail = [&](const std::string& why) {
        SetError(error, where + ": " + why);
        return nullptr;
    };
    if (!doc.is_object()) return fail("a navigation mesh is an object");

    NavMeshAgentType agent;
    if (doc.contains("agentTypeID")) {
        auto id = Json::IntegerIn(doc["agentTypeID"], INT_MIN, INT_MAX);
        if (!id) return fail("\"agentTypeID\" is not an integer within 32 bits");
        agent.agentTypeID = static_cast<int>(*id);
    }
    if (doc.contains("agent")) {
        const Json::Value& a = doc["agent"];
        if (!a.is_object()) return fail("\"agent\" is not an object");
        for (auto [key, field] : {std::pair{"radius", &agent.radius}, std::pair{"height", &agent.height},
                                  std::pair{"climb", &agent.climb}, std::pair{"slope", &agent.slope}}) {
            // A missing key keeps the default of NavMeshAgentType.
            if (!a.contains(key)) continue;
            auto value = Json::FloatIn(a[key]);
            if (!value) return fail(std::string("agent \"") + key + "\" is not a number within the float range");
            *field = *value;
        }
        if (!ValidAgent(agent)) return fail("invalid agent settings");
    }
    std::vector<std::string> names = DefaultAreaNames();
    if (doc.contains("areas")) {
        const Json::Value& a = doc["areas"];
        if (!a.is_array() || a.empty() || a.size() > MaxAreas) return fail("\"areas\" must list 1 to 16 names");
        // A list in the file replaces the default names entirely; it does not extend them.
        names.clear();
        for (const Json::Value& n : a) {
            if (!n.is_string()) return fail("an area name is not a string");
            names.push_back(n.get<std::string>());
        }
    }
    if (!doc.contains("polygons") || !doc["polygons"].is_array()) return fail("\"polygons\" must be an array");

    // Welded vertices (1 mm) and polygons of at most DT_VERTS_PER_POLYGON.
    std::map<std::tuple<long long, long long, long long>, int> weld;
    std::vector<Vector3> verts;
    struct Poly {
        std::vector<int> v;
        int area;
    };
    std::vector<Poly> polys;
    int index = 0;
    for (const Json::Value& p : doc["polygons"]) {
        // Skipped polygons are counted too, so the number in a message is the position in the
        // file, from 0.
        std::string at = "polygon " + std::to_string(index++);
        if (!p.is_object()) return fail(at + " is not an object");
        int area = 0;
        if (p.contains("area")) {
            const Json::Value& a = p["area"];
            if (a.is_string()) {
                auto it = std::find(names.begin(), names.end(), a.get<std::string>());
                if (it == names.end()) return fail(at + ": unknown area \"" + a.get<std::string>() + "\"");
                area = static_cast<int>(it - names.begin());
            } else if (a.is_number_integer()) {
                auto number = Json::IntegerIn(a, 0, static_cast<int64_t>(names.size()) - 1);
                if (!number) return fail(at + ": area out of range");
                area = static_cast<int>(*number);
            } else {
                return fail(at + ": \"area\" is neither a name nor a number");
            }
        }
        // Left out before its vertices are read, so faults in its outline are not reported.
        if (names[static_cast<size_t>(area)] == "Not Walkable") continue;
        if (!p.contains("vertices") || !p["vertices"].is_array() || p["vertices"].size() < 3)
            return fail(at + " needs at least 3 vertices");
        std::vector<int> ring;
        for (const Json::Value& v : p["vertices"]) {
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
                return fail(at + ": a vertex is not [x, y, z]");
            auto x = Json::FloatIn(v[0]), y = Json::FloatIn(v[1]), z = Json::FloatIn(v[2]);
            if (!x || !y || !z || std::fabs(*x) > 1e6f || std::fabs(*y) > 1e6f || std::fabs(*z) > 1e6f)
                return fail(at + ": a vertex is out of range");
            Vector3 pos{*x, *y, *z};
            auto key = std::make_tuple(std::llround(pos.x * 1000.0), std::llround(pos.y * 1000.0),
                                       std::llround(pos.z * 1000.0));
            // Neighbours are found later by equal vertex indices, so corners that nearly meet have
            // to become one. x = 1.0001 and 1.0004 both round to 1000 and share the first one's
            // position; 1.0006 rounds to 1001 and stays apart.
            auto [it, added] = weld.try_emplace(key, static_cast<int>(verts.size()));
            if (added) verts.push_back(pos);
            // Welding can make consecutive corners equal. They collapse here, and the loop below
            // does the same where the ring closes.
            if (ring.empty() || ring.back() != it->second) ring.push_back(it->second);
        }
        while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        if (ring.size() < 3) return fail(at + " is degenerate");
        // A vertex visited twice makes the polygon its own neighbour.
        std::vector<int> seen = ring;
        std::sort(seen.begin(), seen.end());
        if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) return fail(at + " visits a vertex twice");
        // Detour's funnel expects polygons in Recast's winding: negative signed
        // area on the ground plane as computed here.
        double twice = 0;
        for (size_t i = 0; i < ring.size(); ++i) {
            Vector3 a = verts[static_cast<size_t>(ring[i])],
                    b = verts[static_cast<size_t>(ring[(i + 1) % ring.size()])];
            // Sums up twice the signed area, in doubles because large coordinates nearly cancel.
            // (0,0), (1,0), (1,1) in x/z gives +1, so that ring is reversed.
            twice += static_cast<double>(a.x) * b.z - static_cast<double>(b.x) * a.z;
        }
        if (std::fabs(twice) < 1e-6) return fail(at + " has no area on the ground plane");
        if (twice > 0) std::reverse(ring.begin(), ring.end());
        // Detour's queries assume convex polygons; a reflex corner lets a ray
        // or a path walk between polygons without end.
        for (size_t i = 0; i < ring.size(); ++i) {
            Vector3 a = verts[static_cast<size_t>(ring[i])],
                    b = verts[static_cast<size_t>(ring[(i + 1) % ring.size()])],
                    c = verts[static_cast<size_t>(ring[(i + 2) % ring.size()])];
            double ux = static_cast<double>(b.x) - a.x, uz = static_cast<double>(b.z) - a.z;
            double vx = static_cast<double>(c.x) - b.x, vz = static_cast<double>(c.z) - b.z;
            // Cross product of two consecutive edges. After the reversal above every turn must be
            // negative or, for a corner on a straight edge, about zero.
            double turn = ux * vz - uz * vx;
            if (turn > 1e-9) return fail(at + " is not convex");
            // A zero turn alone does not tell straight on from straight back; the negative dot
            // product does.
            if (std::fabs(turn) <= 1e-9 && ux * vx + uz * vz < 0) return fail(at + " folds back on itself");
        }
        if (ring.size() <= static_cast<size_t>(DT_VERTS_PER_POLYGON)) {
            polys.push_back({ring, area});
        } else {
            // A fan from the first corner works because the ring is known to be convex. Eight
            // corners become six triangles, which find each other as neighbours below like any
            // other polygons.
            for (size_t i = 1; i + 1 < ring.size(); ++i) polys.push_back({{ring[0], ring[i], ring[i + 1]}, area});
        }
    }
    if (polys.empty()) return fail("no walkable polygon");
    // Indices are stored in 16 bits and 0xFFFF is reserved for "none".
    if (verts.size() >= 0xFFFF || polys.size() >= 0xFFFF) return fail("too many polygons or vertices");

    float bmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, bmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Vector3& v : verts) {
        float p[3] = {v.x, v.y, v.z};
        dtVmin(bmin, p);
        dtVmax(bmax, p);
    }
    float extent = std::max({bmax[0] - bmin[0], bmax[1] - bmin[1], bmax[2] - bmin[2], 1.0f});
    // Detour stores vertices as 16-bit cell coordinates; the cell is as fine as that allows.
    float cell = std::max(extent / 60000.0f, 0.001f);

    const int nvp = DT_VERTS_PER_POLYGON;
    // Extent 600 gives a cell of 0.01 and coordinates up to 60000, which fit into 16 bits. Extent
    // 30 would give 0.0005 and is held at 0.001, the welding distance.
    std::vector<unsigned short> qverts(verts.size() * 3);
    for (size_t i = 0; i < verts.size(); ++i) {
        qverts[i * 3 + 0] = static_cast<unsigned short>(std::lround((verts[i].x - bmin[0]) / cell));
        qverts[i * 3 + 1] = static_cast<unsigned short>(std::lround((verts[i].y - bmin[1]) / cell));
        qverts[i * 3 + 2] = static_cast<unsigned short>(std::lround((verts[i].z - bmin[2]) / cell));
    }
    // For each polygon nvp vertex indices are followed by nvp neighbours. The fill value 0xFFFF
    // ends a shorter vertex list and marks an edge without a neighbour.
    std::vector<unsigned short> pdata(polys.size() * nvp * 2, 0xFFFF);
    std::map<std::pair<int, int>, std::pair<int, int>> edges;  // edge -> (poly, edge index)
    for (size_t p = 0; p < polys.size(); ++p) {
        const std::vector<int>& v = polys[p].v;
        for (size_t e = 0; e < v.size(); ++e) {
            pdata[p * nvp * 2 + e] = static_cast<unsigned short>(v[e]);
            int a = v[e], b = v[(e + 1) % v.size()];
            // Ordering the pair gives a to b and b to a the same key, so the second polygon on an
            // edge finds the first.
            auto key = std::minmax(a, b);
            auto [it, added] = edges.try_emplace({key.first, key.second}, static_cast<int>(p), static_cast<int>(e));
            // An edge that is already paired has -1 here, so a third polygon on it keeps it as a
            // border.
            if (!added && it->second.first >= 0) {
                // Neighbours run along a shared edge in opposite directions;
                // the same direction means the two polygons overlap.
                const std::vector<int>& other = polys[static_cast<size_t>(it->second.first)].v;
                size_t oe = static_cast<size_t>(it->second.second);
                if (it->second.first == static_cast<int>(p) || other[oe] == a) {
                    const Vector3& at = verts[static_cast<size_t>(a)];
                    return fail("two polygons overlap along the edge from [" + std::to_string(at.x) + ", " +
                                std::to_string(at.y) + ", " + std::to_string(at.z) + "]");
                }
                // The link is entered on both sides, because Detour walks from either polygon to
                // the other.
                int q = it->second.first, qe = it->second.second;
                pdata[p * nvp * 2 + nvp + e] = static_cast<unsigned short>(q);
                pdata[static_cast<size_t>(q) * nvp * 2 + nvp + static_cast<size_t>(qe)] =
                    static_cast<unsigned short>(p);
                it->second.first = -1;  // an edge links two polygons at most
            }
        }
    }
    std::vector<unsigned short> flags(polys.size());
    std::vector<unsigned char> polyAreas(polys.size());
    for (size_t p = 0; p < polys.size(); ++p) {
        polyAreas[p] = static_cast<unsigned char>(polys[p].area);
        // The same scheme as in AreaProcess, so masks mean the same for baked and built meshes.
        flags[p] = static_cast<unsigned short>(1u << polys[p].area);
    }

    dtNavMeshCreateParams params{};
    params.verts = qverts.data();
    params.vertCount = static_cast<int>(verts.size());
    params.polys = pdata.data();
    params.polyFlags = flags.data();
    params.polyAreas = polyAreas.data();
    params.polyCount = static_cast<int>(polys.size());
    params.nvp = nvp;
    params.walkableHeight = agent.height;
    params.walkableRadius = agent.radius;
    params.walkableClimb = agent.climb;
    dtVcopy(params.bmin, bmin);
    dtVcopy(params.bmax, bmax);
    params.bmax[1] += agent.height;
    params.cs = cell;
    params.ch = cell;
    // The tree speeds up the box search behind findNearestPoly, which matters since the whole mesh
    // is one tile.
    params.buildBvTree = true;

    unsigned char* navData = nullptr;
    int navSize = 0;
    if (!dtCreateNavMeshData(&params, &navData, &navSize)) return fail("Detour could not build the mesh");

    std::unique_ptr<NavMeshData> data(new NavMeshData());
    Impl& impl = *data->impl_;
    impl.agent = agent;
    impl.areaNames = names;
    // Only a mesh is created here and no tile cache, so Tiled is false and obstacles on it are
    // recorded but never carved.
    impl.mesh = dtAllocNavMesh();
    if (!impl.mesh || dtStatusFailed(impl.mesh->init(navData, navSize, DT_TILE_FREE_DATA))) {
        if (impl.mesh == nullptr || navData) dtFree(navData);
        return fail("Detour could not load the mesh");
    }
    if (!InitQuery(impl, error)) return nullptr;
    return data;
}

// ---------------------------------------------------------------------------
// Queries

bool NavMeshData::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
    Impl& m = *impl_;
    // Clearing first means that each failure below leaves the path empty and invalid, without
    // remains of an earlier result.
    path.ClearCorners();
    path.target_ = Finite(to) ? to : Vector3{};
    // Kept because AdvancePath has to filter with the mask the path was made with.
    path.areaMask_ = areaMask;
    if (!Finite(from) || !Finite(to)) return false;
    m.Flush();
    dtQueryFilter filter = m.Filter(areaMask);
    float start[3], end[3];
    // The path starts and ends at these points on the mesh, not at the raw input.
    dtPolyRef startRef = m.Nearest(from, filter, start);
    dtPolyRef endRef = m.Nearest(to, filter, end);
    if (!startRef || !endRef) return false;
    int n = 0;
    dtStatus s = m.query->findPath(startRef, endRef, start, end, &filter, m.polys.data(), &n, MaxPathPolys);
    if (dtStatusFailed(s) || n == 0) return false;
    // Not reaching endRef, for example because the target is on an island, still gives a path: it
    // leads to the last polygon the search settled on.
    bool partial = dtStatusDetail(s, DT_PARTIAL_RESULT) || dtStatusDetail(s, DT_OUT_OF_NODES) ||
                   dtStatusDetail(s, DT_BUFFER_TOO_SMALL) || m.polys[static_cast<size_t>(n) - 1] != endRef;
    // The wanted end lies outside the last polygon, so it is moved to the closest point on it;
    // corners could not be laid to it otherwise.
    if (partial) m.query->closestPointOnPoly(m.polys[static_cast<size_t>(n) - 1], end, end, nullptr);
    if (!m.StraightPath(start, end, m.polys.data(), n, path.corners_, 0, nullptr)) return false;
    // The polygons are kept along with the corners, so that the path can be checked and trimmed
    // later without a new search.
    path.polys_.assign(m.polys.begin(), m.polys.begin() + n);
    path.status_ = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    path.meshId_ = m.id;
    return true;
}

bool NavMeshData::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    Impl& m = *impl_;
    hit = NavMeshHit{};
    hit.distance = Mathf::Infinity;
    // Also refuses NaN and infinite radii, which would make the search box meaningless.
    if (!Finite(source) || !std::isfinite(maxDistance) || maxDistance <= 0) return false;
    m.Flush();
    dtQueryFilter filter = m.Filter(areaMask);
    float pos[3] = {source.x, source.y, source.z};
    float ext[3] = {maxDistance, maxDistance, maxDistance};
    float nearest[3];
    dtPolyRef ref = 0;
    if (dtStatusFailed(m.query->findNearestPoly(pos, ext, &filter, &ref, nearest)) || !ref) return false;
    // findNearestPoly answers the nearest within a box; the radius is a sphere.
    m.query->closestPointOnPoly(ref, pos, nearest, nullptr);
    Vector3 p = ToVector(nearest);
    float d = Vector3::Distance(p, source);
    // With radius 1, a point 0.9 away in both x and z is inside the box but 1.27 away, so it is
    // refused.
    if (d > maxDistance) return false;
    hit.position = p;
    // Up is reported whatever the slope of the polygon.
    hit.normal = Vector3::Up();
    hit.distance = d;
    hit.mask = m.MaskOf(ref);
    hit.hit = true;
    return true;
}

bool NavMeshData::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask) {
    Impl& m = *impl_;
    hit = NavMeshHit{};
    // Set before any check: a ray that cannot be cast counts as blocked, so a caller does not take
    // a failure for a free line.
    hit.hit = true;
    hit.position = Finite(source) ? source : Vector3{};
    if (!Finite(source) || !Finite(target)) return true;
    m.Flush();
    dtQueryFilter filter = m.Filter(areaMask);
    float start[3];
    dtPolyRef startRef = m.Nearest(source, filter, start);
    if (!startRef) return true;
    float end[3] = {target.x, target.y, target.z};
    float t = 0, normal[3] = {0, 0, 0};
    int visited = 0;
    dtStatus s = m.query->raycast(startRef, start, end, &filter, &t, normal, m.polys.data(), &visited, MaxPathPolys);
    if (dtStatusFailed(s) || visited == 0) return true;
    dtPolyRef last = m.polys[static_cast<size_t>(visited) - 1];
    // Detour returns a huge t when the ray reaches its end, and a t from 0 to 1 where a border
    // stopped it.
    bool stopped = t <= 1.0f;
    float f = stopped ? t : 1.0f;
    float pos[3];
    dtVlerp(pos, start, end, f);
    float h = pos[1];
    // The ray is followed on the ground plane only, so the height blended between start and end
    // can miss the surface. The polygon's own height replaces it where available.
    if (dtStatusSucceed(m.query->getPolyHeight(last, pos, &h))) pos[1] = h;
    hit.position = ToVector(pos);
    // Measured from the point on the mesh where the ray began, which can differ from source.
    hit.distance = Vector3::Distance(hit.position, ToVector(start));
    hit.normal = stopped ? ToVector(normal) : Vector3{};
    hit.mask = m.MaskOf(last);
    hit.hit = stopped;
    return stopped;
}

bool NavMeshData::IsPathValid(const NavMeshPath& path) const {
    // Refs mean nothing in another mesh, so the ID is compared before any of them is looked up.
    if (path.meshId_ != impl_->id || path.polys_.empty() || path.corners_.empty()) return false;
    // Pending carving has to be applied first, since it is what makes refs outdated. A rebuilt
    // tile gets a new salt, so its old refs no longer resolve.
    impl_->Flush();
    for (std::uint64_t ref : path.polys_)
        if (!impl_->mesh->isValidPolyRef(static_cast<dtPolyRef>(ref))) return false;
    return true;
}

bool NavMeshData::SamplePathPosition(const NavMeshPath& path, int areaMask, float maxDistance, NavMeshHit& hit) {
    Impl& m = *impl_;
    hit = NavMeshHit{};
    // An unusable path or distance is reported as blocked at the start of the path, if it has one.
    if (!std::isfinite(maxDistance) || maxDistance < 0 || !IsPathValid(path)) {
        hit.hit = true;
        if (!path.corners_.empty()) hit.position = path.corners_.front();
        return true;
    }
    // Every polygon crossing along the straight path, with the polygon entered there.
    int n = static_cast<int>(std::min<size_t>(path.polys_.size(), MaxPathPolys));
    for (int i = 0; i < n; ++i)
        m.polys[static_cast<size_t>(i)] = static_cast<dtPolyRef>(path.polys_[static_cast<size_t>(i)]);
    Vector3 s = path.corners_.front(), e = path.corners_.back();
    float start[3] = {s.x, s.y, s.z}, end[3] = {e.x, e.y, e.z};
    int count = 0;
    std::vector<Vector3>& points = m.points;
    // Asking for every crossing makes each piece between two points lie in a single polygon, so
    // one area test covers it.
    if (!m.StraightPath(start, end, m.polys.data(), n, points, DT_STRAIGHTPATH_ALL_CROSSINGS, &count)) {
        hit.hit = true;
        hit.position = s;
        return true;
    }
    float travelled = 0;
    for (int i = 0; i + 1 < count; ++i) {
        int mask = m.MaskOf(m.straightRefs[static_cast<size_t>(i)]);
        Vector3 a = points[static_cast<size_t>(i)], b = points[static_cast<size_t>(i) + 1];
        // Stops where the unwanted area begins and reports the distance walked up to there.
        if (!(mask & areaMask)) {
            hit.position = a;
            hit.distance = travelled;
            hit.mask = mask;
            hit.hit = true;
            return true;
        }
        float len = Vector3::Distance(a, b);
        if (travelled + len >= maxDistance) {
            // With 4 units walked, a piece of 3 and a limit of 5, f is 1/3. A piece without length
            // would divide by zero.
            float f = len > 0 ? (maxDistance - travelled) / len : 0;
            hit.position = a + (b - a) * f;
            hit.distance = maxDistance;
            hit.mask = mask;
            return false;
        }
        travelled += len;
    }
    // The path is shorter than maxDistance, so its end is the answer, and it counts as not
    // blocked.
    hit.position = points[static_cast<size_t>(count) - 1];
    hit.distance = travelled;
    hit.mask = m.MaskOf(m.polys[static_cast<size_t>(n) - 1]);
    return false;
}

bool NavMeshData::IsOnMesh(Vector3 position) {
    if (!Finite(position)) return false;
    impl_->Flush();
    float nearest[3];
    // Accepts all areas and a tolerance of endpointExtents. With radius 0.5 and height 2, a point
    // up to 1 unit beside or 2 units above the mesh still counts as on it.
    return impl_->Nearest(position, impl_->Filter(-1), nearest) != 0;
}

bool NavMeshData::AdvancePath(NavMeshPath& path, Vector3 position) {
    Impl& m = *impl_;
    // IsPathValid also flushes, so the search below runs on the finished mesh.
    if (!Finite(position) || !IsPathValid(path)) return false;
    float here[3];
    dtQueryFilter filter = m.Filter(path.areaMask_);
    dtPolyRef ref = m.Nearest(position, filter, here);
    if (!ref) return false;
    auto it = std::find(path.polys_.begin(), path.polys_.end(), static_cast<std::uint64_t>(ref));
    // The agent has left the path's polygons. False tells AgentPlan to plan a new path.
    if (it == path.polys_.end()) return false;
    // Drops the polygons behind the agent but keeps the one it stands on, so the list is never
    // emptied.
    path.polys_.erase(path.polys_.begin(), it);
    // The end stays where it was, copied before the corners are overwritten below.
    Vector3 e = path.corners_.back();
    float end[3] = {e.x, e.y, e.z};
    int n = static_cast<int>(std::min<size_t>(path.polys_.size(), MaxPathPolys));
    for (int i = 0; i < n; ++i)
        m.polys[static_cast<size_t>(i)] = static_cast<dtPolyRef>(path.polys_[static_cast<size_t>(i)]);
    // The new corners begin at the agent's place on the mesh, which is why SteeringTarget takes
    // the second one.
    return m.StraightPath(here, end, m.polys.data(), n, path.corners_, 0, nullptr);
}

// ---------------------------------------------------------------------------
// Obstacles

int NavMeshData::AddBoxObstacle(Vector3 center, Vector3 halfExtents, float yawDegrees, bool carve) {
    Impl& m = *impl_;
    // Returns 0, which is no handle, for a box that is flat or not finite.
    if (!Finite(center) || !Finite(halfExtents) || !std::isfinite(yawDegrees) || halfExtents.x <= 0 ||
        halfExtents.y <= 0 || halfExtents.z <= 0)
        return 0;
    Obstacle ob;
    ob.handle = m.nextHandle++;
    ob.center = center;
    ob.halfExtents = halfExtents;
    ob.yaw = yawDegrees;
    dtObstacleRef ref = 0;
    // Without a cache, or when carving is not wanted, the box is only recorded, and AgentPlan
    // steers round it.
    if (m.cache && carve) {
        // An agent cannot walk under a box that hangs lower than its height
        // over the ground (a car's body on its wheels): the carved volume
        // reaches that far below the box.
        float reach = std::max(m.agent.height, 0.0f) * 0.5f;
        // Lowering the centre and raising the half height by the same reach keeps the top and
        // drops the bottom by the agent's height. For height 2 a box from 1 to 2 carves -1 to 2.
        float c[3] = {center.x, center.y - reach, center.z};
        float h[3] = {halfExtents.x, halfExtents.y + reach, halfExtents.z};
        // The tile cache's request queue is bounded; drain it and retry once.
        dtStatus s = m.cache->addBoxObstacle(c, h, yawDegrees * Mathf::Deg2Rad, &ref);
        if (dtStatusFailed(s) && dtStatusDetail(s, DT_BUFFER_TOO_SMALL)) {
            m.Flush();
            s = m.cache->addBoxObstacle(c, h, yawDegrees * Mathf::Deg2Rad, &ref);
        }
        if (dtStatusSucceed(s)) {
            ob.carved = true;
            // The cut is made at the next Flush, so several boxes added in a row are carved
            // together.
            m.cacheDirty = true;
        } else {
            ref = 0;  // out of obstacle slots: kept as a recorded one
        }
    }
    // Both lists grow and shrink together; RemoveObstacle relies on equal positions.
    m.obstacles.push_back(ob);
    m.obstacleRefs.push_back(ref);
    return ob.handle;
}

// An unknown or already removed handle changes nothing and gives false.
bool NavMeshData::RemoveObstacle(int handle) {
    Impl& m = *impl_;
    for (size_t i = 0; i < m.obstacles.size(); ++i) {
        if (m.obstacles[i].handle != handle) continue;
        // Only carved boxes have a ref; recorded ones simply leave the lists.
        if (m.cache && m.obstacleRefs[i]) {
            dtStatus s = m.cache->removeObstacle(m.obstacleRefs[i]);
            // A full request queue is emptied and the request made once more, as when adding.
            if (dtStatusFailed(s) && dtStatusDetail(s, DT_BUFFER_TOO_SMALL)) {
                m.Flush();
                m.cache->removeObstacle(m.obstacleRefs[i]);
            }
            // The ground under the box becomes walkable again only when the next Flush rebuilds
            // its tiles.
            m.cacheDirty = true;
        }
        m.obstacles.erase(m.obstacles.begin() + static_cast<std::ptrdiff_t>(i));
        m.obstacleRefs.erase(m.obstacleRefs.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// Lets the caller pay for pending rebuilds at a moment of its choice instead of in the next query.
void NavMeshData::UpdateObstacles() { impl_->Flush(); }

float NavMeshData::PathLength(const NavMeshPath& path) {
    float length = 0;
    // Starting at 1 gives 0 for a path with no corner or just one.
    for (size_t i = 1; i < path.corners_.size(); ++i)
        length += Vector3::Distance(path.corners_[i - 1], path.corners_[i]);
    return length;
}

}  // namespace Engine

#include "platform/world/Navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/GroundGrid.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavMeshSurface.h"
#include "platform/world/WorkerPool.h"

namespace Engine {

namespace {

constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxPath = 256;
constexpr int kQueryNodes = 2048;
// A new destination this close to the current one slides the path's end instead of planning anew.
constexpr float kSlideDistance = 1.0f;
// An outside move of the transform smaller than this is rounding, not a teleport.
constexpr float kTeleportTolerance = 1e-3f;
// A heading turns towards the direction of travel once they are this many degrees apart.
constexpr float kLeastTurn = 0.5f;
// tan of a little less than kLeastTurn: within it the walk is straight ahead, whatever the rounding of
// the angles, so the angle itself is not needed.
const float kStraightAheadTan = std::tan(glm::radians(0.9f * kLeastTurn));
// Closer than this to its destination an agent has arrived.
constexpr float kArrivalDistance = 1e-3f;
// Pairs within this many times their radii are kept for the contact passes, so that the first pushes
// cannot bring in a pair nobody looks at.
constexpr float kContactMargin = 1.25f;
// The fewest agents a chunk of a parallel phase takes: enough to outweigh handing the chunk over.
constexpr std::size_t kAgentGrain = 32;

// A point found inside a polygon, kept so that the same question is not asked again: the answer
// depends on nothing but the point's x and z and the polygon.
struct InsidePoint {
    dtPolyRef polygon = 0;
    float x = 0, z = 0;

    bool Holds(dtPolyRef ref, const float* point) const {
        return polygon != 0 && ref == polygon && point[0] == x && point[2] == z;
    }
    void Set(dtPolyRef ref, const float* point) { *this = {ref, point[0], point[2]}; }
};

// The one ground polygon a corridor consists of, with its vertices; vertCount 0 for any other corridor.
struct OnePolygon {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    float verts[DT_VERTS_PER_POLYGON * 3];
    int vertCount = 0;

    OnePolygon(const dtNavMesh& navMesh, const dtPathCorridor& corridor) {
        if (corridor.getPathCount() != 1 ||
            dtStatusFailed(navMesh.getTileAndPolyByRef(corridor.getFirstPoly(), &tile, &poly)) ||
            poly->getType() != DT_POLYTYPE_GROUND)
            return;
        vertCount = poly->vertCount;
        for (int v = 0; v < vertCount; ++v)
            dtVcopy(&verts[v * 3], &tile->verts[poly->verts[v] * 3]);
    }
    bool Contains(const float* point) const {
        return vertCount > 0 && dtPointInPolygon(point, verts, vertCount);
    }

    // The height every vertex of the polygon and of its detail mesh shares, if one: then Detour's height
    // anywhere on it is that one (each triangle's interpolation, and the nearest edge's, adds nothing).
    bool FlatHeight(float& height) const {
        height = verts[1];
        for (int v = 1; v < vertCount; ++v)
            if (verts[v * 3 + 1] != height)
                return false;
        const dtPolyDetail& detail = tile->detailMeshes[poly - tile->polys];
        for (unsigned v = 0; v < detail.vertCount; ++v)
            if (tile->detailVerts[(detail.vertBase + v) * 3 + 1] != height)
                return false;
        return !(height == 0 && std::signbit(height));  // -0 plus the interpolation's 0 would be +0
    }
};

// The next corner of a corridor that is one ground polygon with both its ends inside, as Detour's
// findCorners gives it (the target, or none within its 1 cm of pruning), without the distances to every
// edge that it measures on the way; -1 for any other corridor.
// `posInside` and `targetInside` spare the tests the moves and plans within the polygon have made.
int OnePolygonCorner(const dtNavMesh& navMesh, const dtPathCorridor& corridor, const InsidePoint& posInside,
                     const InsidePoint& targetInside, float* corner, unsigned char* flags) {
    const float* pos = corridor.getPos();
    const float* target = corridor.getTarget();
    const dtPolyRef ref = corridor.getFirstPoly();
    if (corridor.getPathCount() != 1 || !posInside.Holds(ref, pos) || !targetInside.Holds(ref, target)) {
        const OnePolygon polygon(navMesh, corridor);
        if (!polygon.Contains(pos) || !polygon.Contains(target))
            return -1;
    }
    if (dtVdist2DSqr(target, pos) <= dtSqr(0.01f))
        return 0;
    dtVcopy(corner, target);
    flags[0] = DT_STRAIGHTPATH_END;
    return 1;
}

// Moves a corridor that is one ground polygon to a point inside that polygon, as its movePosition does
// (the search along the surface stops at once, the corridor keeps its polygon, the height comes from
// the detail mesh) without the search; false, and nothing moved, for any other move.
bool MoveWithinOnePolygon(const dtNavMesh& navMesh, dtPathCorridor& corridor, const float* to,
                          const dtNavMeshQuery& query) {
    const OnePolygon polygon(navMesh, corridor);
    if (!dtVisfinite(to) || !polygon.Contains(to))
        return false;
    const dtPolyRef ref = corridor.getFirstPoly();
    float moved[3] = {to[0], corridor.getPos()[1], to[2]};
    if (!polygon.FlatHeight(moved[1])) {
        moved[1] = corridor.getPos()[1];
        query.getPolyHeight(ref, to, &moved[1]);
    }
    float target[3];
    dtVcopy(target, corridor.getTarget());  // reset() overwrites it
    corridor.reset(ref, moved);
    corridor.setCorridor(target, &ref, 1);
    return true;
}

// Frees Recast build products at scope exit.
struct RecastBuild {
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* mesh = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    ~RecastBuild() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(mesh);
        rcFreePolyMeshDetail(detail);
    }
};

}  // namespace

// One agent the crowd steers. Positions are on the navmesh surface (m_HeightOffset above the ground).
struct NavigationSystem::Steered {
    NavMeshAgent* agent = nullptr;       // nullptr: a free slot
    Transform* transform = nullptr;      // the agent's, kept to spare the lookups at write-back
    dtPathCorridor* corridor = nullptr;  // owned by Internals::corridors, one per slot for good
    float pos[3] = {0, 0, 0};
    float vel[3] = {0, 0, 0};
    float radius = 0;
    float maxSpeed = 0;
    float maxAcceleration = 0;
    bool hasTarget = false;
    bool partial = false;      // the path ends short of an unreachable destination
    bool moved = false;        // in the last step
    bool nested = false;       // below another agent's transform when it joined: written back in turn
    InsidePoint posInside;     // the position, as the last move within the corridor's one polygon found it
    InsidePoint targetInside;  // the target, as the last plan within that polygon found it
};

struct NavigationSystem::Internals {
    dtQueryFilter filter;
    dtPolyRef path[kMaxPath];
    std::vector<Steered> steered;  // by crowd index
    std::deque<dtPathCorridor> corridors;
    std::vector<int> freeSlots;
    // The grid of one frame: active slots sorted into cells.
    std::vector<int> active;
    std::vector<Vector2> points;  // ground position (x, z) per active entry
    GroundGrid grid;
    struct GridBody {
        float x, z, radius, maxSpeed;
    };
    std::vector<GridBody> bodies;     // every active entry at the frame's start, in cell order
    std::vector<float> velocity;      // (x, z) per place, from the frame's start to Settle
    std::vector<float> acceleration;  // the largest change of velocity per second, per place
    struct Contact {
        std::uint32_t i, j;  // places in cell order
        float reach;         // sum of the radii
    };
    // Candidate pairs for the contact passes, by the grid row whose near pairs found them: a row's pairs
    // touch that row and the next only, so the even rows, then the odd ones, run side by side.
    std::vector<std::vector<Contact>> rowContacts;
    std::vector<dtNavMeshQuery*> queries;  // one per worker for the corridor moves (the first is m_Query)
    struct Reading {
        Vector3 position;
        float radius;
        bool active;      // enabled, on an active object
        bool teleported;  // moved from outside since navigation last wrote it
        bool settled;     // staying in the crowd untouched, retuned while read: nothing left to do
    };
    std::vector<Reading> readings;  // each registered agent's transform, read once at the frame's start
    int nestedCount = 0;            // steered agents with `nested` set
    std::vector<float> seek;        // velocity (x, z) towards the next corner per active entry
    std::vector<float> wanted;      // wanted velocity (x, z) per place in cell order
    std::vector<float> predicted;   // position (x, z) per place after this frame's velocity
    std::vector<float> corrected;   // the same, pushed apart by the contact passes
    std::vector<unsigned char> pushed;
};

NavigationSystem::NavigationSystem(World& world)
    : m_World(world), m_Workers(world.GetSystem<WorkerPool>()), m_Internals(std::make_unique<Internals>()) {
    m_Internals->filter.setIncludeFlags(kWalkableFlag);
    m_Internals->filter.setExcludeFlags(0);
}

NavigationSystem::~NavigationSystem() {
    for (NavMeshAgent* agent : m_Agents) {
        agent->m_SystemIndex = -1;
        agent->m_System = nullptr;
        agent->m_CrowdIndex = -1;
    }
    DestroyNavMesh();
}

void NavigationSystem::DestroyNavMesh() {
    for (NavMeshAgent* agent : m_Agents) {
        agent->m_CrowdIndex = -1;
        agent->m_HasPath = false;
    }
    m_Internals->steered.clear();
    m_Internals->corridors.clear();
    m_Internals->freeSlots.clear();
    m_SteeredCount = 0;
    m_Internals->nestedCount = 0;
    for (std::size_t i = 1; i < m_Internals->queries.size(); ++i)
        dtFreeNavMeshQuery(m_Internals->queries[i]);
    m_Internals->queries.clear();
    dtFreeNavMeshQuery(m_Query);
    m_Query = nullptr;
    dtFreeNavMesh(m_NavMesh);
    m_NavMesh = nullptr;
}

int NavigationSystem::PolygonCount() const {
    if (!m_NavMesh)
        return 0;
    const dtNavMesh& navMesh = *m_NavMesh;
    int count = 0;
    for (int i = 0; i < navMesh.getMaxTiles(); ++i)
        if (const dtMeshTile* tile = navMesh.getTile(i); tile && tile->header)
            count += tile->header->polyCount;
    return count;
}

// ---- navmesh --------------------------------------------------------------------------------------

void NavigationSystem::OnSceneLoaded() {
    Build();
}

bool NavigationSystem::Build() {
    m_Dirty = false;
    DestroyNavMesh();
    std::vector<NavMeshGround*> grounds = m_World.FindObjectsOfType<NavMeshGround>();
    std::erase_if(grounds,
                  [](NavMeshGround* g) { return !g->Enabled() || g->size.x <= 0 || g->size.y <= 0; });
    if (grounds.empty())
        return false;

    // Two triangles per ground rectangle.
    std::vector<float> verts;
    std::vector<int> tris;
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    bool first = true;
    for (NavMeshGround* ground : grounds) {
        Vector3 c = ground->GetTransform().Position();
        float hx = ground->size.x * 0.5f, hz = ground->size.y * 0.5f;
        int base = static_cast<int>(verts.size() / 3);
        for (auto [x, z] : {std::pair{c.x - hx, c.z - hz},
                            {c.x - hx, c.z + hz},
                            {c.x + hx, c.z + hz},
                            {c.x + hx, c.z - hz}})
            verts.insert(verts.end(), {x, c.y, z});
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        float lo[3] = {c.x - hx, c.y, c.z - hz}, hi[3] = {c.x + hx, c.y, c.z + hz};
        for (int axis = 0; axis < 3; ++axis) {
            bmin[axis] = first ? lo[axis] : std::min(bmin[axis], lo[axis]);
            bmax[axis] = first ? hi[axis] : std::max(bmax[axis], hi[axis]);
        }
        first = false;
    }
    const NavMeshBuildSettings& s = m_BuildSettings;
    bmin[1] -= 1.0f;
    bmax[1] += std::max(1.0f, s.agentHeight);
    float cs = std::max({s.cellSize, (bmax[0] - bmin[0]) / static_cast<float>(s.maxCellsPerSide),
                         (bmax[2] - bmin[2]) / static_cast<float>(s.maxCellsPerSide), 0.01f});
    float ch = std::max(s.cellHeight, 0.01f);
    int width = 0, height = 0;
    rcCalcGridSize(bmin, bmax, cs, &width, &height);
    int walkableHeight = static_cast<int>(std::ceil(s.agentHeight / ch));
    int walkableClimb = static_cast<int>(std::floor(s.agentClimb / ch));
    int walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cs));

    rcContext context(false);
    RecastBuild build;
    auto fail = [&](const char* step) {
        Log::Error(std::string("NavMesh build failed: ") + step);
        DestroyNavMesh();
        return false;
    };
    if (!rcCreateHeightfield(&context, *build.solid, width, height, bmin, bmax, cs, ch))
        return fail("heightfield");
    std::vector<unsigned char> areas(tris.size() / 3, RC_WALKABLE_AREA);
    if (!rcRasterizeTriangles(&context, verts.data(), static_cast<int>(verts.size() / 3), tris.data(),
                              areas.data(), static_cast<int>(areas.size()), *build.solid, walkableClimb))
        return fail("rasterize");
    if (!rcBuildCompactHeightfield(&context, walkableHeight, walkableClimb, *build.solid, *build.compact))
        return fail("compact heightfield");
    for (NavMeshObstacle* obstacle : m_World.FindObjectsOfType<NavMeshObstacle>()) {
        if (!obstacle->Enabled())
            continue;
        Vector3 c = obstacle->GetTransform().Position();
        Vector3 half = glm::abs(obstacle->size) * 0.5f + Vector3{s.agentRadius, 0, s.agentRadius};
        float lo[3] = {c.x - half.x, c.y - half.y - 1.0f, c.z - half.z};
        float hi[3] = {c.x + half.x, c.y + half.y, c.z + half.z};
        rcMarkBoxArea(&context, lo, hi, RC_NULL_AREA, *build.compact);
    }
    if (walkableRadius > 0 && !rcErodeWalkableArea(&context, walkableRadius, *build.compact))
        return fail("erode");
    if (!rcBuildDistanceField(&context, *build.compact))
        return fail("distance field");
    if (!rcBuildRegions(&context, *build.compact, 0, 8, 20))
        return fail("regions");
    if (!rcBuildContours(&context, *build.compact, 1.3f, 0, *build.contours))
        return fail("contours");
    if (!rcBuildPolyMesh(&context, *build.contours, DT_VERTS_PER_POLYGON, *build.mesh))
        return fail("polygons");
    if (build.mesh->npolys == 0)
        return fail("no walkable area");
    if (!rcBuildPolyMeshDetail(&context, *build.mesh, *build.compact, cs * 6, ch, *build.detail))
        return fail("detail mesh");
    for (int i = 0; i < build.mesh->npolys; ++i)
        build.mesh->flags[i] = kWalkableFlag;

    dtNavMeshCreateParams params{};
    params.verts = build.mesh->verts;
    params.vertCount = build.mesh->nverts;
    params.polys = build.mesh->polys;
    params.polyAreas = build.mesh->areas;
    params.polyFlags = build.mesh->flags;
    params.polyCount = build.mesh->npolys;
    params.nvp = build.mesh->nvp;
    params.detailMeshes = build.detail->meshes;
    params.detailVerts = build.detail->verts;
    params.detailVertsCount = build.detail->nverts;
    params.detailTris = build.detail->tris;
    params.detailTriCount = build.detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, build.mesh->bmin);
    rcVcopy(params.bmax, build.mesh->bmax);
    params.cs = cs;
    params.ch = ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return fail("detour data");
    m_NavMesh = dtAllocNavMesh();
    if (!m_NavMesh || dtStatusFailed(m_NavMesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("detour navmesh");
    }
    m_Query = dtAllocNavMeshQuery();
    if (!m_Query || dtStatusFailed(m_Query->init(m_NavMesh, kQueryNodes)))
        return fail("query");
    m_HeightOffset = 0;
    Vector3 groundPoint = grounds.front()->GetTransform().Position();
    float onMesh[3];
    if (Snap(groundPoint, onMesh, nullptr))
        m_HeightOffset = std::clamp(onMesh[1] - groundPoint.y, 0.0f, 2 * ch);

    for (NavMeshAgent* agent : m_Agents)
        if (agent->IsActiveAndEnabled())
            AddToCrowd(*agent);
    return true;
}

bool NavigationSystem::Snap(Vector3 point, float* onMesh, std::uint32_t* ref) const {
    if (!m_Query)
        return false;
    float extents[3] = {m_CrowdSettings.snapDistance, std::max(2.0f, m_BuildSettings.agentHeight),
                        m_CrowdSettings.snapDistance};
    dtPolyRef found = 0;
    if (dtStatusFailed(m_Query->findNearestPoly(&point.x, extents, &m_Internals->filter, &found, onMesh)) ||
        !found)
        return false;
    if (ref)
        *ref = found;
    return true;
}

bool NavigationSystem::SamplePosition(Vector3 point, Vector3& onGround) const {
    float onMesh[3];
    if (!Snap(point, onMesh, nullptr))
        return false;
    onGround = {onMesh[0], onMesh[1] - m_HeightOffset, onMesh[2]};
    return true;
}

// ---- crowd membership -----------------------------------------------------------------------------

bool NavigationSystem::AddToCrowd(NavMeshAgent& agent) {
    // With a rebuild pending (a scene is being replaced) the old navmesh must not place anyone.
    if (!m_NavMesh || m_Dirty || agent.m_CrowdIndex >= 0)
        return agent.m_CrowdIndex >= 0;
    float onMesh[3];
    dtPolyRef ref = 0;
    if (!Snap(agent.GetTransform().Position(), onMesh, &ref))
        return false;  // off the navmesh: unsteered

    Internals& in = *m_Internals;
    int index;
    if (!in.freeSlots.empty()) {
        index = in.freeSlots.back();
        in.freeSlots.pop_back();
    } else {
        index = static_cast<int>(in.steered.size());
        in.steered.emplace_back();
        // A deque never moves its elements, and keeps neighbouring slots' corridors close together.
        in.corridors.emplace_back();
        in.corridors.back().init(kMaxPath);
        in.steered.back().corridor = &in.corridors.back();
    }
    Steered& s = in.steered[static_cast<std::size_t>(index)];
    s.agent = &agent;
    s.transform = &agent.GetTransform();
    s.corridor->reset(ref, onMesh);
    dtVcopy(s.pos, onMesh);
    dtVset(s.vel, 0, 0, 0);
    s.hasTarget = false;
    s.partial = false;
    s.nested = false;
    s.posInside = s.targetInside = {};
    for (Transform* above = s.transform->Parent(); above && !s.nested; above = above->Parent())
        s.nested = above->GetGameObject().GetComponent<NavMeshAgent>() != nullptr;
    in.nestedCount += s.nested ? 1 : 0;
    agent.m_CrowdIndex = index;
    agent.m_HeadingKnown = false;
    ++m_SteeredCount;
    agent.m_ParametersDirty = true;
    ApplyParameters(agent);
    // Navigation owns the position from here on: put the transform on the ground.
    agent.GetTransform().SetPosition({onMesh[0], onMesh[1] - m_HeightOffset, onMesh[2]});
    agent.m_LastWritten = agent.GetTransform().Position();
    if (agent.m_HasDestination)
        Plan(agent, agent.m_Destination);
    return true;
}

void NavigationSystem::RemoveFromCrowd(NavMeshAgent& agent) {
    if (agent.m_CrowdIndex < 0)
        return;
    Steered& s = m_Internals->steered[static_cast<std::size_t>(agent.m_CrowdIndex)];
    s.agent = nullptr;
    m_Internals->nestedCount -= s.nested ? 1 : 0;
    m_Internals->freeSlots.push_back(agent.m_CrowdIndex);
    --m_SteeredCount;
    agent.m_CrowdIndex = -1;
    agent.m_HasDestination = false;  // enabled again, it stands until sent somewhere
    agent.m_HasPath = false;
    agent.m_Velocity = {0, 0, 0};
}

void NavigationSystem::ApplyParameters(NavMeshAgent& agent) {
    ApplyParameters(agent, agent.WorldRadius());
}

void NavigationSystem::ApplyParameters(NavMeshAgent& agent, float radius) {
    if (!agent.m_ParametersDirty && radius == agent.m_AppliedRadius)
        return;
    Steered& s = m_Internals->steered[static_cast<std::size_t>(agent.m_CrowdIndex)];
    s.radius = radius;
    s.maxSpeed = agent.m_Speed;
    s.maxAcceleration = agent.m_Acceleration;
    agent.m_AppliedRadius = radius;
    agent.m_ParametersDirty = false;
}

void NavigationSystem::Register(NavMeshAgent& agent) {
    if (agent.m_SystemIndex >= 0)
        return;
    agent.m_SystemIndex = static_cast<int>(m_Agents.size());
    agent.m_System = this;
    m_Agents.push_back(&agent);
    if (!agent.m_HasDestination)
        agent.m_Destination = agent.GetTransform().Position();
    agent.m_LastWritten = agent.GetTransform().Position();
    if (agent.IsActiveAndEnabled())
        AddToCrowd(agent);
}

void NavigationSystem::Unregister(NavMeshAgent& agent) {
    if (agent.m_SystemIndex < 0)
        return;
    RemoveFromCrowd(agent);
    auto index = static_cast<std::size_t>(agent.m_SystemIndex);
    m_Agents[index] = m_Agents.back();
    m_Agents[index]->m_SystemIndex = static_cast<int>(index);
    m_Agents.pop_back();
    agent.m_SystemIndex = -1;
    agent.m_System = nullptr;
}

// ---- destinations ---------------------------------------------------------------------------------

bool NavigationSystem::SetDestination(NavMeshAgent& agent, Vector3 destination) {
    if (!agent.IsActiveAndEnabled())
        return false;
    if (!m_NavMesh || m_Dirty) {  // walked to once the navmesh is (re)built
        agent.m_Destination = destination;
        agent.m_HasDestination = true;
        return true;
    }
    if (agent.m_CrowdIndex < 0 && !AddToCrowd(agent))
        return false;
    if (!Plan(agent, destination))
        return false;
    agent.m_Destination = destination;
    agent.m_HasDestination = true;
    return true;
}

// Gives the agent's corridor a path to `destination`: a short move of the target slides the corridor's
// end along the surface (a soldier re-aiming at a walking enemy every frame); anything else is a fresh A*
// search, taken to the nearest reachable point when the destination cannot be reached.
bool NavigationSystem::Plan(NavMeshAgent& agent, Vector3 destination) {
    Steered& s = m_Internals->steered[static_cast<std::size_t>(agent.m_CrowdIndex)];
    dtPathCorridor& corridor = *s.corridor;
    const dtQueryFilter& filter = m_Internals->filter;
    float goal[3] = {destination.x, destination.y + m_HeightOffset, destination.z};
    if (s.hasTarget && !s.partial && corridor.getPathCount() > 0) {
        // Within the polygon the path already ends in, only the end point changes.
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        dtPolyRef last = corridor.getLastPoly();
        if (dtStatusSucceed(m_NavMesh->getTileAndPolyByRef(last, &tile, &poly)) &&
            poly->getType() == DT_POLYTYPE_GROUND) {
            float verts[DT_VERTS_PER_POLYGON * 3];
            for (int v = 0; v < poly->vertCount; ++v)
                dtVcopy(&verts[v * 3], &tile->verts[poly->verts[v] * 3]);
            if (dtPointInPolygon(goal, verts, poly->vertCount)) {
                s.targetInside.Set(last, goal);
                goal[1] = corridor.getTarget()[1];
                int count = corridor.getPathCount();  // copied out: the corridor copies from its argument
                std::copy_n(corridor.getPath(), count, m_Internals->path);
                corridor.setCorridor(goal, m_Internals->path, count);
                agent.m_HasPath = true;
                return true;
            }
        }
        const float* target = corridor.getTarget();
        float dx = goal[0] - target[0], dz = goal[2] - target[2];
        if (dx * dx + dz * dz < kSlideDistance * kSlideDistance &&
            corridor.moveTargetPosition(goal, m_Query, &filter)) {
            const float* moved = corridor.getTarget();
            if (std::fabs(moved[0] - goal[0]) < 1e-3f && std::fabs(moved[2] - goal[2]) < 1e-3f) {
                agent.m_HasPath = true;
                return true;
            }
        }
    }

    float end[3];
    dtPolyRef endRef = 0;
    if (!Snap(destination, end, &endRef))
        return false;
    dtPolyRef startRef = corridor.getFirstPoly();
    if (!startRef)
        return false;
    int count = 0;
    dtPolyRef* path = m_Internals->path;
    if (dtStatusFailed(m_Query->findPath(startRef, endRef, s.pos, end, &filter, path, &count, kMaxPath)) ||
        count == 0)
        return false;
    s.partial = path[count - 1] != endRef;
    if (s.partial)
        m_Query->closestPointOnPoly(path[count - 1], end, end, nullptr);
    corridor.setCorridor(end, path, count);
    s.hasTarget = true;
    agent.m_HasPath = true;
    return true;
}

bool NavigationSystem::Warp(NavMeshAgent& agent, Vector3 position) {
    float onMesh[3];
    dtPolyRef ref = 0;
    if (!Snap(position, onMesh, &ref))
        return false;
    if (agent.m_CrowdIndex < 0) {
        agent.GetTransform().SetPosition({onMesh[0], onMesh[1] - m_HeightOffset, onMesh[2]});
        agent.m_LastWritten = agent.GetTransform().Position();
        return agent.IsActiveAndEnabled() ? AddToCrowd(agent) : true;
    }
    Steered& s = m_Internals->steered[static_cast<std::size_t>(agent.m_CrowdIndex)];
    s.corridor->reset(ref, onMesh);
    dtVcopy(s.pos, onMesh);
    dtVset(s.vel, 0, 0, 0);
    s.hasTarget = false;
    s.partial = false;
    agent.m_HasPath = false;
    agent.m_Velocity = {0, 0, 0};
    agent.m_HeadingKnown = false;  // whoever moved it may have turned it too
    agent.GetTransform().SetPosition({onMesh[0], onMesh[1] - m_HeightOffset, onMesh[2]});
    agent.m_LastWritten = agent.GetTransform().Position();
    // A teleported agent keeps walking where it was sent.
    if (agent.m_HasDestination)
        Plan(agent, agent.m_Destination);
    return true;
}

void NavigationSystem::ResetPath(NavMeshAgent& agent) {
    agent.m_HasDestination = false;
    agent.m_HasPath = false;
    if (agent.m_CrowdIndex < 0)
        return;
    Steered& s = m_Internals->steered[static_cast<std::size_t>(agent.m_CrowdIndex)];
    s.hasTarget = false;
    dtPolyRef ref = s.corridor->getFirstPoly();
    s.corridor->reset(ref, s.pos);
}

// ---- the frame ------------------------------------------------------------------------------------

void NavigationSystem::Navigate(float deltaTime) {
    if (m_Dirty)
        Build();
    if (!m_NavMesh)
        return;
    Internals& in = *m_Internals;
    // Every agent's transform read once, side by side; what follows uses these readings. Most agents
    // stay in the crowd where navigation left them: they are retuned right there, each in its own slot.
    // Joining, leaving and teleports change the crowd and plan paths, so they wait for the loop below,
    // in turn; so does everyone while an agent below another may be carried along by a teleport.
    in.readings.resize(m_Agents.size());
    auto read = [](const NavMeshAgent& agent, Internals::Reading& reading) {
        reading.active = agent.IsActiveAndEnabled();
        if (!reading.active)
            return;
        reading.position = agent.GetTransform().Position();
        reading.radius = agent.WorldRadius();
        Vector3 moved = reading.position - agent.m_LastWritten;
        reading.teleported = glm::dot(moved, moved) > kTeleportTolerance * kTeleportTolerance;
    };
    const bool nested = in.nestedCount > 0;
    m_Workers.For(m_Agents.size(), kAgentGrain, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) {
            NavMeshAgent& agent = *m_Agents[i];
            Internals::Reading& reading = in.readings[i];
            read(agent, reading);
            const bool inCrowd = agent.m_CrowdIndex >= 0;
            reading.settled = !nested && (reading.active ? inCrowd && !reading.teleported : !inCrowd);
            if (reading.settled && reading.active)
                ApplyParameters(agent, reading.radius);
        }
    });
    // Join, leave, teleport and retune according to what happened to each agent since the last frame.
    for (std::size_t i = 0; i < m_Agents.size(); ++i) {
        Internals::Reading& reading = in.readings[i];
        if (reading.settled)
            continue;
        NavMeshAgent& agent = *m_Agents[i];
        if (nested)
            read(agent, reading);  // a teleport just handled may have carried this one along
        if (!reading.active) {
            RemoveFromCrowd(agent);
            continue;
        }
        if (agent.m_CrowdIndex < 0) {
            // Joining puts the transform on the navmesh: nothing to teleport.
            if (AddToCrowd(agent))
                ApplyParameters(agent);
            continue;
        }
        if (reading.teleported)
            Warp(agent, reading.position);
        ApplyParameters(agent, reading.radius);
    }
    if (deltaTime <= 0 || m_SteeredCount == 0)
        return;
    while (in.queries.size() < static_cast<std::size_t>(m_Workers.Threads())) {
        dtNavMeshQuery* query = in.queries.empty() ? m_Query : dtAllocNavMeshQuery();
        if (!query || (query != m_Query && dtStatusFailed(query->init(m_NavMesh, kQueryNodes)))) {
            dtFreeNavMeshQuery(query);
            Log::Error("Navigation: no memory for a worker's navmesh query");
            return;
        }
        in.queries.push_back(query);
    }
    BuildGrid();
    Steer(deltaTime);
    ResolveContacts();
    // An agent below another one reads its parent's transform while that is written: in turn, then.
    const bool writeInTurn = in.nestedCount > 0;
    m_Workers.For(in.active.size(), kAgentGrain, [&](std::size_t begin, std::size_t end, int worker) {
        dtNavMeshQuery& query = *in.queries[static_cast<std::size_t>(worker)];
        for (std::size_t i = begin; i < end; ++i) {
            Settle(i, query);
            if (!writeInTurn)
                WriteBack(*in.steered[static_cast<std::size_t>(in.active[i])].agent, deltaTime);
        }
    });
    if (writeInTurn)
        for (int index : in.active)
            WriteBack(*in.steered[static_cast<std::size_t>(index)].agent, deltaTime);
}

// Calls rowWork(row, worker) for every row of the grid: the even rows side by side, then the odd ones.
template <class RowWork>
void NavigationSystem::ForRowsByParity(RowWork&& rowWork) {
    const std::uint32_t rows = m_Internals->grid.Rows();
    for (std::uint32_t parity = 0; parity < 2; ++parity)
        m_Workers.For((rows + 1 - parity) / 2, 1, [&](std::size_t begin, std::size_t end, int worker) {
            for (std::size_t j = begin; j < end; ++j)
                rowWork(static_cast<std::uint32_t>(2 * j + parity), worker);
        });
}

// Sorts the steered agents into cells as wide as the largest separation reach, so that every neighbour
// that matters lies in the 3 × 3 cells around an agent.
void NavigationSystem::BuildGrid() {
    Internals& in = *m_Internals;
    in.active.clear();
    in.points.clear();
    float maxRadius = 0;
    for (std::size_t index = 0; index < in.steered.size(); ++index) {
        const Steered& s = in.steered[index];
        if (!s.agent)
            continue;
        maxRadius = std::max(maxRadius, s.radius);
        in.active.push_back(static_cast<int>(index));
        in.points.emplace_back(s.pos[0], s.pos[2]);
    }
    float reach = std::max({m_CrowdSettings.separationReach, kContactMargin, 1.0f});
    in.grid.Build(in.points, std::max(1e-3, 2.0 * maxRadius * reach));
    // A compact copy of what the neighbour loops read, in cell order, so that they walk memory in
    // sequence. The step's scratch (wanted, predicted and corrected positions) is in cell order too, so
    // that the pair loops and the contact passes stay within a few rows of it; the agents themselves
    // keep the slot order of `active`.
    in.bodies.resize(in.active.size());
    in.velocity.resize(2 * in.active.size());
    in.acceleration.resize(in.active.size());
    m_Workers.For(in.active.size(), kAgentGrain, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t k = begin; k < end; ++k) {
            std::uint32_t i = in.grid.Order()[k];
            const Steered& s = in.steered[static_cast<std::size_t>(in.active[i])];
            in.bodies[k] = {s.pos[0], s.pos[2], s.radius, s.maxSpeed};
            in.velocity[2 * k] = s.vel[0];
            in.velocity[2 * k + 1] = s.vel[2];
            in.acceleration[k] = s.maxAcceleration;
        }
    });
}

// Wanted velocities from the corridors and the neighbours, then the accelerated move, all agents seeing
// the same positions of this frame's start.
void NavigationSystem::Steer(float deltaTime) {
    Internals& in = *m_Internals;
    const float reachFactor = m_CrowdSettings.separationReach;
    const float weight = m_CrowdSettings.separationWeight;
    const std::size_t count = in.active.size();
    in.seek.resize(count * 2);
    in.wanted.resize(count * 2);
    in.predicted.resize(count * 2);
    in.corrected.resize(count * 2);
    // Seek: each agent towards the next corner of its own corridor.
    m_Workers.For(count, kAgentGrain, [&](std::size_t begin, std::size_t end, int worker) {
        dtNavMeshQuery* query = in.queries[static_cast<std::size_t>(worker)];
        float corners[2 * 3];
        unsigned char cornerFlags[2];
        dtPolyRef cornerPolys[2];
        for (std::size_t i = begin; i < end; ++i) {
            Steered& s = in.steered[static_cast<std::size_t>(in.active[i])];
            float wantX = 0, wantZ = 0;
            if (s.hasTarget) {
                int found = OnePolygonCorner(*m_NavMesh, *s.corridor, s.posInside, s.targetInside, corners,
                                             cornerFlags);
                if (found < 0)
                    found = s.corridor->findCorners(corners, cornerFlags, cornerPolys, 2, query, &in.filter);
                if (found > 0) {
                    float dx = corners[0] - s.pos[0], dz = corners[2] - s.pos[2];
                    float distance = std::sqrt(dx * dx + dz * dz);
                    bool last = (cornerFlags[0] & DT_STRAIGHTPATH_END) != 0;
                    float speed = s.maxSpeed;
                    // Brake so as to stop on the destination: the speed from which the acceleration limit
                    // can still stop in the distance left, and never more than lands on it in this step.
                    if (last)
                        speed = std::min(
                            {speed, std::sqrt(2 * s.maxAcceleration * distance), distance / deltaTime});
                    if (distance > kArrivalDistance) {
                        wantX = dx / distance * speed;
                        wantZ = dz / distance * speed;
                    }
                }
            }
            in.seek[2 * i] = wantX;
            in.seek[2 * i + 1] = wantZ;
        }
    });
    // Neighbours, each pair once (the grid's near pairs): a push apart that grows as they close in, and
    // the pairs for the contact passes.
    // Rows' lists are kept (with their capacity) when the grid shrinks, to spare allocations later.
    in.rowContacts.resize(std::max<std::size_t>(in.rowContacts.size(), in.grid.Rows()));
    const std::vector<std::uint32_t>& order = in.grid.Order();
    ForRowsByParity([&](std::uint32_t row, int) {
        // The even rows start the wanted velocities of their own and the next row with the seek (each
        // worker writing a range of its own), before any push adds to them.
        if (row % 2 == 0)
            for (auto [k, end] = in.grid.RowPlaces(row, std::min(row + 2, in.grid.Rows())); k < end; ++k) {
                in.wanted[2 * k] = in.seek[2 * order[k]];
                in.wanted[2 * k + 1] = in.seek[2 * order[k] + 1];
            }
        std::vector<Internals::Contact>& contacts = in.rowContacts[row];
        contacts.clear();
        in.grid.ForEachNearPairInRow(row, [&](std::uint32_t k, std::uint32_t m) {
            const Internals::GridBody& s = in.bodies[k];
            const Internals::GridBody& o = in.bodies[m];
            float dx = s.x - o.x, dz = s.z - o.z;
            float sum = s.radius + o.radius;
            float distanceSq = dx * dx + dz * dz;
            if (distanceSq < sum * sum * kContactMargin * kContactMargin)
                contacts.push_back({k, m, sum});
            float reach = sum * reachFactor;
            if (weight <= 0 || distanceSq >= reach * reach || distanceSq < 1e-12f)
                return;
            float distance = std::sqrt(distanceSq);
            float push = weight * (1 - distance / reach) / distance;
            in.wanted[2 * k] += dx * push * s.maxSpeed;
            in.wanted[2 * k + 1] += dz * push * s.maxSpeed;
            in.wanted[2 * m] -= dx * push * o.maxSpeed;
            in.wanted[2 * m + 1] -= dz * push * o.maxSpeed;
        });
    });
    // The acceleration limit and the predicted move, in cell order: every array it reads and writes is.
    m_Workers.For(count, kAgentGrain, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t k = begin; k < end; ++k) {
            const Internals::GridBody& body = in.bodies[k];
            float* vel = &in.velocity[2 * k];
            float dvx = in.wanted[2 * k] - vel[0], dvz = in.wanted[2 * k + 1] - vel[1];
            float change = std::sqrt(dvx * dvx + dvz * dvz), limit = in.acceleration[k] * deltaTime;
            if (change > limit) {
                dvx *= limit / change;
                dvz *= limit / change;
            }
            vel[0] += dvx;
            vel[1] += dvz;
            float speed = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1]);
            if (speed > body.maxSpeed && speed > 0) {
                vel[0] *= body.maxSpeed / speed;
                vel[1] *= body.maxSpeed / speed;
            }
            in.predicted[2 * k] = in.corrected[2 * k] = body.x + vel[0] * deltaTime;
            in.predicted[2 * k + 1] = in.corrected[2 * k + 1] = body.z + vel[1] * deltaTime;
        }
    });
}

// Position-based contact resolution on the predicted positions: every overlapping pair is pushed apart
// along the line between them, each body half the overlap, a few Gauss-Seidel passes. A pushed body then
// loses the part of its velocity that drives it into the others (in Settle), as in an inelastic contact;
// without that an army pressing on one spot would squeeze again every frame.
void NavigationSystem::ResolveContacts() {
    Internals& in = *m_Internals;
    const int iterations = m_CrowdSettings.contactIterations;
    in.pushed.assign(in.active.size(), 0);
    if (iterations <= 0 || std::all_of(in.rowContacts.begin(), in.rowContacts.begin() + in.grid.Rows(),
                                       [](const auto& contacts) { return contacts.empty(); }))
        return;
    // Red-black Gauss-Seidel: within a pass the even rows' pairs go first, then the odd rows'.
    for (int pass = 0; pass < iterations; ++pass)
        ForRowsByParity([&](std::uint32_t row, int) {
            for (const Internals::Contact& contact : in.rowContacts[row]) {
                float* a = &in.corrected[2 * contact.i];
                float* b = &in.corrected[2 * contact.j];
                float sum = contact.reach;
                float dx = a[0] - b[0], dz = a[1] - b[1];
                float distanceSq = dx * dx + dz * dz;
                if (distanceSq >= sum * sum)
                    continue;
                float distance = std::sqrt(distanceSq);
                float overlap = sum - distance;
                if (distance < 1e-6f) {
                    // Exactly on top of each other: part them along x, by their order.
                    dx = 1;
                    dz = 0;
                    distance = 1;
                }
                float push = overlap * 0.5f / distance;
                a[0] += dx * push;
                a[1] += dz * push;
                b[0] -= dx * push;
                b[1] -= dz * push;
                in.pushed[contact.i] = in.pushed[contact.j] = 1;
            }
        });
}

// One agent after the contact passes: a pushed body loses the speed that drove it into the others, then
// moves through its corridor to where steering and contacts put it.
void NavigationSystem::Settle(std::size_t i, dtNavMeshQuery& query) {
    Internals& in = *m_Internals;
    Steered& s = in.steered[static_cast<std::size_t>(in.active[i])];
    const std::size_t k = in.grid.Places()[i];
    s.vel[0] = in.velocity[2 * k];
    s.vel[2] = in.velocity[2 * k + 1];
    if (in.pushed[k]) {
        float pushX = in.corrected[2 * k] - in.predicted[2 * k],
              pushZ = in.corrected[2 * k + 1] - in.predicted[2 * k + 1];
        float length = std::sqrt(pushX * pushX + pushZ * pushZ);
        if (length >= 1e-6f) {
            float nx = pushX / length, nz = pushZ / length;
            float into = s.vel[0] * nx + s.vel[2] * nz;
            if (into < 0) {
                s.vel[0] -= nx * into;
                s.vel[2] -= nz * into;
            }
        }
    }
    float target[3] = {in.corrected[2 * k], s.pos[1], in.corrected[2 * k + 1]};
    s.moved = target[0] != s.pos[0] || target[2] != s.pos[2];
    if (!s.moved)
        return;
    if (MoveWithinOnePolygon(*m_NavMesh, *s.corridor, target, query))
        s.posInside.Set(s.corridor->getFirstPoly(), target);
    else if (!s.corridor->movePosition(target, &query, &in.filter))
        return;
    dtVcopy(s.pos, s.corridor->getPos());
}

void NavigationSystem::WriteBack(NavMeshAgent& agent, float deltaTime) {
    const Steered& s = m_Internals->steered[static_cast<std::size_t>(agent.m_CrowdIndex)];
    agent.m_Velocity = {s.vel[0], 0, s.vel[2]};
    if (!s.moved) {
        agent.m_HeadingKnown = false;  // standing, it may be turned by others; read it again on the move
        return;
    }
    Transform& transform = *s.transform;
    // What is read back may differ from this by rounding, well inside the teleport tolerance.
    agent.m_LastWritten = {s.pos[0], s.pos[1] - m_HeightOffset, s.pos[2]};
    transform.SetPosition(agent.m_LastWritten);
    if (!agent.updateRotation)
        return;
    float speedSq = s.vel[0] * s.vel[0] + s.vel[2] * s.vel[2];
    if (speedSq < 1e-4f) {
        agent.m_HeadingKnown = false;  // standing, it may be turned by others; read it again on the move
        return;
    }
    // Yaw only: turn the heading towards the direction of travel at the angular speed.
    if (!agent.m_HeadingKnown) {
        Vector3 forward = transform.Forward();
        agent.m_Heading = glm::degrees(std::atan2(forward.x, forward.z));
        float radians = glm::radians(agent.m_Heading);
        agent.m_HeadingDirection = {std::sin(radians), std::cos(radians)};
        agent.m_HeadingKnown = true;
    }
    // Most of a march goes straight ahead: told apart by the sine and cosine of the angle between the
    // heading and the velocity, which spares the angle's arc tangent.
    const Vector2 heading = agent.m_HeadingDirection;
    const float along = s.vel[0] * heading.x + s.vel[2] * heading.y;
    const float across = s.vel[0] * heading.y - s.vel[2] * heading.x;
    if (along > 0 && std::fabs(across) < along * kStraightAheadTan)
        return;
    float wanted = glm::degrees(std::atan2(s.vel[0], s.vel[2]));
    float turn = std::remainder(wanted - agent.m_Heading, 360.0f);
    if (std::fabs(turn) < kLeastTurn)
        return;
    float step = agent.m_AngularSpeed * deltaTime;
    agent.m_Heading += std::clamp(turn, -step, step);
    Quaternion rotation = glm::angleAxis(glm::radians(agent.m_Heading), kVectorUp);
    // The forward axis of a turn about up: (sin, cos) of the whole angle from those of its half.
    agent.m_HeadingDirection = {2 * rotation.w * rotation.y,
                                rotation.w * rotation.w - rotation.y * rotation.y};
    transform.SetRotation(rotation);
}

// ---- surfaces -------------------------------------------------------------------------------------

void NavMeshGround::Awake() {
    GetWorld().GetSystem<NavigationSystem>().MarkDirty();
}
void NavMeshGround::OnDestroy() {
    if (auto* navigation = GetWorld().FindSystem<NavigationSystem>())
        navigation->MarkDirty();
}
void NavMeshObstacle::Awake() {
    GetWorld().GetSystem<NavigationSystem>().MarkDirty();
}
void NavMeshObstacle::OnDestroy() {
    if (auto* navigation = GetWorld().FindSystem<NavigationSystem>())
        navigation->MarkDirty();
}

// ---- NavMeshAgent ---------------------------------------------------------------------------------

void NavMeshAgent::Awake() {
    GetWorld().GetSystem<NavigationSystem>().Register(*this);
}

void NavMeshAgent::OnDestroy() {
    if (auto* navigation = GetWorld().FindSystem<NavigationSystem>())
        navigation->Unregister(*this);
}

bool NavMeshAgent::SetDestination(Vector3 destination) {
    if (m_SystemIndex >= 0)
        return m_System->SetDestination(*this, destination);
    // Not awake yet (a scene or template being built): walked to once it joins.
    if (!IsActiveAndEnabled())
        return false;
    m_Destination = destination;
    m_HasDestination = true;
    return true;
}

void NavMeshAgent::ResetPath() {
    if (m_SystemIndex >= 0)
        m_System->ResetPath(*this);
}

bool NavMeshAgent::Warp(Vector3 position) {
    return m_SystemIndex >= 0 && m_System->Warp(*this, position);
}

void NavMeshAgent::SetSpeed(float speed) {
    m_Speed = std::max(0.0f, speed);
    m_ParametersDirty = true;
}

void NavMeshAgent::SetAcceleration(float acceleration) {
    m_Acceleration = std::max(0.0f, acceleration);
    m_ParametersDirty = true;
}

void NavMeshAgent::SetRadius(float radius) {
    m_Radius = std::max(0.0f, radius);
    m_ParametersDirty = true;
}

void NavMeshAgent::SetHeight(float height) {
    m_Height = std::max(0.0f, height);
    m_ParametersDirty = true;
}

float NavMeshAgent::RemainingDistance() const {
    Vector3 position = GetTransform().Position();
    return std::hypot(m_Destination.x - position.x, m_Destination.z - position.z);
}

float NavMeshAgent::WorldRadius() const {
    Vector3 scale = GetTransform().LossyScale();
    return std::max(0.001f, m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z)));
}

}  // namespace Engine

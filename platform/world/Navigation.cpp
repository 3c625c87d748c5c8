#include "platform/world/Navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavMeshSurface.h"

namespace Engine {

namespace {

constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxPath = 256;
constexpr int kQueryNodes = 2048;
// A new destination this close to the current one slides the path's end instead of planning anew.
constexpr float kSlideDistance = 1.0f;
// An outside move of the transform smaller than this is rounding, not a teleport.
constexpr float kTeleportTolerance = 1e-3f;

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

struct NavigationSystem::Internals {
    dtQueryFilter filter;
    dtPolyRef path[kMaxPath];
    // Scratch of the body separation pass.
    struct Body {
        float x, z, radius;
        int crowdIndex;
        bool moved;
    };
    std::vector<Body> bodies;
    std::vector<std::uint32_t> cellStart, cellItems, bodyCell, cursor;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
};

NavigationSystem::NavigationSystem(World& world)
    : m_World(world), m_Internals(std::make_unique<Internals>()) {
    m_Internals->filter.setIncludeFlags(kWalkableFlag);
    m_Internals->filter.setExcludeFlags(0);
}

NavigationSystem::~NavigationSystem() {
    for (NavMeshAgent* agent : m_Agents) {
        agent->m_SystemIndex = -1;
        agent->m_CrowdIndex = -1;
    }
    DestroyNavMesh();
}

void NavigationSystem::DestroyNavMesh() {
    for (NavMeshAgent* agent : m_Agents)
        agent->m_CrowdIndex = -1;
    m_CrowdSlots.clear();
    dtFreeCrowd(m_Crowd);
    m_Crowd = nullptr;
    dtFreeNavMeshQuery(m_Query);
    m_Query = nullptr;
    dtFreeNavMesh(m_NavMesh);
    m_NavMesh = nullptr;
    m_Capacity = 0;
}

int NavigationSystem::CrowdAgentCount() const {
    return static_cast<int>(
        std::count_if(m_CrowdSlots.begin(), m_CrowdSlots.end(), [](auto* a) { return a; }));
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
    Vector3 groundPoint = grounds.front()->GetTransform().Position(), onMesh;
    if (SamplePosition(groundPoint, onMesh))
        m_HeightOffset = std::clamp(onMesh.y - groundPoint.y, 0.0f, 2 * ch);

    float maxRadius = 0.1f;
    for (NavMeshAgent* agent : m_Agents)
        maxRadius = std::max(maxRadius, agent->WorldRadius());
    int capacity = std::max(1, m_CrowdSettings.initialCapacity);
    while (capacity < static_cast<int>(m_Agents.size()))
        capacity *= 2;
    if (!CreateCrowd(capacity, maxRadius))
        return fail("crowd");
    for (NavMeshAgent* agent : m_Agents)
        if (agent->IsActiveAndEnabled())
            AddToCrowd(*agent);
    return true;
}

bool NavigationSystem::SamplePosition(Vector3 point, Vector3& onMesh) const {
    if (!m_Query)
        return false;
    float extents[3] = {m_CrowdSettings.snapDistance, std::max(2.0f, m_BuildSettings.agentHeight),
                        m_CrowdSettings.snapDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(m_Query->findNearestPoly(&point.x, extents, &m_Internals->filter, &ref, nearest)) ||
        !ref)
        return false;
    onMesh = {nearest[0], nearest[1], nearest[2]};
    return true;
}

// ---- crowd ----------------------------------------------------------------------------------------

bool NavigationSystem::CreateCrowd(int capacity, float maxRadius) {
    m_Crowd = dtAllocCrowd();
    if (!m_Crowd || !m_Crowd->init(capacity, maxRadius, m_NavMesh)) {
        dtFreeCrowd(m_Crowd);
        m_Crowd = nullptr;
        return false;
    }
    // Slot 0: low-quality adaptive sampling, the cheapest avoidance that still steers round others.
    dtObstacleAvoidanceParams avoidance = *m_Crowd->getObstacleAvoidanceParams(0);
    avoidance.velBias = 0.5f;
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 1;
    m_Crowd->setObstacleAvoidanceParams(0, &avoidance);
    m_Capacity = capacity;
    m_CrowdMaxRadius = maxRadius;
    m_CrowdSlots.assign(static_cast<std::size_t>(capacity), nullptr);
    return true;
}

// A fresh crowd with room for `capacity` agents of up to `maxRadius`, every agent put back where it was,
// moving as it was, towards the destination it had.
void NavigationSystem::RebuildCrowd(int capacity, float maxRadius) {
    struct Saved {
        NavMeshAgent* agent;
        float pos[3];
        float vel[3];
    };
    std::vector<Saved> saved;
    for (NavMeshAgent* agent : m_CrowdSlots) {
        if (!agent)
            continue;
        const dtCrowdAgent* ag = m_Crowd->getAgent(agent->m_CrowdIndex);
        Saved s{agent, {}, {}};
        dtVcopy(s.pos, ag->npos);
        dtVcopy(s.vel, ag->vel);
        saved.push_back(s);
        agent->m_CrowdIndex = -1;
    }
    dtFreeCrowd(m_Crowd);
    m_Crowd = nullptr;
    m_CrowdSlots.clear();
    if (!CreateCrowd(capacity, maxRadius)) {
        Log::Error("NavMesh crowd could not be rebuilt for " + std::to_string(capacity) + " agents");
        return;
    }
    for (Saved& s : saved) {
        s.agent->m_LastWritten = {s.pos[0], s.pos[1], s.pos[2]};
        if (!AddToCrowd(*s.agent))
            continue;
        dtCrowdAgent* ag = m_Crowd->getEditableAgent(s.agent->m_CrowdIndex);
        dtVcopy(ag->vel, s.vel);
    }
}

bool NavigationSystem::AddToCrowd(NavMeshAgent& agent) {
    if (!m_Crowd || agent.m_CrowdIndex >= 0)
        return agent.m_CrowdIndex >= 0;
    float radius = agent.WorldRadius();
    int used = CrowdAgentCount();
    if (used >= m_Capacity || radius > m_CrowdMaxRadius)
        RebuildCrowd(used >= m_Capacity ? m_Capacity * 2 : m_Capacity, std::max(m_CrowdMaxRadius, radius));
    if (!m_Crowd)
        return false;

    Vector3 position = agent.GetTransform().Position();
    Vector3 onMesh;
    if (!SamplePosition(position, onMesh))
        return false;  // off the navmesh: it stays put, unsteered
    Vector3 onGround{onMesh.x, onMesh.y - m_HeightOffset, onMesh.z};
    dtCrowdAgentParams params{};
    params.radius = radius;
    params.height = std::max(0.01f, agent.m_Height * std::fabs(agent.GetTransform().LossyScale().y));
    params.maxAcceleration = agent.m_Acceleration;
    params.maxSpeed = agent.m_Speed;
    params.collisionQueryRange = radius * m_CrowdSettings.collisionQueryRadii;
    params.pathOptimizationRange = radius * m_CrowdSettings.pathOptimizationRadii;
    params.separationWeight = m_CrowdSettings.separationWeight;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS;
    if (m_CrowdSettings.separation)
        params.updateFlags |= DT_CROWD_SEPARATION;
    if (m_CrowdSettings.obstacleAvoidance)
        params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    params.obstacleAvoidanceType = 0;
    params.userData = &agent;
    int index = m_Crowd->addAgent(&onMesh.x, &params);
    if (index < 0)
        return false;
    agent.m_CrowdIndex = index;
    agent.m_AppliedRadius = radius;
    agent.m_ParametersDirty = false;
    m_CrowdSlots[static_cast<std::size_t>(index)] = &agent;
    // Navigation owns the position from here on: put the transform on the navmesh.
    agent.GetTransform().SetPosition(onGround);
    agent.m_LastWritten = agent.GetTransform().Position();
    if (agent.m_HasDestination)
        Plan(agent, agent.m_Destination);
    return true;
}

void NavigationSystem::RemoveFromCrowd(NavMeshAgent& agent) {
    if (agent.m_CrowdIndex < 0)
        return;
    if (m_Crowd) {
        m_Crowd->removeAgent(agent.m_CrowdIndex);
        m_CrowdSlots[static_cast<std::size_t>(agent.m_CrowdIndex)] = nullptr;
    }
    agent.m_CrowdIndex = -1;
    agent.m_HasDestination = false;  // enabled again, it stands until sent somewhere
    agent.m_HasPath = false;
    agent.m_Velocity = {0, 0, 0};
}

void NavigationSystem::ApplyParameters(NavMeshAgent& agent) {
    float radius = agent.WorldRadius();
    if (!agent.m_ParametersDirty && radius == agent.m_AppliedRadius)
        return;
    if (radius > m_CrowdMaxRadius) {
        RebuildCrowd(m_Capacity, radius);  // re-adds the agent with its new parameters
        return;
    }
    dtCrowdAgentParams params = m_Crowd->getAgent(agent.m_CrowdIndex)->params;
    params.radius = radius;
    params.height = std::max(0.01f, agent.m_Height * std::fabs(agent.GetTransform().LossyScale().y));
    params.maxAcceleration = agent.m_Acceleration;
    params.maxSpeed = agent.m_Speed;
    params.collisionQueryRange = radius * m_CrowdSettings.collisionQueryRadii;
    params.pathOptimizationRange = radius * m_CrowdSettings.pathOptimizationRadii;
    m_Crowd->updateAgentParameters(agent.m_CrowdIndex, &params);
    agent.m_AppliedRadius = radius;
    agent.m_ParametersDirty = false;
}

// ---- agents ---------------------------------------------------------------------------------------

void NavigationSystem::Register(NavMeshAgent& agent) {
    if (agent.m_SystemIndex >= 0)
        return;
    agent.m_SystemIndex = static_cast<int>(m_Agents.size());
    m_Agents.push_back(&agent);
    agent.m_Destination = agent.GetTransform().Position();
    agent.m_LastWritten = agent.m_Destination;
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
}

bool NavigationSystem::SetDestination(NavMeshAgent& agent, Vector3 destination) {
    if (!agent.IsActiveAndEnabled())
        return false;
    if (!m_NavMesh) {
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

// Gives the crowd agent a path to `destination` without the crowd's request queue: a short move of the
// target slides the corridor's end along the surface; anything else is a fresh A* search, taken to the
// nearest reachable point when the destination cannot be reached.
bool NavigationSystem::Plan(NavMeshAgent& agent, Vector3 destination) {
    dtCrowdAgent* ag = m_Crowd->getEditableAgent(agent.m_CrowdIndex);
    const dtQueryFilter& filter = m_Internals->filter;
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0 && !ag->partial) {
        const float* target = ag->corridor.getTarget();
        float dx = destination.x - target[0], dz = destination.z - target[2];
        if (dx * dx + dz * dz < kSlideDistance * kSlideDistance &&
            ag->corridor.moveTargetPosition(&destination.x, m_Query, &filter)) {
            const float* moved = ag->corridor.getTarget();
            if (std::fabs(moved[0] - destination.x) < 1e-3f && std::fabs(moved[2] - destination.z) < 1e-3f) {
                dtVcopy(ag->targetPos, moved);
                ag->targetRef = ag->corridor.getLastPoly();
                agent.m_HasPath = true;
                return true;
            }
        }
    }

    Vector3 end;
    float extents[3] = {m_CrowdSettings.snapDistance, std::max(2.0f, m_BuildSettings.agentHeight),
                        m_CrowdSettings.snapDistance};
    dtPolyRef endRef = 0;
    if (dtStatusFailed(m_Query->findNearestPoly(&destination.x, extents, &filter, &endRef, &end.x)) ||
        !endRef)
        return false;
    dtPolyRef startRef = ag->corridor.getFirstPoly();
    if (!startRef)
        return false;
    int count = 0;
    dtPolyRef* path = m_Internals->path;
    if (dtStatusFailed(
            m_Query->findPath(startRef, endRef, ag->npos, &end.x, &filter, path, &count, kMaxPath)) ||
        count == 0)
        return false;
    bool partial = path[count - 1] != endRef;
    if (partial) {
        float closest[3];
        m_Query->closestPointOnPoly(path[count - 1], &end.x, closest, nullptr);
        end = {closest[0], closest[1], closest[2]};
    }
    ag->corridor.setCorridor(&end.x, path, count);
    ag->boundary.reset();
    ag->partial = partial;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->targetRef = path[count - 1];
    dtVcopy(ag->targetPos, &end.x);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    agent.m_HasPath = true;
    return true;
}

bool NavigationSystem::Warp(NavMeshAgent& agent, Vector3 position) {
    if (!m_NavMesh)
        return false;
    Vector3 onMesh;
    if (!SamplePosition(position, onMesh))
        return false;
    Vector3 onGround{onMesh.x, onMesh.y - m_HeightOffset, onMesh.z};
    if (agent.m_CrowdIndex < 0) {
        agent.GetTransform().SetPosition(onGround);
        agent.m_LastWritten = agent.GetTransform().Position();
        return agent.IsActiveAndEnabled() ? AddToCrowd(agent) : true;
    }
    dtCrowdAgent* ag = m_Crowd->getEditableAgent(agent.m_CrowdIndex);
    float extents[3] = {m_CrowdSettings.snapDistance, std::max(2.0f, m_BuildSettings.agentHeight),
                        m_CrowdSettings.snapDistance};
    dtPolyRef ref = 0;
    m_Query->findNearestPoly(&onMesh.x, extents, &m_Internals->filter, &ref, &onMesh.x);
    ag->corridor.reset(ref, &onMesh.x);
    ag->boundary.reset();
    ag->partial = false;
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    dtVcopy(ag->npos, &onMesh.x);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    ag->desiredSpeed = 0;
    agent.m_HasPath = false;
    agent.m_Velocity = {0, 0, 0};
    agent.GetTransform().SetPosition(onGround);
    agent.m_LastWritten = agent.GetTransform().Position();
    // A teleported agent keeps walking where it was sent.
    if (agent.m_HasDestination)
        Plan(agent, agent.m_Destination);
    return true;
}

void NavigationSystem::ResetPath(NavMeshAgent& agent) {
    agent.m_HasDestination = false;
    agent.m_HasPath = false;
    if (agent.m_CrowdIndex >= 0 && m_Crowd)
        m_Crowd->resetMoveTarget(agent.m_CrowdIndex);
}

// ---- the frame ------------------------------------------------------------------------------------

void NavigationSystem::Navigate(float deltaTime) {
    if (m_Dirty)
        Build();
    if (!m_Crowd)
        return;
    // Join, leave, teleport and retune according to what happened to each agent since the last frame.
    for (std::size_t i = 0; i < m_Agents.size(); ++i) {
        NavMeshAgent& agent = *m_Agents[i];
        bool wanted = agent.IsActiveAndEnabled();
        if (!wanted) {
            RemoveFromCrowd(agent);
            continue;
        }
        if (agent.m_CrowdIndex < 0 && !AddToCrowd(agent))
            continue;
        Vector3 position = agent.GetTransform().Position();
        Vector3 moved = position - agent.m_LastWritten;
        if (glm::dot(moved, moved) > kTeleportTolerance * kTeleportTolerance)
            Warp(agent, position);
        ApplyParameters(agent);
    }
    if (deltaTime <= 0)
        return;
    m_Crowd->update(deltaTime, nullptr);
    SeparateBodies();
    for (NavMeshAgent* agent : m_CrowdSlots)
        if (agent)
            WriteBack(*agent, deltaTime);
}

// Position-based contact resolution: every overlapping pair found on a grid is pushed apart along the
// line between them, each body half the overlap, a few Gauss-Seidel passes over the pairs. Moves go
// through each agent's corridor so that nobody is pushed off the navmesh.
void NavigationSystem::SeparateBodies() {
    const int iterations = m_CrowdSettings.contactIterations;
    if (iterations <= 0)
        return;
    Internals& in = *m_Internals;
    in.bodies.clear();
    float maxRadius = 0, minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (int index = 0; index < m_Capacity; ++index) {
        if (!m_CrowdSlots[static_cast<std::size_t>(index)])
            continue;
        const dtCrowdAgent* ag = m_Crowd->getAgent(index);
        if (ag->state != DT_CROWDAGENT_STATE_WALKING)
            continue;
        float x = ag->npos[0], z = ag->npos[2];
        if (in.bodies.empty()) {
            minX = maxX = x;
            minZ = maxZ = z;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minZ = std::min(minZ, z);
            maxZ = std::max(maxZ, z);
        }
        maxRadius = std::max(maxRadius, ag->params.radius);
        in.bodies.push_back({x, z, ag->params.radius, index, false});
    }
    if (in.bodies.size() < 2 || maxRadius <= 0)
        return;

    double cell = 2.0 * maxRadius;
    double width = static_cast<double>(maxX) - minX, depth = static_cast<double>(maxZ) - minZ;
    double budget = 4.0 * static_cast<double>(in.bodies.size()) + 64;
    if ((width / cell + 1) * (depth / cell + 1) > budget)
        cell = std::sqrt(width * depth / budget) + cell;
    auto columns = static_cast<std::uint32_t>(width / cell) + 1;
    auto rows = static_cast<std::uint32_t>(depth / cell) + 1;
    in.cellStart.assign(static_cast<std::size_t>(columns) * rows + 1, 0);
    in.bodyCell.resize(in.bodies.size());
    for (std::size_t i = 0; i < in.bodies.size(); ++i) {
        auto cx = std::min(columns - 1, static_cast<std::uint32_t>((in.bodies[i].x - minX) / cell));
        auto cz = std::min(rows - 1, static_cast<std::uint32_t>((in.bodies[i].z - minZ) / cell));
        in.bodyCell[i] = cz * columns + cx;
        ++in.cellStart[in.bodyCell[i] + 1];
    }
    for (std::size_t c = 1; c < in.cellStart.size(); ++c)
        in.cellStart[c] += in.cellStart[c - 1];
    in.cellItems.resize(in.bodies.size());
    in.cursor.assign(in.cellStart.begin(), in.cellStart.end() - 1);
    for (std::size_t i = 0; i < in.bodies.size(); ++i)
        in.cellItems[in.cursor[in.bodyCell[i]]++] = static_cast<std::uint32_t>(i);

    in.pairs.clear();
    for (std::uint32_t i = 0; i < in.bodies.size(); ++i) {
        const auto& a = in.bodies[i];
        std::uint32_t cx = in.bodyCell[i] % columns, cz = in.bodyCell[i] / columns;
        for (std::uint32_t z = cz > 0 ? cz - 1 : 0; z <= std::min(rows - 1, cz + 1); ++z)
            for (std::uint32_t x = cx > 0 ? cx - 1 : 0; x <= std::min(columns - 1, cx + 1); ++x) {
                std::uint32_t c = z * columns + x;
                for (std::uint32_t k = in.cellStart[c]; k < in.cellStart[c + 1]; ++k) {
                    std::uint32_t j = in.cellItems[k];
                    if (j <= i)
                        continue;
                    const auto& b = in.bodies[j];
                    // A margin keeps pairs that the first pushes bring into contact.
                    float reach = (a.radius + b.radius) * 1.25f;
                    float dx = a.x - b.x, dz = a.z - b.z;
                    if (dx * dx + dz * dz < reach * reach)
                        in.pairs.emplace_back(i, j);
                }
            }
    }
    if (in.pairs.empty())
        return;

    for (int pass = 0; pass < iterations; ++pass) {
        for (auto [i, j] : in.pairs) {
            auto& a = in.bodies[i];
            auto& b = in.bodies[j];
            float dx = a.x - b.x, dz = a.z - b.z;
            float reach = a.radius + b.radius;
            float distanceSq = dx * dx + dz * dz;
            if (distanceSq >= reach * reach)
                continue;
            float distance = std::sqrt(distanceSq);
            if (distance < 1e-6f) {
                // Exactly on top of each other: part them along a fixed axis, by index.
                dx = 1;
                dz = 0;
                distance = 1;
                distanceSq = 0;
            }
            float push = (reach - std::sqrt(distanceSq)) * 0.5f / distance;
            a.x += dx * push;
            a.z += dz * push;
            b.x -= dx * push;
            b.z -= dz * push;
            a.moved = b.moved = true;
        }
    }
    for (const auto& body : in.bodies) {
        if (!body.moved)
            continue;
        dtCrowdAgent* ag = m_Crowd->getEditableAgent(body.crowdIndex);
        float target[3] = {body.x, ag->npos[1], body.z};
        float pushX = body.x - ag->npos[0], pushZ = body.z - ag->npos[2];
        if (ag->corridor.movePosition(target, m_Query, &in.filter))
            dtVcopy(ag->npos, ag->corridor.getPos());
        // A blocked body loses the part of its velocity that drives it into the others, as in an
        // inelastic contact; otherwise it presses on at full speed and the next frame squeezes again.
        float length = std::sqrt(pushX * pushX + pushZ * pushZ);
        if (length > 1e-6f) {
            float nx = pushX / length, nz = pushZ / length;
            float into = ag->vel[0] * nx + ag->vel[2] * nz;
            if (into < 0) {
                ag->vel[0] -= nx * into;
                ag->vel[2] -= nz * into;
            }
        }
    }
}

void NavigationSystem::WriteBack(NavMeshAgent& agent, float deltaTime) {
    const dtCrowdAgent* ag = m_Crowd->getAgent(agent.m_CrowdIndex);
    Vector3 position{ag->npos[0], ag->npos[1] - m_HeightOffset, ag->npos[2]};
    agent.m_Velocity = {ag->vel[0], ag->vel[1], ag->vel[2]};
    Transform& transform = agent.GetTransform();
    transform.SetPosition(position);
    agent.m_LastWritten = transform.Position();
    if (!agent.updateRotation)
        return;
    float speedSq = agent.m_Velocity.x * agent.m_Velocity.x + agent.m_Velocity.z * agent.m_Velocity.z;
    if (speedSq < 1e-4f)
        return;
    Quaternion facing = glm::angleAxis(std::atan2(agent.m_Velocity.x, agent.m_Velocity.z), kVectorUp);
    Quaternion current = transform.Rotation();
    float angle = glm::degrees(glm::angle(glm::normalize(glm::inverse(current) * facing)));
    float step = agent.m_AngularSpeed * deltaTime;
    transform.SetRotation(angle <= step || angle < 1e-3f ? facing
                                                         : glm::slerp(current, facing, step / angle));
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
    return m_SystemIndex >= 0 && GetWorld().GetSystem<NavigationSystem>().SetDestination(*this, destination);
}

void NavMeshAgent::ResetPath() {
    if (m_SystemIndex >= 0)
        GetWorld().GetSystem<NavigationSystem>().ResetPath(*this);
}

bool NavMeshAgent::Warp(Vector3 position) {
    return m_SystemIndex >= 0 && GetWorld().GetSystem<NavigationSystem>().Warp(*this, position);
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

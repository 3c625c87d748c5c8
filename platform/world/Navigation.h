#pragma once
// Navigation of one world: a Recast/Detour navmesh of the scene's ground and a crowd that steers every
// enabled NavMeshAgent over it, keeping their bodies apart.
//
// The navmesh is built when a scene has been loaded (from its NavMeshGround and NavMeshObstacle
// components), when one of those comes or goes, or on Build(). Each frame, after tweens and before
// LateUpdate, the crowd moves every agent and writes its position (and, if the agent asks for it, its
// heading) back to its transform. Moving an agent's transform from outside teleports the agent there
// (snapped to the navmesh).
//
// Steering runs on a uniform grid of the agents' ground positions: each agent seeks the next corner of
// its Detour path corridor (braking so that it stops on its destination), neighbours closer than their
// separation reach push its wanted velocity apart, the acceleration limit takes the velocity towards the
// wanted one, then bodies that would overlap after the step are pushed apart and lose the speed that
// drove them into each other. Every move goes through the agent's corridor, so nobody leaves the
// navmesh. Paths are planned at once when a destination is set (no request queue), so a whole army
// starts walking in the frame it is sent. DetourCrowd was measured in this role at about three times
// the cost (6.5 to 7.5 ms for a frame of a 2,000-unit battle; its neighbour search and velocity sampling
// dominate) and let pressed bodies overlap, so only Detour's navmesh and path corridors are used.
//
// The step runs in phases on the world's WorkerPool, each writing its own agents only: the reading of
// the transforms (once a frame, retuning the agents that stay in the crowd as they were), seek, the
// acceleration limit, and the corridor move with the write-back per agent; separation and the contact passes
// by rows of the grid, the even rows side by side and then the odd ones (a row's pairs reach the next row
// only). Joining, leaving, teleports, path planning and the callbacks stay on the calling thread, so the
// result is the same at every thread count. The write-back of agents nested below other agents runs in turn.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/World.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace Engine {

class NavMeshAgent;
class WorkerPool;

struct NavMeshBuildSettings {
    float cellSize = 0.2f;  // world units per voxel across; coarsened so no side exceeds maxCellsPerSide
    float cellHeight = 0.1f;
    int maxCellsPerSide = 1024;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentRadius = 0.0f;  // distance kept from the ground's rim and from obstacles
};

struct CrowdSettings {
    /// Neighbours steer apart once closer than this many times the sum of their radii.
    float separationReach = 1.25f;
    /// Strength of that push, as a fraction of the agent's top speed at full overlap; 0 turns it off.
    float separationWeight = 0.5f;
    /// Passes that push overlapping bodies apart after each move; 0 lets bodies overlap.
    int contactIterations = 4;
    /// How far (horizontally) a destination or placement may lie from the navmesh and still be snapped.
    float snapDistance = 2.0f;
};

class NavigationSystem final : public WorldSystem {
public:
    explicit NavigationSystem(World& world);
    ~NavigationSystem() override;

    void OnSceneLoaded() override;
    void Navigate(float deltaTime) override;

    /// Builds the navmesh from the active NavMeshGround and NavMeshObstacle components now, and puts every
    /// enabled agent on it. False (and no navmesh) when there is no ground or the build fails (logged).
    bool Build();
    bool HasNavMesh() const { return m_NavMesh != nullptr; }
    /// Walkable polygons of the navmesh (0 without one).
    int PolygonCount() const;
    /// Asks for a rebuild at the next navigation step (ground or obstacles came or went).
    void MarkDirty() { m_Dirty = true; }

    /// The ground point (on the navmesh) nearest to `point` within the snap distance. False when none.
    bool SamplePosition(Vector3 point, Vector3& onGround) const;

    NavMeshBuildSettings& BuildSettings() { return m_BuildSettings; }
    CrowdSettings& Crowd() { return m_CrowdSettings; }

    /// Agents registered (enabled or not), and those the crowd steers now.
    std::size_t AgentCount() const { return m_Agents.size(); }
    int CrowdAgentCount() const { return m_SteeredCount; }

private:
    friend class NavMeshAgent;
    struct Internals;
    struct Steered;

    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    bool SetDestination(NavMeshAgent& agent, Vector3 destination);
    bool Warp(NavMeshAgent& agent, Vector3 position);
    void ResetPath(NavMeshAgent& agent);

    void DestroyNavMesh();
    bool Snap(Vector3 point, float* onMesh, std::uint32_t* ref) const;
    bool AddToCrowd(NavMeshAgent& agent);
    void RemoveFromCrowd(NavMeshAgent& agent);
    void ApplyParameters(NavMeshAgent& agent);
    void ApplyParameters(NavMeshAgent& agent, float worldRadius);
    bool Plan(NavMeshAgent& agent, Vector3 destination);
    void BuildGrid();
    void Steer(float deltaTime);
    void ResolveContacts();
    void Settle(std::size_t activeIndex, dtNavMeshQuery& query);
    template <class RowWork>
    void ForRowsByParity(RowWork&& rowWork);
    void WriteBack(NavMeshAgent& agent, float deltaTime);

    World& m_World;
    WorkerPool& m_Workers;
    NavMeshBuildSettings m_BuildSettings;
    CrowdSettings m_CrowdSettings;
    std::vector<NavMeshAgent*> m_Agents;  // registered, in registration order
    std::unique_ptr<Internals> m_Internals;
    dtNavMesh* m_NavMesh = nullptr;
    dtNavMeshQuery* m_Query = nullptr;
    int m_SteeredCount = 0;
    float m_HeightOffset = 0;  // the navmesh's surface above the ground it was built from (voxel rounding)
    bool m_Dirty = false;
};

}  // namespace Engine

#pragma once
// Navigation of one world: a Recast navmesh of the scene's ground and a DetourCrowd that steers every
// enabled NavMeshAgent over it, keeping their bodies apart.
//
// The navmesh is built when a scene has been loaded (from its NavMeshGround and NavMeshObstacle
// components) or on Build(). Each frame, after tweens and before LateUpdate, the crowd moves every agent
// and writes its position (and, if the agent asks for it, its heading) back to its transform. Moving an
// agent's transform from outside teleports the agent there (snapped to the navmesh).
//
// Paths are planned at once when a destination is set (no queue), so a whole army starts walking in the
// frame it is sent. The crowd has a fixed capacity that doubles, and a largest agent radius that grows,
// by rebuilding it with every agent in place.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/World.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace Engine {

class NavMeshAgent;

struct NavMeshBuildSettings {
    float cellSize = 0.2f;  // world units per voxel across; coarsened so no side exceeds maxCellsPerSide
    float cellHeight = 0.1f;
    int maxCellsPerSide = 1024;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentRadius = 0.0f;  // distance kept from the ground's rim and from obstacles
};

struct CrowdSettings {
    int initialCapacity = 256;
    /// Neighbours within this many radii steer an agent. DetourCrowd keeps only the first 32 found and
    /// steers by the 6 nearest, so a wide range lets packed agents overlap and costs more.
    float collisionQueryRadii = 3.0f;
    float pathOptimizationRadii = 30.0f;
    float separationWeight = 2.0f;
    bool separation = true;
    bool obstacleAvoidance = true;  // DetourCrowd's low-quality adaptive sampling
    /// How far (horizontally) a destination or placement may lie from the navmesh and still be snapped.
    float snapDistance = 2.0f;
    /// Passes that push overlapping bodies apart after the crowd's own steering. DetourCrowd alone lets
    /// an army that presses on one spot squeeze bodies into each other; 0 leaves it at that.
    int contactIterations = 4;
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

    /// The navmesh point nearest to `point` within the snap distance, in `onMesh`. False when none.
    bool SamplePosition(Vector3 point, Vector3& onMesh) const;

    NavMeshBuildSettings& BuildSettings() { return m_BuildSettings; }
    /// Changes apply to agents as they join or change; call Build() to apply them to all at once.
    CrowdSettings& Crowd() { return m_CrowdSettings; }

    /// Agents registered (enabled or not) and agents currently steered by the crowd.
    std::size_t AgentCount() const { return m_Agents.size(); }
    int CrowdAgentCount() const;
    int CrowdCapacity() const { return m_Capacity; }

    /// Asks for a rebuild at the next navigation step (ground or obstacles came or went).
    void MarkDirty() { m_Dirty = true; }

private:
    friend class NavMeshAgent;
    struct Internals;

    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    bool SetDestination(NavMeshAgent& agent, Vector3 destination);
    bool Warp(NavMeshAgent& agent, Vector3 position);
    void ResetPath(NavMeshAgent& agent);

    void DestroyNavMesh();
    bool CreateCrowd(int capacity, float maxRadius);
    void RebuildCrowd(int capacity, float maxRadius);
    bool AddToCrowd(NavMeshAgent& agent);
    void RemoveFromCrowd(NavMeshAgent& agent);
    void ApplyParameters(NavMeshAgent& agent);
    bool Plan(NavMeshAgent& agent, Vector3 destination);
    void WriteBack(NavMeshAgent& agent, float deltaTime);
    void SeparateBodies();

    World& m_World;
    NavMeshBuildSettings m_BuildSettings;
    CrowdSettings m_CrowdSettings;
    std::vector<NavMeshAgent*> m_Agents;  // registered, in registration order
    std::unique_ptr<Internals> m_Internals;
    dtNavMesh* m_NavMesh = nullptr;
    dtNavMeshQuery* m_Query = nullptr;
    dtCrowd* m_Crowd = nullptr;
    std::vector<NavMeshAgent*> m_CrowdSlots;  // crowd index -> agent
    int m_Capacity = 0;
    float m_CrowdMaxRadius = 0;
    float m_HeightOffset = 0;  // the navmesh's surface above the ground it was built from (voxel rounding)
    bool m_Dirty = false;
};

}  // namespace Engine

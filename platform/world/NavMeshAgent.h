#pragma once
// A unit that walks over the scene's navmesh. It joins its world's NavigationSystem when it wakes and
// leaves when destroyed. While enabled (and its object active) the crowd steers it towards its
// destination; disabled, it leaves the crowd and stays exactly where it is (other agents no longer
// avoid it). Radius and height are in the object's local units: the crowd scales them by the larger of
// the object's x and z world scales (height by y), like the capsule collider.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class NavigationSystem;

class NavMeshAgent final : public Component {
public:
    /// Sends the agent to the navmesh point nearest `destination`. False, and nothing changes, when the
    /// agent is disabled or the point is farther from the navmesh than the snap distance. Before the
    /// agent wakes or the navmesh exists the destination is kept and walked to once both do.
    bool SetDestination(Vector3 destination);
    /// The last destination set (as given); the agent's position when it joined, before any.
    Vector3 Destination() const { return m_Destination; }
    /// Stops walking towards the destination (the destination read back stays).
    void ResetPath();
    /// Moves the agent to the navmesh point nearest `position` at once. False when there is none.
    bool Warp(Vector3 position);

    /// Top speed in world units per second (default 3.5).
    float Speed() const { return m_Speed; }
    void SetSpeed(float speed);
    /// Largest change of velocity per second (default 8).
    float Acceleration() const { return m_Acceleration; }
    void SetAcceleration(float acceleration);
    /// Body radius in local units (default 0.5); see the scaling above.
    float Radius() const { return m_Radius; }
    void SetRadius(float radius);
    float Height() const { return m_Height; }
    void SetHeight(float height);
    /// Degrees per second the heading turns towards the direction of travel (default 120).
    float AngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float degreesPerSecond) { m_AngularSpeed = degreesPerSecond; }
    /// Whether the agent turns its transform to face where it walks (default true).
    bool updateRotation = true;

    /// World velocity after the last navigation step (zero when not steered).
    Vector3 Velocity() const { return m_Velocity; }
    /// True while the crowd steers the agent (enabled, on a navmesh).
    bool IsOnNavMesh() const { return m_CrowdIndex >= 0; }
    /// True while it walks a planned path to its destination.
    bool HasPath() const { return m_HasPath; }
    /// Straight-line distance from the agent to its destination, on the ground plane.
    float RemainingDistance() const;
    /// The radius the crowd uses, in world units.
    float WorldRadius() const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class NavigationSystem;

    float m_Speed = 3.5f;
    float m_Acceleration = 8.0f;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    float m_AngularSpeed = 120.0f;
    Vector3 m_Destination{0, 0, 0};
    Vector3 m_Velocity{0, 0, 0};
    Vector3 m_LastWritten{0, 0, 0};        // where navigation last put the transform, to notice outside moves
    float m_AppliedRadius = -1;            // world radius last given to the crowd
    float m_Heading = 0;                   // yaw in degrees navigation last gave the transform
    Vector2 m_HeadingDirection{0, 1};      // (x, z) of that yaw, to tell a straight walk without the angle
    bool m_HeadingKnown = false;           // false until navigation first turns it
    NavigationSystem* m_System = nullptr;  // the one it joined, set while m_SystemIndex >= 0
    int m_SystemIndex = -1;
    int m_CrowdIndex = -1;          // slot in the crowd, -1 when not steered
    bool m_HasDestination = false;  // set since joining: walk there once on the navmesh
    bool m_HasPath = false;
    bool m_ParametersDirty = true;
};

}  // namespace Engine

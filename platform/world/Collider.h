#pragma once
// The base of every body the physics system knows. A collider joins its world's PhysicsSystem when it
// wakes and leaves when it is destroyed. While it is enabled and its object active, contacts with other
// colliders are detected after each fixed step and reported to every component of both objects through
// OnTriggerEnter / OnTriggerExit.

#include <cstdint>

#include "platform/core/Camera.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

/// Where a collider stands on the ground plane (world x and z) and how far its body reaches there.
struct GroundFootprint {
    float x = 0;
    float z = 0;
    float radius = 0;
};

class Collider : public Component {
public:
    /// Kept for scene descriptions; contacts are reported for every pair, trigger or not.
    bool isTrigger = true;

    /// The body projected on the ground plane, in world units (scale applied).
    virtual GroundFootprint Footprint() const = 0;
    /// Distance along `ray` to the first point of the body in front of the origin; false when the ray
    /// misses or starts inside the body.
    virtual bool IntersectRay(const Ray& ray, float& distance) const = 0;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class PhysicsSystem;
    std::int32_t m_PhysicsSlot = -1;  // index in the physics system, -1 when not registered
};

/// An upright capsule: a cylinder capped by two half spheres, along the object's up axis. `height` is
/// the full length including the caps; a height below 2 × radius makes it a sphere.
class CapsuleCollider final : public Collider {
public:
    Vector3 center{0, 0, 0};  // in the object's local space
    float radius = 0.5f;
    float height = 2.0f;

    /// Radius in world units: `radius` times the larger of the object's x and z world scales.
    float WorldRadius() const;
    /// Full height in world units: `height` times the object's y world scale.
    float WorldHeight() const;
    /// The centre in world space.
    Vector3 WorldCenter() const;

    GroundFootprint Footprint() const override;
    bool IntersectRay(const Ray& ray, float& distance) const override;
};

}  // namespace Engine

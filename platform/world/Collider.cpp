#include "platform/world/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/world/Physics.h"

namespace Engine {

void Collider::Awake() {
    GetWorld().GetSystem<PhysicsSystem>().Register(*this);
}

void Collider::OnDestroy() {
    if (auto* physics = GetWorld().FindSystem<PhysicsSystem>())
        physics->Unregister(*this);
}

// ---- capsule --------------------------------------------------------------------------------------

namespace {

// Smallest t >= 0 at which origin + t × direction (unit length) enters the sphere; false if it does
// not or starts inside.
bool RaySphere(const Ray& ray, Vector3 centre, float radius, float& t) {
    Vector3 m = ray.origin - centre;
    float b = glm::dot(m, ray.direction);
    float c = glm::dot(m, m) - radius * radius;
    if (c <= 0)
        return false;  // inside
    if (b > 0)
        return false;  // pointing away
    float disc = b * b - c;
    if (disc < 0)
        return false;
    t = -b - std::sqrt(disc);
    return t >= 0;
}

}  // namespace

float CapsuleCollider::WorldRadius() const {
    Vector3 scale = GetTransform().LossyScale();
    return radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
}

float CapsuleCollider::WorldHeight() const {
    return height * std::fabs(GetTransform().LossyScale().y);
}

Vector3 CapsuleCollider::WorldCenter() const {
    return GetTransform().TransformPoint(center);
}

GroundFootprint CapsuleCollider::Footprint() const {
    const Transform& transform = GetTransform();
    Vector3 scale = transform.LossyScale();
    Vector3 world = transform.TransformPoint(center);
    return {world.x, world.z, radius * std::max(std::fabs(scale.x), std::fabs(scale.z))};
}

bool CapsuleCollider::IntersectRay(const Ray& worldRay, float& distance) const {
    const Transform& transform = GetTransform();
    float r = WorldRadius();
    if (r <= 0)
        return false;
    float halfSegment = std::max(0.0f, WorldHeight() * 0.5f - r);
    Vector3 axis = glm::normalize(transform.Up());
    Vector3 centre = WorldCenter();
    // Solving from a far origin loses the body's size to rounding: start the ray just short of it.
    float skip =
        std::max(0.0f, glm::dot(centre - worldRay.origin, worldRay.direction) - 2 * (halfSegment + r));
    Ray ray{worldRay.origin + worldRay.direction * skip, worldRay.direction};
    Vector3 p0 = centre - axis * halfSegment;
    Vector3 p1 = centre + axis * halfSegment;

    // A start inside the body counts as no hit, like the spheres below.
    Vector3 rel = ray.origin - p0;
    float along = std::clamp(glm::dot(rel, axis), 0.0f, 2 * halfSegment);
    Vector3 closest = p0 + axis * along;
    if (glm::dot(ray.origin - closest, ray.origin - closest) <= r * r)
        return false;

    bool found = false;
    float best = 0;
    if (halfSegment > 0) {
        // The cylinder between the caps: solve in the plane across the axis.
        Vector3 d = ray.direction - axis * glm::dot(ray.direction, axis);
        Vector3 m = rel - axis * glm::dot(rel, axis);
        float a = glm::dot(d, d);
        float b = glm::dot(m, d);
        float c = glm::dot(m, m) - r * r;
        if (a > 1e-12f && c > 0 && b < 0) {
            float disc = b * b - a * c;
            if (disc >= 0) {
                float t = (-b - std::sqrt(disc)) / a;
                float s = glm::dot(rel + ray.direction * t, axis);
                if (t >= 0 && s >= 0 && s <= 2 * halfSegment) {
                    found = true;
                    best = t;
                }
            }
        }
    }
    for (Vector3 cap : {p0, p1}) {
        float t;
        if (RaySphere(ray, cap, r, t) && (!found || t < best)) {
            found = true;
            best = t;
        }
    }
    if (found)
        distance = best + skip;
    return found;
}

}  // namespace Engine

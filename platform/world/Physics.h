#pragma once
// Trigger contacts and ray casts of one world.
//
// Contacts: after each fixed step every enabled collider on an active object is placed on a uniform
// grid by its ground footprint; two colliders on different objects touch while their footprints
// overlap. A pair that starts touching sends OnTriggerEnter to every component of both objects (each
// side hears about the other collider), and one that stops touching sends OnTriggerExit, so each touch
// gives exactly one enter and at most one exit per side. The footprints, the pair search and the
// look-up of each notice's listeners run on the world's WorkerPool; the pairs are put in key order,
// and notifications go out on the calling thread, so nothing depends on the thread count. A collider that is
// disabled, deactivated or destroyed leaves its contacts silently, as in the engines this mirrors: neither
// side hears an exit, and it hears nothing more until it is enabled again (a new touch then begins with an
// enter).
//
// During delivery handlers may enable, disable, create or destroy colliders and objects: a receiver
// whose collider was disabled or destroyed meanwhile is skipped; new colliders join at the next step.
//
// Ray casts hit colliders and the ground plane (a horizontal plane, y = 0 unless set), with no
// distance limit.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/world/Collider.h"
#include "platform/world/GroundGrid.h"

namespace Engine {

class WorkerPool;

struct RaycastHit {
    Vector3 point{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;  // nullptr when the ground plane was hit; take a Ref to keep it
};

class PhysicsSystem final : public WorldSystem {
public:
    explicit PhysicsSystem(World& world);

    void AfterFixedStep(float fixedDeltaTime) override;

    /// Finds the contacts of this moment and delivers the enter and exit notifications.
    void DetectContacts();

    /// The nearest hit in front of the ray's origin, colliders and ground alike. False when nothing is hit.
    bool Raycast(const Ray& ray, RaycastHit& hit) const;

    float GroundHeight() const { return m_GroundHeight; }
    void SetGroundHeight(float height) { m_GroundHeight = height; }
    /// Whether ray casts hit the ground plane (on by default).
    bool GroundEnabled() const { return m_GroundEnabled; }
    void SetGroundEnabled(bool enabled) { m_GroundEnabled = enabled; }

    /// Pairs touching after the last detection, less those of colliders gone since.
    std::size_t ContactCount() const;
    /// True when the two colliders touched at the last detection.
    bool AreTouching(const Collider& a, const Collider& b) const;
    std::size_t ColliderCount() const { return m_Colliders.size() - m_FreeSlots.size(); }

private:
    friend class Collider;
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void DropEndedContacts();
    void FindOverlaps();
    void Deliver(bool enter);

    struct Body {
        float x;
        float z;
        float radius;
        std::uint32_t slot;
        const GameObject* object;
    };
    struct Notice {
        Ref<Collider> a;
        Ref<Collider> b;
    };
    // The components of one side of a notice that hear it, found before the first call.
    struct Hearers {
        std::array<Ref<Component>, 3> refs;
        int count = 0;  // -1: more than fit, looked up at the call
    };
    static void FindHearers(const Collider* collider, Hearers& hearers);

    World& m_World;
    WorkerPool& m_Workers;
    std::vector<Collider*> m_Colliders;      // by slot; nullptr for a free slot
    std::vector<std::uint32_t> m_FreeSlots;  // a min-heap
    std::vector<std::uint64_t> m_Contacts;   // (low slot << 32 | high slot), sorted
    // Slots unregistered whose contacts are still in m_Contacts (flags by slot, and the list of them).
    std::vector<bool> m_SlotEnded;
    std::vector<std::uint32_t> m_EndedSlots;
    float m_GroundHeight = 0;
    bool m_GroundEnabled = true;

    // Scratch of one detection, kept to avoid reallocating every step.
    std::vector<Body> m_SlotBodies;  // by slot; radius 0 for none
    std::vector<Body> m_Bodies;      // in slot order
    std::vector<Vector2> m_Points;   // the bodies' ground positions, for the grid
    GroundGrid m_Grid;
    std::vector<Body> m_Sorted;  // in cell order
    std::vector<std::uint64_t> m_NewContacts;
    std::vector<std::vector<std::uint64_t>> m_RowPairs;  // found, by the grid row searched
    std::vector<std::uint64_t> m_Pairs;                  // found, not yet in key order
    std::vector<std::uint32_t> m_SlotStart;
    std::vector<std::uint32_t> m_Neighbours;
    std::vector<Notice> m_Enters;
    std::vector<Notice> m_Exits;
    std::vector<Hearers> m_Hearers;           // the two sides of each notice being delivered
    std::vector<unsigned char> m_SlotActive;  // by slot: enabled, on an active object, at this detection
};

/// Shorthands on the current world's PhysicsSystem.
class Physics {
public:
    static bool Raycast(const Ray& ray, RaycastHit& hit);
};

}  // namespace Engine

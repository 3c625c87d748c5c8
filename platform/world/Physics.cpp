#include "platform/world/Physics.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/GameObject.h"
#include "platform/world/WorkerPool.h"

namespace Engine {

namespace {
std::uint64_t PairKey(std::uint32_t low, std::uint32_t high) {
    return (std::uint64_t{low} << 32) | high;
}
std::uint32_t LowSlot(std::uint64_t key) {
    return static_cast<std::uint32_t>(key >> 32);
}
std::uint32_t HighSlot(std::uint64_t key) {
    return static_cast<std::uint32_t>(key & 0xffffffffu);
}
// Calls hear(component) for every component of the collider's object whose type overrides a trigger
// callback: the others' are empty.
template <class Hear>
void ForEachHearer(const Collider& collider, Hear&& hear) {
    for (const auto& component : collider.GetGameObject().Components())
        if (CallbackInvoker::HearsTriggers(*component))
            hear(*component);
}
}  // namespace

PhysicsSystem::PhysicsSystem(World& world) : m_World(world), m_Workers(world.GetSystem<WorkerPool>()) {}

void PhysicsSystem::Register(Collider& collider) {
    if (collider.m_PhysicsSlot >= 0)
        return;
    std::uint32_t slot;
    if (!m_FreeSlots.empty()) {
        // The lowest free slot (a min-heap) keeps the table dense and the detection order stable.
        std::pop_heap(m_FreeSlots.begin(), m_FreeSlots.end(), std::greater<>());
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
        if (m_SlotEnded[slot])
            DropEndedContacts();  // the new collider must not inherit the old one's contacts
        m_Colliders[slot] = &collider;
    } else {
        slot = static_cast<std::uint32_t>(m_Colliders.size());
        m_Colliders.push_back(&collider);
        m_SlotEnded.push_back(false);
    }
    collider.m_PhysicsSlot = static_cast<std::int32_t>(slot);
}

void PhysicsSystem::Unregister(Collider& collider) {
    if (collider.m_PhysicsSlot < 0)
        return;
    auto slot = static_cast<std::uint32_t>(collider.m_PhysicsSlot);
    collider.m_PhysicsSlot = -1;
    m_Colliders[slot] = nullptr;
    m_FreeSlots.push_back(slot);
    std::push_heap(m_FreeSlots.begin(), m_FreeSlots.end(), std::greater<>());
    // Its contacts end silently. They go in one pass for every collider unregistered meanwhile, before
    // the next detection or the slot's reuse, whichever comes first: a pass for each of a whole army
    // destroyed at once cost colliders x contacts.
    m_SlotEnded[slot] = true;
    m_EndedSlots.push_back(slot);
}

void PhysicsSystem::DropEndedContacts() {
    if (m_EndedSlots.empty())
        return;
    std::erase_if(m_Contacts, [this](std::uint64_t key) {
        return m_SlotEnded[LowSlot(key)] || m_SlotEnded[HighSlot(key)];
    });
    for (std::uint32_t slot : m_EndedSlots)
        m_SlotEnded[slot] = false;
    m_EndedSlots.clear();
}

std::size_t PhysicsSystem::ContactCount() const {
    if (m_EndedSlots.empty())
        return m_Contacts.size();
    return static_cast<std::size_t>(std::count_if(
        m_Contacts.begin(), m_Contacts.end(),
        [this](std::uint64_t key) { return !m_SlotEnded[LowSlot(key)] && !m_SlotEnded[HighSlot(key)]; }));
}

// Answers from the stored keys, not from current positions, so a move since the last detection
// doesn't show. The binary search relies on m_Contacts being sorted.
bool PhysicsSystem::AreTouching(const Collider& a, const Collider& b) const {
    if (a.m_PhysicsSlot < 0 || b.m_PhysicsSlot < 0 || &a == &b)
        return false;
    auto x = static_cast<std::uint32_t>(a.m_PhysicsSlot);
    auto y = static_cast<std::uint32_t>(b.m_PhysicsSlot);
    return std::binary_search(m_Contacts.begin(), m_Contacts.end(), PairKey(std::min(x, y), std::max(x, y)));
}

void PhysicsSystem::AfterFixedStep(float /*fixedDeltaTime*/) {
    DetectContacts();
}

void PhysicsSystem::FindOverlaps() {
    m_Bodies.clear();
    m_Points.clear();
    m_NewContacts.clear();
    // The footprints side by side (each reads its own transform), then the bodies in slot order.
    m_SlotBodies.resize(m_Colliders.size());
    m_SlotActive.resize(m_Colliders.size());
    m_Workers.For(m_Colliders.size(), 64, [this](std::size_t begin, std::size_t end, int) {
        for (std::size_t slot = begin; slot < end; ++slot) {
            Body& body = m_SlotBodies[slot];
            body = {0, 0, 0, static_cast<std::uint32_t>(slot), nullptr};  // radius 0: none
            Collider* collider = m_Colliders[slot];
            m_SlotActive[slot] = collider && collider->IsActiveAndEnabled();
            if (!m_SlotActive[slot])
                continue;
            GroundFootprint footprint = collider->Footprint();
            if (footprint.radius > 0 && std::isfinite(footprint.x) && std::isfinite(footprint.z))
                body = {footprint.x, footprint.z, footprint.radius, body.slot, &collider->GetGameObject()};
        }
    });
    float maxRadius = 0;
    for (const Body& body : m_SlotBodies)
        if (body.radius > 0) {
            maxRadius = std::max(maxRadius, body.radius);
            m_Bodies.push_back(body);
            m_Points.emplace_back(body.x, body.z);
        }
    if (m_Bodies.size() < 2)
        return;

    // Cells as wide as the largest body: any touching pair lies in neighbouring cells. A copy of the
    // bodies in cell order lets the search read memory in sequence.
    m_Grid.Build(m_Points, 2.0 * maxRadius);
    m_Sorted.resize(m_Bodies.size());
    m_Workers.For(m_Bodies.size(), 256, [this](std::size_t begin, std::size_t end, int) {
        for (std::size_t k = begin; k < end; ++k)
            m_Sorted[k] = m_Bodies[m_Grid.Order()[k]];
    });

    // The rows' searches side by side, each into its own list; the key sort below fixes the order.
    m_RowPairs.resize(std::max<std::size_t>(m_RowPairs.size(), m_Grid.Rows()));  // kept with capacity
    m_Workers.For(m_Grid.Rows(), 1, [this](std::size_t begin, std::size_t end, int) {
        for (std::size_t row = begin; row < end; ++row) {
            std::vector<std::uint64_t>& pairs = m_RowPairs[row];
            pairs.clear();
            m_Grid.ForEachNearPairInRow(
                static_cast<std::uint32_t>(row), [&](std::uint32_t k, std::uint32_t m) {
                    const Body& a = m_Sorted[k];
                    const Body& b = m_Sorted[m];
                    float dx = a.x - b.x;
                    float dz = a.z - b.z;
                    float reach = a.radius + b.radius;
                    if (dx * dx + dz * dz < reach * reach && a.object != b.object)
                        pairs.push_back(a.slot < b.slot ? PairKey(a.slot, b.slot) : PairKey(b.slot, a.slot));
                });
        }
    });
    m_Pairs.clear();
    for (std::size_t row = 0; row < m_Grid.Rows(); ++row)
        m_Pairs.insert(m_Pairs.end(), m_RowPairs[row].begin(), m_RowPairs[row].end());

    // Into key order: a counting sort by the lower slot, then each (short) run by the higher one.
    std::size_t slots = m_Colliders.size();
    m_SlotStart.assign(slots + 1, 0);
    for (std::uint64_t key : m_Pairs)
        ++m_SlotStart[LowSlot(key) + 1];
    for (std::size_t i = 1; i <= slots; ++i)
        m_SlotStart[i] += m_SlotStart[i - 1];
    m_NewContacts.resize(m_Pairs.size());
    m_Neighbours.assign(m_SlotStart.begin(), m_SlotStart.end() - 1);
    for (std::uint64_t key : m_Pairs)
        m_NewContacts[m_Neighbours[LowSlot(key)]++] = key;
    for (std::size_t i = 0; i < slots; ++i)
        if (m_SlotStart[i + 1] - m_SlotStart[i] > 1)
            std::sort(m_NewContacts.begin() + m_SlotStart[i], m_NewContacts.begin() + m_SlotStart[i + 1]);
}

void PhysicsSystem::DetectContacts() {
    DropEndedContacts();
    FindOverlaps();
    m_Enters.clear();
    m_Exits.clear();
    auto notice = [this](std::uint64_t key) {
        return Notice{Ref<Collider>(m_Colliders[LowSlot(key)]), Ref<Collider>(m_Colliders[HighSlot(key)])};
    };
    // As the footprints found them: no callback has run since.
    auto bothActive = [this](std::uint64_t key) {
        return m_SlotActive[LowSlot(key)] && m_SlotActive[HighSlot(key)];
    };
    std::size_t i = 0, j = 0;
    while (i < m_Contacts.size() || j < m_NewContacts.size()) {
        if (j == m_NewContacts.size() || (i < m_Contacts.size() && m_Contacts[i] < m_NewContacts[j])) {
            // Apart now: an exit only if both are still in play; a disabled one leaves silently.
            if (bothActive(m_Contacts[i]))
                m_Exits.push_back(notice(m_Contacts[i]));
            ++i;
        } else if (i == m_Contacts.size() || m_NewContacts[j] < m_Contacts[i]) {
            m_Enters.push_back(notice(m_NewContacts[j]));
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    m_Contacts.swap(m_NewContacts);
    Deliver(false);
    Deliver(true);
}

void PhysicsSystem::FindHearers(const Collider* collider, Hearers& hearers) {
    hearers.count = 0;
    if (!collider)
        return;
    ForEachHearer(*collider, [&](Component& component) {
        if (hearers.count == static_cast<int>(hearers.refs.size()))
            hearers.count = -1;
        else if (hearers.count >= 0)
            hearers.refs[static_cast<std::size_t>(hearers.count++)] = Ref<Component>(&component);
    });
}

void PhysicsSystem::Deliver(bool enter) {
    std::vector<Notice>& pending = enter ? m_Enters : m_Exits;
    std::vector<Notice> notices = std::move(pending);
    // Who hears each side of each notice, looked up for all of them side by side before the first
    // call: going through every object's components was most of the delivery. Once a call adds or
    // removes a component anywhere, the later notices look again when their turn comes.
    m_Hearers.resize(2 * notices.size());
    m_Workers.For(notices.size(), 64, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) {
            FindHearers(notices[i].a.Get(), m_Hearers[2 * i]);
            FindHearers(notices[i].b.Get(), m_Hearers[2 * i + 1]);
        }
    });
    const std::uint64_t changes = m_World.ComponentChanges();
    std::vector<Ref<Component>> receivers;
    auto notify = [&](Collider& self, Collider& other, Hearers& found) {
        if (m_World.ComponentChanges() != changes)
            FindHearers(&self, found);
        receivers.clear();
        if (found.count >= 0)
            receivers.assign(found.refs.begin(), found.refs.begin() + found.count);
        else
            ForEachHearer(self, [&](Component& component) { receivers.emplace_back(&component); });
        for (auto& receiver : receivers) {
            Component* c = receiver.Get();
            // A handler may have disabled or destroyed either collider meanwhile.
            if (!c || !self.IsActiveAndEnabled() || !Ref<Collider>(&other))
                return;
            if (enter)
                CallbackInvoker::TriggerEnter(*c, other);
            else
                CallbackInvoker::TriggerExit(*c, other);
        }
    };
    for (std::size_t i = 0; i < notices.size(); ++i) {
        Notice& n = notices[i];
        if (Collider* a = n.a.Get(); a && n.b)
            notify(*a, *n.b, m_Hearers[2 * i]);
        if (Collider* b = n.b.Get(); b && n.a)
            notify(*b, *n.a, m_Hearers[2 * i + 1]);
    }
    notices.clear();
    pending = std::move(notices);  // keeps the capacity for the next step
}

bool PhysicsSystem::Raycast(const Ray& ray, RaycastHit& hit) const {
    bool found = false;
    RaycastHit best;
    for (Collider* collider : m_Colliders) {
        if (!collider || !collider->IsActiveAndEnabled())
            continue;
        float distance;
        // The strict comparison keeps the collider in the lowest slot when distances tie.
        if (collider->IntersectRay(ray, distance) && (!found || distance < best.distance)) {
            found = true;
            best.distance = distance;
            best.collider = collider;
        }
    }
    if (m_GroundEnabled && std::fabs(ray.direction.y) > 1e-9f) {
        // Solves origin.y + distance × direction.y = ground height: from height 10 with
        // direction.y -0.5 and ground 0, the distance is 20. A negative result means the plane
        // lies behind the origin. Nearly level rays are left out above to avoid dividing by almost
        // zero.
        float distance = (m_GroundHeight - ray.origin.y) / ray.direction.y;
        if (distance >= 0 && (!found || distance < best.distance)) {
            found = true;
            best.distance = distance;
            best.collider = nullptr;
        }
    }
    if (!found)
        return false;
    best.point = ray.GetPoint(best.distance);
    // Written only on success, so a miss leaves the caller's hit as it was.
    hit = best;
    return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit) {
    World* world = World::CurrentOrNull();
    return world && world->GetSystem<PhysicsSystem>().Raycast(ray, hit);
}

}  // namespace Engine

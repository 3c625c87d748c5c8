// Trigger contacts between capsules and ray casts against bodies and the ground.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/world/Collider.h"
#include "platform/world/Physics.h"

using namespace Engine;

namespace {

// Writes "enter:<other object>" / "exit:<other object>" for every notification it hears.
class ContactLog final : public Component {
public:
    std::vector<std::string> events;
    std::function<void(Collider&)> onEnter;

protected:
    void OnTriggerEnter(Collider& other) override {
        events.push_back("enter:" + other.GetGameObject().Name());
        if (onEnter)
            onEnter(other);
    }
    void OnTriggerExit(Collider& other) override { events.push_back("exit:" + other.GetGameObject().Name()); }
};

// Trigger callbacks that AddComponent must see in other shapes: inherited from a class between the
// component and Component (exits here), and declared public (enters here).
class ExitCounter : public Component {
public:
    int exits = 0;

protected:
    void OnTriggerExit(Collider&) override { ++exits; }
};
class InheritedExitCounter final : public ExitCounter {};
class PublicEnterCounter final : public Component {
public:
    int enters = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
};

struct Body {
    GameObject* object;
    CapsuleCollider* collider;
    ContactLog* log;
};

class PhysicsTest : public ::testing::Test {
protected:
    World world;

    Body Spawn(const std::string& name, Vector3 position, float radius = 0.5f) {
        GameObject& object = world.CreateObject(name);
        object.GetTransform().SetPosition(position);
        auto& collider = object.AddComponent<CapsuleCollider>();
        collider.radius = radius;
        return {&object, &collider, &object.AddComponent<ContactLog>()};
    }
    // One frame of exactly one fixed step.
    void Step() { world.Step(world.GetClock().fixedDeltaTime); }
};

using Events = std::vector<std::string>;

TEST_F(PhysicsTest, EnterAndExitOncePerTouchOnEveryComponentOfBothObjects) {
    Body a = Spawn("a", {0, 0, 0});
    Body b = Spawn("b", {3, 0, 0});
    auto& second = a.object->AddComponent<ContactLog>();  // a second listener on the same object
    Step();
    EXPECT_TRUE(a.log->events.empty());

    b.object->GetTransform().SetPosition({0.9f, 0, 0});  // footprints overlap (0.9 < 1.0)
    for (int i = 0; i < 3; ++i)
        Step();  // staying in touch adds nothing
    EXPECT_EQ(a.log->events, Events{"enter:b"});
    EXPECT_EQ(second.events, Events{"enter:b"});
    EXPECT_EQ(b.log->events, Events{"enter:a"});
    EXPECT_TRUE(world.GetSystem<PhysicsSystem>().AreTouching(*a.collider, *b.collider));

    b.object->GetTransform().SetPosition({1.0f, 5, 0});  // just apart on the ground; height is ignored
    Step();
    Step();
    EXPECT_EQ(a.log->events, (Events{"enter:b", "exit:b"}));
    EXPECT_EQ(b.log->events, (Events{"enter:a", "exit:a"}));

    b.object->GetTransform().SetPosition({0.5f, 0, 0});  // a second touch is a new enter
    Step();
    EXPECT_EQ(a.log->events, (Events{"enter:b", "exit:b", "enter:b"}));
}

TEST_F(PhysicsTest, InheritedAndPublicTriggerCallbacksAreHeard) {
    Body a = Spawn("a", {0, 0, 0});
    Body b = Spawn("b", {3, 0, 0});
    auto& inherited = a.object->AddComponent<InheritedExitCounter>();
    auto& visible = a.object->AddComponent<PublicEnterCounter>();
    Step();
    b.object->GetTransform().SetPosition({0.5f, 0, 0});
    Step();
    EXPECT_EQ(visible.enters, 1);
    b.object->GetTransform().SetPosition({3, 0, 0});
    Step();
    EXPECT_EQ(inherited.exits, 1);
    EXPECT_EQ(visible.enters, 1);
}

TEST_F(PhysicsTest, ScaleWidensTheBodyAndSameObjectCollidersNeverTouch) {
    Body a = Spawn("a", {0, 0, 0});
    Body b = Spawn("b", {1.5f, 0, 0});
    a.object->AddComponent<CapsuleCollider>();  // a second body on a: no contact with itself
    Step();
    EXPECT_TRUE(a.log->events.empty());
    b.object->GetTransform().SetLocalScale({2.2f, 1, 2.2f});  // radius 1.1: reaches a
    Step();
    EXPECT_EQ(b.log->events, (Events{"enter:a", "enter:a"}));  // both of a's bodies
}

TEST_F(PhysicsTest, DisabledColliderHearsNothingMoreAndLeavesSilently) {
    Body a = Spawn("a", {0, 0, 0});
    Body b = Spawn("b", {0.5f, 0, 0});
    Step();
    ASSERT_EQ(a.log->events, Events{"enter:b"});

    a.collider->SetEnabled(false);  // a unit dying while touching
    Step();
    b.object->GetTransform().SetPosition({5, 0, 0});
    Step();
    b.object->GetTransform().SetPosition({0.2f, 0, 0});
    Step();
    EXPECT_EQ(a.log->events, Events{"enter:b"});
    EXPECT_EQ(b.log->events, Events{"enter:a"});
    EXPECT_EQ(world.GetSystem<PhysicsSystem>().ContactCount(), 0u);

    a.collider->SetEnabled(true);  // back in play while overlapping: a new touch
    Step();
    EXPECT_EQ(a.log->events, (Events{"enter:b", "enter:b"}));

    a.object->SetActive(false);  // an inactive object counts as disabled
    Step();
    a.object->SetActive(true);
    Step();
    EXPECT_EQ(a.log->events, (Events{"enter:b", "enter:b", "enter:b"}));
}

TEST_F(PhysicsTest, HandlersMayDisableOrDestroyDuringDelivery) {
    Body a = Spawn("a", {0, 0, 0});
    Body b = Spawn("b", {0.5f, 0, 0});
    Body c = Spawn("c", {-0.5f, 0, 0});
    // a's first contact disables b's body and destroys c at once.
    a.log->onEnter = [&](Collider&) {
        b.collider->SetEnabled(false);
        if (c.object) {
            world.DestroyImmediate(*c.object);
            c.object = nullptr;
        }
    };
    Step();
    EXPECT_EQ(a.log->events.size(), 1u);
    EXPECT_TRUE(b.log->events.empty());  // disabled before its turn
    Step();
    EXPECT_EQ(a.log->events.size(), 1u);
    EXPECT_EQ(world.GetSystem<PhysicsSystem>().ContactCount(), 0u);
}

// A destroyed body's contacts end silently, however many go at once, and a body that takes its place
// at once starts with none of them.
TEST_F(PhysicsTest, DestroyedBodiesLeaveSilentlyAndTheirPlacesStartUntouched) {
    Body a = Spawn("a", {0, 0, 0});
    Body b = Spawn("b", {0.5f, 0, 0});
    Body c = Spawn("c", {-0.5f, 0, 0});
    Step();
    ASSERT_EQ(b.log->events, Events{"enter:a"});
    world.DestroyImmediate(*a.object);
    world.DestroyImmediate(*c.object);
    auto& physics = world.GetSystem<PhysicsSystem>();
    EXPECT_EQ(physics.ContactCount(), 0u);
    Body d = Spawn("d", {5, 0, 0});  // far from b, in a freed place
    EXPECT_FALSE(physics.AreTouching(*d.collider, *b.collider));
    Step();
    EXPECT_EQ(b.log->events, Events{"enter:a"});
    EXPECT_TRUE(d.log->events.empty());
}

// Listeners are found for a whole step's notices before the first call: one added or removed by a
// handler must still be heard, or not, at the notices after it; an object may have many listeners.
TEST_F(PhysicsTest, ListenersAddedOrRemovedDuringDeliveryAndManyListenersAllHear) {
    Body a = Spawn("a", {0, 0, 0});
    Body b = Spawn("b", {0.5f, 0, 0});
    Body c = Spawn("c", {-0.4f, 0, 0});  // all three touch
    std::vector<ContactLog*> crowd{b.log};
    for (int i = 0; i < 4; ++i)
        crowd.push_back(&b.object->AddComponent<ContactLog>());
    ContactLog* late = nullptr;
    // a hears b first (pairs go in creation order): c then trades its listener for a new one.
    a.log->onEnter = [&](Collider&) {
        if (late)
            return;
        late = &c.object->AddComponent<ContactLog>();
        world.DestroyImmediate(*c.log);
    };
    Step();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->events, (Events{"enter:a", "enter:b"}));
    for (ContactLog* log : crowd)
        EXPECT_EQ(log->events, (Events{"enter:a", "enter:c"}));
}

// A destroyed body's contacts go with it, so a newcomer that takes over its slot starts a touch of its
// own instead of inheriting one.
TEST_F(PhysicsTest, ANewBodyInAFreedSlotStartsItsOwnTouch) {
    Body a = Spawn("a", {0, 0, 0});
    Body b = Spawn("b", {0.5f, 0, 0});
    Step();
    ASSERT_EQ(a.log->events, Events{"enter:b"});
    world.DestroyImmediate(*b.object);  // no exit: it is gone
    Body c = Spawn("c", {0.5f, 0, 0});
    Step();
    EXPECT_EQ(a.log->events, (Events{"enter:b", "enter:c"}));
    EXPECT_EQ(c.log->events, Events{"enter:a"});
    EXPECT_EQ(world.GetSystem<PhysicsSystem>().ColliderCount(), 2u);
}

// The grid finds exactly the pairs a brute-force test finds, for packed and scattered bodies of mixed size.
TEST_F(PhysicsTest, GridAgreesWithBruteForce) {
    Log::SetConsoleEnabled(false);
    Random::InitState(7);
    std::vector<Body> bodies;
    for (int i = 0; i < 400; ++i) {
        float spread = i < 300 ? 8.0f : 200.0f;  // a dense crowd plus far stragglers
        Vector3 position{Random::Range(-spread, spread), 0, Random::Range(-spread, spread)};
        float radius = Random::Range(0.1f, 0.6f);
        bodies.push_back(Spawn(fmt::format("u{}", i), position, radius));
    }
    Step();
    std::size_t expected = 0;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        for (std::size_t j = i + 1; j < bodies.size(); ++j) {
            GroundFootprint p = bodies[i].collider->Footprint(), q = bodies[j].collider->Footprint();
            float dx = p.x - q.x, dz = p.z - q.z, r = p.radius + q.radius;
            if (dx * dx + dz * dz < r * r)
                ++expected;
        }
    ASSERT_GT(expected, 100u);
    EXPECT_EQ(world.GetSystem<PhysicsSystem>().ContactCount(), expected);
    std::size_t heard = 0;
    for (const Body& body : bodies)
        heard += body.log->events.size();
    EXPECT_EQ(heard, 2 * expected);
}

TEST_F(PhysicsTest, RayThroughScreenCentreHitsGroundWhereCameraLooks) {
    GameObject& cameraObject = world.CreateObject("camera");
    cameraObject.GetTransform().SetPosition({2, 10, -8});
    cameraObject.GetTransform().SetEulerAngles({45, 0, 0});  // looking down and forward
    auto& camera = cameraObject.AddComponent<Camera>();
    Vector3 centre{world.GetScreen().width * 0.5f, world.GetScreen().height * 0.5f, 0};

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(camera.ScreenPointToRay(centre), hit));
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_NEAR(hit.point.x, 2, 1e-3);
    EXPECT_NEAR(hit.point.y, 0, 1e-3);
    EXPECT_NEAR(hit.point.z, 2, 1e-3);  // 10 down at 45 degrees is 10 forward
    EXPECT_NEAR(hit.distance, 10 * std::sqrt(2.0f), 1e-3);

    // A body on the line is hit first, on its surface; no distance limit.
    Body unit = Spawn("unit", {2, 0, 2});
    ASSERT_TRUE(Physics::Raycast(camera.ScreenPointToRay(centre), hit));
    EXPECT_EQ(hit.collider, unit.collider);
    EXPECT_LT(hit.distance, 10 * std::sqrt(2.0f));
    float axisY = std::clamp(hit.point.y, -0.5f, 0.5f);
    EXPECT_NEAR(glm::length(hit.point - Vector3{2, axisY, 2}), 0.5f, 1e-3);

    unit.collider->SetEnabled(false);  // a disabled body is not hit
    ASSERT_TRUE(Physics::Raycast(camera.ScreenPointToRay(centre), hit));
    EXPECT_EQ(hit.collider, nullptr);

    Body far = Spawn("far", {0, 0, 5000});
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0.2f, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.collider, far.collider);
    EXPECT_NEAR(hit.distance, 4999.5f, 1e-2);
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 1, 0}, {0, 1, 0}}, hit));  // straight up: nothing
}

}  // namespace

// Navmesh agents: walking to a destination at their speed, stopping when disabled, obstacles, outside
// moves, and crowds that keep their bodies apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavMeshSurface.h"
#include "platform/world/Navigation.h"

using namespace Engine;

namespace {

// Drives navmesh agents through whole scenes and checks where they end up. LoadGround loads a
// scene with a walkable ground, SpawnAgent adds agents to it, and Run steps the world while they
// walk. Agents move only in World::Step, so a destination set between steps shows its effect in
// the frames that follow. Expected positions come from speed times time, with tolerances for
// speeding up and braking.
constexpr double kFrame = 1.0 / 60;

// Gives each test a fresh world, which owns the grounds, obstacles and agents made through the
// helpers.
class NavigationTest : public ::testing::Test {
protected:
    World world;

    // The extra callback runs inside the scene load, before the navmesh exists, so obstacles
    // created there can be part of it. An empty callback is skipped.
    void LoadGround(Vector2 size, const std::function<void()>& more = {}) {
        world.LoadScene([&] {
            world.CreateObject("ground").AddComponent<NavMeshGround>().size = size;
            if (more)
                more();
        });
    }
    // The position is set before the agent component is added, so the agent starts from there and
    // not from the origin. The reference lasts as long as the object does.
    NavMeshAgent& SpawnAgent(Vector3 position, float speed = 3.5f) {
        GameObject& object = world.CreateObject("agent");
        object.GetTransform().SetPosition(position);
        auto& agent = object.AddComponent<NavMeshAgent>();
        agent.SetSpeed(speed);
        return agent;
    }
    // Rounds to the nearest frame count, because a quotient such as 59.9999 would lose a frame if
    // it were cut off. Run(kFrame) is exactly one step.
    void Run(double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i)
            world.Step(kFrame);
    }
    // Returns a copy, so a saved position stays put while the agent walks on.
    Vector3 PositionOf(const NavMeshAgent& agent) { return agent.GetTransform().Position(); }
};

TEST_F(NavigationTest, AgentWalksToItsDestinationAtItsSpeed) {
    LoadGround({40, 40});
    ASSERT_TRUE(world.GetSystem<NavigationSystem>().HasNavMesh());
    NavMeshAgent& agent = SpawnAgent({-5, 0, 0}, 2.0f);
    // High enough to reach full speed within a frame, so distance is close to speed times time.
    agent.SetAcceleration(1000);
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    EXPECT_EQ(agent.Destination(), (Vector3{5, 0, 0}));

    float fastest = 0;
    for (int i = 0; i < 120; ++i) {  // 2 s at 2 units per second
        world.Step(kFrame);
        fastest = std::max(fastest, glm::length(agent.Velocity()));
        if (i == 0) {  // turning from +z towards +x at 120 degrees per second: 2 degrees a frame
            Vector3 forward = agent.GetTransform().Forward();
            // With x as the first argument the angle is measured from +z, the direction an
            // unturned agent faces.
            EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), 2.0f, 1e-2f);
        }
    }
    EXPECT_NEAR(agent.GetTransform().Forward().x, 1.0f, 1e-3f);  // facing where it walks
    // Two seconds at 2 units per second lead from -5 to -1, which leaves 6 units to go.
    EXPECT_NEAR(PositionOf(agent).x, -1.0f, 0.25f);
    EXPECT_NEAR(PositionOf(agent).z, 0.0f, 0.05f);
    EXPECT_LE(fastest, 2.0f + 1e-3f);
    EXPECT_NEAR(agent.RemainingDistance(), 6.0f, 0.25f);

    Run(4.0);
    EXPECT_LT(Distance(PositionOf(agent), {5, 0, 0}), 0.15f);  // braking over the last body length
    Run(2.0);
    EXPECT_LT(Distance(PositionOf(agent), {5, 0, 0}), 0.02f);
    EXPECT_LT(glm::length(agent.Velocity()), 0.05f);

    agent.SetSpeed(4);  // speed reads back and applies to the next walk
    EXPECT_FLOAT_EQ(agent.Speed(), 4);
    ASSERT_TRUE(agent.SetDestination({5, 0, -8}));
    Run(1.0);
    // One second at the new speed of 4, starting from z = 0.
    EXPECT_NEAR(PositionOf(agent).z, -4.0f, 0.3f);
}

// A long walk that bends while moving, from +z to +x and back: the heading follows each bend until it
// is within half a degree of the direction of travel, which comes back to where it was at the start.
TEST_F(NavigationTest, AHeadingFollowsAWalkThatBendsWithoutStopping) {
    LoadGround({320, 320});
    NavMeshAgent& agent = SpawnAgent({0, 0, -150}, 2.0f);
    auto expectFacingTheWalk = [&](float roughly) {
        Vector3 forward = agent.GetTransform().Forward(), velocity = agent.Velocity();
        float travel = glm::degrees(std::atan2(velocity.x, velocity.z));
        EXPECT_NEAR(travel, roughly, 0.2f);
        EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), travel, 0.5f);
    };
    ASSERT_TRUE(agent.SetDestination({0, 0, 150}));
    Run(1.0);
    expectFacingTheWalk(0);
    ASSERT_TRUE(agent.SetDestination({150, 0, PositionOf(agent).z}));
    Run(2.0);
    expectFacingTheWalk(90);
    ASSERT_TRUE(agent.SetDestination({PositionOf(agent).x, 0, 150}));
    Run(2.0);
    expectFacingTheWalk(0);
}

// The heading turns towards the direction of travel once they are half a degree apart or more, and
// never for less.
TEST_F(NavigationTest, AHeadingTurnsFromHalfADegreeOff) {
    LoadGround({40, 40});
    struct Case {
        float startHeading, headingAfterOneFrame;
    };
    for (Case c : {Case{89.0f, 90.0f}, Case{89.45f, 90.0f}, Case{89.55f, 89.55f}, Case{90.4f, 90.4f},
                   Case{91.0f, 90.0f}}) {
        NavMeshAgent& agent = SpawnAgent({-5, 0, 0}, 2.0f);
        agent.GetTransform().SetEulerAngles({0, c.startHeading, 0});
        agent.SetAcceleration(1000);
        ASSERT_TRUE(agent.SetDestination({5, 0, 0}));  // along +x: a heading of 90 degrees
        world.Step(kFrame);
        Vector3 forward = agent.GetTransform().Forward();
        EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), c.headingAfterOneFrame, 1e-3f)
            << "starting at " << c.startHeading;
        Destroy(agent.GetGameObject());
        world.Step(kFrame);
    }
}
TEST_F(NavigationTest, DisabledAgentStaysWhereItIs) {
    LoadGround({40, 40});
    NavMeshAgent& agent = SpawnAgent({0, 0, 0});
    ASSERT_TRUE(agent.SetDestination({10, 0, 10}));
    Run(1.0);
    agent.SetEnabled(false);
    Vector3 stopped = PositionOf(agent);
    EXPECT_GT(stopped.x, 1.0f);
    Run(2.0);
    EXPECT_EQ(PositionOf(agent), stopped);
    EXPECT_FALSE(agent.IsOnNavMesh());
    EXPECT_FALSE(agent.SetDestination({-10, 0, 0}));
    EXPECT_EQ(agent.Destination(), (Vector3{10, 0, 10}));  // unchanged by the refused call

    agent.SetEnabled(true);  // back on the navmesh, standing until sent somewhere
    Run(1.0);
    EXPECT_LT(Distance(PositionOf(agent), stopped), 1e-3f);
    EXPECT_TRUE(agent.IsOnNavMesh());
}

TEST_F(NavigationTest, AgentsWalkAroundObstaclesAndStayOnTheGround) {
    LoadGround({20, 20}, [&] {
        GameObject& wall = world.CreateObject("wall");
        wall.GetTransform().SetPosition({0, 0.5f, 0});
        // Centred on the origin, the wall covers x from -6 to 6 and z from -0.5 to 0.5. The ground
        // reaches 10 each way, which leaves a passage at both ends.
        wall.AddComponent<NavMeshObstacle>().size = {12, 1, 1};
    });
    NavMeshAgent& agent = SpawnAgent({0, 0, -4}, 4.0f);
    agent.SetRadius(0.3f);
    ASSERT_TRUE(agent.SetDestination({0, 0, 4}));
    // The way round an end is about 15 units, under 4 s at speed 4, so 8 s are ample. Checking
    // each frame catches an agent that cuts through and still arrives.
    for (int i = 0; i < 60 * 8; ++i) {
        world.Step(kFrame);
        Vector3 p = PositionOf(agent);
        ASSERT_FALSE(std::fabs(p.x) < 6 && std::fabs(p.z) < 0.5f) << "inside the wall at frame " << i;
    }
    EXPECT_LT(Distance(PositionOf(agent), {0, 0, 4}), 0.2f);

    // A destination off the ground is refused; one just outside is taken to the rim.
    EXPECT_FALSE(agent.SetDestination({100, 0, 0}));
    // Half a unit beyond the rim at x = 10, which is where the agent should end up.
    EXPECT_TRUE(agent.SetDestination({10.5f, 0, 4}));
    Run(4.0);
    EXPECT_NEAR(PositionOf(agent).x, 10.0f, 0.25f);
}

TEST_F(NavigationTest, MovingTheTransformTeleportsAndLaterAgentsJoin) {
    LoadGround({40, 40});
    NavMeshAgent& agent = SpawnAgent({0, 0, 0});
    agent.SetAcceleration(1000);
    ASSERT_TRUE(agent.SetDestination({0, 0, 10}));
    Run(0.5);
    agent.GetTransform().SetPosition({-8, 0, 10});  // moved from outside: keeps its destination
    Run(0.1);
    // In 0.1 s the agent covers at most 0.35 units at its default speed, so it must still be near
    // the place it was moved to.
    EXPECT_LT(Distance(PositionOf(agent), {-8, 0, 10}), 0.5f);
    Run(6.0);
    EXPECT_LT(Distance(PositionOf(agent), {0, 0, 10}), 0.02f);
    // Teleporting must not leave a second crowd entry behind for the same agent.
    EXPECT_EQ(world.GetSystem<NavigationSystem>().CrowdAgentCount(), 1);

    world.Destroy(agent.GetGameObject());
    // The removal is checked after one step. The agent reference must not be used from here on.
    Run(kFrame);
    EXPECT_EQ(world.GetSystem<NavigationSystem>().AgentCount(), 0u);
    // The system's own list and the crowd are counted separately, and both have to let go of the
    // agent.
    EXPECT_EQ(world.GetSystem<NavigationSystem>().CrowdAgentCount(), 0);
}

TEST_F(NavigationTest, EachSceneGetsItsOwnNavMesh) {
    LoadGround({10, 10});
    // A pointer, because the agent is created inside the load callback but checked after it.
    NavMeshAgent* agent = nullptr;
    world.LoadScene([&] {  // the next level: a ground far away, its agent sent before the navmesh exists
        GameObject& ground = world.CreateObject("ground");
        ground.GetTransform().SetPosition({100, 0, 0});
        ground.AddComponent<NavMeshGround>().size = {10, 10};
        agent = &SpawnAgent({101, 0, 1}, 4.0f);
        EXPECT_TRUE(agent->SetDestination({98, 0, -2}));
    });
    EXPECT_TRUE(agent->IsOnNavMesh());
    // No step has run yet, so joining the new navmesh must leave the agent where it was placed.
    EXPECT_LT(Distance(PositionOf(*agent), {101, 0, 1}), 1e-3f);
    Run(3.0);
    // The walk is about 4.2 units at speed 4, so 3 s leave time to settle. It also shows that a
    // destination given before the navmesh existed is kept.
    EXPECT_LT(Distance(PositionOf(*agent), {98, 0, -2}), 0.02f);
    EXPECT_FALSE(agent->SetDestination({0, 0, 0}));  // the old level's ground is gone
}

// Two armies of 200 chase each other's soldiers, like the battle does, re-aiming every frame; big
// soldiers (twice the scale) are mixed in. Once the melee has settled no two bodies overlap by more
// than a fifth of their combined radii.
TEST_F(NavigationTest, CrowdsWalkingIntoEachOtherKeepTheirBodiesApart) {
    Log::SetConsoleEnabled(false);
    // A fixed seed gives the same choice of targets on every run.
    Random::InitState(11);
    LoadGround({60, 60});
    NavigationSystem& navigation = world.GetSystem<NavigationSystem>();

    std::vector<NavMeshAgent*> armies[2];
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 200; ++i) {
            // Each army stands in 10 rows of 20, half a unit apart, with the rows stacked away
            // from the enemy. Soldier 45 of side 0 is in column 5 of row 2, at x = -2.5 and z =
            // -9.
            float x = 0.5f * static_cast<float>(i % 20) - 5.0f;
            float z = (side == 0 ? -8.0f : 8.0f) + (side == 0 ? -0.5f : 0.5f) * static_cast<float>(i / 20);
            NavMeshAgent& agent = SpawnAgent({x, 0, z}, 4.0f);
            // True for 10, 20 and so on up to 190, which makes 19 big soldiers in each army.
            bool big = i >= 10 && i % 10 == 0;
            agent.GetTransform().SetLocalScale(Vector3{big ? 0.6f : 0.3f});
            armies[side].push_back(&agent);
        }
    ASSERT_EQ(navigation.CrowdAgentCount(), 400);

    std::vector<int> targets[2];
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 200; ++i)
            targets[side].push_back(Random::Range(0, 200));
    auto worstOverlap = [&] {
        std::vector<NavMeshAgent*> all(armies[0]);
        all.insert(all.end(), armies[1].begin(), armies[1].end());
        float worst = 10;
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                float ratio = GroundDistance(PositionOf(*all[i]), PositionOf(*all[j])) /
                              (all[i]->WorldRadius() + all[j]->WorldRadius());
                worst = std::min(worst, ratio);
            }
        return worst;
    };
    float worstAfterSettling = 10;
    for (int frame = 0; frame < 60 * 12; ++frame) {
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 200; ++i) {
                NavMeshAgent* enemy =
                    armies[1 - side][static_cast<std::size_t>(targets[side][static_cast<std::size_t>(i)])];
                armies[side][static_cast<std::size_t>(i)]->SetDestination(PositionOf(*enemy));
            }
        world.Step(kFrame);
        if (frame >= 60 * 8 && frame % 30 == 0)
            worstAfterSettling = std::min(worstAfterSettling, worstOverlap());
    }
    RecordProperty("worst_distance_over_radii", std::to_string(worstAfterSettling));
    EXPECT_GE(worstAfterSettling, 0.8f);
}

}  // namespace

// Singleton components: found, made on demand, and gone for good once destroyed.
#include <gtest/gtest.h>

#include "frame/Singleton.h"
#include "platform/core/World.h"

namespace FrameTestSingletons {

// Exercises the lookup behind Instance: it returns a component already in the scene, makes one if
// there is none, and answers null once the one it made has been destroyed. That last state belongs
// to the type and not to a world, so each test has a singleton type of its own.
class MadeOnDemand : public Qarn::Singleton<MadeOnDemand> {};
class PlacedInScene : public Qarn::Singleton<PlacedInScene> {};
class AsksForItselfOnWake : public Qarn::Singleton<AsksForItselfOnWake> {
public:
    AsksForItselfOnWake* seenOnWake = nullptr;

protected:
    // Runs while Instance is still making the object, so the nested call must find this component
    // and not start a second one.
    void Awake() override { seenOnWake = Instance(); }
};

TEST(SingletonTest, MadeWhenAbsentNamedAfterItsTypeSurvivesLoadsAndIsGoneOnceDestroyed) {
    Engine::World world;
    MadeOnDemand* made = MadeOnDemand::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name(), "(singleton) FrameTestSingletons::MadeOnDemand");
    EXPECT_EQ(MadeOnDemand::instance(), made);
    world.LoadScene([] {});
    EXPECT_EQ(MadeOnDemand::Instance(), made);
    EXPECT_EQ(world.ObjectCount(), 1u);

    world.DestroyImmediate(made->GetGameObject());
    // Null and not a new object, so callers must check the result after a teardown.
    EXPECT_EQ(MadeOnDemand::Instance(), nullptr);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST(SingletonTest, TheFirstOneInTheSceneIsUsedAndNoneIsMade) {
    Engine::World world;
    PlacedInScene* first = nullptr;
    world.LoadScene([&] {
        first = &world.CreateObject("First").AddComponent<PlacedInScene>();
        world.CreateObject("Second").AddComponent<PlacedInScene>();
    });
    // With two candidates the one created first wins, and the other is left in place.
    EXPECT_EQ(PlacedInScene::Instance(), first);
    EXPECT_EQ(world.ObjectCount(), 2u);
}

TEST(SingletonTest, AComponentAskingForItselfWhileMadeGetsItself) {
    Engine::World world;
    AsksForItselfOnWake* made = AsksForItselfOnWake::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->seenOnWake, made);
    EXPECT_EQ(world.ObjectCount(), 1u);
}

}  // namespace FrameTestSingletons

// Pooled template copies, the event button and texture loading from the packaged resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/BinaryLoadResource.h"
#include "frame/CommonButton.h"
#include "frame/EngineLoadResource.h"
#include "frame/EventController.h"
#include "frame/EventInterfaces.h"
#include "frame/PackagedResources.h"
#include "frame/TemplateHelper.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/world/Button.h"
#include "platform/world/Widget.h"

namespace {

// Counts its wakes, so that reuse shows as no new copy being built.
class Soldier final : public Engine::Component {
public:
    // One count for the whole process, since it is static, so SetUp must zero it before each test.
    static inline int wakes = 0;

protected:
    void Awake() override { ++wakes; }
};

// Each test gets its own world and template, but pools live in the helper outside the fixture.
// TearDown runs before the members are destroyed, so the pool is released while the world and the
// template it refers to still exist.
class TemplateHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Soldier::wakes = 0;
    }
    void TearDown() override {
        // A later test's template may lie at the same address, and a pool left behind would then
        // be taken for its own.
        TemplateHelper::ReleaseTemplate(soldier);
        Engine::Log::SetConsoleEnabled(true);
    }

    Engine::World world;
    // Kept in one place: the helper knows a template by its address.
    Engine::Template soldier{"Soldier", [](Engine::GameObject& root) {
                                 // Pose values differ from a new object's defaults, so the tests
                                 // can tell a restored pose from one that was merely zeroed.
                                 root.GetTransform().SetLocalPosition({1, 2, 3});
                                 root.GetTransform().SetLocalEulerAngles({0, 45, 0});
                                 root.AddComponent<Soldier>();
                                 root.AddComponent<Engine::Image>().sprite = "soldier_blue";
                             }};
};

// Follows one instance through prewarming, cloning, giving back and cloning again. The wake count
// tells whether a copy was built, the free count whether it went back to the pool.
TEST_F(TemplateHelperTest, AnInstanceGivenBackIsReusedInsteadOfBuiltAgain) {
    // Building happens here and not at the first Clone: three copies are made, and each has
    // already woken while it waits.
    TemplateHelper::SetUpTemplate(soldier, 3);
    Qarn::InstancePool* pool = TemplateHelper::FindPool(soldier);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->FreeCount(), 3u);
    EXPECT_EQ(Soldier::wakes, 3);

    auto& parent = world.CreateObject("army").GetTransform();
    Engine::GameObject* first = TemplateHelper::Clone(soldier, &parent);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->ActiveInHierarchy());
    EXPECT_EQ(first->GetTransform().Parent(), &parent);
    EXPECT_EQ(Soldier::wakes, 3) << "taken from the pool";

    // Spoils position and scale, so that the checks after the next Clone prove a reset.
    first->GetTransform().SetLocalPosition({9, 9, 9});
    first->GetTransform().SetLocalScale({2, 2, 2});
    TemplateHelper::Destroy(*first);
    EXPECT_FALSE(first->ActiveSelf());
    // An ordinary Destroy takes effect at the end of the frame, so a whole step must pass before
    // the free count proves that the object survived.
    world.Step(0.02);
    EXPECT_EQ(pool->FreeCount(), 3u) << "given back, not destroyed at the end of the frame";
    // A duplicate entry would raise the count to 4 and later hand the same object to two callers.
    TemplateHelper::Destroy(*first);  // a second give-back changes nothing
    EXPECT_EQ(pool->FreeCount(), 3u);

    // Cloning without a parent must also detach the instance from "army", where its first use had
    // put it.
    Engine::GameObject* again = TemplateHelper::Clone(soldier);
    EXPECT_EQ(again, first) << "the instance given back last comes out first";
    EXPECT_EQ(again->GetTransform().Parent(), nullptr);
    EXPECT_TRUE(Engine::Approximately(again->GetTransform().LocalPosition(), {1, 2, 3}))
        << "a reused instance comes back in the template's pose";
    EXPECT_TRUE(Engine::Approximately(again->GetTransform().LocalScale(), {1, 1, 1}));

    // With `again` in use two copies are free. The three clones take those two and build one more,
    // so the wakes go from 3 to 4.
    for (int i = 0; i < 3; ++i)
        TemplateHelper::Clone(soldier);
    EXPECT_EQ(Soldier::wakes, 4) << "a new copy only once the pool is empty";
    // The typed Clone returns the component on the copy, or null when the template has none of
    // that type; this one carries only a Soldier and an Image.
    EXPECT_NE(TemplateHelper::Clone<Soldier>(soldier), nullptr);
    EXPECT_EQ(TemplateHelper::Clone<Engine::Button>(soldier), nullptr);
}

TEST_F(TemplateHelperTest, CloneVariantsAndObjectsFromNoPool) {
    // No SetUpTemplate came first: Clone works without prewarming, and Destroy still keeps the
    // copy, as the same pointer coming back below shows.
    Engine::GameObject* moved = TemplateHelper::Clone(soldier);
    moved->GetTransform().SetPosition({-5, 0, 0});
    moved->GetComponent<Engine::Image>()->sprite = "soldier_dead";
    TemplateHelper::Destroy(*moved);

    Engine::GameObject* posed = TemplateHelper::CloneTransform(soldier);
    ASSERT_EQ(posed, moved);
    EXPECT_TRUE(Engine::Approximately(posed->GetTransform().Position(), {1, 2, 3}));
    EXPECT_NEAR(posed->GetTransform().EulerAngles().y, 45, 1e-3);
    TemplateHelper::Destroy(*posed);
    // The sprite was changed to "soldier_dead" before the first give-back, so this variant has to
    // put the template's own sprite back on the reused copy.
    Engine::GameObject* drawn = TemplateHelper::CloneRenderer(soldier);
    ASSERT_EQ(drawn, moved);
    EXPECT_EQ(drawn->GetComponent<Engine::Image>()->sprite, "soldier_blue") << "the template's sprite";

    Engine::GameObject& loose = world.CreateObject("loose");
    TemplateHelper::Destroy(loose);  // not from a pool: destroyed as usual
    world.Step(0.02);
    // The one object left is the pooled soldier; "loose" is gone after the step.
    EXPECT_EQ(world.ObjectCount(), 1u);

    Engine::Log::SetFilter(Engine::LogType::Log);
    // With the ring emptied, whatever is found below was logged by the calls on the empty
    // template.
    Engine::Log::ClearRing();
    // A template without name or builder is reported and refused: no pool is made, Clone returns
    // null, and the message is a plain log entry, not an error.
    const Engine::Template none;
    TemplateHelper::SetUpTemplate(none, 2);
    EXPECT_EQ(TemplateHelper::Clone(none), nullptr);
    EXPECT_EQ(TemplateHelper::FindPool(none), nullptr);
    ASSERT_FALSE(Engine::Log::Ring().empty());
    EXPECT_EQ(Engine::Log::Ring().back().message, "Template is missing");
    EXPECT_EQ(Engine::Log::Ring().back().type, Engine::LogType::Log);
}

// Uses a pool of its own instead of the helper's. A pool keeps references to objects the world
// owns, so it must notice when the world has destroyed them.
TEST_F(TemplateHelperTest, InstancesTheSceneDestroyedAreDroppedFromThePool) {
    Qarn::InstancePool pool(soldier);
    pool.Prewarm(2);
    Engine::GameObject& used = pool.Spawn();
    world.LoadScene([] {});  // the scene load destroys every instance, waiting or not
    // One copy was waiting and one was in use; neither may be counted or handed out any more.
    EXPECT_EQ(pool.FreeCount(), 0u);
    // Recycle refuses an object the pool did not create and says so by returning false.
    EXPECT_FALSE(pool.Recycle(world.CreateObject("stranger")));
    Engine::GameObject& fresh = pool.Spawn();
    EXPECT_NE(&fresh, &used);
    EXPECT_TRUE(fresh.ActiveInHierarchy());
}

// ---- the event button --------------------------------------------------------------------------------

class EventRecorder final : public Engine::Component, public Qarn::IEventListener {
public:
    std::vector<std::string> events;
    bool IsActive() override { return IsActiveAndEnabled(); }
    // The name arrives as a view, so it is copied into a string that stays valid after the call.
    // Events raised by the button carry no sender.
    void OnEventRaise(std::string_view gameEvent, const Qarn::EventParam& param) override {
        events.emplace_back(gameEvent);
        EXPECT_TRUE(param.sender.IsNone());
    }
};

// SetEvent may be called again at any time: it swaps the name and leaves the click listener alone.
// A listener added per call would raise two events for each click.
TEST(CommonButton, SetEventTwiceLeavesOneListenerRaisingTheSecondName) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::World world;
    EventRecorder* recorder = nullptr;
    Qarn::CommonButton* common = nullptr;
    Engine::Button* button = nullptr;
    world.LoadScene([&] {
        auto& bus = world.CreateObject("bus");
        bus.AddComponent<Qarn::EventController>();
        recorder = &world.CreateObject("recorder", &bus.GetTransform()).AddComponent<EventRecorder>();
        auto& object = world.CreateObject("play button");
        button = &object.AddComponent<Engine::Button>();
        common = &object.AddComponent<Qarn::CommonButton>();
    });
    // CommonButton finds the Button on its own object; the bare object at the end has none and
    // gets null.
    EXPECT_EQ(common->button(), button);
    common->SetEvent("Game.PLAY");
    common->SetEvent("Game.REPLAY");
    EXPECT_EQ(button->onClick.ListenerCount(), 1u);
    button->onClick.Invoke();
    button->onClick.Invoke();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"Game.REPLAY", "Game.REPLAY"}));
    EXPECT_EQ(common->EventName(), "Game.REPLAY");

    // Only the component goes; the Button and its listener stay, so the click still reaches the
    // listener and must not touch the destroyed component.
    world.DestroyImmediate(*common);
    button->onClick.Invoke();  // the listener outlives the component and does nothing
    EXPECT_EQ(recorder->events.size(), 2u);

    auto& bare = world.CreateObject("no button").AddComponent<Qarn::CommonButton>();
    EXPECT_EQ(bare.button(), nullptr);
    // Without a Button there is nothing to listen to, yet the name is stored.
    bare.SetEvent("Game.NOTHING");
    EXPECT_EQ(bare.EventName(), "Game.NOTHING");
    Engine::Log::SetConsoleEnabled(true);
}

// ---- textures from the packaged resources ------------------------------------------------------------

class LoadResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        // Not from __FILE__: a compiler cache that rewrites paths to relative ones makes it relative to
        // the build folder, which the test does not run in.
        const auto root = std::filesystem::path(ARMYBATTLE_ASSETS_DIR) / "resources";
        // Must be set before a loader is asked for anything, as resource paths are resolved
        // against this folder.
        Engine::Settings::Set("resources.dir", root.lexically_normal().string());
    }
    void TearDown() override {
        // Settings are shared by the whole process, so the folder must not stay set for later
        // tests.
        Engine::Settings::Clear();
        Engine::Log::SetConsoleEnabled(true);
    }
};

TEST_F(LoadResourceTest, ByteResourcesAreDecodedIntoTexturesOfTheImageSize) {
    Qarn::BinaryLoadResource loader;
    auto png = loader.LoadTexture2D("sprites/grid_png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width, 6);
    EXPECT_EQ(png->height, 4);
    // Four bytes per pixel, red, green, blue and alpha: 6 * 4 * 4 = 96.
    ASSERT_EQ(png->pixels.size(), 6u * 4 * 4);
    // Rows from the top: red on top with a half-transparent first pixel, green at the bottom.
    EXPECT_EQ(std::vector<int>(png->pixels.begin(), png->pixels.begin() + 4),
              (std::vector<int>{255, 0, 0, 128}));
    // Byte offset of the first pixel in the last row: three full rows of six pixels at four bytes
    // each, 72.
    const std::size_t bottom = (3 * 6) * 4;
    EXPECT_EQ(std::vector<int>(png->pixels.begin() + bottom, png->pixels.begin() + bottom + 4),
              (std::vector<int>{0, 255, 0, 255}));

    auto jpeg = loader.LoadTexture2D("sprites/coin_jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->width, 8);
    EXPECT_EQ(jpeg->height, 5);
    // JPEG is lossy, so colours may be off by a few steps. It has no alpha channel, so alpha is
    // filled in as exactly 255.
    EXPECT_NEAR(jpeg->pixels[0], 255, 4);
    EXPECT_NEAR(jpeg->pixels[1], 128, 4);
    EXPECT_EQ(jpeg->pixels[3], 255);

    // Each of these gives null: an empty path, bytes that are no image, a missing name, a name
    // that only the other loader serves, a path that leaves the folder even though it leads back
    // in, and an absolute path.
    for (const char* path : {"", "sprites/notes", "sprites/missing", "sprites/grid",
                             "../resources/sprites/grid_png", "/etc/passwd"})
        EXPECT_EQ(loader.LoadTexture2D(path), nullptr) << '"' << path << '"';
}

// The two loaders do not share names: "sprites/grid" loads here and fails in the byte loader,
// "sprites/grid_png" the other way round.
TEST_F(LoadResourceTest, TextureResourcesAreThePackagedImages) {
    Qarn::EngineLoadResource loader;
    auto png = loader.LoadTexture2D("sprites/grid");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width, 6);
    EXPECT_EQ(png->name, "sprites/grid");
    auto jpeg = loader.LoadTexture2D("sprites/coin");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->height, 5);
    for (const char* path : {"", "sprites/grid_png", "sprites/notes", "sprites", "sprites/../../game_tuning"})
        EXPECT_EQ(loader.LoadTexture2D(path), nullptr) << '"' << path << '"';
    // Proves that the notes resource exists, so the null textures above come from its content and
    // not from a missing file.
    EXPECT_EQ(Qarn::PackagedResources::LoadBytes("sprites/notes").value().size(), 13u);
}

}  // namespace

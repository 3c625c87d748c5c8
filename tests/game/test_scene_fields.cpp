// The game controller names a scene field its builder left unset, at creation, instead of failing later
// on the missing reference (the engine reports the exception and the controller does not wake).

#include "tests/support/GameSceneFixture.h"

namespace GameTest {
namespace {

class SceneFieldsTest : public GameSceneTest {
protected:
    /// Builds the game scene with `unset` applied to the controller before it wakes; the exceptions the
    /// engine reported, one a line.
    std::string LoadWithout(const std::function<void(ArmyBattle::GameController&)>& unset) {
        Engine::Log::ClearRing();
        host.emplace();
        host->LoadScene([&] {
            scene = ArmyBattle::BuildGameScene(
                {.tuning = TestTuning(), .servicesConfig = servicesConfig, .persistPlayerData = false});
            unset(*scene.gameController);
        });
        std::string reported;
        for (const auto& line : Engine::Log::Ring())
            if (line.type == Engine::LogType::Exception)
                reported += line.message + "\n";
        return reported;
    }
};

TEST_F(SceneFieldsTest, AMissingReferenceIsNamedAtCreation) {
    const struct {
        const char* field;
        std::function<void(ArmyBattle::GameController&)> unset;
    } cases[] = {
        {"buttonFight", [](auto& game) { game.buttonFight = nullptr; }},
        {"textLevel", [](auto& game) { game.textLevel = nullptr; }},
        {"enemyGroup", [](auto& game) { game.enemyGroup.pop_back(); }},
        {"unitTemplate", [](auto& game) { game.unitTemplate = {}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_NE(LoadWithout(c.unset).find(std::string("scene field ") + c.field), std::string::npos);
        scene = {};
        host.reset();
    }
    EXPECT_EQ(LoadWithout([](auto&) {}), "");  // the builder sets every one
}

}  // namespace
}  // namespace GameTest

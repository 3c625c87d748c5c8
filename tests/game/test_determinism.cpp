// A seeded battle replayed in a fresh scene gives the same outcome and leaves every unit the same.

#include <bit>
#include <cstring>
#include <string>

#include "platform/world/Renderer.h"
#include "tests/support/GameSceneFixture.h"

namespace GameTest {
namespace {

// Reduces a whole battle to one Outcome, so that two runs can be compared by a few numbers. Battle
// seeds the shared random generator, loads a fresh scene, fights to the game over and folds the
// result and each melee unit's final state into a digest. The digest depends on the order of the
// Mix calls and on the order in which units are found.
class DeterminismTest : public GameSceneTest {
protected:
    struct Outcome {
        std::uint64_t digest = 0;
        bool win = false;
        int dead = 0;
        int frames = 0;
    };

    // Each byte is xored in before the multiplication, so the same bytes in another order give
    // another hash. The unsigned product wraps, which is well defined.
    static void Mix(std::uint64_t& hash, const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    // Hashes the raw bytes of the value, so use it for types without padding or pointers, whose
    // bytes could differ between equal runs.
    template <class T>
    static void Mix(std::uint64_t& hash, const T& value) {
        Mix(hash, &value, sizeof(value));
    }

    Outcome Battle(std::uint64_t seed) {
        // Comes before Load, so that random draws made while the scene is built repeat too.
        Engine::Random::InitState(seed);
        Qarn::PlayerSecret record;
        record.money = 0;
        record.currentUnitCount = 40;
        ArmyBattle::GameTuning tuning = TestTuning();
        tuning.values.StartNumberEnemy = 45;
        tuning.values.EnemyEachLevel = 0;
        Load(record, tuning);
        SetNeedle(69);  // p = 0.3, "Great"
        // Stops the needle, so the strength set above is the one the fight gets.
        Game().strengthBar->barSpeed = 0;
        Game().OnClickFight();
        Outcome outcome;
        // Gives up after 7200 frames, which the test reports as a battle that did not end.
        while (Game().currentGameState != ArmyBattle::GameState::GameOver && outcome.frames < 60 * 120) {
            host->Frame();
            ++outcome.frames;
        }
        outcome.win = Game().gameOverWin->ActiveSelf();
        std::uint64_t hash = 14695981039346656037ull;
        Mix(hash, outcome.win);
        Mix(hash, Game().currentLevelMoney);
        Mix(hash, outcome.frames);
        // `true` includes inactive objects, so units hidden after their death still count.
        for (ArmyBattle::CharacterMelee* unit : Engine::FindObjectsOfType<ArmyBattle::CharacterMelee>(true)) {
            Engine::Vector3 position = unit->GetTransform().Position();
            Mix(hash, position.x);
            Mix(hash, position.y);
            Mix(hash, position.z);
            Mix(hash, unit->hitPoint);
            Mix(hash, unit->isEnemy);
            Mix(hash, unit->IsBigUnit());
            Engine::Color color = unit->skinnedMeshRenderer->material.color;
            Mix(hash, color);
            outcome.dead += unit->IsAlive() ? 0 : 1;
        }
        outcome.digest = hash;
        return outcome;
    }
};

TEST_F(DeterminismTest, ASeededBattleReplaysExactly) {
    Outcome first = Battle(99);
    Outcome second = Battle(99);
    RecordProperty("digest", std::to_string(first.digest));  // compared across changes (--gtest_output=xml)
    ASSERT_LT(first.frames, 60 * 120) << "the battle did not end";
    EXPECT_GT(first.dead, 40);  // a real fight took place
    EXPECT_EQ(first.digest, second.digest);
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.win, second.win);

    Outcome other = Battle(100);
    EXPECT_NE(first.digest, other.digest);  // the seed does reach the battle
}

}  // namespace
}  // namespace GameTest

// Combat units in a small headless world: damage per frame, big units, speed, contacts and death.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/CharacterMelee.h"
#include "game/CharacterRange.h"
#include "game/GameController.h"
#include "game/GameScene.h"
#include "game/HeathBar.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/world/Animator.h"
#include "platform/world/Collider.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/ParticleEffect.h"
#include "platform/world/Renderer.h"

namespace GameTest {
namespace {

using ArmyBattle::BaseCharacter;
using ArmyBattle::CharacterMelee;

// Puts melee and range units into a small headless world and checks what each frame of fighting
// does to them. SetUp builds a host with ground, camera and an inactive GameController whose army
// lists the units share. A test spawns units, runs a first frame, releases them with StartFight
// and then steps frames until a contact, a hit or a death can be read from the units' public
// fields. Hold takes the place of the plain first frame where bodies have to stay in touch.
// Several tests call SetUp again to start over in an empty world.
class UnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        // The fixed seed makes the draws from Engine::Random repeat from run to run.
        Engine::Random::InitState(7);
        // Destroys the host of an earlier SetUp call before building the new one, so units spawned
        // in a previous pass must not be used after this.
        host.emplace();
        host->LoadScene([&] {
            ArmyBattle::CreateBattleGround();
            Engine::GameObject& camera = Engine::CreateObject("Main Camera");
            camera.SetTag("MainCamera");
            camera.GetTransform().SetPosition({0, 24.6f, -17.2f});
            camera.GetTransform().SetEulerAngles({55, 0, 0});
            camera.AddComponent<Engine::Camera>().SetOrthographicSize(7);
            // The army lists' holder; never woken, so it needs none of the scene's references.
            Engine::GameObject& holder = Engine::CreateObject("GameController");
            // Has to come before the component is added, or the controller would join an active
            // object and be woken with its references unset.
            holder.SetActive(false);
            lists = &holder.AddComponent<ArmyBattle::GameController>();
        });
    }

    /// A unit of either army at `position`, in its army's list and bound to the list holder.
    CharacterMelee& Spawn(bool enemy, Engine::Vector3 position, bool big = false) {
        Engine::GameObject& copy = unitTemplate.Instantiate();
        copy.GetTransform().SetPosition(position);
        auto& unit = *copy.GetComponent<CharacterMelee>();
        unit.isEnemy = enemy;
        unit.SetIsBigUnit(big);
        unit.gameController = lists;
        (enemy ? lists->listEnemy : lists->listAlly).emplace_back(&unit);
        // Every spawned unit is entered twice: in the list of its own army and in this one, which
        // holds both sides.
        lists->listUnit.emplace_back(&unit);
        return unit;
    }
    /// Runs the units' first frame, then stops their walking so that touching bodies stay touching.
    void Hold(std::initializer_list<CharacterMelee*> units) {
        host->Frame();
        for (CharacterMelee* unit : units)
            unit->navigationAgent->SetEnabled(false);
    }
    // Tests the condition before each frame and once more after the last, so a condition that
    // already holds costs no frame and one met by the final frame still counts. The default of 120
    // frames is about two seconds, as 31 frames are half a second in these tests.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 120) {
        for (int i = 0; i < maxFrames && !condition(); ++i)
            host->Frame();
        return condition();
    }

    std::optional<Engine::HeadlessHost> host;
    ArmyBattle::GameController* lists = nullptr;
    // Built once for each test, ahead of SetUp and so before a host exists; it survives repeated
    // SetUp calls and serves every world they create.
    Engine::Template unitTemplate = ArmyBattle::MakeUnitTemplate();
};

TEST_F(UnitTest, ThePlayersDamageFactorFollowsTheMeterAndEnemiesHitAtOne) {
    // The factor falls as the meter value rises: a release at 0 hits about 3.5 times as hard as
    // one at 1 (1.9816 against 0.5738).
    EXPECT_NEAR(BaseCharacter::StrengthFactor(0), 1.9816f, 1e-4);
    EXPECT_NEAR(BaseCharacter::StrengthFactor(0.5f), 0.8306f, 1e-4);
    EXPECT_NEAR(BaseCharacter::StrengthFactor(1), 0.5738f, 1e-4);

    CharacterMelee& ally = Spawn(false, {0, 0, 0});
    CharacterMelee& enemy = Spawn(true, {0, 0, 0.3f});
    Hold({&ally, &enemy});
    ally.StartFight(0, 0.1f);
    enemy.StartFight(0, 0.1f);
    EXPECT_EQ(ally.hitPoint, 10.0f);
    ASSERT_TRUE(RunUntil([&] { return enemy.hitPoint < 10; }));
    // The baseline is taken after the first damage has landed, so the frames spent waiting for the
    // contact do not enter the sums.
    float allyBefore = ally.hitPoint, enemyBefore = enemy.hitPoint;
    host->RunFrames(5);
    // Five frames at 0.1 times 1.9816 cost the enemy about 0.99 points, while the ally loses 0.5
    // because the enemy's hits carry no meter factor.
    EXPECT_NEAR(enemyBefore - enemy.hitPoint, 5 * 0.1f * 1.9816f, 1e-3);  // about 0.198 a frame
    EXPECT_NEAR(allyBefore - ally.hitPoint, 5 * 0.1f, 1e-3);
    EXPECT_FLOAT_EQ(enemy.heathBar->Percentage(), enemy.hitPoint / enemy.maxHitPoint);
}

TEST_F(UnitTest, ABigUnitHitsEveryTouchingEnemyAndANormalOneHitsOne) {
    for (bool big : {true, false}) {
        // Replaces the world for each pass, so the normal unit does not meet the enemies already
        // hurt by the big one.
        SetUp();
        CharacterMelee& ally = Spawn(false, {0, 0, 0}, big);
        CharacterMelee& a = Spawn(true, {0.4f, 0, 0});
        CharacterMelee& b = Spawn(true, {-0.4f, 0, 0});
        CharacterMelee& c = Spawn(true, {0, 0, 0.4f});
        Hold({&ally, &a, &b, &c});
        ally.StartFight(1, 0.1f);
        for (CharacterMelee* enemy : {&a, &b, &c})
            enemy->StartFight(1, 0);  // enemies that deal no damage
        EXPECT_EQ(ally.hitPoint, big ? 50.0f : 10.0f);
        // All three contacts are awaited for the normal unit too: it registers every touching
        // enemy and differs only in how many it hits.
        ASSERT_TRUE(RunUntil([&] { return ally.listCloseEnemy.size() == 3; }));
        float before[3] = {a.hitPoint, b.hitPoint, c.hitPoint};
        host->Frame();
        // At meter 1 a hit is 0.1 times 0.5738, about 0.057; the big unit deals that to each
        // enemy, about 0.172 in total.
        const float d = 0.1f * BaseCharacter::StrengthFactor(1);
        float lost[3] = {before[0] - a.hitPoint, before[1] - b.hitPoint, before[2] - c.hitPoint};
        if (big) {
            for (float loss : lost)
                EXPECT_NEAR(loss, d, 1e-5);
        } else {
            // The sum shows that just one hit was dealt, and the count below that it fell on a
            // single enemy instead of being shared among the three.
            EXPECT_NEAR(lost[0] + lost[1] + lost[2], d, 1e-5);
            EXPECT_EQ((lost[0] > 0) + (lost[1] > 0) + (lost[2] > 0), 1);
        }
    }
}

TEST_F(UnitTest, ABigUnitPlaysTheBigHitEffectAndANormalOneAnOrdinaryOne) {
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big" : "normal");
        SetUp();
        CharacterMelee& ally = Spawn(false, {0, 0, 0}, big);
        CharacterMelee& enemy = Spawn(true, {0.4f, 0, 0});
        ASSERT_FALSE(ally.hitFx.empty());
        ASSERT_FALSE(ally.hitFxBig.empty());
        Hold({&ally, &enemy});
        // With zero damage neither unit can die before the effects are looked at.
        ally.StartFight(1, 0);  // nobody deals damage
        enemy.StartFight(1, 0);
        ASSERT_TRUE(RunUntil([&] { return !ally.listCloseEnemy.empty(); }));
        host->RunFrames(31);  // half a second after the contact
        // One playing effect out of the list is enough, so the test does not depend on which one
        // was picked.
        bool ordinary = false;
        for (const Engine::ParticleEffect* effect : ally.hitFx)
            ordinary |= effect->IsPlaying();
        bool bigEffect = false;
        for (const Engine::ParticleEffect* effect : ally.hitFxBig)
            bigEffect |= effect->IsPlaying();
        EXPECT_EQ(bigEffect, big);
        EXPECT_EQ(ordinary, !big);
    }
}

TEST_F(UnitTest, SpeedFollowsTheDistanceAndDropsToOneInContact) {
    // Distance to the enemy and the speed expected for it: 10 units give 4.0, 4 units give 3.2 and
    // 2 units give 2.5.
    for (auto [distance, speed] : {std::pair{10.0f, 4.0f}, {4.0f, 3.2f}, {2.0f, 2.5f}}) {
        SetUp();
        CharacterMelee& ally = Spawn(false, {0, 0, -5});
        Spawn(true, {0, 0, -5 + distance});  // not released: it stands still
        host->Frame();
        ally.StartFight(0, 0.1f);
        host->Frame();
        EXPECT_NEAR(ally.navigationAgent->Speed(), speed, 1e-4) << distance << " units away";
        EXPECT_TRUE(ally.currentMoveTarget);
    }
    SetUp();
    CharacterMelee& ally = Spawn(false, {0, 0, 0});
    CharacterMelee& enemy = Spawn(true, {0, 0, 0.3f});
    // A plain frame instead of Hold, because the speed is read from the navigation agent, which
    // stays enabled here.
    host->Frame();
    // Damage is kept tiny so both survive the wait: even at the factor 1.9816, 10 points last
    // about 500 frames, well beyond the 120 that RunUntil allows.
    ally.StartFight(0, 0.01f);
    enemy.StartFight(0, 0.01f);
    ASSERT_TRUE(RunUntil([&] { return !ally.listCloseEnemy.empty(); }));
    // Speed and animator value are read one frame after the contact was registered.
    host->Frame();
    EXPECT_EQ(ally.navigationAgent->Speed(), 1.0f);
    EXPECT_EQ(ally.GetAnimator()->GetInteger(BaseCharacter::ID_CLOSE_ENEMIES), 1);
}

TEST_F(UnitTest, ContactsCountOnlyAfterReleaseAndOnlyAcrossArmies) {
    CharacterMelee& ally = Spawn(false, {0, 0, 0});
    CharacterMelee& enemy = Spawn(true, {0, 0, 0.3f});
    CharacterMelee& friendOfAlly = Spawn(false, {0.3f, 0, 0});
    Hold({&ally, &enemy, &friendOfAlly});
    host->RunFrames(5);
    EXPECT_TRUE(ally.listCloseEnemy.empty());  // touching, but nobody was alive yet
    EXPECT_TRUE(enemy.listCloseEnemy.empty());

    // The second world releases both units but puts them in the same army, which leaves the army
    // as the only reason for the missing contact.
    SetUp();
    CharacterMelee& first = Spawn(false, {0, 0, 0});
    CharacterMelee& second = Spawn(false, {0.3f, 0, 0});
    Hold({&first, &second});
    first.StartFight(0, 0.1f);
    second.StartFight(0, 0.1f);
    host->RunFrames(5);
    EXPECT_TRUE(first.listCloseEnemy.empty());
    EXPECT_TRUE(second.listCloseEnemy.empty());
    EXPECT_EQ(first.hitPoint, 10.0f);
}

TEST_F(UnitTest, DeathStopsDarkensReportsOnceAndTurnsFlatASecondLater) {
    CharacterMelee& enemy = Spawn(true, {0, 0, 0});
    host->Frame();
    EXPECT_EQ(enemy.skinnedMeshRenderer->material.color, Engine::Color::Red());
    enemy.StartFight(0, 0.1f);
    int deaths = 0;
    enemy.onDead = [&] { ++deaths; };
    // 10 points less 4 leave 6, and the second blow takes exactly those 6: reaching zero is
    // already death.
    enemy.TakeDamage(4);
    EXPECT_TRUE(enemy.IsAlive());
    enemy.TakeDamage(6);
    EXPECT_FALSE(enemy.IsAlive());
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(enemy.navigationAgent->Enabled());
    EXPECT_FALSE(enemy.capsuleCollider->Enabled());
    // Half of the red the enemy wore while alive, with full opacity.
    EXPECT_TRUE(Engine::ApproximatelyEqual(enemy.skinnedMeshRenderer->material.color, {0.5f, 0, 0, 1}));
    Engine::Animator& animator = *enemy.GetAnimator();
    EXPECT_TRUE(animator.GetBool(BaseCharacter::ID_IS_DEAD));
    EXPECT_EQ(animator.Pose(), Engine::AnimatorPose::Dead);
    // Only the range 0 to 3 is checked, so the test holds whichever style is chosen.
    EXPECT_GE(animator.GetInteger(BaseCharacter::ID_DEAD_STYLE), 0);
    EXPECT_LE(animator.GetInteger(BaseCharacter::ID_DEAD_STYLE), 3);
    EXPECT_FLOAT_EQ(enemy.heathBar->Percentage(), 0);

    // 55 frames stop just short of a second and the 10 after them pass it, which brackets the
    // moment the material changes.
    host->RunFrames(55);
    EXPECT_EQ(enemy.skinnedMeshRenderer->material.shader, "Standard");
    host->RunFrames(10);
    EXPECT_EQ(enemy.skinnedMeshRenderer->material.shader, "Unlit/Color");
    EXPECT_TRUE(Engine::ApproximatelyEqual(enemy.skinnedMeshRenderer->material.color, {0.5f, 0, 0, 0.1f}));
}

TEST_F(UnitTest, APointerPressSteersOnlyAUnitWithoutATarget) {
    CharacterMelee& ally = Spawn(false, {0, 0, 0});
    host->Frame();
    ally.StartFight(0, 0.1f);
    host->Frame();
    // Projects the ground point (2, 0, 3) to the screen, so a press there should come back as that
    // same destination.
    Engine::Vector3 screen = Engine::Camera::Main()->WorldToScreenPoint({2, 0, 3});
    host->PressPointer({screen.x, screen.y});
    host->Frame();
    EXPECT_NEAR(ally.navigationAgent->Destination().x, 2, 1e-3);
    EXPECT_NEAR(ally.navigationAgent->Destination().z, 3, 1e-3);

    // The enemy arrives only now, so the first press was made without a target and the second, at
    // the same spot, with one.
    CharacterMelee& enemy = Spawn(true, {-3, 0, 5});
    host->ReleasePointer({screen.x, screen.y});
    host->Frame();
    host->PressPointer({screen.x, screen.y});
    host->Frame();
    EXPECT_EQ(ally.currentMoveTarget.Get(), &enemy);
    EXPECT_TRUE(Engine::Approximately(ally.navigationAgent->Destination(), enemy.GetTransform().Position()));
}

TEST_F(UnitTest, ARangeUnitHitsOneTouchingEnemyEvenWhenBig) {
    Engine::GameObject& object = Engine::CreateObject("Ranger");
    // Assembled by hand, as the template yields melee units: collider, agent and one hit effect
    // are added here, and the ranger is in none of the army lists.
    auto& ranger = object.AddComponent<ArmyBattle::CharacterRange>();
    object.AddComponent<Engine::CapsuleCollider>().radius = 0.8f;
    object.AddComponent<Engine::NavMeshAgent>();
    Engine::GameObject& fx = Engine::CreateObject("HitFx", &object.GetTransform());
    ranger.hitFx.push_back(&fx.AddComponent<Engine::ParticleEffect>());
    // Starts inactive so that the check at the end can show the hit switched the object on.
    fx.SetActive(false);
    ranger.SetIsBigUnit(true);
    ranger.gameController = lists;
    CharacterMelee& a = Spawn(true, {0.4f, 0, 0});
    CharacterMelee& b = Spawn(true, {-0.4f, 0, 0});
    host->Frame();
    // Does by hand what Hold does, since Hold accepts melee units only.
    ranger.navigationAgent->SetEnabled(false);
    a.navigationAgent->SetEnabled(false);
    b.navigationAgent->SetEnabled(false);
    ranger.StartFight(0, 0.1f);
    a.StartFight(0, 0);
    b.StartFight(0, 0);
    ASSERT_TRUE(RunUntil([&] { return ranger.listCloseEnemy.size() == 2; }));
    float before = a.hitPoint + b.hitPoint;
    host->Frame();
    // Both enemies together lose one hit of about 0.198, although the ranger is big and touches
    // two.
    EXPECT_NEAR(before - (a.hitPoint + b.hitPoint), 0.1f * BaseCharacter::StrengthFactor(0), 1e-5);
    host->RunFrames(31);  // half a second after the contact its own hit effect plays
    EXPECT_TRUE(fx.ActiveSelf());
    EXPECT_TRUE(ranger.hitFx[0]->IsPlaying());
}

}  // namespace
}  // namespace GameTest

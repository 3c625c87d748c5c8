// The battle camera: resting framing before the fight, following the living units during and after it.

#include <gtest/gtest.h>

#include <optional>

#include "game/CameraController.h"
#include "game/CharacterMelee.h"
#include "game/GameController.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessHost.h"

namespace GameTest {
namespace {

using ArmyBattle::GameState;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        host.emplace();
        host->LoadScene([&] {
            Engine::GameObject& cameraObject = Engine::CreateObject("Main Camera");
            cameraObject.GetTransform().SetPosition({0, 20, -15});
            camera = &cameraObject.AddComponent<Engine::Camera>();
            camera->SetOrthographicSize(8);
            Engine::GameObject& holder = Engine::CreateObject("GameController");
            holder.SetActive(false);  // only its lists and state are read
            game = &holder.AddComponent<ArmyBattle::GameController>();
            controller =
                &Engine::CreateObject("CameraController").AddComponent<ArmyBattle::CameraController>();
            controller->mainCam = camera;
            controller->mainCamOffset = {0, 20, -15};
            controller->minZoom = 4;
            controller->maxZoom = 20;
        });
    }
    /// A bare unit (no body, no agent) standing at `position` in the living-unit list.
    void AddUnit(Engine::Vector3 position) {
        Engine::GameObject& object = Engine::CreateObject("Unit");
        object.GetTransform().SetPosition(position);
        game->listUnit.emplace_back(&object.AddComponent<ArmyBattle::CharacterMelee>());
    }
    Engine::Vector3 CameraPosition() const { return camera->GetTransform().Position(); }

    std::optional<Engine::HeadlessHost> host;
    Engine::Camera* camera = nullptr;
    ArmyBattle::GameController* game = nullptr;
    ArmyBattle::CameraController* controller = nullptr;
};

TEST_F(CameraTest, ItRestsWhereTheSceneLoadedItUntilTheFight) {
    EXPECT_TRUE(Engine::Approximately(controller->originalPosition, {0, 20, -15}));
    EXPECT_EQ(controller->originalZoom, 8);
    AddUnit({3, 0, 4});
    // Knocked off its rest, it goes back there before the fight, wherever the units stand ...
    camera->GetTransform().SetPosition({6, 20, -9});
    camera->SetOrthographicSize(12);
    for (GameState state : {GameState::Init, GameState::PrepareToFight}) {
        game->currentGameState = state;
        host->RunFrames(600);
        EXPECT_LT(Engine::Distance(CameraPosition(), {0, 20, -15}), 1e-3);
        EXPECT_NEAR(camera->OrthographicSize(), 8, 1e-3);
    }
    // ... and leaves it only when the fight begins.
    game->currentGameState = GameState::Fighting;
    host->RunFrames(30);
    EXPECT_GT(Engine::Distance(CameraPosition(), {0, 20, -15}), 0.5f);
}

TEST_F(CameraTest, ASingleUnitIsCentredAndZoomedTowardsTheSmallestSize) {
    AddUnit({3, 0, 4});
    game->currentGameState = GameState::Fighting;
    host->Frame();
    // The size covers the frame's share (1/60) of the gap each frame.
    EXPECT_NEAR(camera->OrthographicSize(), 8 + (4 - 8) / 60.0f, 1e-4);
    host->RunFrames(600);
    EXPECT_NEAR(camera->OrthographicSize(), 4, 1e-3);
    EXPECT_LT(Engine::Distance(CameraPosition(), {3, 20, -11}), 1e-3);
}

TEST_F(CameraTest, AWideArmyZoomsOutToTheLargestSizeAndNextEasesBack) {
    AddUnit({-15, 0, 0});
    AddUnit({15, 0, 10});
    game->currentGameState = GameState::GameOver;
    host->RunFrames(600);
    EXPECT_NEAR(camera->OrthographicSize(), 20, 1e-3);
    EXPECT_LT(Engine::Distance(CameraPosition(), {0, 20, -10}), 1e-3);

    game->currentGameState = GameState::Init;
    host->RunFrames(30);  // half way through the smoothing time: on its way, not yet there
    float halfway = Engine::Distance(CameraPosition(), {0, 20, -15});
    EXPECT_GT(halfway, 0.05f);
    EXPECT_LT(halfway, 5.0f);
    host->RunFrames(600);
    EXPECT_LT(Engine::Distance(CameraPosition(), {0, 20, -15}), 1e-3);
    EXPECT_NEAR(camera->OrthographicSize(), 8, 1e-3);
}

TEST_F(CameraTest, WithNoUnitNothingMoves) {
    AddUnit({5, 0, 5});
    game->currentGameState = GameState::Fighting;
    host->RunFrames(10);
    game->listUnit.clear();
    Engine::Vector3 position = CameraPosition();
    float size = camera->OrthographicSize();
    Engine::Vector3 velocity = controller->Velocity();
    host->RunFrames(10);
    EXPECT_EQ(CameraPosition(), position);
    EXPECT_EQ(camera->OrthographicSize(), size);
    EXPECT_EQ(controller->Velocity(), velocity);
}

}  // namespace
}  // namespace GameTest

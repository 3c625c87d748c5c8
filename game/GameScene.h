#pragma once
// Builds the whole game scene into the current world: the player-data controller, the event bus with
// the services controller and the game controller below it, the meter, the rating popup, the confetti,
// the coin popups and the camera, the unit template, the ally group and three enemy block origins
// facing each other over the ground, and the UI for a portrait phone screen (1080 x 1920 canvas).
//
//   ArmyBattle::GameSceneOptions options;
//   options.configDir = "assets";
//   host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(options); });
//
// The tuning asset (game_tuning.json) and the services configuration (services_config.json) are read
// from `configDir` unless given; a missing or broken file throws (TuningError, Qarn::ConfigError) with
// a message naming the file and the member.

#include <filesystem>
#include <optional>

#include "game/GameTuning.h"
#include "platform/core/Template.h"
#include "services/ServicesConfig.h"

namespace Engine {
class Camera;
class Canvas;
class GameObject;
}  // namespace Engine

namespace Qarn {
class EventController;
class ServicesController;
class DataController;
}  // namespace Qarn

namespace ArmyBattle {

class GameController;
class CameraController;

struct GameSceneOptions {
    std::filesystem::path configDir = "assets";
    std::optional<GameTuning> tuning;                    // instead of the tuning asset
    std::optional<Qarn::ServicesConfig> servicesConfig;  // instead of the services configuration asset
    /// False leaves the player-data controller out: the game plays on the record already in the data
    /// pool and nothing is loaded or saved (tests, benchmarks).
    bool persistPlayerData = true;
    /// False leaves the developer modules out: the module holder with the cheat panel, its log viewer,
    /// the frame-time overlay and the sheet downloader, and the game's cheat and A/B controllers.
    bool developerTools = true;
};

/// What the builder made, for hosts, bots and tests; owned by the scene.
struct GameScene {
    Qarn::DataController* dataController = nullptr;  // none without persistPlayerData
    Qarn::EventController* eventController = nullptr;
    Qarn::ServicesController* servicesController = nullptr;
    GameController* gameController = nullptr;
    CameraController* cameraController = nullptr;
    Engine::Camera* camera = nullptr;
    Engine::Canvas* canvas = nullptr;
    Engine::GameObject* bus = nullptr;  // the bus's object; controllers added below it join the bus
};

/// Creates every object of the game scene in the current world. Call it inside World::LoadScene.
GameScene BuildGameScene(const GameSceneOptions& options);

/// The unit template: a soldier with its body, animator, collider, navigation agent, health bar and
/// effects. Both armies are copies of it.
Engine::Template MakeUnitTemplate();

/// The holder of the developer modules (it survives scene loads) with the cheat panel, its log viewer,
/// the frame-time overlay (hidden) and the sheet downloader.
void BuildDeveloperModules();
/// The walkable ground of the battlefield (the navmesh is built from it), centred on the origin.
Engine::GameObject& CreateBattleGround();

}  // namespace ArmyBattle

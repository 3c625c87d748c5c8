#pragma once
// The headless bot: plays levels of a loaded game scene through the screen, as a player would. It taps
// the buttons' screen centres (buying soldiers while it can, the fight button at a moment of the
// meter's sweep it picks at random, the rewarded tripling whenever it is offered, then Next) and
// closes full-screen ads with their close button. It prints one line per level.
//
//   Engine::HeadlessHost host;
//   ArmyBattle::GameScene scene;
//   ArmyBattle::GameSceneOptions options;
//   options.configDir = dir;
//   host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(options); });
//   return ArmyBattle::RunHeadlessBot(host, scene, levels);
//
// Random choices come from the engine's generator, so a run is the same for the same seed. The window
// host can run it too (RunWindowBot): the same play, drawn and heard.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/GameScene.h"

namespace Engine {
class DesktopHost;
class HeadlessHost;
class Button;
}  // namespace Engine

namespace ArmyBattle {

/// One played level as the bot reports it.
struct BotLevelReport {
    int level = 0;   // displayed (one-based) level that was fought
    int allies = 0;  // army sizes when the fight began
    int enemies = 0;
    std::string rating;  // the rating word of the meter
    bool win = false;
    int purse = 0;  // the level's purse when Next was pressed (after any tripling)
    int coins = 0;  // the player's coins after Next paid the purse
};

/// "Level 3: army 12 vs 10, Great, win, purse 300, coins 420".
std::string FormatBotLine(const BotLevelReport& report);

/// What the bot needs of a host (app/HeadlessBot.cpp gives one for each host).
class BotHost;

class HeadlessBot {
public:
    /// Plays in `host`'s world, whose scene `scene` describes. Neither is owned.
    HeadlessBot(Engine::HeadlessHost& host, const GameScene& scene);
    /// The same in the window; with `realTime` each frame waits out its share of a second, so that a
    /// person can watch and listen.
    HeadlessBot(Engine::DesktopHost& host, const GameScene& scene, bool realTime);
    ~HeadlessBot();

    /// Plays one level from its set-up to the press of Next. None when the game did not answer within
    /// the frame budget (a stuck screen) or the application quit meanwhile.
    std::optional<BotLevelReport> PlayLevel();

    /// Whether the bot watches the rewarded ad that triples the purse (a player who never watches ads
    /// earns a third as much; balance runs compare both).
    bool takeRewardedTripling = true;
    /// Frames one level may take, set-up to Next (default: five minutes of game time).
    int maxFramesPerStep = 60 * 300;
    /// Frames the game runs on after the last level before the quit (the window: its sounds ring out).
    int ringOutFrames = 0;

    /// One frame of the host; false once it quit.
    bool Frame();

private:
    /// Whether the application quits (requested, or the host's quit path ran): the bot stops at once.
    bool Quitting() const;
    bool Tap(const Engine::Button& button);
    /// Runs frames until `condition` holds. False when the frame budget ran out or the application
    /// quits; the game is not read once it does.
    bool WaitFor(const std::function<bool()>& condition);
    void CloseFinishedAd();

    std::unique_ptr<BotHost> m_Adapter;
    BotHost& m_Host;
    GameScene m_Scene;
};

/// Plays `levels` levels, printing one line each to `out`, then leaves through the quit path (which
/// saves the player's progress). Returns the process exit code: 0, or 1 when a level got stuck.
int RunHeadlessBot(Engine::HeadlessHost& host, const GameScene& scene, int levels, std::FILE* out = stdout,
                   bool takeRewardedTripling = true);
/// The same in the window host (see the window's HeadlessBot constructor).
int RunWindowBot(Engine::DesktopHost& host, const GameScene& scene, int levels, bool realTime,
                 std::FILE* out = stdout);

/// Runs the loaded scene for `frames` frames (fewer if it quits), then leaves through the quit path.
/// Returns the frames run.
int RunHeadlessFrames(Engine::HeadlessHost& host, int frames);

}  // namespace ArmyBattle

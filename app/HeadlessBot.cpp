#include "app/HeadlessBot.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "game/EffectCoin.h"
#include "game/GameController.h"
#include "game/StrengthBar.h"
#include "persistence/PlayerSecret.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/sdk/FullScreenAdOverlay.h"
#include "platform/world/Button.h"
#include "platform/world/Widget.h"

namespace ArmyBattle {

// What the bot needs of a host; both hosts give it (the window steps by one target frame each).
class BotHost {
public:
    virtual ~BotHost() = default;
    virtual Engine::World& GetWorld() = 0;
    // One frame; false once the quit path has run.
    virtual bool Frame() = 0;
    // Press, one frame, release, one frame.
    virtual void Tap(Engine::Vector2 position) = 0;
    virtual bool HasQuit() const = 0;
    virtual void Quit() = 0;
};

namespace {
// The bot waits up to one sweep of the meter (about a second) before it taps the fight button.
constexpr int kLongestFightDelayFrames = 60;
// In the window the last level's sounds ring out before the quit: the longest effect lasts 1.5 s.
constexpr int kRingOutFrames = 90;
constexpr int kSettleFrames = 10;

bool Shown(const Engine::Component& component) {
    return component.GetGameObject().ActiveInHierarchy();
}

class HeadlessBotHost final : public BotHost {
public:
    explicit HeadlessBotHost(Engine::HeadlessHost& host) : m_Host(host) {}
    Engine::World& GetWorld() override { return m_Host.GetWorld(); }
    bool Frame() override { return m_Host.Frame(); }
    void Tap(Engine::Vector2 position) override { m_Host.Tap(position); }
    bool HasQuit() const override { return m_Host.HasQuit(); }
    void Quit() override { m_Host.Quit(); }

private:
    Engine::HeadlessHost& m_Host;
};

class WindowBotHost final : public BotHost {
public:
    WindowBotHost(Engine::DesktopHost& host, bool realTime) : m_Host(host), m_RealTime(realTime) {}
    Engine::World& GetWorld() override { return m_Host.GetWorld(); }
    bool Frame() override {
        Pace();
        return m_Host.Frame(Step());
    }
    void Tap(Engine::Vector2 position) override {
        m_Host.PressPointer(position);
        Frame();
        m_Host.ReleasePointer(position);
        Frame();
    }
    bool HasQuit() const override { return m_Host.HasQuit(); }
    void Quit() override { m_Host.Quit(); }

private:
    static double Step() { return 1.0 / Engine::Application::TargetFrameRate(); }
    void Pace() {
        if (!m_RealTime)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_Next > now)
            std::this_thread::sleep_until(m_Next);
        else
            m_Next = now;  // late: do not rush to catch up
        m_Next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(Step()));
    }

    Engine::DesktopHost& m_Host;
    bool m_RealTime;
    std::chrono::steady_clock::time_point m_Next{};
};
}  // namespace

std::string FormatBotLine(const BotLevelReport& report) {
    return fmt::format("Level {}: army {} vs {}, {}, {}, purse {}, coins {}", report.level, report.allies,
                       report.enemies, report.rating, report.win ? "win" : "loss", report.purse,
                       report.coins);
}

HeadlessBot::HeadlessBot(Engine::HeadlessHost& host, const GameScene& scene)
    : m_Adapter(std::make_unique<HeadlessBotHost>(host)), m_Host(*m_Adapter), m_Scene(scene) {}

HeadlessBot::HeadlessBot(Engine::DesktopHost& host, const GameScene& scene, bool realTime)
    : m_Adapter(std::make_unique<WindowBotHost>(host, realTime)), m_Host(*m_Adapter), m_Scene(scene) {}

HeadlessBot::~HeadlessBot() = default;

bool HeadlessBot::Frame() {
    return !Quitting() && m_Host.Frame();
}

// A full-screen ad blocks the game until it is closed; the bot closes it as soon as the close button
// shows (a rewarded ad only once it has played to its end, so the reward is earned).
void HeadlessBot::CloseFinishedAd() {
    auto* overlay = m_Host.GetWorld().FindObjectOfType<Engine::FullScreenAdOverlay>();
    if (!overlay || overlay->IsClosed())
        return;
    const Engine::FullScreenAdState& state = overlay->State();
    if (!state.canClose)
        return;
    if (state.kind == Engine::FullScreenAdKind::Rewarded && !state.playedToEnd)
        return;
    const Engine::Rect& close = state.closeButton;
    m_Host.Tap(Engine::FullScreenAdOverlay::CanvasToScreen(
        {close.x + close.width * 0.5f, close.y + close.height * 0.5f}));
}

bool HeadlessBot::Quitting() const {
    return m_Host.HasQuit() || Engine::Application::IsQuitRequested();
}

// The quit path frees the scene, so the quit is checked before each look at the game.
bool HeadlessBot::WaitFor(const std::function<bool()>& condition) {
    for (int frame = 0; frame < maxFramesPerStep; ++frame) {
        if (Quitting())
            return false;
        if (condition())
            return true;
        CloseFinishedAd();
        if (!m_Host.Frame())
            return false;
    }
    return !Quitting() && condition();
}

bool HeadlessBot::Tap(const Engine::Button& button) {
    if (Quitting())
        return false;
    m_Host.Tap(button.ScreenCenter());
    return !m_Host.HasQuit();
}

std::optional<BotLevelReport> HeadlessBot::PlayLevel() {
    GameController& game = *m_Scene.gameController;
    auto ready = [&] {
        return game.currentGameState == GameState::Init && Shown(*game.buttonFight) &&
               !m_Host.GetWorld().FindObjectOfType<Engine::FullScreenAdOverlay>();
    };
    if (!WaitFor(ready))
        return std::nullopt;

    // Buy while the coins allow; every purchase raises the price, so this ends.
    while (Shown(*game.buttonBuy) && game.buttonBuy->interactable &&
           game.playerSecret->money >= game.CurrentPrice()) {
        std::int32_t before = game.playerSecret->money;
        if (!Tap(*game.buttonBuy))
            return std::nullopt;
        if (game.playerSecret->money == before)
            break;  // the tap did not reach the button; do not spin on it
    }

    BotLevelReport report;
    report.level = game.playerSecret->level + 1;
    int delay = Engine::Random::Range(0, kLongestFightDelayFrames);
    for (int frame = 0; frame < delay; ++frame)
        if (!m_Host.Frame())
            return std::nullopt;
    report.allies = static_cast<int>(game.listAlly.size());
    report.enemies = static_cast<int>(game.listEnemy.size());
    if (!Tap(*game.buttonFight) || !WaitFor([&] { return game.currentGameState != GameState::Init; }))
        return std::nullopt;
    report.rating = game.effectStrengthBar->labelText->text;

    if (!WaitFor([&] { return game.currentGameState == GameState::GameOver; }))
        return std::nullopt;
    report.win = game.gameOverWin->ActiveInHierarchy();

    if (takeRewardedTripling && Shown(*game.buttonShowAdsX3)) {
        if (!Tap(*game.buttonShowAdsX3))
            return std::nullopt;
        // Granted, skipped or closed early: in every case the game goes on once no ad covers it. A stuck
        // ad is caught by the next wait; a quit ends the level here.
        WaitFor([&] {
            return !Shown(*game.buttonShowAdsX3) ||
                   !m_Host.GetWorld().FindObjectOfType<Engine::FullScreenAdOverlay>();
        });
        if (Quitting())
            return std::nullopt;
    }
    report.purse = game.currentLevelMoney;
    if (!WaitFor([&] { return !m_Host.GetWorld().FindObjectOfType<Engine::FullScreenAdOverlay>(); }) ||
        !Tap(*game.gameOverButonNext))
        return std::nullopt;
    if (!WaitFor([&] { return game.currentGameState == GameState::Init; }))
        return std::nullopt;
    report.coins = game.playerSecret->money;
    return report;
}

namespace {
template <class Host>
int RunBot(HeadlessBot& bot, Host& host, const GameScene& scene, int levels, std::FILE* out) {
    int exitCode = 0;
    for (int played = 0; played < levels; ++played) {
        std::optional<BotLevelReport> report = bot.PlayLevel();
        if (!report) {
            if (!host.HasQuit() && !Engine::Application::IsQuitRequested()) {
                std::fprintf(out, "The bot got stuck on level %d.\n",
                             scene.gameController->playerSecret->level + 1);
                exitCode = 1;
            }
            break;
        }
        std::fprintf(out, "%s\n", FormatBotLine(*report).c_str());
        std::fflush(out);
    }
    for (int frame = 0; frame < bot.ringOutFrames && !host.HasQuit(); ++frame)
        if (!bot.Frame())
            break;
    if (!host.HasQuit())
        host.Quit();
    return exitCode;
}
}  // namespace

int RunHeadlessBot(Engine::HeadlessHost& host, const GameScene& scene, int levels, std::FILE* out,
                   bool takeRewardedTripling) {
    HeadlessBot bot(host, scene);
    bot.takeRewardedTripling = takeRewardedTripling;
    return RunBot(bot, host, scene, levels, out);
}

int RunWindowBot(Engine::DesktopHost& host, const GameScene& scene, int levels, bool realTime,
                 std::FILE* out) {
    HeadlessBot bot(host, scene, realTime);
    bot.ringOutFrames = kRingOutFrames;
    // A window on a display is mapped, focused and entered by the pointer over its first frames; a tap
    // among those events can miss.
    for (int frame = 0; frame < kSettleFrames && !host.HasQuit(); ++frame)
        bot.Frame();
    return RunBot(bot, host, scene, levels, out);
}

int RunHeadlessFrames(Engine::HeadlessHost& host, int frames) {
    int ran = host.RunFrames(frames);
    if (!host.HasQuit())
        host.Quit();
    return ran;
}

}  // namespace ArmyBattle

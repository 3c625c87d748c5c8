#pragma once
// Tap Collect: one screen with a coin to tap. Every tap collects a coin; a rewarded ad adds a bonus of
// ten; "Done" ends the round, keeps the best round in the player's record and saves it. The framework
// gives it the event bus, the services (ads, analytics, the encrypted store) and the cheat panel.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/data/JsonRecord.h"
#include "services/ServicesConfig.h"

namespace Engine {
class Button;
class Text;
}  // namespace Engine

namespace Qarn {
class EventController;
class ServicesController;
}  // namespace Qarn

namespace TapCollect {

/// The player's stored record (the encrypted store, "TapRecord").
struct TapRecord {
    std::int32_t best = 0;    // the most coins of one round
    std::int32_t rounds = 0;  // rounds ended
};
ENGINE_JSON_RECORD(TapRecord, best, rounds)

inline constexpr std::int32_t kBonusCoins = 10;

/// The game's names for the framework, its stored record and its services: the ad mock and the
/// analytics mock unless the settings name others. The program's first step.
void RegisterGame();

/// The screen's controller. Its services controller is given at creation.
class TapController final : public Engine::Component {
public:
    explicit TapController(Qarn::ServicesController& services) : m_Services(services) {}

    // The screen, set by the scene builder.
    Engine::Button* buttonCoin = nullptr;
    Engine::Button* buttonBonus = nullptr;
    Engine::Button* buttonDone = nullptr;
    Engine::Text* textCoins = nullptr;
    Engine::Text* textBest = nullptr;

    std::int32_t Coins() const { return m_Coins; }
    void Collect();
    /// Shows a rewarded ad; the bonus is added when the reward is earned.
    void ClaimBonus();
    /// Keeps the round in the record when it is the best, saves, and starts a new round.
    void EndRound();

protected:
    void Awake() override;
    void Start() override;

private:
    void AddCheatPage();
    void Refresh();

    Qarn::ServicesController& m_Services;
    std::int32_t m_Coins = 0;
};

struct TapScene {
    Qarn::EventController* bus = nullptr;
    Qarn::ServicesController* services = nullptr;
    TapController* game = nullptr;
};

/// Builds the screen, the bus with the services and the game below it, and the developer modules
/// (the cheat panel) into the current world. Call it inside World::LoadScene.
TapScene BuildTapScene(Qarn::ServicesConfig config);

}  // namespace TapCollect

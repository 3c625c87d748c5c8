#pragma once
// A headless game scene for tests: the development-host role (ads grant rewards at once, analytics go
// to the logging mock), an in-memory preference store, a seeded generator, and the analytics events
// read back from the log as the mock writes them, or with their values from the mock itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/Pool.h"
#include "game/CharacterMelee.h"
#include "game/EffectCoin.h"
#include "game/GameController.h"
#include "game/GameScene.h"
#include "game/StrengthBar.h"
#include "game/ValueConfig.h"
#include "persistence/PlayerSecret.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Settings.h"
#include "platform/core/Transform.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/world/Button.h"
#include "platform/world/Widget.h"
#include "services/ServiceData.h"
#include "services/ServicesController.h"
#include "services/analytics/AnalyticEventMock.h"

namespace GameTest {

/// One analytics event as the logging mock reported it: its name and its parameters as texts.
struct PushedEvent {
    std::string name;
    std::map<std::string, std::string> params;
};

/// Collects the mock's "AnalyticMockEvent: " lines and their "Param key: " / "Param value: " lines from
/// the log ring. Poll after every frame or call (the ring keeps only the newest entries).
class EventLog {
public:
    void Poll() {
        std::uint64_t total = Total();
        std::uint64_t fresh = total - m_Seen;
        m_Seen = total;
        const auto& ring = Engine::Log::Ring();
        std::size_t first = ring.size() - std::min<std::size_t>(ring.size(), static_cast<std::size_t>(fresh));
        for (std::size_t i = first; i < ring.size(); ++i)
            Read(ring[i].message);
    }
    void Skip() { m_Seen = Total(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& event : events)
            names.push_back(event.name);
        return names;
    }
    const PushedEvent* Find(const std::string& name) const {
        for (const auto& event : events)
            if (event.name == name)
                return &event;
        return nullptr;
    }
    void Clear() { events.clear(); }

    std::vector<PushedEvent> events;

private:
    static std::uint64_t Total() {
        std::uint64_t total = 0;
        for (auto type : {Engine::LogType::Error, Engine::LogType::Assert, Engine::LogType::Warning,
                          Engine::LogType::Log, Engine::LogType::Exception})
            total += Engine::Log::Count(type);
        return total;
    }
    void Read(const std::string& message) {
        auto after = [&](std::string_view prefix) -> std::optional<std::string> {
            if (message.rfind(prefix, 0) != 0)
                return std::nullopt;
            return message.substr(prefix.size());
        };
        if (auto name = after("AnalyticMockEvent: ")) {
            events.push_back({*name, {}});
        } else if (auto key = after("Param key: ")) {
            m_Key = *key;
        } else if (auto value = after("Param value: ")) {
            if (!events.empty())
                events.back().params[m_Key] = *value;
        }
    }
    std::uint64_t m_Seen = 0;
    std::string m_Key;
};

/// The shipped tuning asset.
inline ArmyBattle::GameTuning TestTuning() {
    ArmyBattle::GameTuning tuning =
        ArmyBattle::LoadGameTuning(std::string(ARMYBATTLE_ASSETS_DIR) + "/game_tuning.json");
    return tuning;
}

class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::SetRole(Engine::Role::DevelopmentHost);
        Engine::Application::ResetQuit();
        Engine::PlayerPrefs::UseInMemory();
        Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
        Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
        Engine::Random::InitState(1234);
    }
    void TearDown() override {
        host.reset();
        Engine::PlayerPrefs::UseInMemory();
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Log::SetFilter(Engine::LogType::Log);
    }

    /// Builds the game scene on `record` (a new player's by default) and runs its first frame.
    void Load(Qarn::PlayerSecret record = {}, ArmyBattle::GameTuning tuning = TestTuning()) {
        Qarn::Pool::Set<Qarn::PlayerSecret>(record);
        host.emplace();
        events.Skip();
        host->LoadScene([&] {
            scene = ArmyBattle::BuildGameScene(
                {.tuning = tuning, .servicesConfig = servicesConfig, .persistPlayerData = false});
        });
        Frames(1);
    }

    ArmyBattle::GameController& Game() { return *scene.gameController; }
    /// The logging analytics backend, which keeps what it was handed, values included.
    const Qarn::AnalyticEventMock& Analytics() const {
        return dynamic_cast<const Qarn::AnalyticEventMock&>(*scene.servicesController->Analytics().at(0));
    }
    /// The newest event named `name` the logging backend was handed, or none.
    const Qarn::AnalyticEventData* LastPushed(const std::string& name) const {
        const auto& pushed = Analytics().Pushed();
        auto it = std::find_if(pushed.rbegin(), pushed.rend(),
                               [&](const Qarn::AnalyticEventData& event) { return event.eventName == name; });
        return it == pushed.rend() ? nullptr : &*it;
    }
    Qarn::PlayerSecret& Record() { return *Game().playerSecret; }

    void Frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            host->Frame();
            events.Poll();
        }
    }
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 60 * 120) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition())
                return true;
            Frames(1);
        }
        return condition();
    }
    /// Taps a button where it shows on the screen (press, a frame, release, a frame).
    void Tap(const Engine::Button& button) {
        host->Tap(button.ScreenCenter());
        events.Poll();
    }
    /// Puts the meter's needle at `x` bar units (it moves on at the next frame).
    void SetNeedle(float x) {
        Engine::Transform* arrow = Game().strengthBar->arrow;
        arrow->SetLocalPosition({x, arrow->LocalPosition().y, 0});
    }

    std::optional<Engine::HeadlessHost> host;
    ArmyBattle::GameScene scene;
    Qarn::ServicesConfig servicesConfig;  // what Load builds the scene with
    EventLog events;
};

}  // namespace GameTest

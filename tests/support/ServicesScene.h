#pragma once
// A headless scene arranged like the game's: the bus with the services controller and a listener
// below it, and the player-data controller beside them, on a preference store in a fresh folder.

#include <filesystem>
#include <string>
#include <vector>

#include "frame/EventController.h"
#include "frame/EventInterfaces.h"
#include "frame/Pool.h"
#include "persistence/DataController.h"
#include "persistence/PlayerSecret.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"
#include "services/ServiceData.h"
#include "services/ServicesController.h"

namespace ServicesTest {

/// Records every event the bus delivers: its name and whether its sender was the services controller.
class EventRecorder final : public Engine::Component, public Qarn::IEventListener {
public:
    struct Received {
        std::string name;
        bool fromServices;
    };
    std::vector<Received> received;

    bool IsActive() override { return GetGameObject().ActiveInHierarchy(); }
    void OnEventRaise(std::string_view gameEvent, const Qarn::EventParam& param) override {
        received.push_back(
            {std::string(gameEvent), param.sender.GetObject<Qarn::ServicesController>() != nullptr});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : received)
            names.push_back(r.name);
        return names;
    }
};

/// The stored record's bounds these scenes play with (a game gives its own; Army Battle's are the same).
inline constexpr Qarn::PlayerSecretBounds kRecordBounds{.maxLevel = 2000, .maxUnitCount = 2000};

struct Scene {
    Qarn::ServicesController* services = nullptr;
    Qarn::DataController* data = nullptr;
    EventRecorder* listener = nullptr;
};

/// Builds the scene into `host` (the services configuration is `config`).
inline Scene BuildScene(Engine::HeadlessHost& host, Qarn::ServicesConfig config = {}) {
    Scene scene;
    host.LoadScene([&] {
        Engine::World& world = host.GetWorld();
        Engine::GameObject& bus = world.CreateObject("EventController");
        bus.AddComponent<Qarn::EventController>();
        Engine::GameObject& services = world.CreateObject("ServicesController", &bus.GetTransform());
        scene.services = &services.AddComponent<Qarn::ServicesController>(std::move(config));
        Engine::GameObject& listener = world.CreateObject("Listener", &bus.GetTransform());
        scene.listener = &listener.AddComponent<EventRecorder>();
        scene.data = &world.CreateObject("DataController").AddComponent<Qarn::DataController>();
        scene.data->recordBounds = kRecordBounds;
    });
    return scene;
}

/// Opens the preference store in `dir` for a run and puts the process-wide state back to a first run.
inline void BeginRun(const std::filesystem::path& dir, Engine::Role role = Engine::Role::DevelopmentHost) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::SetRole(role);
    Engine::Application::SetDataPath(dir);
    Engine::Application::ResetQuit();
    Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
    Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
    auto result = Engine::PlayerPrefs::Open(dir);
    if (!result.ok)
        throw std::runtime_error("cannot open the test store: " + result.error);
}

inline void EndRun() {
    Engine::PlayerPrefs::Close();
    Engine::Application::SetRole(Engine::Role::Device);
    Engine::Settings::Clear();
    Engine::Log::SetFilter(Engine::LogType::Log);
    Engine::Log::SetConsoleEnabled(true);
}

}  // namespace ServicesTest

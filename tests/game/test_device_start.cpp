// A device start of the game scene with the developer log switch stored on: every message passes from
// the first frame on, although the bus sets the start-up filter after the developer-module holder.
#include "devtools/ModuleController.h"
#include "tests/support/GameSceneFixture.h"

namespace GameTest {
namespace {

// Logs one information line in its first Update.
class FirstFrameLogger final : public Engine::Component {
public:
    void Update() override {
        if (!m_Logged)
            Engine::Log::Info("first frame");
        m_Logged = true;
    }

private:
    bool m_Logged = false;
};

TEST(DeviceStart, TheStoredDeveloperLogSwitchHoldsFromTheFirstFrame) {
    for (const bool switchOn : {true, false}) {
        SCOPED_TRACE(switchOn ? "switch on" : "switch off");
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Application::ResetQuit();
        Engine::PlayerPrefs::UseInMemory();
        Engine::PlayerPrefs::SetInt(QarnModules::ModuleController::LOG_ENABLED_KEY, switchOn ? 1 : 0);
        Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
        Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
        {
            Engine::HeadlessHost host;
            ArmyBattle::GameSceneOptions options;
            options.configDir = ARMYBATTLE_ASSETS_DIR;
            host.LoadScene([&] {
                ArmyBattle::BuildGameScene(options);
                Engine::CreateObject("FirstFrameLogger").AddComponent<FirstFrameLogger>();
            });
            Engine::Log::ClearRing();
            host.Frame();
            EXPECT_EQ(Engine::Log::Filter(), switchOn ? Engine::LogType::Log : Engine::LogType::Warning);
            bool logged = false;
            for (const Engine::LogEntry& entry : Engine::Log::Ring())
                logged |= entry.message == "first frame";
            EXPECT_EQ(logged, switchOn);
            host.Quit();
        }
        Engine::PlayerPrefs::UseInMemory();
        Engine::Log::SetFilter(Engine::LogType::Log);
        Engine::Application::ResetQuit();
    }
}

}  // namespace
}  // namespace GameTest

// armybattle: chooses the host and the role from the command line, prepares the data directory and
// the log, and runs the game scene until it quits.
#include <csignal>
#include <cstdio>
#include <system_error>

#include "app/CommandLine.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Settings.h"
#include "platform/headless/HeadlessHost.h"

namespace {

void RequestQuit(int) {
    Engine::Application::Quit(0);
}

bool PrepareDataDir(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "Cannot create the data directory %s: %s\n", dir.c_str(),
                     error.message().c_str());
        return false;
    }
    Engine::Application::SetDataPath(dir);
    if (!Engine::Log::OpenFile(dir / "armybattle.log"))
        Engine::Log::Warning("Cannot open the log file in " + dir.string());
    return true;
}

int RunHeadless(const App::CommandLineOptions& options) {
    if (options.bot) {
        std::fprintf(stderr, "The headless bot is not available yet.\n");
        return 3;
    }
    Engine::HeadlessHost host;
    host.LoadScene([] {});
    int frames = options.frames.value_or(0);
    int ran = host.RunFrames(frames);
    host.Quit();
    std::printf("Ran %d frames headless.\n", ran);
    return Engine::Application::ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto options = App::ParseCommandLine(argc, argv, exitCode);
    if (!options)
        return exitCode;

    for (const auto& [name, value] : options->settings)
        Engine::Settings::Set(name, value);
    Engine::Application::SetRole(options->devHost ? Engine::Role::DevelopmentHost : Engine::Role::Device);
    Engine::Application::SetPlatform(options->platform == "ios" ? Engine::RuntimePlatform::IPhonePlayer
                                                                : Engine::RuntimePlatform::Android);
    if (options->seed)
        Engine::Random::InitState(*options->seed);
    if (!PrepareDataDir(options->dataDir))
        return 1;

    std::signal(SIGINT, RequestQuit);
    std::signal(SIGTERM, RequestQuit);

    if (options->headless)
        return RunHeadless(*options);
    std::fprintf(stderr,
                 "The desktop window is not available yet. Run headless instead:\n"
                 "  armybattle --headless --frames 600\n");
    return 3;
}

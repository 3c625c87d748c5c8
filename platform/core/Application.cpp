/*
 * Keeps the application's settings in one function-local static, built at the first call, so code
 * running during static initialisation can already use it. Only the quit flag is atomic; the other
 * fields have no lock and rely on callers not to change them while another thread reads.
 */
#include "platform/core/Application.h"

#include <atomic>

#include "platform/core/AppIdentity.h"

namespace Engine {

namespace {
struct ApplicationState {
    Role role = Role::Device;
    RuntimePlatform platform = RuntimePlatform::Android;
    int targetFrameRate = -1;
    // Programs that never set one (tests, benchmarks) keep their files out of the working folder, in
    // <temporary directory>/<the application's folder name> (chosen at the first call).
    std::filesystem::path dataPath;
    std::atomic<bool> quitRequested{false};
    int exitCode = 0;
};
ApplicationState& State() {
    static ApplicationState state;
    return state;
}
}  // namespace

Role Application::GetRole() {
    return State().role;
}
void Application::SetRole(Role role) {
    State().role = role;
}
RuntimePlatform Application::Platform() {
    return State().platform;
}
void Application::SetPlatform(RuntimePlatform platform) {
    State().platform = platform;
}
int Application::TargetFrameRate() {
    return State().targetFrameRate > 0 ? State().targetFrameRate : 60;
}
void Application::SetTargetFrameRate(int framesPerSecond) {
    State().targetFrameRate = framesPerSecond;
}
const std::filesystem::path& Application::DataPath() {
    // An empty path means not chosen yet. Once filled in, the default no longer follows a later
    // AppIdentity::Set; setting an empty path brings the choice back at the next call.
    if (State().dataPath.empty())
        State().dataPath = std::filesystem::temp_directory_path() / AppIdentity::Current().folderName;
    return State().dataPath;
}
void Application::SetDataPath(std::filesystem::path path) {
    State().dataPath = std::move(path);
}

void Application::Quit(int exitCode) {
    // The first request wins: Quit(3) followed by Quit(0) leaves exit code 3.
    if (!State().quitRequested.exchange(true))
        State().exitCode = exitCode;
}
bool Application::IsQuitRequested() {
    return State().quitRequested;
}
int Application::ExitCode() {
    return State().exitCode;
}
void Application::ResetQuit() {
    // Lowering the flag also lets the next Quit store its exit code.
    State().quitRequested = false;
    State().exitCode = 0;
}

}  // namespace Engine

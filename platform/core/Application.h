#pragma once
// Process-wide facts about the running application: the role it runs in, the phone platform it
// presents, the target frame rate, the data directory and the quit request.

#include <filesystem>

namespace Engine {

/// Device: what ships to phones. DevelopmentHost: the engine's editor (its "is editor" flag).
enum class Role { Device, DevelopmentHost };
enum class RuntimePlatform { Android, IPhonePlayer };

class Application {
public:
    static Role GetRole();
    static void SetRole(Role role);
    static bool IsDevelopmentHost() { return GetRole() == Role::DevelopmentHost; }

    static RuntimePlatform Platform();
    static void SetPlatform(RuntimePlatform platform);

    /// Frames per second the host aims for; 0 or less means the default of 60.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    static const std::filesystem::path& DataPath();
    static void SetDataPath(std::filesystem::path path);

    /// Asks the host to leave through the quit path after the current frame.
    static void Quit(int exitCode = 0);
    static bool IsQuitRequested();
    static int ExitCode();
    /// Clears the quit request (a new run in the same process, such as a test).
    static void ResetQuit();
};

}  // namespace Engine

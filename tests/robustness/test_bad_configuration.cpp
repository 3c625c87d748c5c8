// The game itself on configuration files it cannot use: each is refused at start-up with exit 2 and
// one message naming the file and the member or the problem; a faulty A/B test stops the app on a
// device and is left out, with a warning naming it, in the development host.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/ExitCodes.h"
#include "tests/support/Files.h"
#include "tests/support/ServicesScene.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Result of one run of the game. The exit code stays -1 until RunGame has collected the child's
// status, and the output holds standard output and standard error together.
struct Played {
    int exitCode = -1;
    std::string output;
};

// Runs the game to its end in a child shell and returns its exit code and all its text. The runs
// differ only in the two folders and the development-host switch, so two calls on one
// configuration compare the roles.
Played RunGame(const fs::path& config, const fs::path& data, bool devHost) {
    // popen passes on standard output only, so 2>&1 brings the error messages into the same pipe.
    // The single quotes keep a path with spaces as one argument.
    const std::string command = std::string(ROBUSTNESS_GAME_BINARY) +
                                " --headless --bot --levels 1 --seed 2" + (devHost ? " --dev-host" : "") +
                                " --config '" + config.string() + "' --data-dir '" + data.string() + "' 2>&1";
    Played played;
    FILE* pipe = ::popen(command.c_str(), "r");
    char chunk[4096];
    // Reads until end of file before pclose, so the child cannot stall on a full pipe. The chunk
    // has no terminating zero, hence the append by length.
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        played.output.append(chunk, n);
    const int status = ::pclose(pipe);
    // Death by a signal maps to 128 plus its number, as shells report it: a segmentation fault,
    // signal 11, gives 139.
    played.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return played;
}

using testing_support::ReadFile;

// Changes the first occurrence only. Text that is missing fails the test, so a changed asset
// cannot leave a case running on an unspoiled file.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // game starts.
    std::ofstream(file, std::ios::trunc) << text;
}

TEST(BadConfiguration, EachFaultIsRefusedByNameWithTheConfigurationExitCode) {
    const testing_support::TempDir temp{"bad-config"};
    const fs::path root = temp.Path();
    const fs::path assets = ARMYBATTLE_ASSETS_DIR;
    struct Case {
        const char* name;
        // Edits the case's own copy of the configuration, never the assets.
        std::function<void(const fs::path& config)> spoil;
        std::string message;  // on a device
        bool devHostPlays;    // the development host leaves the faulty A/B test out and plays on
    };
    const Case cases[] = {
        {"a ratio list of zeros",
         [](const fs::path& c) { Replace(c / "services_config.json", "[50, 50]", "[0, 0]"); },
         "services_config.json: A/B test \"ab_inter_interval\": member \"ListRandomRatio\" sums to 0", true},
        {"no events",
         [](const fs::path& c) {
             // Both lists are emptied so that their lengths still agree, 0 and 0, and the fault is
             // not a mismatch of 2 ratios for 0 events.
             Replace(c / "services_config.json", "[\"inter_30s\", \"inter_60s\"]", "[]");
             Replace(c / "services_config.json", "[50, 50]", "[]");
         },
         "services_config.json: A/B test \"ab_inter_interval\": member \"ListEventsAB\" is empty", true},
        {"more ratios than events",
         [](const fs::path& c) { Replace(c / "services_config.json", "[50, 50]", "[50, 50, 1]"); },
         "member \"ListRandomRatio\" holds 3 ratios for 2 events", true},
        {"a forced group out of range",
         [](const fs::path& c) {
             Replace(c / "services_config.json", "\"IsForceValue\": false", "\"IsForceValue\": true");
             // The opening quote in the searched text keeps it from matching inside
             // "IsForceValue".
             Replace(c / "services_config.json", "\"ForceValue\": 0", "\"ForceValue\": 2147483647");
         },
         "member \"ForceValue\" is 2147483647", true},
        {"a link to /dev/zero",
         [](const fs::path& c) {
             // The copy has to go first, as a link cannot be created over an existing name.
             // Reading /dev/zero never reaches an end of file.
             fs::remove(c / "services_config.json");
             fs::create_symlink("/dev/zero", c / "services_config.json");
         },
         "services_config.json: is not a regular file", false},
        {"a folder",
         [](const fs::path& c) {
             fs::remove(c / "game_tuning.json");
             fs::create_directory(c / "game_tuning.json");
         },
         "game_tuning.json: is a folder, not a file", false},
        {"a mission that takes coins",
         [](const fs::path& c) {
             Replace(
                 c / "services_config.json", "\"dailyMissionConfigs\": []",
                 "\"dailyMissionConfigs\": [{\"KeyName\": \"m\", \"ConditionValue\": 3, \"IsCanSkip\": true, "
                 "\"RewardEarn\": -5, \"SkipCost\": 1}]");
         },
         "services_config.json: member \"dailyMissionConfigs[0].RewardEarn\" must not be negative", false},
        {"negative coins a kill",
         [](const fs::path& c) { Replace(c / "game_tuning.json", "\"KillGold\": 2", "\"KillGold\": -5"); },
         "game_tuning.json: member \"ValueConfig.KillGold\" must not be negative", false},
        {"an infinite float",
         [](const fs::path& c) { Replace(c / "game_tuning.json", "\"maxZoom\": 16", "\"maxZoom\": 1e39"); },
         "game_tuning.json: member \"Camera.maxZoom\" must be a number from", false},
        {"a speed too small to play",
         [](const fs::path& c) {
             // As a float, 1e-45 rounds to the smallest value above zero, about 1.4e-45, so a
             // check for more than zero would let it through.
             Replace(c / "game_tuning.json", "\"barSpeed\": 15", "\"barSpeed\": 1e-45");
         },
         "game_tuning.json: member \"StrengthBar.barSpeed\" must be a number from", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path config = root / "config", data = root / "data";
        fs::remove_all(config);
        fs::remove_all(data);
        fs::create_directories(config);
        for (const char* file : {"services_config.json", "game_tuning.json"})
            fs::copy_file(assets / file, config / file);
        // Linked, not copied, since no case changes the resources; remove_all deletes the link and
        // leaves its target alone.
        fs::create_directory_symlink(assets / "resources", config / "resources");
        c.spoil(config);

        Played device = RunGame(config, data, false);
        EXPECT_EQ(device.exitCode, App::kExitBadInput) << device.output;
        EXPECT_NE(device.output.find(c.message), std::string::npos) << device.output;
        // Refusal must come before play, which the exit code alone would not show.
        EXPECT_EQ(device.output.find("Level 1"), std::string::npos) << "the game must not be played";

        // Uses the same spoiled configuration and the data folder as the device run left it.
        Played devHost = RunGame(config, data, true);
        if (c.devHostPlays) {
            EXPECT_EQ(devHost.exitCode, 0) << devHost.output;
            EXPECT_NE(devHost.output.find("The A/B test \"ab_inter_interval\" is left out"),
                      std::string::npos)
                << devHost.output;
        } else {
            EXPECT_EQ(devHost.exitCode, App::kExitBadInput) << devHost.output;
        }
    }
}

}  // namespace

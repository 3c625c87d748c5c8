#pragma once
// The command line of the armybattle program.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/BalanceCommand.h"

namespace App {

struct CommandLineOptions {
    bool headless = false;
    bool devHost = false;
    std::string platform = "android";
    std::filesystem::path dataDir;  // empty: the user's data folder
    std::optional<std::uint64_t> seed;
    bool bot = false;
    int levels = 1;
    std::optional<int> frames;
    std::string culture;
    std::filesystem::path configDir;  // empty: the assets folder next to the program or in the source tree
    std::filesystem::path screenshot;
    std::vector<std::pair<std::string, std::string>> settings;  // --set NAME=VALUE
    BalanceCommandLine balance;  // the balance subcommands; mode None unless one was given
};

/// Parses argv. On --help or a bad option it prints and returns the exit code in `exitCode`.
std::optional<CommandLineOptions> ParseCommandLine(int argc, char** argv, int& exitCode);

/// $XDG_DATA_HOME/armybattle, else ~/.local/share/armybattle, else ./armybattle-data.
std::filesystem::path DefaultDataDir();

}  // namespace App

/*
 * Turns the arguments into CommandLineOptions in two passes: CLI11 parses and checks single
 * values, then hand-written checks split the settings and refuse combinations that cannot work
 * together. An empty return always comes with exitCode set, while a successful one leaves it
 * untouched. DefaultDataDir supplies the data folder when none was given.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdlib>

namespace App {

std::optional<CommandLineOptions> ParseCommandLine(int argc, char** argv, int& exitCode) {
    // The registrations below bind to these fields by reference, and parse fills them in.
    CommandLineOptions options;
    CLI::App cli{"Army Battle: buy soldiers, freeze the strength meter, watch the armies fight."};
    cli.add_flag("--headless", options.headless, "run without a window, on a virtual clock");
    cli.add_flag("--dev-host", options.devHost,
                 "run in the development-host role instead of the device role");
    cli.add_option("--platform", options.platform, "phone platform the game presents")
        ->check(CLI::IsMember({"android", "ios"}));
    // The handle is kept because an empty folder given on the command line and an option left out
    // can both leave the string empty; only its count tells them apart.
    auto* dataDir = cli.add_option("--data-dir", options.dataDir,
                                   "where the preference store, log and SDK event files live");
    cli.add_option("--seed", options.seed, "seed of the random generator (default: the clock)");
    cli.add_flag("--bot", options.bot,
                 "play by itself through the screen (in the window, or with --headless)");
    cli.add_option("--levels", options.levels, "with --bot: how many levels to play")
        ->check(CLI::PositiveNumber);
    cli.add_option("--frames", options.frames, "with --headless: run this many frames, then quit")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--culture", options.culture, "number formatting culture, such as en-US, de-DE, fr-FR");
    cli.add_option("--config", options.configDir, "folder with the configuration assets");
    cli.add_option("--screenshot", options.screenshot, "write a PNG of the window to this file");
    std::vector<std::string> settings;
    cli.add_option("--set", settings, "override a setting: NAME=VALUE (repeatable)");
#ifndef __EMSCRIPTEN__
    AddBalanceCommands(cli, options.balance);  // a page has no worker processes
#endif

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help arrives here as well: CLI11 throws for it, and exit prints the text
        // and returns 0.
        exitCode = cli.exit(error);
        return std::nullopt;
    }
    for (const auto& setting : settings) {
        // Splits at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c". "A="
        // is accepted with an empty value, while "=b" is refused for lack of a name. Repeated
        // names are all kept, in the order given.
        auto equals = setting.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "--set expects NAME=VALUE, got '%s'\n", setting.c_str());
            exitCode = 2;
            return std::nullopt;
        }
        options.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    }
    if (options.bot && !options.screenshot.empty()) {
        std::fprintf(stderr, "--screenshot needs a run of its own: leave out --bot\n");
        exitCode = 2;
        return std::nullopt;
    }
    if (!options.screenshot.empty() && options.headless) {
        std::fprintf(stderr, "--screenshot needs the window: leave out --headless\n");
        exitCode = 2;
        return std::nullopt;
    }
    if (dataDir->count() > 0 && options.dataDir.empty()) {
        // Falling back to the default folder here would play on someone else's progress.
        std::fprintf(stderr, "--data-dir needs a folder; leave the option out to use the default one\n");
        exitCode = 2;
        return std::nullopt;
    }
    // An explicitly empty folder was refused above, so the default applies only when the option
    // was left out.
    if (options.dataDir.empty())
        options.dataDir = DefaultDataDir();
    return options;
}

// Only builds the path and creates nothing. A variable that is set but empty counts as unset,
// since it would otherwise yield a relative path.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "armybattle";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "armybattle";
    // With neither variable the folder depends on where the program is started, so runs from
    // different places do not share their data.
    return std::filesystem::current_path() / "armybattle-data";
}

}  // namespace App

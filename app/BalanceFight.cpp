/*
 * Fights single seeded battles in a headless copy of the game and serves them to another process
 * over a line protocol. ResolveTuningFiles and LoadFightAssets turn paths into assets once; after
 * that the worker loop parses a job line, fights it with the tuning its index names and writes a
 * result line. A fight resets and then uses process-wide state (data pool, preferences, random
 * generator, log counters), so one process must fight one job at a time. The Format and Parse
 * functions are two ends of one protocol and have to change together.
 */
#include "app/BalanceFight.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <set>

#include <fmt/format.h>

#include "app/BalanceModel.h"
#include "app/ExitCodes.h"
#include "frame/Pool.h"
#include "game/EffectCoin.h"
#include "game/GameController.h"
#include "game/GameScene.h"
#include "game/StrengthBar.h"
#include "persistence/PlayerSecret.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/world/Widget.h"
#include "services/ServiceData.h"

namespace App {

namespace {

using ArmyBattle::GameState;

// These counters run for the whole process, so a fight reads the sum before and after and keeps
// the difference.
std::uint64_t ProblemsLogged() {
    return Engine::Log::Count(Engine::LogType::Error) + Engine::Log::Count(Engine::LogType::Assert) +
           Engine::Log::Count(Engine::LogType::Exception);
}

// Splits a protocol line into its space-separated numbers after the leading tag.
template <std::size_t N>
bool ReadNumbers(std::string_view line, char tag, std::array<std::uint64_t, N>& numbers) {
    // The shortest accepted start is the tag and one space; checking the size first keeps both
    // index reads in bounds.
    if (line.size() < 2 || line[0] != tag || line[1] != ' ')
        return false;
    const char* cursor = line.data() + 2;
    const char* end = line.data() + line.size();
    for (std::size_t i = 0; i < N; ++i) {
        // For an unsigned type from_chars accepts neither a sign nor leading blanks, and it
        // reports a value beyond 64 bits as an error. "J -1" and a doubled space are therefore
        // refused here.
        auto [next, error] = std::from_chars(cursor, end, numbers[i]);
        if (error != std::errc())
            return false;
        cursor = next;
        // A single space must stand between numbers but not after the last one.
        if (i + 1 < N) {
            if (cursor == end || *cursor != ' ')
                return false;
            ++cursor;
        }
    }
    // Leftover text means a malformed line, so an eighth number or a trailing space is refused.
    return cursor == end;
}

// A write to a pipe may take just part of the text, so the loop drops what was taken and goes on
// with the rest. A signal arriving before anything was written (EINTR) is retried; other errors
// give up.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Steps `host` until `done` holds or `budget` frames ran; returns the frames run.
template <class Done>
int StepUntil(Engine::HeadlessHost& host, int budget, Done done) {
    int frames = 0;
    // The condition is tested before stepping, so one that already holds costs no frame. A false
    // from Frame ends the loop too, and that call is not counted.
    while (!done() && frames < budget && host.Frame())
        ++frames;
    return frames;
}

}  // namespace

FightResult RunBalanceFight(const FightJob& job, const ArmyBattle::GameTuning& tuning,
                            const Qarn::ServicesConfig& services) {
    // Each fight starts from the same process-wide state: the development host's mocks, an empty
    // store, the job's record and the job's seed.
    Engine::Application::SetRole(Engine::Role::DevelopmentHost);
    Engine::Application::ResetQuit();
    Engine::PlayerPrefs::UseInMemory();
    Qarn::PlayerSecret record;
    // The job carries the displayed level, which starts at 1, while the record counts from 0:
    // displayed level 3 is stored as 2.
    record.level = job.level - 1;
    record.currentUnitCount = job.allies;
    record.money = job.coins;
    Qarn::Pool::Set<Qarn::PlayerSecret>(record);
    Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
    // Seeded before the scene is built, so that random draws made while building it follow the
    // job's seed as well.
    Engine::Random::InitState(job.seed);
    const std::uint64_t problemsBefore = ProblemsLogged();

    FightResult result;
    result.index = job.index;
    {
        // The enclosing block ends before the problems are counted, so whatever is logged while
        // the scene and then the host are destroyed is included.
        Engine::HeadlessHost host;
        ArmyBattle::GameScene scene;
        host.LoadScene([&] {
            scene = ArmyBattle::BuildGameScene(
                {.tuning = tuning, .servicesConfig = services, .persistPlayerData = false});
        });
        host.Frame();  // the first frame sets the record's level up
        ArmyBattle::GameController& game = *scene.gameController;
        // Taken before the fight, because an empty listEnemy is what marks a win later on.
        result.enemies = static_cast<int>(game.listEnemy.size());

        // The meter frozen at the band's midpoint, then the fight button's handler.
        ArmyBattle::StrengthBar& bar = *game.strengthBar;
        bar.isActive = false;
        // The left end's x is negative with the centre at 0, so its negation is half the bar's
        // width.
        const float half = -bar.transformLeft->LocalPosition().x;
        Engine::Vector3 needle = bar.arrow->LocalPosition();
        // The percentage scales the half width: for rating 4 it is 1 - 0.95 = 0.05, so a half
        // width of 200 puts the needle at x = 10, while rating 0 gives 0.8 and x = 160. Height and
        // depth stay as they were.
        bar.arrow->SetLocalPosition(
            {BandMidpointPercentage(static_cast<std::size_t>(job.rating)) * half, needle.y, needle.z});
        game.OnClickFight();
        // Confirms that the game judged the frozen needle as the word the job asked for. A
        // mismatch is counted as a problem and the fight goes on, so it shows up in the result.
        if (game.effectStrengthBar->labelText->text != RatingWord(static_cast<std::size_t>(job.rating)))
            ++result.problems;

        // Waits for the game to leave its preparation state; these frames are not added to
        // result.frames, and the fight below gets a full budget of its own.
        StepUntil(host, kMaxFightFrames, [&] { return game.currentGameState != GameState::PrepareToFight; });
        result.frames =
            StepUntil(host, kMaxFightFrames, [&] { return game.currentGameState == GameState::GameOver; });
        result.finished = game.currentGameState == GameState::GameOver;
        // Both conditions are needed: a fight cut off at the frame limit is no win, and a game
        // over with enemies left is a loss.
        result.win = result.finished && game.listEnemy.empty();
        result.purse = game.currentLevelMoney;
    }
    // Added rather than assigned, to keep a wrong rating word counted above.
    result.problems += static_cast<int>(ProblemsLogged() - problemsBefore);
    return result;
}

std::optional<FightResult> RunBalanceFight(const FightJob& job, const FightAssets& assets) {
    // ParseJob cannot know how many tunings there are, so the index is checked here before it is
    // used. None makes the worker treat the job as malformed.
    if (job.tuning < 0 || static_cast<std::size_t>(job.tuning) >= assets.tunings.size())
        return std::nullopt;
    return RunBalanceFight(job, assets.tunings[static_cast<std::size_t>(job.tuning)], assets.services);
}

std::optional<std::vector<TuningFile>> ResolveTuningFiles(const std::vector<std::filesystem::path>& given,
                                                          const std::filesystem::path& configDir,
                                                          std::string& error) {
    std::vector<std::filesystem::path> files;
    // With nothing given the loop below has no entries, so this default is the whole list.
    if (given.empty())
        files.push_back(configDir / ArmyBattle::GAME_TUNING_FILE);
    for (const std::filesystem::path& entry : given) {
        std::error_code code;
        // The error_code overloads report a missing path as false instead of throwing, so it falls
        // through to the message below.
        if (!std::filesystem::is_directory(entry, code)) {
            if (!std::filesystem::is_regular_file(entry, code)) {
                error = "no tuning file " + entry.string();
                return std::nullopt;
            }
            files.push_back(entry);
            continue;
        }
        std::vector<std::filesystem::path> inFolder;
        // Subfolders are not searched, and the extension must match exactly, so a file ending in
        // .JSON is passed over.
        for (const auto& item : std::filesystem::directory_iterator(entry, code))
            if (item.path().extension() == ".json" && item.is_regular_file(code))
                inFolder.push_back(item.path());
        if (code || inFolder.empty()) {
            error = "the folder " + entry.string() + " holds no tuning (.json) file";
            return std::nullopt;
        }
        // Directory order is unspecified. Sorting fixes each tuning's place, which is what the
        // jobs refer to.
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    std::vector<TuningFile> tunings;
    std::set<std::string> names;
    for (const std::filesystem::path& file : files) {
        // Just the last extension is dropped: hard.v2.json is named hard.v2.
        std::string name = file.stem().string();
        // Explicit ranges keep the test independent of the locale, unlike isalnum.
        bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                   c == '_' || c == '-';
        });
        if (!plain) {
            error = "the tuning file " + file.string() +
                    " needs a name of letters, digits, '.', '_' and '-' only (it names the chart and the "
                    "table's rows)";
            return std::nullopt;
        }
        // Catches a/x.json beside b/x.json, and also one file given both directly and through its
        // folder.
        if (!names.insert(name).second) {
            error = "two tunings are named " + name + " (the chart and the table's rows go by the file name)";
            return std::nullopt;
        }
        tunings.push_back({name, std::filesystem::absolute(file)});
    }
    return tunings;
}

std::optional<FightAssets> LoadFightAssets(const std::filesystem::path& configDir,
                                           const std::vector<TuningFile>& tunings, std::string& error) {
    FightAssets assets;
    try {
        // The loaders report failure by throwing; the catch turns that into error, and a partly
        // filled result is dropped. Tunings are appended in the order given, so a job's index fits
        // both lists.
        assets.services = Qarn::LoadServicesConfig(configDir / Qarn::SERVICES_CONFIG_FILE);
        for (const TuningFile& tuning : tunings)
            assets.tunings.push_back(ArmyBattle::LoadGameTuning(tuning.path));
    } catch (const std::exception& failure) {
        error = failure.what();
        return std::nullopt;
    }
    return assets;
}

// ParseJob reads the fields by position. Job 7 with tuning 0, level 3, 12 allies, 40 coins, rating
// 4 and seed 99 becomes "J 7 0 3 12 40 4 99".
std::string FormatJob(const FightJob& job) {
    return fmt::format("J {} {} {} {} {} {} {}", job.index, job.tuning, job.level, job.allies, job.coins,
                       job.rating, job.seed);
}

std::optional<FightJob> ParseJob(std::string_view line) {
    std::array<std::uint64_t, 7> n{};
    // The ranges are checked on the 64-bit values, before the casts to int could change them:
    // 2147483648 allies are refused. The seed, n[6], may use all 64 bits and so has no limit.
    if (!ReadNumbers(line, 'J', n) || n[5] >= kRatingCount || n[2] < 1 || n[2] > kMaxBalanceLevel ||
        n[0] > INT32_MAX || n[1] > INT32_MAX || n[3] > INT32_MAX || n[4] > INT32_MAX)
        return std::nullopt;
    return FightJob{static_cast<int>(n[0]),
                    static_cast<int>(n[1]),
                    static_cast<int>(n[2]),
                    static_cast<int>(n[3]),
                    static_cast<int>(n[4]),
                    static_cast<int>(n[5]),
                    n[6]};
}

std::string FormatResult(const FightResult& result) {
    // The two flags travel as 1 or 0, and ParseResult refuses other values for them.
    return fmt::format("R {} {} {} {} {} {} {}", result.index, result.win ? 1 : 0, result.finished ? 1 : 0,
                       result.frames, result.purse, result.enemies, result.problems);
}

std::optional<FightResult> ParseResult(std::string_view line) {
    std::array<std::uint64_t, 7> n{};
    if (!ReadNumbers(line, 'R', n) || n[1] > 1 || n[2] > 1)
        return std::nullopt;
    // Every field ends up as an int or a flag, so one limit serves all seven.
    for (std::uint64_t value : n)
        if (value > INT32_MAX)
            return std::nullopt;
    return FightResult{static_cast<int>(n[0]),
                       n[1] == 1,
                       n[2] == 1,
                       static_cast<int>(n[3]),
                       static_cast<int>(n[4]),
                       static_cast<int>(n[5]),
                       static_cast<int>(n[6])};
}

int RunBalanceWorker(const std::filesystem::path& configDir, const std::vector<TuningFile>& tunings, int in,
                     int out) {
    Engine::Log::SetConsoleEnabled(false);
    std::string error;
    std::optional<FightAssets> assets = LoadFightAssets(configDir, tunings, error);
    if (!assets) {
        std::fprintf(stderr, "balance-worker: %s\n", error.c_str());
        return kExitBadInput;
    }
    // The stream takes over the descriptor, so the fclose at the end closes in as well.
    std::FILE* input = ::fdopen(in, "r");
    if (!input)
        return kExitFailure;
    char* line = nullptr;
    std::size_t capacity = 0;
    int exitCode = kExitOk;
    // getline allocates the buffer, grows it when needed and reuses it for the next line, so text
    // is valid for one pass of the loop. It returns -1 at the end of the input.
    for (ssize_t length; (length = ::getline(&line, &capacity, input)) >= 0;) {
        std::string_view text(line, static_cast<std::size_t>(length));
        // The last line may come without a line break, so it is removed only if present.
        if (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        std::optional<FightJob> job = ParseJob(text);
        // A line that does not parse and a job naming an unknown tuning both end as none and stop
        // the worker. An empty line counts as malformed too.
        std::optional<FightResult> result = job ? RunBalanceFight(*job, *assets) : std::nullopt;
        if (!result) {
            std::fprintf(stderr, "balance-worker: malformed job '%.*s'\n", static_cast<int>(text.size()),
                         text.data());
            exitCode = kExitFailure;
            break;
        }
        // Written straight to the descriptor, past any stdio buffer, so the reader can have each
        // result as soon as its fight ends.
        if (!WriteAll(out, FormatResult(*result) + "\n")) {
            exitCode = kExitFailure;
            break;
        }
    }
    // getline allocates with malloc, so the buffer goes back through free; both ways out of the
    // loop pass here.
    std::free(line);
    std::fclose(input);
    return exitCode;
}

}  // namespace App

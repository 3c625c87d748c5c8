#include "app/BalanceFight.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include <fmt/format.h>

#include "app/BalanceModel.h"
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

std::uint64_t ProblemsLogged() {
    return Engine::Log::Count(Engine::LogType::Error) + Engine::Log::Count(Engine::LogType::Assert) +
           Engine::Log::Count(Engine::LogType::Exception);
}

// Splits a protocol line into its space-separated numbers after the leading tag.
template <std::size_t N>
bool ReadNumbers(std::string_view line, char tag, std::array<std::uint64_t, N>& numbers) {
    if (line.size() < 2 || line[0] != tag || line[1] != ' ')
        return false;
    const char* cursor = line.data() + 2;
    const char* end = line.data() + line.size();
    for (std::size_t i = 0; i < N; ++i) {
        auto [next, error] = std::from_chars(cursor, end, numbers[i]);
        if (error != std::errc())
            return false;
        cursor = next;
        if (i + 1 < N) {
            if (cursor == end || *cursor != ' ')
                return false;
            ++cursor;
        }
    }
    return cursor == end;
}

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
    record.level = job.level - 1;
    record.currentUnitCount = job.allies;
    record.money = job.coins;
    Qarn::Pool::Set<Qarn::PlayerSecret>(record);
    Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
    Engine::Random::InitState(job.seed);
    const std::uint64_t problemsBefore = ProblemsLogged();

    FightResult result;
    result.index = job.index;
    {
        Engine::HeadlessHost host;
        ArmyBattle::GameScene scene;
        host.LoadScene([&] {
            scene = ArmyBattle::BuildGameScene(
                {.tuning = tuning, .servicesConfig = services, .persistPlayerData = false});
        });
        host.Frame();  // the first frame sets the record's level up
        ArmyBattle::GameController& game = *scene.gameController;
        result.enemies = static_cast<int>(game.listEnemy.size());

        // The meter frozen at the band's midpoint, then the fight button's handler.
        ArmyBattle::StrengthBar& bar = *game.strengthBar;
        bar.isActive = false;
        const float half = -bar.transformLeft->LocalPosition().x;
        Engine::Vector3 needle = bar.arrow->LocalPosition();
        bar.arrow->SetLocalPosition(
            {BandMidpointPercentage(static_cast<std::size_t>(job.rating)) * half, needle.y, needle.z});
        game.OnClickFight();
        if (game.effectStrengthBar->labelText->text != RatingWord(static_cast<std::size_t>(job.rating)))
            ++result.problems;

        StepUntil(host, kMaxFightFrames, [&] { return game.currentGameState != GameState::PrepareToFight; });
        result.frames =
            StepUntil(host, kMaxFightFrames, [&] { return game.currentGameState == GameState::GameOver; });
        result.finished = game.currentGameState == GameState::GameOver;
        result.win = result.finished && game.listEnemy.empty();
        result.purse = game.currentLevelMoney;
    }
    result.problems += static_cast<int>(ProblemsLogged() - problemsBefore);
    return result;
}

std::string FormatJob(const FightJob& job) {
    return fmt::format("J {} {} {} {} {} {}", job.index, job.level, job.allies, job.coins, job.rating,
                       job.seed);
}

std::optional<FightJob> ParseJob(std::string_view line) {
    std::array<std::uint64_t, 6> n{};
    if (!ReadNumbers(line, 'J', n) || n[4] >= kRatingCount || n[1] < 1 || n[1] > kMaxBalanceLevel ||
        n[0] > INT32_MAX || n[2] > INT32_MAX || n[3] > INT32_MAX)
        return std::nullopt;
    return FightJob{static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
                    static_cast<int>(n[3]), static_cast<int>(n[4]), n[5]};
}

std::string FormatResult(const FightResult& result) {
    return fmt::format("R {} {} {} {} {} {} {}", result.index, result.win ? 1 : 0, result.finished ? 1 : 0,
                       result.frames, result.purse, result.enemies, result.problems);
}

std::optional<FightResult> ParseResult(std::string_view line) {
    std::array<std::uint64_t, 7> n{};
    if (!ReadNumbers(line, 'R', n) || n[1] > 1 || n[2] > 1)
        return std::nullopt;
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

int RunBalanceWorker(const std::filesystem::path& configDir, int in, int out) {
    Engine::Log::SetConsoleEnabled(false);
    ArmyBattle::GameTuning tuning;
    Qarn::ServicesConfig services;
    try {
        tuning = ArmyBattle::LoadGameTuning(configDir / ArmyBattle::GAME_TUNING_FILE);
        services = Qarn::LoadServicesConfig(configDir / Qarn::SERVICES_CONFIG_FILE);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "balance-worker: %s\n", error.what());
        return 2;
    }
    std::FILE* input = ::fdopen(in, "r");
    if (!input)
        return 3;
    char* line = nullptr;
    std::size_t capacity = 0;
    int exitCode = 0;
    for (ssize_t length; (length = ::getline(&line, &capacity, input)) >= 0;) {
        std::string_view text(line, static_cast<std::size_t>(length));
        if (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        std::optional<FightJob> job = ParseJob(text);
        if (!job) {
            std::fprintf(stderr, "balance-worker: malformed job '%.*s'\n", static_cast<int>(text.size()),
                         text.data());
            exitCode = 3;
            break;
        }
        if (!WriteAll(out, FormatResult(RunBalanceFight(*job, tuning, services)) + "\n")) {
            exitCode = 3;
            break;
        }
    }
    std::free(line);
    std::fclose(input);
    return exitCode;
}

}  // namespace App

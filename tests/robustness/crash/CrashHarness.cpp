// Crash and restart: starts a process on one data directory, kills it with SIGKILL at a random moment
// (often inside Save), starts it again, and checks what the restart finds. Two kinds of process take
// turns:
//
//   the saver (robustness_crash_child): the game's scene arrangement saving the player's record through
//     the pause path in a loop, acknowledging each save once Save has returned. Its restart must load
//     the last acknowledged record, or the one whose save was running when it was killed, and must not
//     find the record damaged.
//   the game (armybattle --headless --bot --levels 2): plays two levels, saving at each game over and on
//     quit. A run that ended must leave the record of its last level line. A killed one must leave, as a
//     restart takes it up (a parked purse paid), a record at least as far as the last level line it
//     printed, or as the record it started from: the same level or the next, and at least the same
//     wealth (coins plus what the owned soldiers cost).
//
// With --social-never-ready B the social SDK never comes up in the game runs and their outbox is bound to
// B events: every event waits there, and it must never hold more than B, the oldest dropped and counted.
//
//   robustness_crash [--cycles N] [--game-every K] [--max-delay-ms M] [--seed S] [--work DIR]
//                    [--social-never-ready B]
//
// The game's analytics must lose nothing either: every event its social backend numbered (ids are
// "<run>-<n>", n counting from 1 in each run) is in the social SDK's event file or still in the
// outbox, or was dropped to keep the outbox's bound; an event sent twice (a kill between its delivery
// and the save that removed it from the outbox) is counted as a duplicate. And a run that printed L
// level lines must have left the L + 1 "play_level" events of its set-ups, the newest included.
//
// Rewards: every reward the ad SDK records as delivered ("ad_events.jsonl", written once the game's
// grant has run) must be counted as granted in the game's pending-reward record, which the grant's own
// commit updates; a grant the SDK has not recorded can only come from a kill between the two.
//
// Prints the figures and exits 1 when any acknowledged save was lost, a store failed to open, a
// record was damaged or an analytics event was lost.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/GameTuning.h"
#include "game/PendingReward.h"
#include "persistence/JsonSerializerModule.h"
#include "persistence/PlayerSecret.h"
#include "persistence/SecurePrefsModule.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "services/analytics/AnalyticsOutbox.h"

namespace {

namespace fs = std::filesystem;

// Game runs play on one record until it reaches this level, then on a fresh data directory.
constexpr int kGameLevelsBeforeFresh = 16;

struct Options {
    int cycles = 50;
    int gameEvery = 5;  // every K-th cycle kills the real game instead of the saver
    int maxDelayMs = 600;
    unsigned seed = 1;
    fs::path work;
    int neverReadyBound = 0;  // > 0: the social SDK never comes up; the outbox's bound
};

struct Figures {
    int cycles = 0, saverCycles = 0, gameCycles = 0;
    int killedInsideSave = 0;  // the saver was between "saving" and "saved"
    int saves = 0;             // acknowledged saves of the saver
    int lostAcknowledged = 0;  // a restart found less than the last acknowledged record
    int failedToOpen = 0;
    int damaged = 0;        // a restart found the record damaged
    int foundLast = 0;      // the restart found the last acknowledged record
    int foundInFlight = 0;  // ... the one whose save was running
    int gameRunsEnded = 0, gameRunsKilled = 0, gameRecordWrong = 0, outboxOverBound = 0;
    long long eventsSent = 0, eventsWaiting = 0, eventsLost = 0, eventsDuplicated = 0, eventsDropped = 0;
    long long rewardsDelivered = 0, rewardsGranted = 0, rewardsLost = 0, rewardsUnrecorded = 0;
};

fs::path SelfDir() {
    return fs::canonical("/proc/self/exe").parent_path();
}

/// Starts `argv` with stdout into `out`; returns its pid.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& out) {
    std::fflush(nullptr);  // or the child writes what this process still buffers a second time
    pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // no child outlives a harness that is stopped
        std::FILE* file = std::freopen(out.c_str(), "w", stdout);
        if (!file)
            std::_Exit(127);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        std::_Exit(127);
    }
    return pid;
}

/// Waits up to `delay`, then kills the process if it still runs. Returns the exit status, none if killed.
std::optional<int> KillAfter(pid_t pid, std::chrono::milliseconds delay) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return std::nullopt;
}

std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!in.eof())
            lines.push_back(line);  // a last line without its line feed was cut by the kill
    return lines;
}

/// The player's progress as a restart takes it up.
struct Progress {
    int level = 0;  // zero-based
    int money = 0;
    int soldiers = 0;

    bool operator==(const Progress&) const = default;
};

/// Coins plus what the owned soldiers cost: buying keeps it, every purse adds to it.
long long Wealth(const Progress& progress, const ArmyBattle::EconomyTuning& economy) {
    long long wealth = progress.money;
    for (int bought = 0; bought < progress.soldiers - economy.StartNumberAlly; ++bought)
        wealth += 30 + 40LL * bought;
    return wealth;
}

struct Stored {
    bool opened = false;
    std::optional<Progress> progress;                               // none when the record cannot be read
    std::vector<std::pair<std::string, std::string>> outboxEvents;  // (id, name) waiting in the social outbox
    long long outboxDropped = 0;
    long long rewardsGranted = 0;  // as the game's pending-reward record counts them
};

/// The record stored in `dir`, read the way the game reads it, as its restart takes it up: a new
/// player's coins and soldiers are the tuning's, and a purse that a game over parked is paid.
Stored StoredProgress(const fs::path& dir, const ArmyBattle::EconomyTuning& economy) {
    if (!Engine::PlayerPrefs::Open(dir).ok)
        return {};
    Qarn::JsonSerializerModule json;
    Qarn::SecurePrefsModule secure(json);
    std::optional<Progress> progress;
    long long rewardsGranted = 0;
    try {
        const auto record = secure.GetObject<Qarn::PlayerSecret>("PlayerData", Qarn::PlayerSecret{});
        const auto pending = secure.GetObject<ArmyBattle::PendingReward>(ArmyBattle::PendingReward::KEY,
                                                                         ArmyBattle::PendingReward{});
        progress = Progress{record.level, record.money < 0 ? economy.StartGold : record.money,
                            record.currentUnitCount == 0 ? economy.StartNumberAlly : record.currentUnitCount};
        progress->money += pending.purse;
        rewardsGranted = pending.rewardsGranted;
    } catch (const std::exception&) {
    }
    Stored stored{true, progress, {}, 0, rewardsGranted};
    const Qarn::AnalyticsOutbox outbox("Social");
    for (const auto& [sequence, event] : outbox.Events())
        stored.outboxEvents.emplace_back(event.id, event.name);
    stored.outboxDropped = outbox.Dropped();
    Engine::PlayerPrefs::CloseWithoutSaving();
    return stored;
}

/// The text member `name` of an event line of an SDK's event file; empty when it has none.
std::string LineMember(const std::string& line, const std::string& name) {
    const std::string marker = "\"" + name + "\":\"";
    const auto at = line.find(marker);
    if (at == std::string::npos)
        return {};
    const auto start = at + marker.size();
    return line.substr(start, line.find('"', start) - start);
}

struct EventAudit {
    long long sent = 0, waiting = 0, lost = 0, duplicated = 0;
    std::map<std::string, std::set<long long>> levelSetUps;  // run -> numbers of its "play_level" events
};

/// Checks the ids of every run's events: each of 1..n (n the highest seen of that run) must have been
/// sent or still wait in the outbox. Ids sent more than once count as duplicates.
EventAudit AuditEvents(const std::vector<std::string>& sinkLines,
                       const std::vector<std::pair<std::string, std::string>>& outboxEvents) {
    std::map<std::string, std::map<long long, int>> seen;  // run -> number -> times sent (0: waiting)
    EventAudit audit;
    auto note = [&](const std::string& id, const std::string& name, int sent) {
        const auto dash = id.rfind('-');
        if (dash == std::string::npos)
            return false;
        const std::string run = id.substr(0, dash);
        const long long number = std::atoll(id.c_str() + dash + 1);
        seen[run][number] += sent;
        if (name == "play_level")
            audit.levelSetUps[run].insert(number);
        return true;
    };
    for (const std::string& line : sinkLines)
        if (const std::string id = LineMember(line, "id");
            !id.empty() && note(id, LineMember(line, "event"), 1))
            ++audit.sent;
    for (const auto& [id, name] : outboxEvents)
        if (note(id, name, 0))
            ++audit.waiting;
    for (const auto& [run, numbers] : seen) {
        const long long highest = numbers.rbegin()->first;
        audit.lost += highest - static_cast<long long>(numbers.size());
        for (const auto& [number, times] : numbers)
            audit.duplicated += times > 1 ? times - 1 : 0;
    }
    return audit;
}

/// The purses a bot run's level lines report ("…, purse 300, coins 420"), added up.
long long PursesPaid(const std::vector<std::string>& lines) {
    long long paid = 0;
    for (const std::string& line : lines)
        if (line.rfind("Level ", 0) == 0)
            if (const auto at = line.find(", purse "); at != std::string::npos)
                paid += std::atoll(line.c_str() + at + 8);
    return paid;
}

/// The progress after a bot run's last level line: "Level 3: army 12 vs 10, ..., win, purse 300, coins 420"
/// (the bot watches no free-soldier ads, so its army is the soldiers owned).
std::optional<Progress> BotResult(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        int level = 0, army = 0;
        if (std::sscanf(line->c_str(), "Level %d: army %d", &level, &army) != 2)
            continue;
        auto at = line->rfind("coins ");
        if (at == std::string::npos)
            continue;
        const bool win = line->find(", win,") != std::string::npos;
        return Progress{win ? level : level - 1, std::atoi(line->c_str() + at + 6), army};  // after Next
    }
    return std::nullopt;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--cycles")
            options.cycles = std::atoi(value);
        else if (name == "--game-every")
            options.gameEvery = std::atoi(value);
        else if (name == "--max-delay-ms")
            options.maxDelayMs = std::atoi(value);
        else if (name == "--seed")
            options.seed = static_cast<unsigned>(std::atoi(value));
        else if (name == "--work")
            options.work = value;
        else if (name == "--social-never-ready")
            options.neverReadyBound = std::atoi(value);
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    if (options.work.empty())
        options.work = fs::temp_directory_path() / ("armybattle-crash-" + std::to_string(::getpid()));
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    Engine::Log::SetConsoleEnabled(false);
    std::mt19937 random(options.seed);
    fs::remove_all(options.work);
    const fs::path saverDir = options.work / "saver", gameDir = options.work / "game";
    const fs::path ack = options.work / "ack.log";
    fs::create_directories(saverDir);
    fs::create_directories(gameDir);
    const std::string child = (SelfDir() / "robustness_crash_child").string();

    const ArmyBattle::EconomyTuning economy = ArmyBattle::LoadGameTuning(ROBUSTNESS_GAME_TUNING).values;
    const Progress fresh{0, economy.StartGold, economy.StartNumberAlly};

    Figures figures;
    std::int32_t lastAck = -1;  // money of the last acknowledged save (-1: the fresh record)
    std::optional<std::int32_t> inFlight;
    Progress gameRecord = fresh;          // what the game's restart takes up
    EventAudit lastAudit, auditedBefore;  // the game directory's events; those of earlier ones
    long long lastDropped = 0, droppedBefore = 0;
    std::set<std::string> runsSeen;  // the game runs whose events the last audits saw
    long long rewardsDeliveredInDir = 0, rewardsGrantedInDir = 0, rewardsLostInDir = 0, killedInDir = 0;
    std::chrono::milliseconds gameLength{0};  // the longest game run that ended
    for (int cycle = 0; cycle < options.cycles; ++cycle) {
        ++figures.cycles;
        const auto delay = std::chrono::milliseconds(random() % static_cast<unsigned>(options.maxDelayMs));
        if (options.gameEvery > 0 && cycle % options.gameEvery == options.gameEvery - 1) {
            ++figures.gameCycles;
            const fs::path out = options.work / "game.out";
            std::vector<std::string> command = {ROBUSTNESS_GAME_BINARY,
                                                "--headless",
                                                "--bot",
                                                "--levels",
                                                "2",
                                                "--data-dir",
                                                gameDir.string(),
                                                "--seed",
                                                std::to_string(random())};
            if (options.neverReadyBound > 0)
                command.insert(command.end(),
                               {"--set", "sdk.social.init_fails=1", "--set",
                                "analytics.outbox_max_events=" + std::to_string(options.neverReadyBound)});
            pid_t pid = Spawn(command, out);
            // The first game run goes to its end and sets the scale: later ones are killed at a moment
            // drawn up to twice the longest run that ended, so about half end and the rest die inside.
            const auto started = std::chrono::steady_clock::now();
            const auto gameDelay =
                gameLength.count() == 0
                    ? std::chrono::milliseconds(120000)
                    : std::chrono::milliseconds(random() % static_cast<unsigned>(gameLength.count() * 2 + 1));
            std::optional<int> exit = KillAfter(pid, gameDelay);
            if (exit && *exit == 0)
                gameLength = std::max(gameLength, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now() - started));
            const auto lines = Lines(out);
            const std::optional<Progress> ranTo = BotResult(lines);
            const Stored found = StoredProgress(gameDir, economy);
            if (!found.opened) {
                ++figures.failedToOpen;
                std::printf("cycle %d: the game's store does not open\n", cycle);
            }
            const std::optional<Progress>& stored = found.progress;
            if (exit && *exit == 127) {
                std::printf("cycle %d: cannot start %s\n", cycle, ROBUSTNESS_GAME_BINARY);
                return 2;
            }
            if (exit && *exit != 0) {
                // The game stops with an error when its store does not open (among others).
                ++figures.failedToOpen;
                std::printf("cycle %d: the game stopped with status %d\n", cycle, *exit);
            }
            if (exit && *exit == 0) {
                ++figures.gameRunsEnded;
                // Exactly what the run started from plus every purse it was paid: a purse paid twice
                // (or one lost) shows here.
                if (stored && Wealth(*stored, economy) != Wealth(gameRecord, economy) + PursesPaid(lines)) {
                    ++figures.gameRecordWrong;
                    std::printf("cycle %d: the game ended with wealth %lld, not %lld plus its purses %lld\n",
                                cycle, Wealth(*stored, economy), Wealth(gameRecord, economy),
                                PursesPaid(lines));
                }
                if (!stored || !ranTo || stored->level != ranTo->level || stored->money != ranTo->money) {
                    ++figures.lostAcknowledged;
                    std::printf("cycle %d: the game ended but its record was not stored\n", cycle);
                }
            } else {
                ++figures.gameRunsKilled;
                // At most one game over came after the last level line (or the start) before the kill.
                const Progress floor = ranTo.value_or(gameRecord);
                if (!stored || stored->level < floor.level || stored->level > floor.level + 1 ||
                    Wealth(*stored, economy) < Wealth(floor, economy)) {
                    ++figures.gameRecordWrong;
                    std::printf(
                        "cycle %d: a killed game left less than its last level line or its start "
                        "(level %d, wealth %lld) had\n",
                        cycle, floor.level + 1, Wealth(floor, economy));
                }
            }
            if (options.neverReadyBound > 0 &&
                found.outboxEvents.size() > static_cast<std::size_t>(options.neverReadyBound)) {
                ++figures.outboxOverBound;
                std::printf("cycle %d: the outbox holds %zu events, over its bound\n", cycle,
                            found.outboxEvents.size());
            }
            const EventAudit events = AuditEvents(Lines(gameDir / "social_events.jsonl"), found.outboxEvents);
            // The outbox's bound drops the oldest on purpose; those are counted, not lost.
            if (events.lost > found.outboxDropped)
                std::printf("cycle %d: %lld analytics events were lost\n", cycle,
                            events.lost - found.outboxDropped);
            figures.eventsLost = std::max(figures.eventsLost, events.lost - found.outboxDropped);
            // A run that printed L level lines had set L + 1 levels up by then (Next sets the next one up
            // before the line), each pushing "play_level": those events must be in the file or the
            // outbox under this run's id, whether the SDK was up or not. A gap check alone cannot see
            // the newest events of a killed run go.
            const long long printed = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                return line.rfind("Level ", 0) == 0;
            });
            long long setUpsSeen = 0;
            for (const auto& [run, numbers] : events.levelSetUps)
                if (!runsSeen.contains(run))
                    setUpsSeen = std::max<long long>(setUpsSeen, static_cast<long long>(numbers.size()));
            if (printed > 0 && setUpsSeen < printed + 1) {
                figures.eventsLost = std::max(figures.eventsLost, printed + 1 - setUpsSeen);
                std::printf(
                    "cycle %d: the run printed %lld levels but left %lld of its level set-up events\n", cycle,
                    printed, setUpsSeen);
            }
            for (const auto& [run, numbers] : events.levelSetUps)
                runsSeen.insert(run);
            // Rewards: every one the ad SDK records as delivered was granted (the SDK records it once
            // the game's grant, committed with the count, has run). A grant the SDK did not record yet
            // can only be one cut short by a kill between the two, so at most one per killed run.
            if (!exit || *exit != 0)
                ++killedInDir;
            const std::vector<std::string> adLines = Lines(gameDir / "ad_events.jsonl");
            const auto delivered = static_cast<long long>(
                std::count_if(adLines.begin(), adLines.end(),
                              [](const std::string& line) { return LineMember(line, "event") == "reward"; }));
            if (delivered > found.rewardsGranted) {
                figures.rewardsLost += delivered - found.rewardsGranted - rewardsLostInDir;
                rewardsLostInDir = delivered - found.rewardsGranted;
                std::printf("cycle %d: the ad SDK delivered %lld rewards, the game granted %lld\n", cycle,
                            delivered, found.rewardsGranted);
            }
            if (found.rewardsGranted - delivered > killedInDir) {
                ++figures.gameRecordWrong;
                std::printf("cycle %d: the game granted %lld rewards the ad SDK never delivered\n", cycle,
                            found.rewardsGranted - delivered);
            }
            rewardsDeliveredInDir = delivered;
            rewardsGrantedInDir = found.rewardsGranted;
            lastAudit = events;
            lastDropped = found.outboxDropped;
            gameRecord = stored.value_or(fresh);
            // Levels grow with the record, and runs with them: start over before they get long.
            if (gameRecord.level >= kGameLevelsBeforeFresh) {
                auditedBefore.sent += lastAudit.sent;
                auditedBefore.waiting += lastAudit.waiting;
                auditedBefore.duplicated += lastAudit.duplicated;
                droppedBefore += lastDropped;
                lastAudit = {};
                lastDropped = 0;
                runsSeen.clear();
                figures.rewardsDelivered += rewardsDeliveredInDir;
                figures.rewardsGranted += rewardsGrantedInDir;
                figures.rewardsUnrecorded += std::max(0LL, rewardsGrantedInDir - rewardsDeliveredInDir);
                rewardsDeliveredInDir = rewardsGrantedInDir = rewardsLostInDir = killedInDir = 0;
                figures.rewardsDelivered += rewardsDeliveredInDir;
                figures.rewardsGranted += rewardsGrantedInDir;
                figures.rewardsUnrecorded += std::max(0LL, rewardsGrantedInDir - rewardsDeliveredInDir);
                rewardsDeliveredInDir = rewardsGrantedInDir = rewardsLostInDir = killedInDir = 0;
                fs::remove_all(gameDir);
                fs::create_directories(gameDir);
                gameRecord = fresh;
            }
            continue;
        }

        ++figures.saverCycles;
        const std::size_t before = Lines(ack).size();
        pid_t pid = Spawn({child, saverDir.string(), ack.string(), std::to_string(random())}, "/dev/null");
        std::optional<int> exit = KillAfter(pid, delay);
        if (exit && *exit == 127) {
            std::printf("cycle %d: cannot start %s\n", cycle, child.c_str());
            return 2;
        }
        if (exit) {
            ++figures.failedToOpen;
            std::printf("cycle %d: the saver stopped by itself with %d\n", cycle, *exit);
        }
        const auto lines = Lines(ack);
        bool savingOpen = false;
        for (std::size_t i = before; i < lines.size(); ++i) {
            std::istringstream words(lines[i]);
            std::string word;
            std::int32_t money = 0;
            words >> word >> money;
            if (word == "start") {
                int kept = 0;
                words >> kept;
                if (kept) {
                    ++figures.damaged;
                    std::printf("cycle %d: the restart found the record damaged\n", cycle);
                }
                if (money == lastAck) {
                    ++figures.foundLast;
                } else if (inFlight && money == *inFlight) {
                    ++figures.foundInFlight;
                    lastAck = money;
                } else {
                    ++figures.lostAcknowledged;
                    std::printf("cycle %d: the restart found money %d, last acknowledged %d\n", cycle, money,
                                lastAck);
                    lastAck = money;
                }
                inFlight.reset();
            } else if (word == "saving") {
                inFlight = money;
                savingOpen = true;
            } else if (word == "saved") {
                lastAck = money;
                inFlight.reset();
                savingOpen = false;
                ++figures.saves;
            }
        }
        figures.killedInsideSave += savingOpen ? 1 : 0;
    }
    figures.eventsSent = auditedBefore.sent + lastAudit.sent;
    figures.eventsWaiting = lastAudit.waiting;
    figures.eventsDuplicated = auditedBefore.duplicated + lastAudit.duplicated;
    figures.eventsDropped = droppedBefore + lastDropped;
    figures.rewardsDelivered += rewardsDeliveredInDir;
    figures.rewardsGranted += rewardsGrantedInDir;
    figures.rewardsUnrecorded += std::max(0LL, rewardsGrantedInDir - rewardsDeliveredInDir);
    std::printf(
        "crash cycles: %d (%d saver, %d game); %d acknowledged saves, %d kills inside a save; restarts found "
        "the last acknowledged record %d times, the in-flight one %d times; %d acknowledged saves lost, %d "
        "stores failed to open, %d records damaged; game runs ended %d, killed %d, wrong record %d; "
        "analytics events %lld sent, %lld still waiting, %lld sent twice, %lld dropped, %lld lost; rewards "
        "%lld "
        "delivered, %lld granted, %lld lost, %lld granted as a kill cut the ad SDK's record short\n",
        figures.cycles, figures.saverCycles, figures.gameCycles, figures.saves, figures.killedInsideSave,
        figures.foundLast, figures.foundInFlight, figures.lostAcknowledged, figures.failedToOpen,
        figures.damaged, figures.gameRunsEnded, figures.gameRunsKilled, figures.gameRecordWrong,
        figures.eventsSent, figures.eventsWaiting, figures.eventsDuplicated, figures.eventsDropped,
        figures.eventsLost, figures.rewardsDelivered, figures.rewardsGranted, figures.rewardsLost,
        figures.rewardsUnrecorded);
    const bool ok = figures.lostAcknowledged == 0 && figures.failedToOpen == 0 && figures.damaged == 0 &&
                    figures.gameRecordWrong == 0 && figures.eventsLost == 0 && figures.outboxOverBound == 0 &&
                    figures.rewardsLost == 0;
    if (ok)
        fs::remove_all(options.work);
    else
        std::printf("the data directories are kept in %s\n", options.work.c_str());
    return ok ? 0 : 1;
}

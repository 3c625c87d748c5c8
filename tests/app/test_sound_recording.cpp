// A bot-played level recorded in the window host, offscreen, through SDL's "disk" audio driver (the
// device writes what it plays to a file): each sound the game announces is in the file where and when
// the game logged it, a level-30 fight stays below full scale, the speaker switch silences the game and
// survives a restart.

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/HeadlessBot.h"
#include "frame/Controllers.h"
#include "game/GameSound.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/desktop/DesktopHost.h"
#include "tests/support/GameSceneFixture.h"

namespace GameTest {
namespace {

constexpr int kRate = Engine::Audio::kSampleRate;

/// What a run left: the device's file (interleaved stereo), the sound cues of the log and the bot's lines.
struct Recording {
    std::vector<float> stereo;
    std::map<std::string, std::vector<double>> cues;  // name -> the world's real times, in order
    std::string botLines;
    bool soundOnAtEnd = true;
    int exitCode = -1;

    std::size_t Frames() const { return stereo.size() / 2; }
    float Peak(double fromSeconds, double toSeconds) const {
        float peak = 0;
        const auto from = static_cast<std::size_t>(std::max(0.0, fromSeconds) * kRate);
        const auto to = std::min(Frames(), static_cast<std::size_t>(std::max(0.0, toSeconds) * kRate));
        for (std::size_t i = 2 * from; i < 2 * to; ++i)
            peak = std::max(peak, std::abs(stereo[i]));
        return peak;
    }
};

class SoundRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::SetRole(Engine::Role::DevelopmentHost);
        Engine::Log::SetFilter(Engine::LogType::Log);
        dir = std::filesystem::temp_directory_path() / ("armybattle-sound-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Engine::Application::SetDataPath(dir);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as the game makes it
    }
    void TearDown() override {
        Engine::PlayerPrefs::UseInMemory();
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Application::ResetQuit();
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_DISKAUDIODELAY");
        std::filesystem::remove_all(dir);
    }

    /// One run of the program's window: open the store in `dir`, build the scene on `record`, call
    /// `before` (taps of its own), let the bot play `levels` levels, quit.
    Recording Record(const Qarn::PlayerSecret& record, int levels, std::uint64_t seed,
                     const std::function<void(Engine::DesktopHost&, ArmyBattle::GameScene&)>& before = {}) {
        Recording result;
        const std::filesystem::path file = dir / "sound.raw";
        const std::filesystem::path log = dir / "armybattle.log";
        std::filesystem::remove(file);
        std::filesystem::remove(log);
        ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        Engine::Application::ResetQuit();
        Qarn::Pool::Set<Qarn::PlayerSecret>(record);
        Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
        EXPECT_TRUE(Engine::PlayerPrefs::Open(dir).ok);
        EXPECT_TRUE(Engine::Log::OpenFile(log));
        Engine::Random::InitState(seed);
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        {
            Engine::DesktopHost host({.offscreenWithoutDisplay = true});
            EXPECT_TRUE(host.Ok()) << host.Error();
            EXPECT_NE(Engine::Audio::Output(), nullptr) << "the disk audio driver did not open";
            ArmyBattle::GameScene scene;
            host.LoadScene([&] {
                scene = ArmyBattle::BuildGameScene({.tuning = TestTuning(),
                                                    .servicesConfig = Qarn::ServicesConfig{},
                                                    .persistPlayerData = false});
            });
            if (before)
                before(host, scene);
            if (auto* sound = Qarn::Controllers::Get<ArmyBattle::GameSound>())
                result.soundOnAtEnd = sound->SoundOn();
            result.exitCode = ArmyBattle::RunWindowBot(host, scene, levels, false, out);
        }
        std::fclose(out);
        result.botLines.assign(buffer, size);
        std::free(buffer);
        Engine::Log::CloseFile();
        Engine::PlayerPrefs::Close();

        std::ifstream raw(file, std::ios::binary);
        EXPECT_TRUE(raw) << "no recording at " << file;
        raw.seekg(0, std::ios::end);
        result.stereo.resize(static_cast<std::size_t>(raw.tellg()) / sizeof(float));
        raw.seekg(0);
        raw.read(reinterpret_cast<char*>(result.stereo.data()),
                 static_cast<std::streamsize>(result.stereo.size() * sizeof(float)));
        std::ifstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("Sound cue ");
            if (at == std::string::npos)
                continue;
            std::istringstream words(line.substr(at + 10));
            std::string name;
            std::string word;
            double seconds = 0;
            words >> name >> word >> seconds;
            result.cues[name].push_back(seconds);
        }
        return result;
    }

    std::filesystem::path dir;
};

/// How well `effect` matches the recording (its channels summed) starting at each frame of a stretch:
/// the normalised correlation over the effect's first `templateSeconds`.
std::vector<std::pair<std::int64_t, double>> Matches(const Recording& recording,
                                                     const std::vector<float>& effect, double templateSeconds,
                                                     std::int64_t from, std::int64_t to) {
    const std::size_t length = std::min(effect.size(), static_cast<std::size_t>(templateSeconds * kRate));
    double effectEnergy = 0;
    for (std::size_t i = 0; i < length; ++i)
        effectEnergy += effect[i] * effect[i];
    std::vector<std::pair<std::int64_t, double>> matches;
    for (std::int64_t start = std::max<std::int64_t>(0, from); start < to; ++start) {
        if (static_cast<std::size_t>(start) + length > recording.Frames())
            break;
        double dot = 0;
        double energy = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t frame = static_cast<std::size_t>(start) + i;
            const double mono = recording.stereo[2 * frame] + recording.stereo[2 * frame + 1];
            dot += mono * effect[i];
            energy += mono * mono;
        }
        matches.emplace_back(start, energy > 0 ? dot / std::sqrt(energy * effectEnergy) : 0.0);
    }
    return matches;
}

/// Where one of `effects` starts, in seconds from `cueSeconds`, searched a quarter second either side;
/// none when it is not clearly there. A short noisy effect (a hit) may sound again soon after: the
/// earliest clear match of its first 40 ms (less than its spacing) counts. A tune (the fanfare) is
/// matched over its first note, where it matches best.
std::optional<double> OnsetOffset(const Recording& recording, double cueSeconds,
                                  const std::vector<ArmyBattle::SoundEffect>& effects, bool tune) {
    const double clearMatch = tune ? 0.5 : 0.6;
    const auto cue = static_cast<std::int64_t>(cueSeconds * kRate);
    std::optional<std::pair<std::int64_t, double>> found;
    for (ArmyBattle::SoundEffect effect : effects) {
        const std::vector<float> samples = Engine::RenderSound(ArmyBattle::EffectRecipe(effect), kRate);
        for (const auto& match :
             Matches(recording, samples, tune ? 0.15 : 0.04, cue - kRate / 4, cue + kRate / 4)) {
            if (match.second < clearMatch)
                continue;
            const bool better = !found || (tune ? match.second > found->second : match.first < found->first);
            if (better)
                found = match;
            if (!tune)
                break;
        }
    }
    if (!found)
        return std::nullopt;
    return static_cast<double>(found->first - cue) / kRate;
}

TEST_F(SoundRecordingTest, ThePressTheFirstHitAndGameOverAreHeardWithinFiftyMillisecondsOfTheirMoments) {
    const Recording recording = Record({}, 2, 3);
    ASSERT_EQ(recording.exitCode, 0) << recording.botLines;
    ASSERT_EQ(recording.cues.at("fight").size(), 2u);
    ASSERT_GE(recording.cues.at("game_over").size(), 2u);
    // The file holds the whole run, frame for frame: the last cue lies inside it.
    EXPECT_GT(static_cast<double>(recording.Frames()) / kRate, recording.cues.at("game_over").back());
    using ArmyBattle::SoundEffect;
    struct Moment {
        std::string cue;
        std::vector<SoundEffect> effects;
        bool tune;
    };
    const std::vector<Moment> moments = {{"fight", {SoundEffect::Fight}, false},
                                         {"first_hit", {SoundEffect::SwordHit, SoundEffect::BigHit}, false},
                                         {"game_over", {SoundEffect::WinFanfare, SoundEffect::Loss}, true}};
    for (const auto& [cue, effects, tune] : moments) {
        for (double seconds : recording.cues.at(cue)) {
            SCOPED_TRACE(cue + " at " + std::to_string(seconds));
            const std::optional<double> offset = OnsetOffset(recording, seconds, effects, tune);
            ASSERT_TRUE(offset) << "not heard";
            EXPECT_LE(std::abs(*offset), 0.05);
        }
    }
}

TEST_F(SoundRecordingTest, ALevelThirtyFightStaysBelowFullScale) {
    Qarn::PlayerSecret record;
    record.level = 29;
    record.money = 0;
    record.currentUnitCount = 64;
    // With this seed the voices' sum goes beyond full scale at the FIGHT press and at game over: only
    // the limiter keeps it below.
    const Recording recording = Record(record, 1, 3);
    ASSERT_EQ(recording.exitCode, 0) << recording.botLines;
    const double fight = recording.cues.at("fight").at(0);
    const double over = recording.cues.at("game_over").at(0);
    EXPECT_GT(over - fight, 3.0) << "a fight of 64 soldiers";
    const float peak = recording.Peak(fight, over + 1.5);
    EXPECT_LT(peak, Engine::Mixer::kCeiling + 1e-6f);
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.8f * Engine::Mixer::kCeiling) << "held down, not silenced";
}

TEST_F(SoundRecordingTest, TheSwitchTurnedOffSilencesTheGameAndStaysOffAfterARestart) {
    auto tapSwitch = [](Engine::DesktopHost& host, ArmyBattle::GameScene&) {
        auto* sound = Qarn::Controllers::Get<ArmyBattle::GameSound>();
        ASSERT_NE(sound, nullptr);
        host.Frame(1.0 / 60);
        host.Tap(sound->buttonSound->ScreenCenter());
    };
    const Recording off = Record({}, 1, 3, tapSwitch);
    ASSERT_EQ(off.exitCode, 0) << off.botLines;
    EXPECT_FALSE(off.soundOnAtEnd);
    EXPECT_GT(off.Frames(), static_cast<std::size_t>(kRate));  // the device ran, for the whole level
    EXPECT_EQ(off.Peak(0, 1e9), 0.0f);

    const Recording restarted = Record({}, 1, 3);
    ASSERT_EQ(restarted.exitCode, 0) << restarted.botLines;
    EXPECT_FALSE(restarted.soundOnAtEnd);
    EXPECT_GT(restarted.Frames(), static_cast<std::size_t>(kRate));
    EXPECT_EQ(restarted.Peak(0, 1e9), 0.0f);

    // Turned on again, the same level is heard.
    const Recording on = Record({}, 1, 3, tapSwitch);
    EXPECT_TRUE(on.soundOnAtEnd);
    EXPECT_GT(on.Peak(0, 1e9), 0.1f);
}

}  // namespace
}  // namespace GameTest

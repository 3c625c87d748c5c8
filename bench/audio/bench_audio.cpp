// Sound: the cost of making every effect at start-up, and the mixer's CPU time per second of sound
// during a level-30 fight (the game headless, a mixer installed as the output, each frame's share
// mixed as the window host mixes it; only the mixing is timed, on the thread's CPU clock, so a busy
// machine does not count against it).
#include <benchmark/benchmark.h>
#include <time.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/support/Level30Fight.h"
#include "game/GameController.h"
#include "game/GameScene.h"
#include "game/GameSound.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"

namespace {

/// Seconds of CPU this thread has used.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_MakeEffects(benchmark::State& state) {
    Engine::Mixer mixer(Engine::Audio::kSampleRate);
    for (auto _ : state) {
        mixer.Clear();
        ArmyBattle::MakeSoundBank(mixer);
    }
    double frames = 0;
    for (int i = 0; i < ArmyBattle::kSoundEffectCount; ++i)
        frames += static_cast<double>(
            Engine::RenderSound(ArmyBattle::EffectRecipe(static_cast<ArmyBattle::SoundEffect>(i)),
                                Engine::Audio::kSampleRate)
                .size());
    state.counters["effects"] = static_cast<double>(mixer.SoundCount());
    state.counters["sound_seconds"] = frames / Engine::Audio::kSampleRate;
}
BENCHMARK(BM_MakeEffects)->Unit(benchmark::kMillisecond);

void BM_MixLevel30Fight(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::SetRole(Engine::Role::DevelopmentHost);
    Engine::PlayerPrefs::UseInMemory();
    const ArmyBattle::GameTuning tuning =
        ArmyBattle::LoadGameTuning(std::string(ARMYBATTLE_ASSETS_DIR) + "/" + ArmyBattle::GAME_TUNING_FILE);
    Engine::Mixer mixer(Engine::Audio::kSampleRate);
    Engine::Audio::SetOutput(&mixer);
    double mixing = 0;
    double mixed = 0;
    int mostVoices = 0;
    int fights = 0;
    std::vector<float> block(2 * Engine::Audio::kSampleRate / 60);
    for (auto _ : state) {
        std::optional<Engine::HeadlessHost> host;
        const ArmyBattle::GameScene scene = BenchSupport::SetUpLevel30(host, tuning, 64, 7 + fights, false);
        ArmyBattle::GameController& game = *scene.gameController;
        game.OnClickFight();
        double fightMixing = 0;
        int frames = 0;
        // The fight and the two seconds after it: the fanfare, the confetti, the coins.
        for (int after = 0; after < 120 && frames < 60 * 600; ++frames) {
            host->Frame();
            const double start = ThreadCpuSeconds();
            mixer.Mix(block);
            fightMixing += ThreadCpuSeconds() - start;
            mostVoices = std::max(mostVoices, mixer.ActiveVoices());
            if (game.currentGameState == ArmyBattle::GameState::GameOver)
                ++after;
        }
        state.SetIterationTime(fightMixing);
        mixing += fightMixing;
        mixed += frames / 60.0;
        ++fights;
        host.reset();
    }
    Engine::Audio::SetOutput(nullptr);
    state.counters["mix_ms_per_second"] = mixing / mixed * 1e3;
    state.counters["sound_seconds"] = mixed / fights;
    state.counters["most_voices"] = mostVoices;
}
BENCHMARK(BM_MixLevel30Fight)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

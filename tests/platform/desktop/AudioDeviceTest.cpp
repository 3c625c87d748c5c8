// The desktop host's sound: no device is no error; with SDL's disk driver every mixed frame reaches the
// device's file, in order; a page's device opens at the end of the first touch or click, not before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopHost.h"

namespace {

class DesktopSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = std::filesystem::temp_directory_path() /
               ("armybattle-audio-" + std::to_string(::getpid()) + ".raw");
        std::filesystem::remove(file);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    void TearDown() override {
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_DISKAUDIODELAY");
        std::filesystem::remove(file);
    }
    std::vector<float> Recorded() const {
        std::ifstream in(file, std::ios::binary);
        std::vector<float> samples(std::filesystem::file_size(file) / sizeof(float));
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(float)));
        return samples;
    }
    std::filesystem::path file;
};

TEST_F(DesktopSoundTest, WithoutAnAudioDeviceThereIsNoOutputAndNoError) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const std::uint64_t errors = Engine::Log::Count(Engine::LogType::Error);
    {
        Engine::DesktopHost host({.offscreenWithoutDisplay = true});
        ASSERT_TRUE(host.Ok()) << host.Error();
        EXPECT_EQ(Engine::Audio::Output(), nullptr);
        EXPECT_TRUE(host.Frame(1.0 / 60));
    }
    EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errors);
}

TEST_F(DesktopSoundTest, WithTheDiskDriverTheFileHoldsEveryMixedFrameInOrder) {
    {
        Engine::DesktopHost host({.offscreenWithoutDisplay = true});
        ASSERT_TRUE(host.Ok()) << host.Error();
        Engine::Mixer* mixer = Engine::Audio::Output();
        ASSERT_NE(mixer, nullptr);
        // A ramp below the limiter's threshold: frame i of a second sounds i / 2000 (stepped up every
        // 48 frames).
        std::vector<float> ramp(Engine::Audio::kSampleRate);
        for (std::size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<float>(i / 48) / 2000.0f;
        const Engine::SoundId sound = mixer->Add(ramp, {.minSpacingSeconds = 0});
        host.Frame(0.25);  // silence first
        mixer->Play(sound, {.gain = 1, .pan = -1});
        for (int i = 0; i < 75; ++i)
            host.Frame(1.0 / 60);  // 1.25 s: the ramp and a quarter of silence
    }
    EXPECT_EQ(Engine::Audio::Output(), nullptr);  // removed with the host
    const std::vector<float> samples = Recorded();
    const std::size_t start = Engine::Audio::kSampleRate / 4;
    ASSERT_GE(samples.size(), 2u * (start + Engine::Audio::kSampleRate + Engine::Audio::kSampleRate / 4));
    for (std::size_t i = 0; i < start; ++i)
        ASSERT_EQ(samples[2 * i], 0.0f) << "frame " << i;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Engine::Audio::kSampleRate); i += 7) {
        const float expected = static_cast<float>(i / 48) / 2000.0f;
        ASSERT_NEAR(samples[2 * (start + i)], expected, 1e-6) << "frame " << i;
        ASSERT_NEAR(samples[2 * (start + i) + 1], 0.0f, 1e-6);  // all on the left
    }
}

TEST_F(DesktopSoundTest, APagesDeviceOpensAtTheEndOfTheFirstTouchOrClick) {
    Engine::DesktopHost host(
        {.offscreenWithoutDisplay = true, .sound = Engine::DesktopOptions::Sound::AtFirstGesture});
    ASSERT_TRUE(host.Ok()) << host.Error();
    EXPECT_NE(Engine::Audio::Output(), nullptr);  // the effects are made and the voices run meanwhile
    host.Frame(1.0 / 60);
    host.SendMouseButton({100, 100}, true);
    host.Frame(1.0 / 60);
    EXPECT_FALSE(std::filesystem::exists(file)) << "opened at the press";
    host.SendMouseButton({100, 100}, false);
    host.Frame(1.0 / 60);
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace

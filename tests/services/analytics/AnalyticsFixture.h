#pragma once
// A headless world with its own data directory for the SDKs' event sinks, quiet logging and fast SDK
// latencies; helpers to read the log ring and a sink file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadDispatcher.h"
#include "platform/core/Settings.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"
#include "tests/support/TempDir.h"

class AnalyticsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Log::ClearRing();
        Engine::PlayerPrefs::UseInMemory();  // no outbox left over from another test
        Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
        previousDataPath = Engine::Application::DataPath();
        Engine::Application::SetDataPath(dataDir);
        Engine::Settings::Set("sdk.social.init_latency", "0.5");
        Engine::Settings::Set("sdk.attribution.init_latency", "0.2");
    }
    void TearDown() override {
        Engine::Settings::Clear();
        Engine::Application::SetDataPath(previousDataPath);
        Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
        Engine::Log::SetConsoleEnabled(true);
    }

    void RunSeconds(double seconds) { host.RunFrames(static_cast<int>(seconds * 60) + 1); }

    /// Log messages since the test began, oldest first.
    static std::vector<std::string> Messages() {
        std::vector<std::string> messages;
        for (const auto& entry : Engine::Log::Ring())
            messages.push_back(entry.message);
        return messages;
    }
    static int Logged(const std::string& message) {
        auto messages = Messages();
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }
    // A sink that was never written cannot be opened, and the result is then an empty list, not an
    // error.
    std::vector<std::string> SinkLines(const char* fileName) const {
        std::vector<std::string> lines;
        std::ifstream file(dataDir / fileName);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    // First, so that it goes last: the host's SDKs still write their files as it ends.
    testing_support::TempDir temp{"analytics"};
    std::filesystem::path dataDir = temp.Path() / "data";  // made by the SDKs
    Engine::HeadlessHost host;
    std::filesystem::path previousDataPath;
};

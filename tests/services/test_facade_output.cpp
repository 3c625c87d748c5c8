// What the facade hands on: the parameters of an analytics event reach every backend in the order they
// were set (the caller's keys, then the counters the facade adds), in the development host (the logging
// mock) and on a device (the social SDK's event file); the banner height is logged in the shortest form.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdk/SocialSdk.h"
#include "tests/support/ServicesScene.h"
#include "tests/support/TempDir.h"

using namespace ServicesTest;

namespace {

class FacadeOutputTest : public ::testing::Test {
protected:
    void TearDown() override { EndRun(); }

    // The caller's keys out of alphabetical order, one of them a counter the facade replaces in place.
    static void Push(Qarn::ServicesController& services) {
        auto param = std::make_shared<Qarn::AnalyticParams>(
            Qarn::AnalyticParams{{"zeta", 1}, {"count", 99}, {"alpha", std::string("a")}});
        services.PushEvent("order_check", 1, param);
    }

    testing_support::TempDir temp{"analytics-order"};
    std::filesystem::path dir = temp.Path();
};

TEST_F(FacadeOutputTest, TheMockLogsTheCallersKeysThenTheCounters) {
    BeginRun(dir);
    Engine::HeadlessHost host;
    Scene scene = BuildScene(host);
    host.Frame();
    Engine::Log::ClearRing();
    Push(*scene.services);
    std::vector<std::string> keys;
    for (const Engine::LogEntry& entry : Engine::Log::Ring())
        if (entry.message.rfind("Param key: ", 0) == 0)
            keys.push_back(entry.message.substr(11));
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "count", "alpha", "Dx", "Dy"}));
}

TEST_F(FacadeOutputTest, OnADeviceTheSocialSdkRecordsThemInTheSameOrder) {
    BeginRun(dir, Engine::Role::Device);
    Engine::HeadlessHost host;
    Scene scene = BuildScene(host);
    host.Frame();
    Push(*scene.services);
    std::string line;
    ASSERT_TRUE(host.RunUntil(
        [&] {
            std::ifstream sink(dir / Engine::SocialSdk::kSinkFileName);
            for (std::string read; std::getline(sink, read);)
                if (read.find("\"event\":\"order_check\"") != std::string::npos)
                    line = read;
            return !line.empty();
        },
        60 * 30));
    const auto parameters = nlohmann::ordered_json::parse(line).at("parameters");
    std::vector<std::string> keys;
    for (const auto& [key, value] : parameters.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "count", "alpha", "Dx", "Dy"})) << line;
    // The event's running number replaces the caller's 99; this is the event's first push.
    EXPECT_EQ(parameters.at("count"), 1) << line;
}

TEST_F(FacadeOutputTest, TheBannerHeightIsLoggedInTheShortestForm) {
    BeginRun(dir);
    Engine::HeadlessHost host;
    Scene scene = BuildScene(host);
    host.Frame();
    Engine::Log::ClearRing();
    // The mock's banner is 50 dots at 160 dots per inch; the host's screen has 420.
    EXPECT_FLOAT_EQ(scene.services->GetBannerHeight(0.5f), 131.25f / 0.5f);
    std::vector<std::string> lines;
    for (const Engine::LogEntry& entry : Engine::Log::Ring())
        lines.push_back(entry.message);
    EXPECT_EQ(lines, (std::vector<std::string>{"m_Ads.GetBannerHeight() : 131.25", "Canvas scale: 0.5"}));
}

}  // namespace

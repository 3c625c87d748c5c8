/*
 * Assigns a user to one group of an A/B test and later answers which group that is. SetUpTest
 * checks a description, keeps it in m_Configs and, for an active test with nothing stored yet,
 * picks a group and writes it through the data service. GetValue combines the two sources: the
 * description decides whether a group is forced or defaulted, the store holds the drawn one.
 * IsActive, GetValue and GetConfig know a test only after SetUpTest has accepted it, while
 * HasValue asks the store alone. Once m_IsStopping is set, SetUpTest returns at once.
 */
#include "services/AnalyticABTestModule.h"

#include <algorithm>

#include "persistence/IDataService.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "services/ServicesConfig.h"

namespace Qarn {

namespace {

// An empty text counts as blank too, because all_of is true for an empty range. The range from tab
// to carriage return covers the line feed, vertical tab and form feed between them.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

void LogError(const std::string& message) {
    Engine::Log::Error("AB " + message);
}

}  // namespace

// Runs through all the checks instead of stopping at the first fault, so one run logs several
// mistakes in a description. It must run before the description enters m_Configs, or the test
// would be found as its own duplicate.
bool AnalyticABTestModule::CheckDescription(const ABTestConfig& config, std::string& firstFault) {
    bool ok = true;
    // Each fault is logged as it is found; the first is also kept, by member, for the one message that
    // names the test.
    auto fault = [&](const std::string& logText, const char* member, const std::string& reason) {
        LogError(logText);
        // Tested before ok is cleared below: ok still being true is what marks this fault as the
        // first.
        if (ok)
            firstFault = std::string("member \"") + member + "\" " + reason;
        ok = false;
    };
    const std::string& key = config.KeyName;
    if (IsBlank(key))
        fault("Key name is empty", "KeyName", "is empty");
    if (m_Configs.count(key) != 0)
        fault("Duplicate key name", "KeyName", "names an earlier test too");
    const std::vector<std::string>& groups = config.ListEventsAB;
    if (groups.empty()) {
        ok = false;
        firstFault = "member \"ListEventsAB\" is empty";
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (IsBlank(groups[i]))
            fault("event name is empty:" + key, "ListEventsAB", "holds an empty event name");
        // Searches just the names before i, so a repeat is reported at its later position: for
        // "A", "B", "A" the fault comes at i = 2.
        if (std::find(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(i), groups[i]) !=
            groups.begin() + static_cast<std::ptrdiff_t>(i))
            fault("Duplicate event name:" + key, "ListEventsAB",
                  "names the event \"" + groups[i] + "\" twice");
    }
    const std::vector<std::int32_t>& weights = config.ListRandomRatio;
    if (weights.size() != groups.size())
        fault("Event array and ratio array are not same size:" + key, "ListRandomRatio",
              "holds " + std::to_string(weights.size()) + " ratios for " + std::to_string(groups.size()) +
                  " events");
    // Summed in 64 bits, since two large 32-bit weights could already overflow their own type.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Warns without clearing ok: weights 0 and 100 are accepted, and the first group is then
        // never drawn.
        if (weights[i] == 0) {
            // A weight past the last group names no group.
            const std::string group = i < groups.size() ? groups[i] : std::string();
            Engine::Log::Warning("AB ratio = 0: " + key + "," + group + " (warning)");
        }
        sum += weights[i];
    }
    if (sum == 0)
        fault("Sum ratio = 0:" + key, "ListRandomRatio", "sums to 0");
    // The forced group is announced by name, so it must be one of the groups.
    if (config.IsForceValue &&
        (config.ForceValue < 0 || static_cast<std::size_t>(config.ForceValue) >= groups.size()))
        fault("Force value is not an event index:" + key, "ForceValue",
              "is " + std::to_string(config.ForceValue) + ", not an index of the " +
                  std::to_string(groups.size()) + " events, while IsForceValue is on");
    return ok;
}

void AnalyticABTestModule::SetUpTest(const ABTestConfig& config, std::int32_t versionCode, bool isNewInstall,
                                     std::function<void(const std::string&)> actionLog) {
    // Comes before the check, so that tests set up after the fatal one are neither validated nor
    // stored while the app is quitting.
    if (m_IsStopping)
        return;
    if (std::string fault; !CheckDescription(config, fault)) {
        const std::string named =
            std::string(SERVICES_CONFIG_FILE) + ": A/B test \"" + config.KeyName + "\": " + fault;
        if (Engine::Application::IsDevelopmentHost()) {
            Engine::Log::Warning("The A/B test \"" + config.KeyName + "\" is left out (" + named + ")");
            return;
        }
        // A shipped build with a broken test must not run with groups nobody meant.
        Engine::Log::Error("AB test description error, stopping the app: " + config.KeyName);
        Engine::Log::Error(named + "; the app stops");
        m_IsStopping = true;
        Engine::Application::Quit(AB_TEST_CONFIG_EXIT_CODE);
        return;
    }
    // Registered ahead of the early returns below, so GetValue and GetConfig also answer for tests
    // that are inactive, closed to this user or assigned in an earlier run.
    m_Configs[config.KeyName] = config;

    if (!config.IsActive || config.ListEventsAB.empty())
        return;
    if (config.IsOnlyNewInstall && !isNewInstall)
        return;
    // A stored group is final: later changes to the weights or to ForceValue do not rewrite it,
    // and actionLog is not called again.
    if (m_Data.HasKey(config.KeyName))
        return;

    const auto groupCount = static_cast<std::int32_t>(config.ListEventsAB.size());
    // Drawn even when the group is forced, so the shared random generator advances the same way in
    // both cases.
    const std::int32_t drawn = WeightedIndex(config.ListRandomRatio, groupCount);
    const std::int32_t group = config.IsForceValue ? config.ForceValue : drawn % groupCount;
    m_Data.SetInt(config.KeyName, group);
    m_Data.SetInt("Ver" + config.KeyName, versionCode);
    // Reports the group's name, not its index, after both values are written. An empty function is
    // allowed and skips the report.
    if (actionLog)
        actionLog(config.ListEventsAB[static_cast<std::size_t>(group)]);
    Engine::Log::Info("AB Test: " + config.KeyName);
    Engine::Log::Info("AB Value: " + std::to_string(group));
}

bool AnalyticABTestModule::IsActive(const std::string& keyNameAB) {
    const auto it = m_Configs.find(keyNameAB);
    return it != m_Configs.end() && it->second.IsActive;
}

bool AnalyticABTestModule::HasValue(const std::string& keyNameAB) {
    return m_Data.HasKey(keyNameAB);
}

// The defaultValue argument counts only for a test that was never registered; a registered one
// falls back to its own DefaultValue. A forced value wins over the stored group, even when the
// test is inactive.
std::int32_t AnalyticABTestModule::GetValue(const std::string& keyNameAB, std::int32_t defaultValue) {
    const auto it = m_Configs.find(keyNameAB);
    if (it == m_Configs.end())
        return defaultValue;
    const ABTestConfig& config = it->second;
    if (config.IsForceValue)
        return config.ForceValue;
    const std::int32_t value = m_Data.GetInt(keyNameAB, config.DefaultValue);
    const auto groupCount = static_cast<std::int32_t>(config.ListEventsAB.size());
    if (value < 0 || groupCount == 0)
        return value;
    // Brings a stored index back into range after the group list has shrunk: a stored 5 with 3
    // groups gives 2.
    return value % groupCount;
}

const ABTestConfig* AnalyticABTestModule::GetConfig(const std::string& keyNameAB) {
    const auto it = m_Configs.find(keyNameAB);
    // The pointer leads into the map; entries are never erased and map nodes do not move, so it
    // stays valid as long as the module.
    return it == m_Configs.end() ? nullptr : &it->second;
}

// Walks the running total until it reaches a random point in the sum. With weights 50, 0, 50 the
// sum is 100: a point of 30 gives index 0, a point of 70 passes 50, skips index 1 and gives index
// 2.
std::int32_t AnalyticABTestModule::WeightedIndex(const std::vector<std::int32_t>& weights,
                                                 std::int32_t groupCount) {
    if (weights.empty())
        return Engine::Random::Range(0, groupCount);
    float sum = 0;
    for (std::int32_t weight : weights)
        sum += static_cast<float>(weight);
    const float r = Engine::Random::Range(0.0f, sum);
    float total = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Without this skip, a point of exactly 0 would pick a leading group of weight 0, since 0
        // <= 0 holds.
        if (weights[i] < 1)
            continue;
        total += static_cast<float>(weights[i]);
        if (r <= total)
            return static_cast<std::int32_t>(i);
    }
    // Reached, for example, when every weight is 0 and the loop has skipped them all.
    return Engine::Random::Range(0, groupCount);
}

}  // namespace Qarn

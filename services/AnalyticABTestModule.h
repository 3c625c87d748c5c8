#pragma once
// A/B tests over a data service. Per test it stores the assigned group under the test's KeyName and
// the build's version code under "Ver" + KeyName; nothing deletes them, so a user is never re-drawn.
//
// A faulty description (see SetUpTest) is logged at error level with lines starting "AB ", and named
// in one more line: the configuration file, the test and the member. In the development host the test
// is only left out (one warning names it); on a device the app stops: the module asks the engine to
// quit with AB_TEST_CONFIG_EXIT_CODE and sets up, draws and stores nothing more.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/IAnalyticABTestService.h"

namespace Qarn {

class IDataService;

class AnalyticABTestModule final : public IAnalyticABTestService {
public:
    /// Exit status of an app stopped by a faulty A/B test description: the program's code for a bad
    /// configuration asset (app/ExitCodes.h).
    static constexpr int AB_TEST_CONFIG_EXIT_CODE = 2;

    /// `dataService` is not owned and must outlive the module.
    explicit AnalyticABTestModule(IDataService& dataService) : m_Data(dataService) {}

    /// Errors: an empty or blank KeyName, a KeyName already registered, an empty or repeated group
    /// name, no groups, weights and groups of different counts, weights summing to 0, a forced group
    /// (IsForceValue on) that is not a group index. A zero weight is only a warning.
    void SetUpTest(const ABTestConfig& config, std::int32_t versionCode, bool isNewInstall,
                   std::function<void(const std::string&)> actionLog) override;
    bool IsActive(const std::string& keyNameAB) override;
    bool HasValue(const std::string& keyNameAB) override;
    /// ForceValue when forced; else the stored group (DefaultValue when none), folded into the group
    /// count when not negative.
    std::int32_t GetValue(const std::string& keyNameAB, std::int32_t defaultValue) override;
    const ABTestConfig* GetConfig(const std::string& keyNameAB) override;

    /// The weighted draw: a random index in [0, groupCount), each weight of 1 or more taking its share;
    /// uniform when there are no weights or none is positive. Uses the engine's generator.
    static std::int32_t WeightedIndex(const std::vector<std::int32_t>& weights, std::int32_t groupCount);

private:
    /// The description's errors, each already logged; true when there were none. `firstFault` names the
    /// first one's member and what is wrong with it.
    bool CheckDescription(const ABTestConfig& config, std::string& firstFault);

    IDataService& m_Data;
    std::map<std::string, ABTestConfig> m_Configs;
    bool m_IsStopping = false;
};

}  // namespace Qarn

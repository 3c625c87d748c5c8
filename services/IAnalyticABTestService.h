#pragma once
// A/B tests: each user is drawn into one group per test, once per install.

#include <cstdint>
#include <functional>
#include <string>

#include "services/ABTestConfig.h"

namespace Qarn {

class IAnalyticABTestService {
public:
    virtual ~IAnalyticABTestService() = default;
    /// Checks and registers the test, and draws the user's group when due; `actionLog` (may be none)
    /// gets the group's name at the moment of assignment.
    virtual void SetUpTest(const ABTestConfig& config, std::int32_t versionCode, bool isNewInstall,
                           std::function<void(const std::string&)> actionLog) = 0;
    /// A registered test of that name assigns groups.
    virtual bool IsActive(const std::string& keyNameAB) = 0;
    /// A group is stored under that name, registered test or not.
    virtual bool HasValue(const std::string& keyNameAB) = 0;
    /// The user's group index, or `defaultValue` when no such test is registered.
    virtual std::int32_t GetValue(const std::string& keyNameAB, std::int32_t defaultValue) = 0;
    /// The registered test of that name, or nullptr; valid while the service lives.
    virtual const ABTestConfig* GetConfig(const std::string& keyNameAB) = 0;
};

}  // namespace Qarn

#pragma once
// The description of one A/B test, as the services configuration gives it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/JsonRecord.h"

namespace Qarn {

struct ABTestConfig {
    std::string KeyName;                        // the test's name, storage key and assignment event name
    bool IsActive = false;                      // the test assigns groups
    bool IsOnlyNewInstall = false;              // only users on their first run are assigned
    bool IsOverride = false;                    // kept in the description; has no effect
    std::vector<std::string> ListEventsAB;      // group names; a group is its index here
    std::vector<std::int32_t> ListRandomRatio;  // one weight per group, same order
    std::int32_t DefaultValue = 0;              // the group of a user who was never assigned
    bool IsForceValue = false;                  // everybody gets ForceValue instead of a draw
    std::int32_t ForceValue = 0;                // must index ListEventsAB when IsForceValue is set
};

ENGINE_JSON_RECORD(ABTestConfig, KeyName, IsActive, IsOnlyNewInstall, IsOverride, ListEventsAB,
                   ListRandomRatio, DefaultValue, IsForceValue, ForceValue)

}  // namespace Qarn

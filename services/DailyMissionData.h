#pragma once
// The day's progress of one daily mission, as stored in the mission map.

#include <cstdint>
#include <string>

#include "platform/data/JsonRecord.h"

namespace Qarn {

struct MissionData {
    std::string KeyName;     // the mission's key
    std::int32_t Value = 0;  // progress today
    bool IsClaimed = false;  // the reward has been claimed today
    bool IsDone = false;     // stored with the record; nothing sets or reads it
};
ENGINE_JSON_RECORD(MissionData, KeyName, Value, IsClaimed, IsDone)

}  // namespace Qarn

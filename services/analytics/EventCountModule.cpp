#include "services/analytics/EventCountModule.h"

#include <limits>

namespace Qarn {

std::string EventCountModule::GetSaveKey(std::string_view eventID) {
    std::string key;
    key.reserve(COUNT_PREFIX.size() + eventID.size());
    key.append(COUNT_PREFIX).append(eventID);
    return key;
}

std::int32_t EventCountModule::GetCount(std::string_view eventID) {
    return m_Data.GetInt(GetSaveKey(eventID), 0);
}

std::int32_t EventCountModule::IncreaseCount(std::string_view eventID) {
    const std::string key = GetSaveKey(eventID);
    const std::int32_t stored = m_Data.GetInt(key, 0);
    // A counter that reached the top of its range stays there rather than wrapping to negative.
    const std::int32_t count = stored == std::numeric_limits<std::int32_t>::max() ? stored : stored + 1;
    m_Data.SetInt(key, count);
    return count;
}

void EventCountModule::ResetCount(std::string_view eventID) {
    m_Data.SetInt(GetSaveKey(eventID), 0);
}

}  // namespace Qarn

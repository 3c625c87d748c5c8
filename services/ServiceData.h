#pragma once
// The persistent service record, stored as one object under "ServiceData" in the encrypted store.

#include <cstdint>
#include <string>

#include "platform/data/JsonRecord.h"
#include "services/time/TimeCheckType.h"

namespace Qarn {

struct ServiceData {
    bool isInterFallbackForReward = false;  // show an interstitial when no rewarded ad is ready
    TimeCheckType timeCheckType = TimeCheckType::AllOffline;
};
ENGINE_JSON_RECORD(ServiceData, isInterFallbackForReward, timeCheckType)

/// Brings a read service record within range: a time check type this build does not know becomes
/// the default one. Says what it changed, empty when nothing.
inline std::string BringWithinRange(ServiceData& record) {
    auto type = static_cast<std::int32_t>(record.timeCheckType);
    if (type >= static_cast<std::int32_t>(TimeCheckType::AllOffline) &&
        type <= static_cast<std::int32_t>(TimeCheckType::Mix))
        return {};
    record.timeCheckType = ServiceData{}.timeCheckType;
    return "timeCheckType " + std::to_string(type) + " is not a known check type; the default is used";
}

}  // namespace Qarn

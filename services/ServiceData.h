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

/// Why a read service record cannot be used (a time check type this build does not know), empty when
/// it can.
inline std::string ServiceDataRangeProblem(const ServiceData& record) {
    auto type = static_cast<std::int32_t>(record.timeCheckType);
    if (type < static_cast<std::int32_t>(TimeCheckType::AllOffline) ||
        type > static_cast<std::int32_t>(TimeCheckType::Mix))
        return "timeCheckType " + std::to_string(type) + " is not a known check type";
    return {};
}

}  // namespace Qarn

#pragma once
// The persistent service record, stored as one object under "ServiceData" in the encrypted store.

#include "platform/data/JsonRecord.h"
#include "services/time/TimeCheckType.h"

namespace Qarn {

struct ServiceData {
    bool isInterFallbackForReward = false;  // show an interstitial when no rewarded ad is ready
    TimeCheckType timeCheckType = TimeCheckType::AllOffline;
};
ENGINE_JSON_RECORD(ServiceData, isInterFallbackForReward, timeCheckType)

}  // namespace Qarn

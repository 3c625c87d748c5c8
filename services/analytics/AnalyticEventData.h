#pragma once
// One event held back by an analytics backend until its SDK can take it.

#include <cstdint>
#include <string>

#include "services/analytics/IAnalyticEvent.h"

namespace Qarn {

struct AnalyticEventData {
    std::string eventName;
    float value = 1.0f;
    AnalyticParamsPtr param;           // the map exactly as it was passed (the same object), or null
    std::string id;                    // the event's id, unique over every run of the install
    std::uint64_t outboxSequence = 0;  // where the backend's outbox keeps it
};

}  // namespace Qarn

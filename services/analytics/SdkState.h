#pragma once

#include <cstdint>

namespace Qarn {

/// Where an SDK's set-up stands.
enum class SdkState : std::int32_t {
    NotInit = 0,
    Initializing = 1,
    Initialized = 2,
    FailInit = 3,
};

}  // namespace Qarn

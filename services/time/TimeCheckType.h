#pragma once
// Whether the server clock is asked at all, and how its failures are reported.

#include <cstdint>

namespace Qarn {

enum class TimeCheckType : std::int32_t {
    AllOffline = 0,  // never ask the server; every request succeeds at once on the device clock
    AllOnline = 1,   // ask the server; callbacks report the real outcome
    Mix = 2,         // ask the server; callbacks always report success, the device clock covers failures
};

}  // namespace Qarn

#pragma once
// The outcome of an ad load or show. The ad modules hand out the six shared instances below rather
// than new records; only DONE_NO_SKIP reports a rewarded ad watched to its end (DONE, too, counts as
// skipped).

#include <functional>
#include <string>
#include <utility>

namespace Qarn {

struct AdsEventArgs {
    std::string message;  // explanation; nothing in the system reads it
    bool isSuccess = false;
    bool isSkip = true;  // the ad counts as skipped: no reward

    /// isSkip true.
    AdsEventArgs(bool success, std::string text) : message(std::move(text)), isSuccess(success) {}
    AdsEventArgs(bool success, std::string text, bool skip)
        : message(std::move(text)), isSuccess(success), isSkip(skip) {}

    static const AdsEventArgs FAIL;             // false, skip, ""
    static const AdsEventArgs FAIL_NO_ID;       // false, skip, "Empty ads ID"
    static const AdsEventArgs FAIL_NOT_LOADED;  // false, skip, "Empty ads ID"
    static const AdsEventArgs DONE;             // true, skip, ""
    static const AdsEventArgs DONE_SKIP;        // true, skip, ""
    static const AdsEventArgs DONE_NO_SKIP;     // true, no skip, ""
};

/// The callback of a load or show; may be empty (none).
using AdsCallback = std::function<void(const AdsEventArgs&)>;

}  // namespace Qarn

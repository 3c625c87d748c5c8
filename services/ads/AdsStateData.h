#pragma once
// The load state of one full-screen ad kind (interstitials, or rewarded ads) of an ad module, and the
// helpers every ad module answers its callers with.

#include <functional>
#include <string_view>

#include "services/ads/AdsEventArgs.h"

namespace Qarn {

class AdsStateData {
public:
    AdsCallback onLoad;      // the callback of the most recent Load, answered when the pending load ends
    AdsCallback onShow;      // the callback of the most recent Show
    bool isLoading = false;  // a load request is with the SDK
    bool isLoaded = false;   // an ad is ready to show

    /// Calls `callback(args)` on the main thread through the main-thread dispatcher: at once when
    /// called there, else at its next pump. An empty callback is skipped.
    static void SafeInvoke(const AdsCallback& callback, const AdsEventArgs& args);
    static void SafeInvoke(const std::function<void()>& callback);
    /// Writes `text` to the log at information level.
    static void DebugLog(std::string_view text);

    /// Clears isLoading and isLoaded.
    void Reset();
};

}  // namespace Qarn

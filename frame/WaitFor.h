#pragma once
// Shared wait objects for resumable tasks, so that a task waiting in a loop makes none of its own:
//
//     co_await WaitFor::Seconds(0.5f);
//     co_await WaitFor::EndOfFrame();
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "platform/core/Task.h"

class WaitFor {
public:
    /// The wait until the end of the frame, after drawing; shared.
    static const Engine::EndOfFrame& EndOfFrame();
    /// The wait for the next fixed step; shared.
    static const Engine::NextFixedStep& FixedUpdate();
    /// The wait of exactly `seconds` of scaled game time, made on the first request and cached for the
    /// whole run (0 and -0 are one value, and so is every NaN). The reference stays valid for the run.
    static const Engine::WaitForSeconds& Seconds(float seconds);
    /// A task that waits Seconds(seconds), then calls `callback` once (an empty one is skipped).
    static Engine::Task Seconds(float seconds, std::function<void()> callback);

private:
    static std::unordered_map<std::uint32_t, Engine::WaitForSeconds>& TimeInterval();
};

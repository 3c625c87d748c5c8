#pragma once
// Daily missions: progress counters the game raises, a target each, a reward claimable once the
// target is reached and an optional price to skip. Progress and claims start over once a day. Every
// call naming a mission (`keyName`) expects a configured mission. Main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "services/ServicesConfig.h"

namespace Qarn {

class IDailyMissionService {
public:
    virtual ~IDailyMissionService() = default;

    /// Takes the missions (a later config with the same key replaces an earlier one) and loads the
    /// stored progress, starting it afresh when none is stored. Call once, before anything else.
    virtual void SetConfig(const std::vector<DailyMissionConfig>& configs) = 0;
    /// Progress changes; each first starts a new day if one has begun.
    virtual void AddValue(std::string_view keyName, std::int32_t value) = 0;
    virtual void SetValue(std::string_view keyName, std::int32_t value) = 0;
    /// Raises the progress to `value` only if it is lower.
    virtual void SetValueIfHigher(std::string_view keyName, std::int32_t value) = 0;
    virtual std::int32_t GetValue(std::string_view keyName) = 0;
    /// The progress the mission needs.
    virtual std::int32_t GetConditionValue(std::string_view keyName) = 0;
    /// Progress reached the target.
    virtual bool IsProgressDone(std::string_view keyName) = 0;
    virtual bool IsClaimedReward(std::string_view keyName) = 0;
    /// Done and not yet claimed today.
    virtual bool IsRewardUnClaim(std::string_view keyName) = 0;
    /// Marks the reward claimed, whether or not the mission is done.
    virtual void ClaimReward(std::string_view keyName) = 0;
    /// The configured reward, skip price and skip switch (no day check).
    virtual std::int32_t GetReward(std::string_view keyName) = 0;
    virtual std::int32_t GetSkipCost(std::string_view keyName) = 0;
    virtual bool IsCanSkip(std::string_view keyName) = 0;
    /// Whole seconds from now to the next 04:00 local time (today's if it is not yet 04:00).
    virtual std::uint32_t GetSecondsRemainTime() = 0;
    /// Writes the progress and makes the store durable.
    virtual void SaveData() = 0;
};

}  // namespace Qarn

#pragma once
// The daily missions over a data service. The progress map is stored as JSON under the save key and
// the moment of the last reset (local time, "yyyy-MM-ddTHH:mm:ss.fffffff") under the last-day key.
//
// A new day begins once the local calendar date differs from the last reset's and the local hour has
// reached the change hour: the first progress call from then on clears every mission's progress and
// claim and stores the new moment. Progress changes reach the store only through SaveData (and a
// reset, which writes without saving). Stored values that cannot be read count as absent (logged at
// warning level). A key that is not configured throws std::out_of_range naming it.
//
// Progress is whatever the game sets, negative values included, and is read back as stored; only an
// addition that would leave the 32-bit range stops at its end.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/datetime/DateTime.h"
#include "services/DailyMissionData.h"
#include "services/IDailyMissionService.h"

namespace Qarn {

class IDataService;

class DailyMissionModule final : public IDailyMissionService {
public:
    /// The local time of the device; tests give a clock of their own.
    using LocalClock = std::function<Engine::DateTime()>;

    /// `hourChangeDay` is the local hour (0-23) from which a new date resets the missions. `data` is
    /// not owned and must outlive the module. `clock` answers the current local time.
    DailyMissionModule(std::string saveKey, std::string lastDayKey, std::int32_t hourChangeDay,
                       IDataService& data, LocalClock clock = &Engine::DateTime::Now);

    void SetConfig(const std::vector<DailyMissionConfig>& configs) override;
    void AddValue(std::string_view keyName, std::int32_t value) override;
    void SetValue(std::string_view keyName, std::int32_t value) override;
    void SetValueIfHigher(std::string_view keyName, std::int32_t value) override;
    std::int32_t GetValue(std::string_view keyName) override;
    std::int32_t GetConditionValue(std::string_view keyName) override;
    bool IsProgressDone(std::string_view keyName) override;
    bool IsClaimedReward(std::string_view keyName) override;
    bool IsRewardUnClaim(std::string_view keyName) override;
    void ClaimReward(std::string_view keyName) override;
    std::int32_t GetReward(std::string_view keyName) override;
    std::int32_t GetSkipCost(std::string_view keyName) override;
    bool IsCanSkip(std::string_view keyName) override;
    std::uint32_t GetSecondsRemainTime() override;
    void SaveData() override;

    /// The last reset moment, once a progress call has read it.
    const std::optional<Engine::DateTime>& LastDay() const { return m_LastDay; }

private:
    /// Starts a new day when one has begun (see the file comment).
    void CheckNewDay();
    /// Fresh progress for every configured mission, written under the save key.
    void SetEmptyMissionData();
    MissionData& Mission(std::string_view keyName);
    const DailyMissionConfig& Config(std::string_view keyName) const;
    /// The last reset moment stored, or none when absent or unreadable.
    std::optional<Engine::DateTime> ReadLastDay();
    void WriteLastDay(const Engine::DateTime& moment);

    std::string m_SaveKey;
    std::string m_LastDayKey;
    std::int32_t m_HourChangeDay;
    IDataService& m_Data;
    std::optional<Engine::DateTime> m_LastDay;
    std::map<std::string, DailyMissionConfig, std::less<>> m_Configs;
    std::map<std::string, MissionData, std::less<>> m_MissionData;
    LocalClock m_Clock;
};

}  // namespace Qarn

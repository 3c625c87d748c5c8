/*
 * Keeps each daily mission's progress and claim in memory and clears them when a new day begins.
 * SetConfig fills m_Configs and m_MissionData and has to run before the calls that take a key,
 * which look the key up there and throw when it is missing. Calls that touch progress go through
 * CheckNewDay first, which compares the clock with m_LastDay, read from the store on first use.
 * Changes stay in memory until SaveData or a reset writes the whole map.
 */
#include "services/DailyMissionModule.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <utility>

#include "persistence/IDataService.h"
#include "persistence/StoredRecord.h"
#include "platform/core/Log.h"

namespace Qarn {

namespace {

// The last reset moment as the store holds it: local wall-clock time in round-trip text form.
struct StoredMoment {
    Engine::DateTime moment;
};

// The fraction is the ticks left over after whole seconds, padded to seven digits so that the text
// has a fixed length of 27 characters, which JsonRead insists on.
void JsonWrite(Engine::Json::Writer& writer, const StoredMoment& stored) {
    const Engine::DateTime& m = stored.moment;
    const std::int64_t fraction = m.Ticks() % Engine::TimeSpan::TicksPerSecond;
    writer.String(fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}", m.Year(), m.Month(), m.Day(),
                              m.Hour(), m.Minute(), m.Second(), fraction));
}

void JsonRead(const Engine::Json::Node& node, StoredMoment& stored) {
    const std::string text = node.AsString();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0, length = 0;
    // The widths in the pattern are maximums, and %d also accepts blanks and signs, so the seven
    // conversions alone do not prove the shape. %n is not counted among them; it stores how many
    // characters were consumed, which must be all 27. The sign check refuses a fraction such as
    // "-123456".
    if (text.size() != 27 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%7d%n", &year, &month, &day, &hour, &minute,
                    &second, &fraction, &length) != 7 ||
        length != 27 || fraction < 0)
        throw Engine::Json::Error("not a date-time: \"" + text + "\"");
    try {
        const Engine::DateTime whole(year, month, day, hour, minute, second, Engine::DateTimeKind::Local);
        // The constructor takes whole seconds, so the fraction is added as ticks: "0000005" adds
        // 5.
        stored.moment = Engine::DateTime(whole.Ticks() + fraction, Engine::DateTimeKind::Local);
    } catch (const std::out_of_range&) {
        // Turned into the same error as malformed text, so that a reader of the record has one
        // kind of failure to handle.
        throw Engine::Json::Error("not a date-time: \"" + text + "\"");
    }
}

}  // namespace

DailyMissionModule::DailyMissionModule(std::string saveKey, std::string lastDayKey,
                                       std::int32_t hourChangeDay, IDataService& data, LocalClock clock)
    : m_SaveKey(std::move(saveKey)),
      m_LastDayKey(std::move(lastDayKey)),
      m_HourChangeDay(hourChangeDay),
      m_Data(data),
      m_Clock(std::move(clock)) {}

// ---- configuration and stored state ----------------------------------------------------------------

void DailyMissionModule::SetConfig(const std::vector<DailyMissionConfig>& configs) {
    // Calls add up: missions from an earlier call stay, and a repeated key takes the latest
    // configuration.
    for (const DailyMissionConfig& config : configs)
        m_Configs.insert_or_assign(config.KeyName, config);
    // Unreadable progress is kept aside and reported (LoadRecordOrDefaults); the missions start afresh.
    RecordRead read;
    auto stored = LoadRecordOrDefaults<std::map<std::string, MissionData, std::less<>>>(
        m_Data, m_SaveKey, "daily mission progress", &read);
    // Taken for absent and for unreadable progress alike. It writes the fresh map under the save
    // key at once, whereas missions added further below reach the store with the next write.
    if (read.outcome != RecordRead::Outcome::Loaded) {
        SetEmptyMissionData();
        return;
    }
    // Stored missions that are no longer configured stay in the map until the next reset rebuilds
    // it from m_Configs.
    m_MissionData = std::move(stored);
    // A mission added to the configuration since the progress was stored starts at zero rather than
    // failing every call until the next reset.
    for (const auto& [key, config] : m_Configs)
        if (m_MissionData.find(key) == m_MissionData.end())
            m_MissionData.emplace(key, MissionData{key});
}

void DailyMissionModule::SetEmptyMissionData() {
    m_MissionData.clear();
    for (const auto& [key, config] : m_Configs)
        m_MissionData.emplace(key, MissionData{key});
    // Hands the map to the data service without calling Save; SaveData is the method that does
    // both.
    m_Data.SetObject(m_SaveKey, m_MissionData);
}

std::optional<Engine::DateTime> DailyMissionModule::ReadLastDay() {
    RecordRead read;
    StoredMoment stored =
        LoadRecordOrDefaults<StoredMoment>(m_Data, m_LastDayKey, "daily missions' last day", &read);
    if (read.outcome == RecordRead::Outcome::Loaded)
        return stored.moment;
    return std::nullopt;
}

void DailyMissionModule::WriteLastDay(const Engine::DateTime& moment) {
    m_Data.SetObject(m_LastDayKey, StoredMoment{moment});
}

// Resets at most once per day. With a change hour of 4 and a last reset on 10 March, a call on 11
// March at 03:00 changes nothing and one at 05:00 resets.
void DailyMissionModule::CheckNewDay() {
    const Engine::DateTime now = m_Clock();
    if (!m_LastDay) {
        m_LastDay = ReadLastDay();
        // Nothing stored yet: today counts as reset now, and is stored so that a later run on another
        // day still sees that a day has passed.
        if (!m_LastDay) {
            // Progress loaded by SetConfig is kept here, since no earlier day is known to have
            // ended.
            m_LastDay = now;
            WriteLastDay(now);
            return;
        }
    }
    // Only the day of the year counts: the same day of another year is not a new day.
    if (m_LastDay->DayOfYear() == now.DayOfYear())
        return;
    // m_LastDay is left as it is, so the day still counts as new when a later call finds the
    // change hour reached.
    if (now.Hour() < m_HourChangeDay)
        return;
    // The progress is cleared before the new moment is recorded, and both go to the store in the
    // same call.
    SetEmptyMissionData();
    m_LastDay = now;
    WriteLastDay(now);
}

void DailyMissionModule::SaveData() {
    m_Data.SetObject(m_SaveKey, m_MissionData);
    m_Data.Save();
}

// The reference points into m_MissionData and is invalid after a reset clears the map, so callers
// run CheckNewDay before fetching it, not after.
MissionData& DailyMissionModule::Mission(std::string_view keyName) {
    auto it = m_MissionData.find(keyName);
    if (it == m_MissionData.end())
        throw std::out_of_range(fmt::format("Daily mission not configured: \"{}\"", keyName));
    return it->second;
}

// Looks in the configuration alone, so it can throw for a key that Mission still finds among
// stored progress.
const DailyMissionConfig& DailyMissionModule::Config(std::string_view keyName) const {
    auto it = m_Configs.find(keyName);
    if (it == m_Configs.end())
        throw std::out_of_range(fmt::format("Daily mission not configured: \"{}\"", keyName));
    return it->second;
}

// ---- progress --------------------------------------------------------------------------------------

void DailyMissionModule::AddValue(std::string_view keyName, std::int32_t value) {
    CheckNewDay();
    // Widening to 64 bits before adding makes the clamp work: 2147483647 plus 1 is held at
    // 2147483647.
    MissionData& mission = Mission(keyName);
    // A sum beyond the 32-bit range stays at its end rather than wrapping.
    mission.Value = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{mission.Value} + value, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

void DailyMissionModule::SetValue(std::string_view keyName, std::int32_t value) {
    CheckNewDay();
    Mission(keyName).Value = value;
}

void DailyMissionModule::SetValueIfHigher(std::string_view keyName, std::int32_t value) {
    CheckNewDay();
    MissionData& mission = Mission(keyName);
    // Keeps the best result of the day: after 7, a value of 5 changes nothing and 9 replaces it.
    if (mission.Value < value)
        mission.Value = value;
}

std::int32_t DailyMissionModule::GetValue(std::string_view keyName) {
    CheckNewDay();
    return Mission(keyName).Value;
}

std::int32_t DailyMissionModule::GetConditionValue(std::string_view keyName) {
    // Even this read of a fixed setting can start the new day and clear the progress.
    CheckNewDay();
    return Config(keyName).ConditionValue;
}

bool DailyMissionModule::IsProgressDone(std::string_view keyName) {
    CheckNewDay();
    // Reaching the condition exactly is enough: 3 of 3 is done. The key must be known to both
    // maps, or one of the lookups throws.
    return Mission(keyName).Value >= Config(keyName).ConditionValue;
}

bool DailyMissionModule::IsClaimedReward(std::string_view keyName) {
    CheckNewDay();
    return Mission(keyName).IsClaimed;
}

bool DailyMissionModule::IsRewardUnClaim(std::string_view keyName) {
    // True between finishing a mission and claiming it. An unfinished mission ends the test before
    // the claim is looked at.
    return IsProgressDone(keyName) && !IsClaimedReward(keyName);
}

void DailyMissionModule::ClaimReward(std::string_view keyName) {
    CheckNewDay();
    // Sets the flag and nothing else: progress is not consulted, and the reward amount comes from
    // GetReward.
    Mission(keyName).IsClaimed = true;
}

std::int32_t DailyMissionModule::GetReward(std::string_view keyName) {
    // Needs no day check, because the configuration does not change with a reset; the same holds
    // for the skip cost and the skip flag.
    return Config(keyName).RewardEarn;
}

std::int32_t DailyMissionModule::GetSkipCost(std::string_view keyName) {
    return Config(keyName).SkipCost;
}

bool DailyMissionModule::IsCanSkip(std::string_view keyName) {
    return Config(keyName).IsCanSkip;
}

// The countdown always aims at 04:00, whatever the change hour: it is the time shown to the player.
std::uint32_t DailyMissionModule::GetSecondsRemainTime() {
    const Engine::DateTime now = m_Clock();
    // Counted from midnight today: up to 03:59 the target is today's 04:00, from 04:00 on it is
    // tomorrow's. At 03:30 that leaves 1800 seconds, at 05:00 it leaves 23 hours, or 82800.
    const std::int64_t hoursAhead = now.Hour() <= 3 ? 4 : 24 + 4;
    const std::int64_t target = now.Date().Ticks() + hoursAhead * Engine::TimeSpan::TicksPerHour;
    // The target lies after now in both cases, so the unsigned result cannot wrap. Part seconds
    // are dropped, so the last half second shows 0.
    return static_cast<std::uint32_t>((target - now.Ticks()) / Engine::TimeSpan::TicksPerSecond);
}

}  // namespace Qarn

#pragma once
// Retention counters attached to every analytics event: the number of distinct dates on which the
// clock was read ("Dx") and the day number since the first reading ("Dy"), both starting at 1.
//
// Stored through the data service: "Retention.FirstTime" and "Retention.LastTime" as local-time tick
// counts in decimal text, "Retention.CountDate" and "Retention.CountDay" as integers. A tick text that
// does not read as a moment, and a stored counter below 1 or at the top of its range, are treated as
// absent (each kind logged once per run). Nothing here saves the store. "Retention.LastTime" is the
// latest moment seen: a clock reading before it counts as that moment.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/datetime/DateTime.h"

namespace Qarn {

class IDataService;
class ITimeServer;

class RetentionModule {
public:
    static constexpr const char* FIRST_TIME_KEY = "Retention.FirstTime";
    static constexpr const char* LAST_TIME_KEY = "Retention.LastTime";
    static constexpr const char* COUNT_DATE_KEY = "Retention.CountDate";
    static constexpr const char* COUNT_DAY_KEY = "Retention.CountDay";

    /// Neither is owned; both must outlive the module. Nothing is read until the first update.
    RetentionModule(IDataService& dataService, ITimeServer& timeServer)
        : m_Data(dataService), m_Time(timeServer) {}

    /// Reads the clock (the server time in local time, else the device's), then loads and updates the
    /// stored readings and both counters. Never throws for what the store holds.
    void UpdateTimeNow();
    std::int32_t GetCountDate() const { return m_CountDate; }
    std::int32_t GetCountDay() const { return m_CountDay; }

    // Read by the services facade for every event ("Dx" and "Dy"); written only by UpdateTimeNow.
    std::int32_t m_CountDate = 1;
    std::int32_t m_CountDay = 1;

private:
    /// The moment stored under `key`, or none when the key is absent or its text is not a tick count.
    std::optional<Engine::DateTime> ReadTicks(const char* key);
    /// The counter stored under `key`: 1 when absent or out of range.
    std::int32_t ReadCounter(const char* key);

    IDataService& m_Data;
    ITimeServer& m_Time;
    Engine::DateTime m_FirstTime;
    Engine::DateTime m_LastTime;
    bool m_LoggedBadTicks = false;
    bool m_LoggedBadCounter = false;
};

}  // namespace Qarn

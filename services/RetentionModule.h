#pragma once
// Retention counters attached to every analytics event: the number of distinct dates on which the
// clock was read ("Dx") and the day number since the first reading ("Dy"), both starting at 1.
//
// Stored through the data service: "Retention.FirstTime" and "Retention.LastTime" as local-time tick
// counts in decimal text, "Retention.CountDate" and "Retention.CountDay" as integers. Every update
// stores its own reading as the last one, and any change of date from the last reading adds a date, a
// clock set back to an earlier date included. The counters are read as stored; a date added at the top
// of the range leaves the count there. A tick text that does not read as a moment is treated as absent
// (logged once per run), and the counters of that update are then kept at 1 or above. Nothing here
// saves the store.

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
    /// The moment stored under `key`, or none when the key is absent or its text is not a tick count
    /// (which also sets `unreadable`).
    std::optional<Engine::DateTime> ReadTicks(const char* key, bool& unreadable);

    IDataService& m_Data;
    ITimeServer& m_Time;
    Engine::DateTime m_FirstTime;
    Engine::DateTime m_LastTime;
    bool m_LoggedBadTicks = false;
};

}  // namespace Qarn

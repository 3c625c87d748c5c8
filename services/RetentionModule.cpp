#include "services/RetentionModule.h"

#include <fmt/format.h>

#include <limits>

#include "persistence/IDataService.h"
#include "platform/core/Log.h"
#include "platform/datetime/IntegerText.h"
#include "services/time/ITimeServer.h"

namespace Qarn {

std::optional<Engine::DateTime> RetentionModule::ReadTicks(const char* key) {
    if (!m_Data.HasKey(key))
        return std::nullopt;
    const std::string text = m_Data.GetString(key, "");
    if (const std::optional<std::int64_t> ticks = Engine::TryParseInt64(text))
        if (std::optional<Engine::DateTime> moment =
                Engine::DateTime::FromTicks(*ticks, Engine::DateTimeKind::Local))
            return moment;
    // Only this module writes these keys, always as digits; anything else is damage, and counting on
    // from "now" keeps the counters sane and the time callback going.
    if (!m_LoggedBadTicks) {
        Engine::Log::Warning(std::string("Retention stored time is not a tick count: ") + key);
        m_LoggedBadTicks = true;
    }
    return std::nullopt;
}

std::int32_t RetentionModule::ReadCounter(const char* key) {
    const std::int32_t value = m_Data.GetInt(key, 1);
    // Counting starts at 1 and grows by one a day, so zero, a negative count or one at the top of the
    // range (where the next day could not be added) was never written by this module.
    if (value >= 1 && value < std::numeric_limits<std::int32_t>::max())
        return value;
    if (!m_LoggedBadCounter) {
        Engine::Log::Warning(fmt::format("Retention stored counter is out of range: {} = {}", key, value));
        m_LoggedBadCounter = true;
    }
    return 1;
}

void RetentionModule::UpdateTimeNow() {
    Engine::DateTime now = m_Time.GetTimeNowToLocal();

    std::optional<Engine::DateTime> first = ReadTicks(FIRST_TIME_KEY);
    std::optional<Engine::DateTime> last;
    if (first) {
        last = ReadTicks(LAST_TIME_KEY);
    } else {
        const std::string nowText = std::to_string(now.Ticks());
        m_Data.SetString(FIRST_TIME_KEY, nowText);
        m_Data.SetString(LAST_TIME_KEY, nowText);
    }
    // A clock set back counts as the latest moment seen, so that setting it back and forward again
    // never counts a date twice.
    if (last && now < *last)
        now = *last;
    const std::string nowText = std::to_string(now.Ticks());
    m_FirstTime = first.value_or(now);
    m_LastTime = last.value_or(now);

    m_CountDate = ReadCounter(COUNT_DATE_KEY);
    m_CountDay = ReadCounter(COUNT_DAY_KEY);
    if (m_LastTime.Date() != now.Date())
        ++m_CountDate;  // below the top of the range, as read
    m_Data.SetString(LAST_TIME_KEY, nowText);

    const std::int64_t days = (now - m_FirstTime).Days();
    if (days >= 0)
        m_CountDay = static_cast<std::int32_t>(days + 1);

    m_Data.SetInt(COUNT_DATE_KEY, m_CountDate);
    m_Data.SetInt(COUNT_DAY_KEY, m_CountDay);
}

}  // namespace Qarn

#include "services/RetentionModule.h"

#include <algorithm>
#include <limits>

#include "persistence/IDataService.h"
#include "platform/core/Log.h"
#include "platform/datetime/IntegerText.h"
#include "services/time/ITimeServer.h"

namespace Qarn {

std::optional<Engine::DateTime> RetentionModule::ReadTicks(const char* key, bool& unreadable) {
    if (!m_Data.HasKey(key))
        return std::nullopt;
    const std::string text = m_Data.GetString(key, "");
    if (const std::optional<std::int64_t> ticks = Engine::TryParseInt64(text))
        if (std::optional<Engine::DateTime> moment =
                Engine::DateTime::FromTicks(*ticks, Engine::DateTimeKind::Local))
            return moment;
    // Only this module writes these keys, always as digits; anything else is damage, and counting on
    // from "now" keeps the counters sane and the time callback going.
    unreadable = true;
    if (!m_LoggedBadTicks) {
        Engine::Log::Warning(std::string("Retention stored time is not a tick count: ") + key);
        m_LoggedBadTicks = true;
    }
    return std::nullopt;
}

void RetentionModule::UpdateTimeNow() {
    const Engine::DateTime now = m_Time.GetTimeNowToLocal();
    const std::string nowText = std::to_string(now.Ticks());

    bool unreadable = false;
    std::optional<Engine::DateTime> first = ReadTicks(FIRST_TIME_KEY, unreadable);
    std::optional<Engine::DateTime> last;
    if (first) {
        last = ReadTicks(LAST_TIME_KEY, unreadable);
    } else {
        m_Data.SetString(FIRST_TIME_KEY, nowText);
        m_Data.SetString(LAST_TIME_KEY, nowText);
    }
    m_FirstTime = first.value_or(now);
    m_LastTime = last.value_or(now);

    m_CountDate = m_Data.GetInt(COUNT_DATE_KEY, 1);
    m_CountDay = m_Data.GetInt(COUNT_DAY_KEY, 1);
    // Any other date counts, an earlier one (a clock set back) included; at the top of the range the
    // count stays there rather than wrapping.
    if (m_LastTime.Date() != now.Date() && m_CountDate < std::numeric_limits<std::int32_t>::max())
        ++m_CountDate;
    m_Data.SetString(LAST_TIME_KEY, nowText);

    const std::int64_t days = (now - m_FirstTime).Days();
    if (days >= 0)
        m_CountDay = static_cast<std::int32_t>(
            std::min<std::int64_t>(days + 1, std::numeric_limits<std::int32_t>::max()));
    // After a damaged reading the counters start over from what is left of them, never below 1.
    if (unreadable) {
        m_CountDate = std::max(m_CountDate, 1);
        m_CountDay = std::max(m_CountDay, 1);
    }

    m_Data.SetInt(COUNT_DATE_KEY, m_CountDate);
    m_Data.SetInt(COUNT_DAY_KEY, m_CountDay);
}

}  // namespace Qarn

/*
 * Keeps a map of events by sequence number in step with one preference entry per event, plus
 * counters that tell the next start which numbers to look at. The constructor rebuilds the map
 * from that range; Append encodes, writes, trims to the bound and saves; Remove and DropOldest
 * take an event out of both places. m_Bytes is the sum of the encoded text sizes, so whatever
 * changes the map has to adjust it too.
 */
#include "services/analytics/AnalyticsOutbox.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/data/JsonRecord.h"
#include "platform/data/PlayerPrefs.h"

namespace Qarn {

namespace {

// An entry: {"id": …, "name": …, "value": …, "params": [[key, kind, value], …]}, the parameters in
// their map's order; the kind keeps each value's type across the round trip.
std::string Encode(const OutboxEvent& event) {
    // An int32 parameter "score" of 7 becomes ["score","int",7]. Without the kind, an int and a
    // long of 7 would look the same when read back.
    Engine::Json::Writer writer;
    writer.BeginObject();
    writer.Key("id");
    writer.String(event.id);
    writer.Key("name");
    writer.String(event.name);
    writer.Key("value");
    writer.Float(event.value);
    writer.Key("params");
    writer.BeginArray();
    for (const auto& [key, value] : event.params) {
        writer.BeginArray();
        writer.String(key);
        std::visit(
            [&writer](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    writer.String("null");
                    writer.Null();
                } else if constexpr (std::is_same_v<T, bool>) {
                    writer.String("bool");
                    writer.Bool(v);
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    writer.String("int");
                    writer.Int(v);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    writer.String("long");
                    writer.Int(v);
                } else if constexpr (std::is_same_v<T, float>) {
                    writer.String("float");
                    writer.Float(v);
                } else if constexpr (std::is_same_v<T, double>) {
                    writer.String("double");
                    writer.Double(v);
                } else {
                    writer.String("string");
                    writer.String(v);
                }
            },
            value);
        writer.EndArray();
    }
    writer.EndArray();
    writer.EndObject();
    return writer.Dump();
}

// The kinds must match the ones Encode writes; a new value type needs a branch in both, or its
// entries are dropped as unreadable at the next start.
Engine::SdkValue DecodeValue(std::string_view kind, const Engine::Json::Node& node) {
    if (kind == "null")
        return std::monostate{};
    if (kind == "bool")
        return node.AsBool();
    if (kind == "int")
        return static_cast<std::int32_t>(node.AsInt());
    if (kind == "long")
        return node.AsInt();
    if (kind == "float")
        return static_cast<float>(node.AsDouble());
    if (kind == "double")
        return node.AsDouble();
    if (kind == "string")
        return node.AsString();
    throw Engine::Json::Error(fmt::format("unknown parameter kind \"{}\"", kind));
}

/// Throws Engine::Json::Error for an entry that is not one.
OutboxEvent Decode(std::string_view text) {
    OutboxEvent event;
    Engine::Json::Inspect(text, [&event](const Engine::Json::Node& root) {
        auto member = [&root](std::string_view name) {
            std::optional<Engine::Json::Node> node = root.Find(name);
            if (!node)
                throw Engine::Json::Error(fmt::format("member \"{}\" is missing", name));
            return *node;
        };
        event.id = member("id").AsString();
        event.name = member("name").AsString();
        event.value = static_cast<float>(member("value").AsDouble());
        const Engine::Json::Node params = member("params");
        for (std::size_t i = 0; i < params.Size(); ++i) {
            const Engine::Json::Node param = params.At(i);
            if (param.Size() != 3)
                throw Engine::Json::Error("a parameter is not [key, kind, value]");
            // Assigning by key means that a key occurring twice keeps its last value.
            event.params[param.At(0).AsString()] = DecodeValue(param.At(1).AsString(), param.At(2));
        }
    });
    return event;
}

// Yields 0 for a missing key, for text that is not wholly digits and for a number beyond 64 bits:
// "12x" stops before the end and so counts as 0, not 12.
std::uint64_t ReadSequence(const std::string& key) {
    const std::string text = Engine::PlayerPrefs::GetString(key, "0");
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

OutboxLimits OutboxLimits::FromSettings() {
    OutboxLimits limits;
    // Raising the value to at least 1 comes before the cast, since a setting of -5 cast to an
    // unsigned size would turn into an enormous bound.
    auto setting = [](const char* name, std::size_t fallback) {
        return static_cast<std::size_t>(
            std::max<long long>(1, Engine::Settings::GetInt(name, static_cast<long long>(fallback))));
    };
    limits.maxEvents = setting("analytics.outbox_max_events", limits.maxEvents);
    limits.maxBytes = setting("analytics.outbox_max_bytes", limits.maxBytes);
    return limits;
}

AnalyticsOutbox::AnalyticsOutbox(std::string name, Limits limits)
    : m_Prefix("Analytics.Outbox." + std::move(name) + "."), m_Limits(limits) {
    const std::uint64_t head = ReadSequence(Key("Head"));
    // Next is never taken below Head, otherwise the unsigned m_Next - head further down would
    // wrap. Head 8 with an unreadable Next gives 8 for both, an empty range.
    m_Next = std::max(head, ReadSequence(Key("Next")));
    m_Dropped = std::max(0, Engine::PlayerPrefs::GetInt(Key("Dropped"), 0));
    std::int64_t unreadable = 0;
    // A damaged counter could claim billions of entries; only the newest that the bound keeps count.
    // Older ones (a bound lowered since they were written) are dropped and counted.
    const std::uint64_t first = m_Next - std::min<std::uint64_t>(m_Next - head, m_Limits.maxEvents);
    std::int64_t beyondBound = 0;
    // (A damaged counter's claim is not walked past the largest outbox a bound allows.)
    constexpr std::uint64_t kMostToClear = 1'000'000;
    // With Head 2, Next 10 and a bound of 3 events, first is 7: entries 2 to 6 are deleted here
    // and 7 to 9 are read below. Only numbers that still have an entry count as dropped.
    for (std::uint64_t sequence = head; sequence < first && sequence - head < kMostToClear; ++sequence)
        if (Engine::PlayerPrefs::HasKey(EntryKey(sequence))) {
            Engine::PlayerPrefs::DeleteKey(EntryKey(sequence));
            ++beyondBound;
        }
    for (std::uint64_t sequence = first; sequence < m_Next; ++sequence) {
        const std::string key = EntryKey(sequence);
        if (!Engine::PlayerPrefs::HasKey(key))
            continue;  // removed after its delivery
        const std::string text = Engine::PlayerPrefs::GetString(key);
        // Decode runs before anything is inserted, so an entry that throws changes neither the map
        // nor m_Bytes.
        try {
            m_Events.emplace(sequence, Entry{Decode(text), text.size()});
            m_Bytes += text.size();
        } catch (const std::exception& error) {
            ++unreadable;
            Engine::PlayerPrefs::DeleteKey(key);
            if (unreadable == 1)
                Engine::Log::Error(fmt::format("Analytics outbox: an entry cannot be read and is dropped: {}",
                                               error.what()));
        }
    }
    if (unreadable > 0 || beyondBound > 0) {
        m_Dropped += unreadable + beyondBound;
        StoreCounters();
    }
    // The range read above already respects the event count, so this trims for the byte bound. It
    // comes after m_Dropped is loaded because DropOldest adds to that total and stores it.
    while (!m_Events.empty() && (m_Events.size() > m_Limits.maxEvents || m_Bytes > m_Limits.maxBytes))
        DropOldest();
}

std::string AnalyticsOutbox::Key(std::string_view suffix) const {
    return m_Prefix + std::string(suffix);
}

// Entry keys end in digits only, so they cannot collide with the "Head", "Next" and "Dropped" keys
// under the same prefix.
std::string AnalyticsOutbox::EntryKey(std::uint64_t sequence) const {
    return m_Prefix + std::to_string(sequence);
}

void AnalyticsOutbox::StoreCounters() {
    // An empty queue stores Head equal to Next, so the next start reads nothing yet goes on
    // numbering from the same point instead of reusing old numbers.
    const std::uint64_t head = m_Events.empty() ? m_Next : m_Events.begin()->first;
    Engine::PlayerPrefs::SetString(Key("Head"), std::to_string(head));
    Engine::PlayerPrefs::SetString(Key("Next"), std::to_string(m_Next));
    // The total is 64-bit in memory but stored as a 32-bit integer, so the stored figure stops at
    // 2147483647 rather than wrapping.
    Engine::PlayerPrefs::SetInt(Key("Dropped"),
                                static_cast<std::int32_t>(std::min<std::int64_t>(m_Dropped, INT32_MAX)));
}

// The queue must not be empty. The entry's size and number are read before the erase, which
// invalidates the iterator.
void AnalyticsOutbox::DropOldest() {
    auto oldest = m_Events.begin();
    m_Bytes -= oldest->second.bytes;
    Engine::PlayerPrefs::DeleteKey(EntryKey(oldest->first));
    m_Events.erase(oldest);
    ++m_Dropped;
    if (!m_LoggedDrop) {
        m_LoggedDrop = true;
        Engine::Log::Warning(fmt::format("Analytics outbox {}full: the oldest events are dropped", m_Prefix));
    }
    StoreCounters();
}

std::uint64_t AnalyticsOutbox::Append(const OutboxEvent& event) {
    // The number is used up even if the event does not stay. An event whose text alone exceeds
    // maxBytes pushes out everything older and then itself, so callers have to ask Contains
    // whether the returned number is still kept.
    const std::uint64_t sequence = m_Next++;
    std::string text = Encode(event);
    const std::size_t bytes = text.size();
    Engine::PlayerPrefs::SetString(EntryKey(sequence), text);
    m_Events.emplace(sequence, Entry{event, bytes});
    m_Bytes += bytes;
    while (!m_Events.empty() && (m_Events.size() > m_Limits.maxEvents || m_Bytes > m_Limits.maxBytes))
        DropOldest();
    // Needed even when nothing was dropped: Next has to move past the new entry before the save,
    // or the next start would end its walk short of it.
    StoreCounters();
    // While the file cannot be written (a full disk), each save waits and fails: the entry then goes in
    // with the next save that works instead of stalling every event.
    if (Engine::PlayerPrefs::Store().LastSaveError().empty())
        Engine::PlayerPrefs::Save();
    return sequence;
}

void AnalyticsOutbox::Remove(std::uint64_t sequence) {
    auto it = m_Events.find(sequence);
    if (it == m_Events.end())
        return;
    m_Bytes -= it->second.bytes;
    Engine::PlayerPrefs::DeleteKey(EntryKey(sequence));
    m_Events.erase(it);
    // Head moves only when the oldest event goes. Removing 5 from 4, 5, 6 leaves Head at 4, and
    // the constructor skips the gap because entry 5 has no key.
    StoreCounters();
}

// Returns copies, so a caller may move parts out of the result or call Remove while walking it.
std::vector<std::pair<std::uint64_t, OutboxEvent>> AnalyticsOutbox::Events() const {
    std::vector<std::pair<std::uint64_t, OutboxEvent>> events;
    events.reserve(m_Events.size());
    for (const auto& [sequence, entry] : m_Events)
        events.emplace_back(sequence, entry.event);
    return events;
}

}  // namespace Qarn

#pragma once
// A bounded, durable first-in first-out queue of the analytics events that one backend could not take
// yet, kept in the preference store so that a killed app loses none of them: the next run sends them,
// in order, once the backend can take them.
//
// Stored under "Analytics.Outbox.<name>.": "Head" and "Next" (sequence numbers, as decimal texts: the
// oldest event kept and the next to give), "Dropped" (events dropped to keep the bound, over every run)
// and one entry per event under its sequence number, as JSON. Append commits the store at once, so an
// event that Append took is never only in memory; a removal is durable with the next save, so a kill
// between a delivery and the next save sends that event again, under the same id (at least once,
// never lost; the receiver tells a duplicate by its id).
//
// The bound: at most `maxEvents` events and `maxBytes` bytes of entries; the oldest go first, counted
// in Dropped and logged once per run. An entry that cannot be read counts as dropped. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/SdkValue.h"

namespace Qarn {

/// One event as the outbox keeps it: a copy, not the caller's map.
struct OutboxEvent {
    std::string id;  // unique over every run of the install
    std::string name;
    float value = 1.0f;
    Engine::SdkParameters params;
};

/// The outbox's bound.
struct OutboxLimits {
    std::size_t maxEvents = 10000;
    std::size_t maxBytes = 5 * 1024 * 1024;

    /// The defaults above, or the settings "analytics.outbox_max_events" and "analytics.outbox_max_bytes"
    /// (at least 1 each).
    static OutboxLimits FromSettings();
};

class AnalyticsOutbox {
public:
    using Limits = OutboxLimits;

    /// Reads the queue stored for `name` (letters and digits).
    explicit AnalyticsOutbox(std::string name, Limits limits = {});

    /// Appends `event`, drops the oldest beyond the bound and commits the store; returns the event's
    /// sequence number.
    std::uint64_t Append(const OutboxEvent& event);
    /// Removes the event (durable with the next save of the store); an unknown number does nothing.
    void Remove(std::uint64_t sequence);
    /// Whether the event is still kept (not removed and not dropped).
    bool Contains(std::uint64_t sequence) const { return m_Events.count(sequence) != 0; }

    /// The kept events, oldest first, with their sequence numbers.
    std::vector<std::pair<std::uint64_t, OutboxEvent>> Events() const;
    std::size_t Size() const { return m_Events.size(); }
    std::size_t Bytes() const { return m_Bytes; }
    /// Events dropped to keep the bound (or unreadable), over every run.
    std::int64_t Dropped() const { return m_Dropped; }

private:
    struct Entry {
        OutboxEvent event;
        std::size_t bytes = 0;
    };
    std::string Key(std::string_view suffix) const;
    std::string EntryKey(std::uint64_t sequence) const;
    void DropOldest();
    void StoreCounters();

    std::string m_Prefix;
    Limits m_Limits;
    std::map<std::uint64_t, Entry> m_Events;
    std::uint64_t m_Next = 0;
    std::size_t m_Bytes = 0;
    std::int64_t m_Dropped = 0;
    bool m_LoggedDrop = false;
};

}  // namespace Qarn

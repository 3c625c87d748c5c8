#pragma once
// The stored records a game adds to those of the framework, each registered once before its scene is
// built: the services controller reads every registered record into the data pool at its binding step
// (after its own "ServiceData", keeping a damaged entry aside as LoadRecordOrDefaults does and bringing a
// value out of range within it) and writes each back to the secure store whenever it saves, on pause and
// on quit. The game then reads and changes the pooled instance in place, as it does with PlayerSecret.
//
//   struct BestScore { std::int32_t best = 0; };
//   ENGINE_JSON_RECORD(BestScore, best)
//   Qarn::StoredRecords::Register<BestScore>("BestScore", "best score");
//   ... Qarn::Pool::Get<BestScore>()->best = 12;

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/Pool.h"
#include "persistence/IDataService.h"
#include "persistence/StoredRecord.h"
#include "platform/core/Log.h"

namespace Qarn {

class StoredRecords {
public:
    struct Entry {
        std::string key;
        /// Reads the stored record into the data pool; a damaged one is kept aside and replaced by defaults.
        std::function<void(IDataService&)> load;
        /// Writes the pooled record (without saving the store).
        std::function<void(IDataService&)> write;
    };

    /// Registers `T` under `key` (a key registered again is replaced); `what` names it in the damage
    /// report. A record that reads is always used: `withinRange` brings any value the game cannot use
    /// within range and says what it changed (logged as one warning), empty when nothing.
    template <class T, class WithinRange>
    static void Register(std::string key, std::string what, WithinRange withinRange) {
        Entry entry;
        entry.key = key;
        entry.load = [key, what, withinRange](IDataService& store) {
            T record = LoadRecordOrDefaults<T>(store, key, what);
            if (std::string changed = withinRange(record); !changed.empty())
                Engine::Log::Warning("The stored " + what +
                                     " was out of range and is brought within it: " + changed);
            Pool::Set<T>(std::move(record));
        };
        entry.write = [key](IDataService& store) { store.SetObject(key, *Pool::Get<T>()); };
        Add(std::move(entry));
    }
    template <class T>
    static void Register(std::string key, std::string what) {
        Register<T>(std::move(key), std::move(what), [](T&) { return std::string(); });
    }

    /// In registration order.
    static const std::vector<Entry>& All();
    /// Forgets every registration (a new run in the same process, such as a test).
    static void Clear();

private:
    static void Add(Entry entry);
};

}  // namespace Qarn

/*
 * Reads one stored entry in stages, presence first, then text, then JSON, and turns a failure at
 * each stage into a reason that can be logged. Both functions reach the undecoded text through an
 * optional interface found by dynamic_cast, so a store without it can still be read, but its
 * damaged text cannot be copied. KeepDamagedEntry puts read.damage into its messages, so it runs
 * after the reason is set and before a new record is saved under the same key.
 */
#include "persistence/StoredRecord.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <optional>

#include "persistence/IRawEntrySource.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"

namespace Qarn {

namespace {
std::string UtcTimestamp() {
    std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // The text has 16 characters (8 for the date, T, 6 for the time, Z), so it fits with its
    // terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// An empty result can also mean that the store offers no raw access, which is why ReadStoredRecord
// repeats the cast before it relies on has_value.
std::optional<std::string> RawEntry(IDataService& store, std::string_view key) {
    if (auto* raw = dynamic_cast<IRawEntrySource*>(&store))
        return raw->GetRawEntry(key);
    return std::nullopt;
}

RecordRead Damaged(std::string reason) {
    return {.outcome = RecordRead::Outcome::Damaged, .damage = std::move(reason), .keptAs = {}};
}
}  // namespace

RecordRead ReadStoredRecord(IDataService& store, std::string_view key, Engine::Json::ValueRef target) {
    bool present = false;
    try {
        // Text that is stored but reads back empty still counts as present here, and so reaches
        // the empty check below instead of passing for absence.
        present =
            dynamic_cast<IRawEntrySource*>(&store) ? RawEntry(store, key).has_value() : store.HasKey(key);
    } catch (const std::exception& error) {
        return Damaged(std::string("it cannot be decrypted: ") + error.what());
    }
    if (!present)
        return {};
    std::string text;
    try {
        text = store.GetString(key, "");
    } catch (const std::exception& error) {
        return Damaged(std::string("it cannot be decrypted: ") + error.what());
    }
    // Stored, yet the secure stores read it as nothing: it failed its digest.
    if (text.empty())
        return Damaged("it cannot be decrypted");
    try {
        if (!store.GetObject(key, target))
            return Damaged("it is not a JSON object");
    } catch (const std::exception& error) {
        return Damaged(std::string("it does not parse: ") + error.what());
    }
    return {.outcome = RecordRead::Outcome::Loaded, .damage = {}, .keptAs = {}};
}

void KeepDamagedEntry(IDataService& store, std::string_view key, std::string_view what, RecordRead& read) {
    std::optional<std::string> stored = RawEntry(store, key);
    // keptAs stays empty on this path, and the caller goes on to the defaults all the same.
    if (!stored) {
        Engine::Log::Error("The stored " + std::string(what) + " is damaged (" + read.damage +
                           ") and its stored text could not be copied; starting from the defaults");
        return;
    }
    read.keptAs = std::string(key) + ".damaged." + UtcTimestamp();
    Engine::PlayerPrefs::SetString(read.keptAs, *stored);
    // Durable at once: the first save of the new record must never come before the copy. Should this
    // save fail, the copy stays pending and goes into the same commit as the new record.
    Engine::PlayerPrefs::Save();
    Engine::Log::Error("The stored " + std::string(what) + " is damaged (" + read.damage +
                       "); its stored text was kept in the preference store under \"" + read.keptAs +
                       "\"; starting from the defaults");
}

}  // namespace Qarn

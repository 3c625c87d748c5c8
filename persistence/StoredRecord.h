#pragma once
// Reading a whole record from a data service so that damage is never mistaken for absence and never
// overwritten unseen. An entry that is stored but cannot be decrypted, fails its digest, is not a JSON
// object or has a member of the wrong type is damaged: the caller starts from the record's defaults,
// and KeepDamagedEntry keeps the stored text aside first. A record that reads is always used; its
// owner brings any value outside its range within it.

#include <string>
#include <string_view>

#include "persistence/IDataService.h"
#include "platform/data/JsonRecord.h"

namespace Qarn {

struct RecordRead {
    enum class Outcome { Absent, Loaded, Damaged };
    Outcome outcome = Outcome::Absent;
    /// Why the stored entry is damaged, empty otherwise.
    std::string damage;
    /// Where KeepDamagedEntry kept the stored text, empty when it kept none.
    std::string keptAs;

    bool Damaged() const { return outcome == Outcome::Damaged; }
};

/// Reads the record under `key` into `target` (which holds the type's defaults). Never throws for what
/// is stored: an unreadable entry gives Outcome::Damaged with the reason, and `target` is then
/// unspecified, so the caller puts the defaults back.
RecordRead ReadStoredRecord(IDataService& store, std::string_view key, Engine::Json::ValueRef target);

/// Copies the entry under `key`, exactly as the platform store holds it, to the plain preference
/// store under "<key>.damaged.<UTC timestamp>", makes the copy durable at once, and logs one error
/// naming `what` (such as "player record") and `reason`. Sets `read.keptAs`.
void KeepDamagedEntry(IDataService& store, std::string_view key, std::string_view what, RecordRead& read);

/// ReadStoredRecord, then KeepDamagedEntry and the type's defaults when the entry is damaged.
template <class T>
T LoadRecordOrDefaults(IDataService& store, std::string_view key, std::string_view what,
                       RecordRead* outcome = nullptr) {
    T value{};
    RecordRead read = ReadStoredRecord(store, key, Engine::Json::ValueRef::Of(value));
    if (read.Damaged()) {
        KeepDamagedEntry(store, key, what, read);
        value = T{};
    } else if (read.outcome == RecordRead::Outcome::Absent) {
        value = T{};
    }
    if (outcome)
        *outcome = std::move(read);
    return value;
}

}  // namespace Qarn

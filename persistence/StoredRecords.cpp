#include "persistence/StoredRecords.h"

#include <algorithm>

namespace Qarn {

namespace {
std::vector<StoredRecords::Entry>& Entries() {
    static std::vector<StoredRecords::Entry> entries;
    return entries;
}
}  // namespace

const std::vector<StoredRecords::Entry>& StoredRecords::All() {
    return Entries();
}

void StoredRecords::Clear() {
    Entries().clear();
}

void StoredRecords::Add(Entry entry) {
    auto& entries = Entries();
    auto same =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == entry.key; });
    if (same != entries.end())
        *same = std::move(entry);
    else
        entries.push_back(std::move(entry));
}

}  // namespace Qarn

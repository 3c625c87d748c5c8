#pragma once
// A persistent counter per event name, kept as a 32-bit integer under "EventCount." + the name in a
// key-value store (the plain preference-backed one in the composition). A missing key counts as 0.
// Nothing here saves the store: the composition root saves it on pause and quit. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/IDataService.h"

namespace Qarn {

class EventCountModule {
public:
    static constexpr std::string_view COUNT_PREFIX = "EventCount.";

    /// `dataService` is not owned and must outlive the module.
    explicit EventCountModule(IDataService& dataService) : m_Data(dataService) {}

    /// "EventCount." + `eventID`.
    static std::string GetSaveKey(std::string_view eventID);
    /// The stored count, 0 when absent.
    std::int32_t GetCount(std::string_view eventID);
    /// Adds 1 to the stored count and returns the new value (1 for the first event of a name).
    std::int32_t IncreaseCount(std::string_view eventID);
    /// Stores 0.
    void ResetCount(std::string_view eventID);

private:
    IDataService& m_Data;
};

}  // namespace Qarn

#pragma once
// A store that can hand out an entry exactly as it lies in the platform store (still encrypted for
// the secure stores), so that a record it cannot read can be kept aside before it is overwritten.

#include <optional>
#include <string>
#include <string_view>

namespace Qarn {

class IRawEntrySource {
public:
    virtual ~IRawEntrySource() = default;
    /// The stored text behind `key` as the platform store holds it, or none when nothing is stored.
    virtual std::optional<std::string> GetRawEntry(std::string_view key) = 0;
};

}  // namespace Qarn

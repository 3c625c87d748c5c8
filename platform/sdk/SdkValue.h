#pragma once
// The values an SDK event parameter can hold, and the parameter map the SDKs take. A monostate is a
// null value.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Engine {

using SdkValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string>;

/// Event parameters by key, enumerated in the order their keys were first set: the SDKs and their
/// sinks see the parameters in the order the caller gave them. Setting a key again keeps its place.
class SdkParameters {
public:
    using Entry = std::pair<std::string, SdkValue>;

    SdkParameters() = default;
    /// A key given twice keeps its first place and its last value.
    SdkParameters(std::initializer_list<Entry> entries);

    /// The value of `key`, appended as null when absent.
    SdkValue& operator[](std::string_view key);
    /// The value of `key`, or nullptr.
    const SdkValue* Find(std::string_view key) const;
    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return m_Entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_Entries.end(); }
    bool operator==(const SdkParameters&) const = default;

private:
    // Events carry a handful of parameters: a linear search beats any index.
    std::vector<Entry> m_Entries;
};

/// The value as display text: "" for null, "True"/"False" for booleans, shortest round-trip decimals.
std::string SdkValueText(const SdkValue& value);

}  // namespace Engine

/*
 * Keeps event parameters in a vector searched from the front, where operator[] appends a missing
 * key and Find leaves the map as it is, and turns single values into display text.
 */
#include "platform/sdk/SdkValue.h"

#include <fmt/format.h>

namespace Engine {

SdkParameters::SdkParameters(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries)
        (*this)[entry.first] = entry.second;
}

SdkValue& SdkParameters::operator[](std::string_view key) {
    for (Entry& entry : m_Entries)
        if (entry.first == key)
            return entry.second;
    // Appending may reallocate the vector, so a reference or pointer from an earlier lookup must
    // not be kept across a new key.
    return m_Entries.emplace_back(std::string(key), SdkValue{}).second;
}

const SdkValue* SdkParameters::Find(std::string_view key) const {
    for (const Entry& entry : m_Entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

std::string SdkValueText(const SdkValue& value) {
    return std::visit(
        [](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            // Bool needs its own branch because fmt would print it in lower case.
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return held ? "True" : "False";
            else if constexpr (std::is_same_v<T, std::string>)
                return held;
            else
                return fmt::format("{}", held);
        },
        value);
}

}  // namespace Engine

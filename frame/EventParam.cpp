/*
 * Reads plain payloads by asking the variant for one alternative and giving none for another kind;
 * only GetFloat tries a second, so an integer 3 reads as 3.0 while GetInt gives none for 3.0.
 */
#include "frame/EventParam.h"

namespace Qarn {

std::optional<bool> EventValue::GetBool() const {
    if (const bool* value = std::get_if<bool>(&m_Value))
        return *value;
    return std::nullopt;
}

std::optional<std::int64_t> EventValue::GetInt() const {
    if (const std::int64_t* value = std::get_if<std::int64_t>(&m_Value))
        return *value;
    return std::nullopt;
}

std::optional<double> EventValue::GetFloat() const {
    if (const double* value = std::get_if<double>(&m_Value))
        return *value;
    if (const std::int64_t* value = std::get_if<std::int64_t>(&m_Value))
        return static_cast<double>(*value);
    return std::nullopt;
}

}  // namespace Qarn

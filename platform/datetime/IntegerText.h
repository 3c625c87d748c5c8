#pragma once
// Reading whole numbers that were stored or sent as decimal text (tick counts, seconds since 1970).

#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {

/// The standard signed 64-bit parse: optional white space (space, tab, CR, LF, VT, FF) around the
/// number, an optional leading '+' or '-', then decimal digits only. Nothing when the text is empty,
/// holds anything else or does not fit in 64 bits.
std::optional<std::int64_t> TryParseInt64(std::string_view text);

}  // namespace Engine

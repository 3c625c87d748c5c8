/*
 * Parses decimal text by trimming blanks, taking off one sign and checking that only digits
 * remain, then leaves conversion and the overflow check to std::from_chars.
 */
#include "platform/datetime/IntegerText.h"

#include <charconv>
#include <string>

namespace Engine {

namespace {
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

std::optional<std::int64_t> TryParseInt64(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // Refuses a second sign: "+-5" has become "-5" by now, which from_chars would accept.
    for (char c : text)
        if (!IsDigit(c))
            return std::nullopt;
    // from_chars takes the minus sign itself, so the most negative value still fits.
    std::string digits = negative ? "-" : "";
    digits.append(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for 64 bits, such as 9223372036854775808, ends here.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

}  // namespace Engine

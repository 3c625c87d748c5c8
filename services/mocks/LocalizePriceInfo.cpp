/*
 * Turns a price into display text for the current culture. The constructor picks one of two paths:
 * the shortest plain decimal text with its point swapped, or GetStringFormat, which works on a
 * float and chooses between two decimals and none. Rounding and grouping work on strings of
 * decimal digits, and culture separators go in last, so the helpers expect '.' as the point in
 * their input.
 */
#include "services/mocks/LocalizePriceInfo.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/FloatChars.h"
#include "platform/data/Culture.h"

namespace Qarn {

namespace {

// The shortest decimal text that reads back as `value`, never in exponent form ("1000.5", "12000").
template <class Number>
std::string PlainDecimal(Number value) {
    char buffer[512];
    const auto result =
        Engine::FloatChars::ToChars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Every decimal digit of the binary value (a float's expansion ends well within 160 places).
std::string ExactDecimal(float value) {
    // The largest float has 39 whole digits; with a sign, the point and 160 places that makes 201
    // characters, so the buffer cannot run out.
    char buffer[512];
    const auto result = Engine::FloatChars::ToChars(
        buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 160);
    return std::string(buffer, result.ptr);
}

std::string WithCultureSeparator(std::string text) {
    const std::size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, Engine::Culture::Current().DecimalSeparator());
    return text;
}

// Expects bare digits without a sign. A separator goes in wherever a multiple of three digits
// remains: "12000" gets one at i = 2, while "120" gets none because i = 0 is excluded.
std::string Grouped(const std::string& whole) {
    const std::string_view separator = Engine::Culture::Current().GroupSeparator();
    std::string result;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            result.append(separator);
        result.push_back(whole[i]);
    }
    return result;
}

// The standard numeric format "N" with `decimals` places: group separators, rounding half away from
// zero on the digits of `plain`.
std::string FormatN(const std::string& plain, int decimals) {
    std::string text = plain;
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.erase(0, 1);
    const std::size_t point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // One digit beyond the wanted places is kept to decide the rounding, and short fractions are
    // padded with zeros. With two places, "4.98999977" keeps "989": the last 9 rounds up and "98"
    // becomes "99".
    fraction.resize(static_cast<std::size_t>(decimals) + 1, '0');
    const bool roundUp = fraction.back() >= '5';
    fraction.pop_back();
    if (roundUp) {
        // Whole and fraction are joined so that a carry can cross the point: "9.996" gives "999",
        // which turns into "000" and then "1000", split again into "10" and "00".
        std::string digits = whole + fraction;
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0 && digits[i] == '9'; --i)
            digits[i] = '0';
        if (i >= 0)
            ++digits[i];
        else
            digits = '1' + digits;  // every digit carried over: one more place
        whole = digits.substr(0, digits.size() - fraction.size());
        fraction = digits.substr(digits.size() - fraction.size());
    }
    // Tested after rounding, so "-0.004" at two places loses its minus sign.
    const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    std::string result = negative && !zero ? "-" : "";
    result += Grouped(whole);
    if (decimals > 0) {
        result.append(Engine::Culture::Current().DecimalSeparator());
        result += fraction;
    }
    return result;
}

// Truncation toward zero that saturates instead of overflowing.
std::int32_t TruncateToInt32(float value) {
    // The bound is 2^31, which a float holds exactly, unlike the largest int32. The lower test is
    // strict because -2^31 still fits. Casting a value outside the range would be undefined.
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

LocalizePriceInfo::LocalizePriceInfo(double price, std::string isoCode, std::string localPriceWithSymbol,
                                     bool isNewFormat)
    : LocalPrice(isNewFormat ? GetStringFormat(static_cast<float>(price))
                             : WithCultureSeparator(PlainDecimal(price))),
      IsoCode(std::move(isoCode)),
      LocalPriceWithSymbol(std::move(localPriceWithSymbol)) {}

std::string LocalizePriceInfo::GetStringFormat(float number) {
    // NaN would pass both range tests of TruncateToInt32 and reach its cast, so non-finite values
    // leave here.
    if (!std::isfinite(number))
        return Engine::Culture::Current().FormatFloat(number);
    const std::int32_t whole = TruncateToInt32(number);
    // 1.5 leaves 50 hundredths and shows two decimals. For 3000000000 `whole` saturates, the
    // remainder is huge, and the text is therefore built from the float itself, not from `whole`.
    const float hundredths = (number - static_cast<float>(whole)) * 100.0f;
    if (TruncateToInt32(hundredths) > 9)
        return FormatN(ExactDecimal(number), 2);
    return FormatN(std::to_string(whole), 0);
}

}  // namespace Qarn

#pragma once
// Floating-point std::to_chars / std::from_chars, under Engine::FloatChars: the standard library's where
// it has them; elsewhere (the older libc++ of emscripten's toolchain has only the integer ones) the
// Portable ones below, which give the same texts and values from fmt's shortest round-trip and exact
// fixed-precision formatting and the C library's strtof / strtod:
//   ToChars(first, last, value)                                shortest text that reads back as value
//   ToChars(first, last, value, std::chars_format::fixed)      the same digits, never in exponent form
//   ToChars(first, last, value, format, precision)             printf's %.*f (fixed) or %.*g (general)
//   FromChars(first, last, value)                              the longest number at first; value is
//                                                              untouched on an error or out of range
// The stored records are written with these, so a save made in a page reads the same natively.

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace Engine::FloatChars {

namespace Portable {
namespace detail {

inline std::to_chars_result Copy(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size())
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

/// A finite value's shortest round-trip digits: value = 0.d1d2...dn × 10^(exponent + 1).
struct Shortest {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros ("0" for zero)
    int exponent = 0;    // of the first digit
};

// fmt's shortest text, in either of its forms ("1.25e-07", "0.0001", "1200"), taken apart.
template <class Float>
Shortest ShortestOf(Float value) {
    const std::string text = fmt::format("{}", value);
    Shortest result;
    std::size_t i = 0;
    if (text[i] == '-') {
        result.negative = true;
        ++i;
    }
    int pointAt = -1;  // digits before the point
    int written = 0;
    int exponent = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            pointAt = written;
        } else if (c == 'e') {
            exponent = std::atoi(text.c_str() + i + 1);
            break;
        } else {
            result.digits += c;
            ++written;
        }
    }
    if (pointAt < 0)
        pointAt = written;
    const std::size_t first = result.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        result.digits = "0";
        result.exponent = 0;
        return result;
    }
    result.exponent = pointAt - 1 - static_cast<int>(first) + exponent;
    result.digits.erase(0, first);
    result.digits.erase(result.digits.find_last_not_of('0') + 1);
    return result;
}

// Fixed notation of the shortest digits; an integer with more places than digits is written with the
// value's exact digits ("10000000272564224" for 1e16f), as the standard library writes it.
template <class Float>
std::string Fixed(Float value, const Shortest& shortest) {
    const int places = static_cast<int>(shortest.digits.size());
    if (shortest.exponent + 1 > places)
        return fmt::format("{:.0f}", value);
    std::string text = shortest.negative ? "-" : "";
    if (shortest.exponent < 0) {
        text += "0." + std::string(static_cast<std::size_t>(-shortest.exponent - 1), '0') + shortest.digits;
    } else {
        const auto whole = static_cast<std::size_t>(shortest.exponent + 1);
        text += shortest.digits.substr(0, whole);
        if (whole < shortest.digits.size())
            text += "." + shortest.digits.substr(whole);
    }
    return text;
}

// Scientific notation of the shortest digits, the exponent with a sign and at least two digits.
inline std::string Scientific(const Shortest& shortest) {
    std::string text = shortest.negative ? "-" : "";
    text += shortest.digits.substr(0, 1);
    if (shortest.digits.size() > 1)
        text += "." + shortest.digits.substr(1);
    return text + fmt::format("e{}{:02d}", shortest.exponent < 0 ? '-' : '+', std::abs(shortest.exponent));
}

template <class Float>
bool NonFinite(Float value, std::string& text) {
    if (std::isnan(value))
        text = std::signbit(value) ? "-nan" : "nan";
    else if (std::isinf(value))
        text = value < 0 ? "-inf" : "inf";
    else
        return false;
    return true;
}

// The length of the longest prefix of [first, last) that from_chars reads: [-] then digits with an
// optional point and exponent, or inf, infinity, nan, nan(chars); no blanks, "+" or hexadecimal.
inline std::size_t NumberLength(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    auto startsWith = [&](const char* word) {
        const std::size_t length = std::strlen(word);
        if (static_cast<std::size_t>(last - p) < length)
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if (std::tolower(static_cast<unsigned char>(p[i])) != word[i])
                return false;
        return true;
    };
    if (startsWith("infinity"))
        return static_cast<std::size_t>(p + 8 - first);
    if (startsWith("inf"))
        return static_cast<std::size_t>(p + 3 - first);
    if (startsWith("nan")) {
        const char* q = p + 3;
        if (q != last && *q == '(') {
            const char* r = q + 1;
            while (r != last && (std::isalnum(static_cast<unsigned char>(*r)) || *r == '_'))
                ++r;
            if (r != last && *r == ')')
                return static_cast<std::size_t>(r + 1 - first);
        }
        return static_cast<std::size_t>(q - first);
    }
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    int digits = 0;
    while (p != last && isDigit(*p)) {
        ++p;
        ++digits;
    }
    if (p != last && *p == '.') {
        ++p;
        while (p != last && isDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-'))
            ++q;
        if (q != last && isDigit(*q)) {
            while (q != last && isDigit(*q))
                ++q;
            p = q;
        }
    }
    return static_cast<std::size_t>(p - first);
}

}  // namespace detail

template <class Float>
std::to_chars_result ToChars(char* first, char* last, Float value) {
    std::string text;
    if (!detail::NonFinite(value, text)) {
        const detail::Shortest shortest = detail::ShortestOf(value);
        const std::string fixed = detail::Fixed(value, shortest);
        const std::string scientific = detail::Scientific(shortest);
        text = fixed.size() <= scientific.size() ? fixed : scientific;
    }
    return detail::Copy(first, last, text);
}

template <class Float>
std::to_chars_result ToChars(char* first, char* last, Float value, std::chars_format format) {
    std::string text;
    if (!detail::NonFinite(value, text)) {
        const detail::Shortest shortest = detail::ShortestOf(value);
        text = format == std::chars_format::fixed ? detail::Fixed(value, shortest)
                                                  : detail::Scientific(shortest);
    }
    return detail::Copy(first, last, text);
}

template <class Float>
std::to_chars_result ToChars(char* first, char* last, Float value, std::chars_format format, int precision) {
    std::string text;
    if (!detail::NonFinite(value, text))
        text = format == std::chars_format::fixed ? fmt::format("{:.{}f}", value, precision)
                                                  : fmt::format("{:.{}g}", value, precision);
    return detail::Copy(first, last, text);
}

template <class Float>
std::from_chars_result FromChars(const char* first, const char* last, Float& value) {
    const std::size_t length = detail::NumberLength(first, last);
    if (length == 0)
        return {first, std::errc::invalid_argument};
    const std::string text(first, length);
    errno = 0;
    char* end = nullptr;
    Float parsed;
    if constexpr (sizeof(Float) == sizeof(float))
        parsed = std::strtof(text.c_str(), &end);
    else
        parsed = std::strtod(text.c_str(), &end);
    const char* stop = first + (end - text.c_str());
    // strtod reports subnormal results as out of range too; from_chars only overflow and underflow to 0.
    if (errno == ERANGE && (parsed == 0 || std::isinf(parsed)))
        return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

}  // namespace Portable

#if defined(__cpp_lib_to_chars)
template <class Float>
std::to_chars_result ToChars(char* first, char* last, Float value) {
    return std::to_chars(first, last, value);
}
template <class Float>
std::to_chars_result ToChars(char* first, char* last, Float value, std::chars_format format) {
    return std::to_chars(first, last, value, format);
}
template <class Float>
std::to_chars_result ToChars(char* first, char* last, Float value, std::chars_format format, int precision) {
    return std::to_chars(first, last, value, format, precision);
}
template <class Float>
std::from_chars_result FromChars(const char* first, const char* last, Float& value) {
    return std::from_chars(first, last, value);
}
#else
using Portable::FromChars;
using Portable::ToChars;
#endif

}  // namespace Engine::FloatChars

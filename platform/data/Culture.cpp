/*
 * Writes and reads numbers with the separators of one entry in a fixed table of cultures. An
 * atomic pointer selects the current entry, and lookups hand out pointers or references into the
 * table, which lives as long as the process. Formatting a float produces the "." form first and
 * then swaps in the culture's separator; parsing goes the other way, rewriting the text to the "."
 * form before converting it. Integers use neither separator, so their texts are the same in every
 * culture.
 */
#include "platform/data/Culture.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/FloatChars.h"
#include "platform/core/Log.h"

namespace Engine {

namespace {

// In UTF-8 these take 3 and 2 bytes, so separators are handled as strings and skipped by their
// length, not as single characters.
constexpr std::string_view kNarrowNoBreakSpace = "\u202F";
constexpr std::string_view kNoBreakSpace = "\u00A0";

// Order matters here. Entry 0 must stay the invariant culture, since Invariant() and the initial
// current pointer use it, and the first entry of a language is what its bare name selects: "en"
// gives en-US, not en-GB.
constexpr Culture kCultures[] = {
    {"", ".", ","},
    {"en-US", ".", ","},
    {"en-GB", ".", ","},
    {"de-DE", ",", "."},
    {"fr-FR", ",", kNarrowNoBreakSpace},
    {"es-ES", ",", "."},
    {"it-IT", ",", "."},
    {"nl-NL", ",", "."},
    {"pt-BR", ",", "."},
    {"ru-RU", ",", kNoBreakSpace},
    {"ja-JP", ".", ","},
};

// The entries are constant, so a thread reading during a change sees either the old culture or the
// new one, never a mixture.
std::atomic<const Culture*> g_Current{&kCultures[0]};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast is needed because std::tolower is undefined for negative values, which
               // bytes of UTF-8 text can be where char is signed.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

/// "de_DE.UTF-8@euro" -> "de-DE".
std::string NormalizeName(std::string_view name) {
    std::string result(name.substr(0, name.find_first_of(".@")));
    std::replace(result.begin(), result.end(), '_', '-');
    return result;
}

/// The white space number parsing allows around a number: tab, line feed, vertical tab, form feed,
/// carriage return and space.
bool IsNumberSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Returns a view into the same text, so nothing is copied. No-break spaces are not trimmed.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsNumberSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsNumberSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks the characters itself, so from_chars only has to convert and detect overflow. " +42 " is
// passed on as "42" and "-7" unchanged, while "+-5" and "1,000" are refused. A value outside Int
// gives none: "2147483648" fails for 32 bits but not for 64.
template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
    text = Trim(text);
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit))
        return std::nullopt;
    // from_chars takes a leading "-" but not "+".
    std::string_view number = text.front() == '-' ? text : digits;
    Int value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The reference stays valid after a later SetCurrent but still denotes the earlier culture.
const Culture& Culture::Current() {
    return *g_Current.load();
}

const Culture& Culture::Invariant() {
    return kCultures[0];
}

// Tries full names first, so "" finds the invariant entry here. A name with an unlisted country,
// such as "de-AT", gives nullptr and does not fall back to the language.
const Culture* Culture::Find(std::string_view name) {
    std::string normalized = NormalizeName(name);
    for (const Culture& culture : kCultures)
        if (EqualsIgnoreCase(culture.m_Name, normalized))
            return &culture;
    // A bare language ("de") means its first listed country.
    if (normalized.find('-') == std::string::npos && !normalized.empty())
        for (const Culture& culture : kCultures)
            if (EqualsIgnoreCase(culture.m_Name.substr(0, culture.m_Name.find('-')), normalized))
                return &culture;
    return nullptr;
}

std::vector<std::string_view> Culture::Names() {
    std::vector<std::string_view> names;
    for (const Culture& culture : kCultures)
        names.push_back(culture.m_Name);
    return names;
}

bool Culture::SetCurrent(std::string_view name) {
    const Culture* culture = Find(name);
    if (!culture)
        return false;
    g_Current.store(culture);
    return true;
}

// The first variable that is set and not empty decides alone: if LC_ALL names an unknown culture,
// LANG is not tried and the invariant culture is used.
const Culture& Culture::InitFromEnvironment(std::string_view commandLineName) {
    std::string name(commandLineName);
    if (name.empty()) {
        for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value && *value) {
                name = value;
                break;
            }
        }
    }
    // These names are not in the table, so clearing them selects the invariant culture without the
    // warning below. "C." covers forms such as "C.UTF-8".
    if (name == "C" || name == "POSIX" || StartsWith(name, "C."))
        name.clear();
    if (!SetCurrent(name)) {
        Log::Warning("Unknown culture, numbers use the invariant culture: " + name);
        // Needed because a failed SetCurrent keeps the previous culture, which need not be the
        // invariant one.
        g_Current.store(&Invariant());
    }
    return Current();
}

std::string Culture::FormatInt(std::int64_t value) const {
    return std::to_string(value);
}

// In de-DE, 1.5 becomes "1,5" and 15000000 becomes "1,5E+07". NaN and the infinities return early,
// so an 'e' met in the loop is always the exponent mark.
std::string Culture::FormatFloat(float value) const {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // The general form with 7 significant digits is printf's %.7G: fixed notation for decimal
    // exponents from -5 to 6, otherwise the exponent form with a sign and at least two digits.
    char buffer[64];
    auto [end, error] =
        FloatChars::ToChars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    std::string result;
    for (const char* c = buffer; c != end; ++c) {
        if (*c == '.')
            result += m_DecimalSeparator;
        else
            result += *c == 'e' ? 'E' : *c;
    }
    return result;
}

std::optional<std::int32_t> Culture::ParseInt32(std::string_view text) const {
    return ParseInteger<std::int32_t>(text);
}

std::optional<std::int64_t> Culture::ParseInt64(std::string_view text) const {
    return ParseInteger<std::int64_t>(text);
}

// Strips the sign, then rebuilds the number in `normalized` with "." as separator and no groups:
// "1.234,5" in de-DE becomes "1234.5". Positions of group separators are not checked, so "1,2" in
// en-US reads as 12.
std::optional<float> Culture::ParseFloat(std::string_view text) const {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (EqualsIgnoreCase(text, "Infinity") || text == "\u221E")
        return negative ? -INFINITY : INFINITY;
    if (EqualsIgnoreCase(text, "NaN"))
        return NAN;

    // The groups of a culture that separates them with a no-break space are also accepted with the
    // other no-break space and a plain space, as people type them.
    const bool spaceGroups = m_GroupSeparator == kNarrowNoBreakSpace || m_GroupSeparator == kNoBreakSpace;
    // Returns the byte length of a group separator at the start of `rest`, or 0 if there is none.
    auto groupAt = [&](std::string_view rest) -> std::size_t {
        if (StartsWith(rest, m_GroupSeparator))
            return m_GroupSeparator.size();
        if (spaceGroups) {
            if (StartsWith(rest, kNarrowNoBreakSpace))
                return kNarrowNoBreakSpace.size();
            if (StartsWith(rest, kNoBreakSpace))
                return kNoBreakSpace.size();
            if (StartsWith(rest, " "))
                return 1;
        }
        return 0;
    };

    std::string normalized = negative ? "-" : "";
    int wholeDigits = 0;  // significant digits before the separator
    int leadingFractionZeros = 0;
    bool sawDigit = false;
    bool sawNonZero = false;
    while (!text.empty()) {
        if (IsDigit(text.front())) {
            sawDigit = true;
            // Leading zeros are copied but not counted: "007" has one whole digit. The count is
            // needed only if the conversion goes out of range.
            if (text.front() != '0' || sawNonZero) {
                sawNonZero = true;
                ++wholeDigits;
            }
            normalized += text.front();
            text.remove_prefix(1);
        } else if (std::size_t group = sawDigit ? groupAt(text) : 0) {
            text.remove_prefix(group);
        } else {
            break;
        }
    }
    if (StartsWith(text, m_DecimalSeparator)) {
        text.remove_prefix(m_DecimalSeparator.size());
        normalized += '.';
        while (!text.empty() && IsDigit(text.front())) {
            if (text.front() != '0')
                sawNonZero = true;
            // Counts the zeros between the separator and the first other digit when the whole part
            // is zero or absent: 2 for "0.0012".
            if (!sawNonZero)
                ++leadingFractionZeros;
            sawDigit = true;
            normalized += text.front();
            text.remove_prefix(1);
        }
    }
    // One digit on either side of the separator is enough to get past this; a lone separator or
    // sign is not.
    if (!sawDigit)
        return std::nullopt;
    long exponent = 0;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        bool negativeExponent = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negativeExponent = text.front() == '-';
            text.remove_prefix(1);
        }
        if (text.empty() || !IsDigit(text.front()))
            return std::nullopt;
        while (!text.empty() && IsDigit(text.front())) {
            // The cap keeps a long run of exponent digits from overflowing `exponent`.
            exponent = std::min(exponent * 10 + (text.front() - '0'), 1'000'000L);
            text.remove_prefix(1);
        }
        if (negativeExponent)
            exponent = -exponent;
        normalized += 'e' + std::to_string(exponent);
    }
    // Anything left over, such as the letters in "12abc", makes the whole text invalid.
    if (!text.empty())
        return std::nullopt;

    float value = 0;
    auto [end, error] =
        FloatChars::FromChars(normalized.data(), normalized.data() + normalized.size(), value);
    if (error == std::errc())
        return value;
    if (error != std::errc::result_out_of_range)
        return std::nullopt;
    // Beyond the float range: infinity above it, zero (or a subnormal) below it.
    long magnitude = wholeDigits > 0 ? wholeDigits + exponent : exponent - leadingFractionZeros;
    // The range error does not say which end was passed, so the decimal position of the first
    // non-zero digit decides. "1e39" gives 1 + 39 = 40, an infinity; "0.001e-50" gives -50 - 2 =
    // -52, too small.
    if (magnitude > 0)
        return negative ? -INFINITY : INFINITY;
    // A double has the range to hold a value like 1e-40, which the cast then turns into a float
    // subnormal.
    double small = 0;
    FloatChars::FromChars(normalized.data(), normalized.data() + normalized.size(), small);
    return static_cast<float>(small);
}

}  // namespace Engine

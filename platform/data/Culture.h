#pragma once
// Culture-aware number texts. The application sets the current culture once at start-up (the
// command line's --culture, else the environment's LC_ALL, LC_NUMERIC or LANG, else invariant); every
// store writes and reads numbers in that one culture, so texts written in a run read back in it.
//
// Forms:
//   integers: an optional "-" and decimal digits; parsing allows white space around the number and a
//             leading "+" or "-", nothing else.
//   floats:   at most 7 significant digits with the culture's decimal separator; magnitudes below 1E-04
//             or from 1E+07 on in exponent form ("1.5E+07", "1E-05": E, a sign, at least two digits);
//             "NaN", "Infinity", "-Infinity". Parsing allows white space around the number, a leading
//             sign, the culture's decimal separator, group separators in the whole part and an exponent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Culture {
public:
    /// The culture numbers are written and read in; invariant until SetCurrent or InitFromEnvironment.
    static const Culture& Current();
    /// Makes the named culture current ("de-DE", "de_DE.UTF-8" and "" for invariant are understood).
    /// Returns false, leaving the current culture unchanged, for a name it does not know.
    static bool SetCurrent(std::string_view name);
    /// `commandLineName` if not empty, else LC_ALL, LC_NUMERIC, LANG; unknown or "C"/"POSIX": invariant.
    /// An unknown name is logged as a warning. Returns the culture made current.
    static const Culture& InitFromEnvironment(std::string_view commandLineName = {});

    static const Culture& Invariant();
    /// The culture of that name (see SetCurrent), or nullptr.
    static const Culture* Find(std::string_view name);
    /// Names of every known culture, invariant ("") first.
    static std::vector<std::string_view> Names();

    std::string_view Name() const { return m_Name; }
    /// UTF-8 texts of the separators (fr-FR groups with U+202F, a narrow no-break space).
    std::string_view DecimalSeparator() const { return m_DecimalSeparator; }
    std::string_view GroupSeparator() const { return m_GroupSeparator; }

    std::string FormatInt(std::int64_t value) const;
    std::string FormatFloat(float value) const;
    /// None when the text is not a whole number in range.
    std::optional<std::int32_t> ParseInt32(std::string_view text) const;
    std::optional<std::int64_t> ParseInt64(std::string_view text) const;
    /// None when the text is not a number; magnitudes beyond the float range read as infinities.
    std::optional<float> ParseFloat(std::string_view text) const;

    constexpr Culture(std::string_view name, std::string_view decimalSeparator,
                      std::string_view groupSeparator)
        : m_Name(name), m_DecimalSeparator(decimalSeparator), m_GroupSeparator(groupSeparator) {}

private:
    std::string_view m_Name;
    std::string_view m_DecimalSeparator;
    std::string_view m_GroupSeparator;
};

}  // namespace Engine

/*
 * Checks how numbers are written and read under different cultures, and how the current culture is
 * chosen. The formatting and parsing tests fetch a culture through Named and call it directly,
 * without touching the current one. The last test changes environment variables and the current
 * culture, both shared by the whole process, so it runs in a fixture that saves and restores the
 * variables. Parsing reports bad text as an empty optional, but a float too large for its type
 * becomes infinity while an integer too large is refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/data/Culture.h"

namespace {

using Engine::Culture;

// An unknown name fails the test, yet the invariant culture is returned so that the caller can go
// on without a null reference.
const Culture& Named(const char* name) {
    const Culture* culture = Culture::Find(name);
    EXPECT_NE(culture, nullptr) << name;
    return culture ? *culture : Culture::Invariant();
}

TEST(Culture, KnowsTheSeparatorsOfItsCultures) {
    EXPECT_EQ(Named("en-US").DecimalSeparator(), ".");
    EXPECT_EQ(Named("en-US").GroupSeparator(), ",");
    EXPECT_EQ(Named("de-DE").DecimalSeparator(), ",");
    EXPECT_EQ(Named("de-DE").GroupSeparator(), ".");
    EXPECT_EQ(Named("fr-FR").DecimalSeparator(), ",");
    // A narrow no-break space takes three bytes in UTF-8, so a separator must be handled as a
    // string, not as one char.
    EXPECT_EQ(Named("fr-FR").GroupSeparator(), "\u202F");
    EXPECT_EQ(Culture::Invariant().DecimalSeparator(), ".");
    // POSIX locale names are accepted too: the underscore becomes a hyphen and the charset is
    // dropped. A bare language selects a full culture.
    EXPECT_EQ(Named("de_DE.UTF-8").Name(), "de-DE");
    EXPECT_EQ(Named("fr").Name(), "fr-FR");
    EXPECT_EQ(Culture::Find("xx-YY"), nullptr);
}

TEST(Culture, FloatsHaveAtMostSevenSignificantDigitsAndTheExponentForm) {
    struct Case {
        float value;
        const char* invariant;
        const char* german;
    };
    // The exponent form starts where seven digits no longer reach the units: 1234567 is plain, 1e7
    // is not. At the small end 0.0001 is still plain and 0.00001 is not. The exponent has at least
    // two digits, and 12345678 is rounded to 1.234568E+07.
    const Case cases[] = {
        {0.1f, "0.1", "0,1"},
        {-2.5f, "-2.5", "-2,5"},
        {100.0f, "100", "100"},
        {0.0f, "0", "0"},
        {1.0f / 3.0f, "0.3333333", "0,3333333"},
        {1234567.0f, "1234567", "1234567"},
        {12345678.0f, "1.234568E+07", "1,234568E+07"},
        {1e7f, "1E+07", "1E+07"},
        {0.0001f, "0.0001", "0,0001"},
        {0.00001f, "1E-05", "1E-05"},
        {1.5e-7f, "1.5E-07", "1,5E-07"},
        {3.4028235e38f, "3.402823E+38", "3,402823E+38"},
        {INFINITY, "Infinity", "Infinity"},
        {-INFINITY, "-Infinity", "-Infinity"},
        {NAN, "NaN", "NaN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Culture::Invariant().FormatFloat(c.value), c.invariant);
        EXPECT_EQ(Named("de-DE").FormatFloat(c.value), c.german);
    }
}

TEST(Culture, FloatTextReadsBackInTheSameCulture) {
    for (const char* name : {"", "en-US", "de-DE", "fr-FR"}) {
        const Culture& culture = Named(name);
        // The largest float is written as 3.402823E+38, rounded down, so it reads back finite;
        // 1e-38 is below the smallest normal float.
        for (float value : {0.1f, -2.5f, 1.0f / 3.0f, 12345678.0f, 1.5e-7f, 3.4028235e38f, 1e-38f}) {
            auto parsed = culture.ParseFloat(culture.FormatFloat(value));
            ASSERT_TRUE(parsed) << name << " " << value;
            // Seven significant digits: equal to within the rounding of the seventh.
            EXPECT_NEAR(*parsed, value, std::fabs(value) * 1e-6f) << name;
        }
    }
    EXPECT_EQ(Named("de-DE").ParseFloat("0,1"), 0.1f);
}

TEST(Culture, FloatParsingAllowsSpaceSignsExponentsAndGroups) {
    struct Case {
        const char* culture;
        const char* text;
        std::optional<float> expected;
    };
    // Group separators are skipped without checking the size of the groups, but one before the
    // first digit is refused. French also takes a plain space for its narrow one, while English
    // refuses a space between digits. Out of range values saturate: 1e39 gives infinity, 1e-50
    // gives zero.
    const Case cases[] = {
        {"en-US", " -1.5e3 ", -1500.0f},
        {"en-US", "+.5", 0.5f},
        {"en-US", "5.", 5.0f},
        {"en-US", "1,234.5", 1234.5f},
        {"de-DE", "1.234,5", 1234.5f},
        {"de-DE", "0.1", 1.0f},  // a point groups digits in German
        {"fr-FR", "1\u202F234,5", 1234.5f},
        {"fr-FR", "1 234,5", 1234.5f},
        {"en-US", "1E-05", 1e-5f},
        {"en-US", "1e39", INFINITY},
        {"en-US", "-1e39", -INFINITY},
        {"en-US", "1e-50", 0.0f},
        {"en-US", "Infinity", INFINITY},
        {"en-US", "-infinity", -INFINITY},
        {"en-US", "", std::nullopt},
        {"en-US", "   ", std::nullopt},
        {"en-US", "abc", std::nullopt},
        {"en-US", "1e", std::nullopt},
        {"en-US", "e5", std::nullopt},
        {"en-US", "--1", std::nullopt},
        {"en-US", "1.5.2", std::nullopt},
        {"en-US", ",5", std::nullopt},
        {"en-US", "1 5", std::nullopt},
        {"de-DE", "1,5,", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Named(c.culture).ParseFloat(c.text), c.expected) << c.culture << " '" << c.text << "'";
    // NaN is unequal to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(Culture::Invariant().ParseFloat("NaN").value()));
}

TEST(Culture, IntegersAreDigitsWithAnOptionalSign) {
    // German would write 1234567 with points if integers were grouped; they are neither written
    // nor read that way, so "1.000" is refused.
    const Culture& culture = Named("de-DE");
    EXPECT_EQ(culture.FormatInt(-42), "-42");
    EXPECT_EQ(culture.FormatInt(1234567), "1234567");
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // Both limits of the type parse, and one past the upper limit is refused instead of wrapping
    // to a negative number.
    const Case cases[] = {
        {"42", 42},
        {" +7\t", 7},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", {}},
        {"1.000", {}},
        {"1,0", {}},
        {"", {}},
        {"-", {}},
        {"- 1", {}},
        {"0x10", {}},
        {"12a", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(culture.ParseInt32(c.text), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(culture.ParseInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(culture.ParseInt64("9223372036854775808"), std::nullopt);
}

// Clears the locale variables before each test and puts them back afterwards, so the result does
// not depend on the machine's own locale.
class CultureEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const char* value = std::getenv(variable);
            // The value is copied because getenv's pointer may not survive later changes to the
            // environment. An empty optional records that the variable was unset, which differs
            // from being set to nothing.
            saved.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(variable);
        }
    }
    void TearDown() override {
        for (const auto& [variable, value] : saved) {
            if (value)
                setenv(variable, value->c_str(), 1);
            else
                unsetenv(variable);
        }
        Culture::SetCurrent("");
    }
    // The names point to string literals, so keeping bare pointers until TearDown is sound.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(CultureEnvironment, CommandLineWinsOverEnvironmentWhichWinsOverInvariant) {
    EXPECT_EQ(Culture::InitFromEnvironment().Name(), "");
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(Culture::InitFromEnvironment().Name(), "de-DE");
    // LANG is still set to German here, so French shows that LC_ALL takes precedence.
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(Culture::InitFromEnvironment().Name(), "fr-FR");
    // The argument beats both variables, and the choice also becomes the current culture.
    EXPECT_EQ(Culture::InitFromEnvironment("en-US").Name(), "en-US");
    EXPECT_EQ(Culture::Current().Name(), "en-US");
    // The C locale maps to the invariant culture and ends the search: LANG still says German but
    // is not consulted.
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(Culture::InitFromEnvironment().Name(), "");
    // InitFromEnvironment still returns a usable culture for an unknown name, whereas SetCurrent
    // reports it with false.
    EXPECT_EQ(Culture::InitFromEnvironment("klingon").Name(), "");
    EXPECT_FALSE(Culture::SetCurrent("klingon"));
}

}  // namespace

// The portable float conversions (what a page uses, whose standard library lacks them) must give the
// standard's texts and values: a record saved in the browser is read natively and the other way round.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/core/FloatChars.h"

namespace {

namespace Portable = Engine::FloatChars::Portable;

template <class Float, class... Format>
std::string Standard(Float value, Format... format) {
    char buffer[2048];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
    EXPECT_EQ(result.ec, std::errc());
    return std::string(buffer, result.ptr);
}

template <class Float, class... Format>
std::string Ported(Float value, Format... format) {
    char buffer[2048];
    auto result = Portable::ToChars(buffer, buffer + sizeof buffer, value, format...);
    EXPECT_EQ(result.ec, std::errc());
    return std::string(buffer, result.ptr);
}

template <class Float>
std::vector<Float> Samples() {
    using Limits = std::numeric_limits<Float>;
    // The literals are floats even when Float is double, so 0.1f becomes 0.10000000149011612 there
    // and needs a longer text. As a float, 1.17e-38f lies just under min() and is subnormal.
    std::vector<Float> values{0,
                              -0.0f,
                              1,
                              -1,
                              0.1f,
                              1.0f / 3,
                              2.5f,
                              100,
                              1000.5f,
                              12000,
                              1e-5f,
                              1e-4f,
                              123456.7f,
                              1e7f,
                              1e16f,
                              1e20f,
                              3.4e38f,
                              1.17e-38f,
                              1e-30f,
                              0.3f,
                              Limits::min(),
                              Limits::max(),
                              Limits::denorm_min(),
                              Limits::infinity(),
                              -Limits::infinity()};
    // A fixed seed repeats the same engine output on each run, so a failing value can be met
    // again.
    std::mt19937 random(7);
    using Bits = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
    std::uniform_int_distribution<Bits> bits;
    // The 25 listed values count towards the 3000. Uniform bits spread the samples over the whole
    // exponent range; patterns that come out as NaN or infinity are drawn again.
    while (values.size() < 3000) {
        Bits pattern = bits(random);
        Float value;
        std::memcpy(&value, &pattern, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
    }
    // Everyday magnitudes (prices, seconds, strengths), not only random bit patterns.
    std::uniform_real_distribution<Float> everyday(-5000, 5000);
    for (int i = 0; i < 2000; ++i)
        values.push_back(everyday(random));
    return values;
}

template <class Float>
void ExpectSameTexts() {
    for (Float value : Samples<Float>()) {
        SCOPED_TRACE(Standard(value));
        EXPECT_EQ(Ported(value), Standard(value));
        // Under 1e30 there are at most 30 digits before the point, so with 160 decimals a text has
        // at most 192 characters. The infinities are left to the plain and general forms.
        if (std::isfinite(value) && std::fabs(value) < Float(1e30)) {
            EXPECT_EQ(Ported(value, std::chars_format::fixed), Standard(value, std::chars_format::fixed));
            // A finite float is a multiple of 2^-149, so 160 decimals spell out its exact value:
            // 0.1f gives 0.100000001490116119384765625 and then zeros, more than the shortest
            // digits hold.
            EXPECT_EQ(Ported(value, std::chars_format::fixed, 160),
                      Standard(value, std::chars_format::fixed, 160));
        }
        // With seven significant digits the notation depends on the exponent: 123456.7f stays
        // 123456.7, while 1e7f turns into 1e+07.
        EXPECT_EQ(Ported(value, std::chars_format::general, 7),
                  Standard(value, std::chars_format::general, 7));
    }
}

TEST(FloatChars, PortableTextsAreTheStandardOnes) {
    ExpectSameTexts<float>();
    ExpectSameTexts<double>();
}

template <class Float>
void ExpectSameParse(const std::string& text) {
    SCOPED_TRACE(text);
    // Both results start at 42 because from_chars leaves its target alone on failure: for "abc"
    // both must still hold 42, so a port that writes a value along with an error shows up.
    // Pointers are compared as offsets, such as 2 for "12abc".
    Float standard = 42;
    Float ported = 42;
    auto a = std::from_chars(text.data(), text.data() + text.size(), standard);
    auto b = Portable::FromChars(text.data(), text.data() + text.size(), ported);
    EXPECT_EQ(b.ec, a.ec);
    EXPECT_EQ(b.ptr - text.data(), a.ptr - text.data());
    // NaN compares unequal to itself, so it needs its own check.
    if (std::isnan(standard))
        EXPECT_TRUE(std::isnan(ported));
    else
        EXPECT_EQ(ported, standard);
}

TEST(FloatChars, PortableParsingIsTheStandardOne) {
    // Besides plain numbers, the texts probe where reading stops ("1e+" ends after the 1, "0x10"
    // after the 0), what is refused (a leading plus or space, a lone minus, the empty text) and
    // the range: 1e39 overflows float but fits double, 1e400 overflows both.
    const std::vector<std::string> texts{"0",
                                         "-0",
                                         "1.5",
                                         "0.1",
                                         "12000",
                                         "1e5",
                                         "1E-5",
                                         "-2.5e+3",
                                         "3.4028235e38",
                                         "1e39",
                                         "1e-50",
                                         "1e400",
                                         "inf",
                                         "-inf",
                                         "nan",
                                         "12abc",
                                         "1.5.2",
                                         "",
                                         "abc",
                                         "+1",
                                         " 1",
                                         "0x10",
                                         "-",
                                         ".5",
                                         "5.",
                                         "1e",
                                         "1e+",
                                         "00012",
                                         "-.25",
                                         "1e-46",
                                         "4e-45",
                                         "2.2250738585072014e-308"};
    for (const auto& text : texts) {
        ExpectSameParse<float>(text);
        ExpectSameParse<double>(text);
    }
    // One sample gives two texts: 0.1f is written 0.1 as a float and 0.10000000149011612 once
    // widened, so the double parse gets up to 17 significant digits.
    for (float value : Samples<float>()) {
        ExpectSameParse<float>(Standard(value));
        ExpectSameParse<double>(Standard(static_cast<double>(value)));
    }
}

TEST(FloatChars, PortableToCharsReportsAShortBuffer) {
    char buffer[3];
    auto result = Portable::ToChars(buffer, buffer + sizeof buffer, 1234.5f);
    // "1234.5" needs six characters and the buffer has three; to_chars then returns the end of the
    // buffer as `ptr`, and what the buffer holds is unspecified.
    EXPECT_EQ(result.ec, std::errc::value_too_large);
    EXPECT_EQ(result.ptr, buffer + sizeof buffer);
}

}  // namespace

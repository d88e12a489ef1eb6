#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "testing/uTestSupport.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace kroshare;

namespace {

struct TFloatCase {
    double value;
    const char *text;
};

TEST(KroFloatToStr, GeneralFormatWith15SignificantDigits)
{
    const TFloatCase cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {100, "100"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1234567890.123456789, "1234567890.12346"},
        {123456789012345, "123456789012345"},
        {999999999999999.9, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {1e20, "1E20"},
        {-1e100, "-1E100"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {0.000001, "1E-6"},
        {1.5e-6, "1.5E-6"},
        {-2.5e-300, "-2.5E-300"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KroFloatToStr(c.value), c.text) << c.text;
}

TEST(KroStrToFloat, ReadsWhatKroFloatToStrWrites)
{
    for (double value : {0.5, -2.25, 1.0 / 3, 1234567890.123456789, 1.5e-6, 1e20, 123456789012345.0}) {
        const std::string text = KroFloatToStr(value);
        EXPECT_NEAR(KroStrToFloat(text), value, std::abs(value) * 1e-14) << text;
    }
    EXPECT_EQ(KroStrToFloat(" +1.5 "), 1.5);
    EXPECT_EQ(KroStrToFloat("-3"), -3);
    EXPECT_EQ(KroStrToFloat("2e3"), 2000);
}

// The exact form has the layout of the general one but as many digits as
// reading back needs, so every double, its limits included, travels as it is.
TEST(KroFloatToExactStr, FewestDigitsThatReadBackAsTheValue)
{
    const TFloatCase cases[] = {
        {0, "0"},
        {0.1, "0.1"},
        {-2.25, "-2.25"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012345, "123456789012345"},
        {123456789012345.67, "123456789012345.67"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.00001, "0.00001"},
        {1.5e-6, "1.5E-6"},
        {DBL_MAX, "1.7976931348623157E308"},
        {-DBL_MAX, "-1.7976931348623157E308"},
        {DBL_MIN, "2.2250738585072014E-308"},
        {DBL_TRUE_MIN, "5E-324"},
        {static_cast<double>(0.1F), "0.10000000149011612"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KroFloatToExactStr(c.value), c.text) << c.text;
        if (!std::isnan(c.value))
            EXPECT_EQ(KroStrToFloat(KroFloatToExactStr(c.value)), c.value) << c.text;
    }
    // What 15 digits carry is written as the general form writes it.
    for (const double value : {0.5, 1234567890.12346, 1e-7, -3.5e200, 999999999999999.0})
        EXPECT_EQ(KroFloatToExactStr(value), KroFloatToStr(value));
}

TEST(KroStrToFloat, InvalidTextIsAConversionError)
{
    for (const char *text : {"", " ", "abc", "1,5", "1.5x", "1e", "--1", "+-1", "++1", "1 2"}) {
        try {
            KroStrToFloat(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

// The process locale must never change a number's text: under a locale whose
// decimal separator is a comma, "." is still written and read.
TEST(KroFloatText, IndependentOfACommaDecimalLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    const std::string written = KroFloatToStr(0.5);
    const std::string small = KroFloatToStr(-1.5e-6);
    const double read = KroStrToFloat("1234.25");
    bool commaRejected = false;
    try {
        KroStrToFloat("0,5");
    } catch (const EConvertError &) {
        commaRejected = true;
    }
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(written, "0.5");
    EXPECT_EQ(small, "-1.5E-6");
    EXPECT_EQ(read, 1234.25);
    EXPECT_TRUE(commaRejected);
}

TEST(StrToInt, SignAndDecimalDigitsOnly)
{
    int value = 0;
    EXPECT_TRUE(TryStrToInt("+7", value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(TryStrToInt("-2147483648", value));
    EXPECT_EQ(value, -2147483648);
    for (const char *text : {"", "+", "-", " 1", "1 ", "0x10", "1.0", "+-1", "2147483648", "12a"})
        EXPECT_EQ(StrToIntDef(text, -99), -99) << text;
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

TEST(BoolFromString, DigitsWordsAndDefault)
{
    struct {
        const char *text;
        bool defaultValue;
        bool expected;
    } const cases[] = {
        {"yes", false, true},   {"TRUE", false, true}, {"No", true, false},      {"false", true, false},
        {"1", false, true},     {"12", false, true},   {"0", true, false},       {"007", false, true},
        {"-1", true, true},     {"-1", false, false},  {"1x", false, false},     {"1x", true, true},
        {"", true, true},       {"", false, false},    {"maybe", false, false},  {" yes", false, false},
        {"99999999999", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BoolFromString(c.text, c.defaultValue), c.expected) << c.text << " default " << c.defaultValue;
}

TEST(StrToBool, WordsAndIntegersOnly)
{
    for (const char *text : {"Yes", "tRuE", "1", "-1", "+7"})
        EXPECT_TRUE(StrToBool(text)) << text;
    for (const char *text : {"no", "FALSE", "0", "-0"})
        EXPECT_FALSE(StrToBool(text)) << text;
    for (const char *text : {"", "maybe", " yes", "y", "1x", "0x1", "99999999999"})
        EXPECT_EQ(ErrorOf([&] { StrToBool(text); }),
                  "EConvertError: '" + std::string(text) + "' is not a valid boolean value");
}

TEST(RegisterBits, OnlyBits0To15Count)
{
    for (std::uint16_t word : {0x0000, 0x0001, 0x8000, 0xFFFF}) {
        EXPECT_FALSE(IsBitSet(word, 20));
        EXPECT_FALSE(IsBitSet(word, 16));
        EXPECT_FALSE(IsBitSet(word, -1));
        EXPECT_EQ(SetBit(word, 16), word);
    }
    EXPECT_TRUE(IsBitSet(0x8000, 15));
    EXPECT_FALSE(IsBitSet(0x8000, 14));
    EXPECT_TRUE(IsBitSet(0x0001, 0));
    EXPECT_EQ(SetBit(0x0000, 15), 0x8000);
    EXPECT_EQ(SetBit(0x0101, 4), 0x0111);
}

TEST(R330XWordsToFloat, HighWordFirst)
{
    EXPECT_EQ(R330XWordsToFloat(0x3F80, 0x0000), 1.0f);
    EXPECT_EQ(R330XWordsToFloat(0xC120, 0x0000), -10.0f);
    EXPECT_FLOAT_EQ(R330XWordsToFloat(0x4049, 0x0FDB), 3.14159265f);
}

TEST(Replace, EachFileNameUnsafeCharacter)
{
    EXPECT_EQ(Replace("a?b[c]d/e\\f=g+h<i>j:k;l\"m,n*o|p^q", "_"), "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q");
    EXPECT_EQ(Replace("Site 1: North/South", ""), "Site 1 NorthSouth");
    EXPECT_EQ(Replace("x|y", "--"), "x--y");
    EXPECT_EQ(Replace("plain name.txt", "_"), "plain name.txt");
}

TEST(ValueInRange, BoundsIncluded)
{
    EXPECT_TRUE(ValueInRange(1, 1, 3));
    EXPECT_TRUE(ValueInRange(3, 1, 3));
    EXPECT_FALSE(ValueInRange(4, 1, 3));
    EXPECT_FALSE(ValueInRange(0.99, 1, 3));
}

} // namespace

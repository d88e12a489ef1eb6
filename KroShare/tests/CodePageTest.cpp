#include "KroShare/uKroCodePage.h"

#include <gtest/gtest.h>

using namespace kroshare;

namespace {

TEST(CodePageTest, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string utf8 = AnsiToUtf8(all);
    EXPECT_EQ(Utf8ToAnsi(utf8), all);
    // Each character converts on its own, too (no byte leaks into its neighbour).
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), one) << "byte " << byte;
    }
}

TEST(CodePageTest, BytesMapAsWindowsDoes)
{
    struct TCase {
        std::string Ansi;
        std::string Utf8;
    };
    const TCase cases[] = {
        {"A", "A"},
        {std::string(1, '\0'), std::string(1, '\0')},
        {"\x80", "\xE2\x82\xAC"}, // euro sign
        {"\x8A", "\xC5\xA0"},     // S with caron
        {"\x99", "\xE2\x84\xA2"}, // trade mark
        {"\x9F", "\xC5\xB8"},     // Y with diaeresis
        {"\xA0", "\xC2\xA0"},
        {"\xD6", "\xC3\x96"},
        {"\xFF", "\xC3\xBF"},
        // The bytes 1252 leaves undefined stand for the control characters.
        {"\x81", "\xC2\x81"},
        {"\x8D", "\xC2\x8D"},
        {"\x8F", "\xC2\x8F"},
        {"\x90", "\xC2\x90"},
        {"\x9D", "\xC2\x9D"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(AnsiToUtf8(c.Ansi), c.Utf8);
        EXPECT_EQ(Utf8ToAnsi(c.Utf8), c.Ansi);
    }
}

TEST(CodePageTest, WhatDoesNotFitBecomesQuestionMarks)
{
    struct TCase {
        std::string Utf8;
        std::string Ansi;
    };
    const TCase cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"}, // two CJK characters
        {"a\xC2\x80z", "a?z"},              // U+0080 has no 1252 byte
        {"\xCE\xA9", "?"},                  // Greek omega
        {"\xF0\x9F\x98\x80!", "?!"},        // beyond the basic plane
        // Each byte of an invalid sequence is one "?".
        {"\xFF", "?"},
        {"\x80", "?"},
        {"x\xE2\x82", "x??"},           // cut short at the end
        {"\xE2\x82x", "??x"},           // cut short before a letter
        {"\xC0\xAF", "??"},             // overlong "/"
        {"\xE0\x80\xAF", "???"},        // overlong "/"
        {"\xED\xA0\x80", "???"},        // surrogate
        {"\xF4\x90\x80\x80", "????"},   // beyond U+10FFFF
        {"\xE2\x82\xAC\xE2\x82", "\x80??"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Utf8ToAnsi(c.Utf8), c.Ansi) << testing::PrintToString(c.Utf8);
}

} // namespace

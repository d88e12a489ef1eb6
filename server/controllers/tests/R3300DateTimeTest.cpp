#include "server/controllers/r3300/uCvR3300Lib.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace server;

namespace {

using TRegs = std::vector<std::uint16_t>;

// 31 December 2025 14:30:45.
const TRegs ClockRegs{0x1E2D, 0x000E, 0x0B1E, 0x007D};
const TDateTime ClockTime = EncodeDateTime(2025, 12, 31, 14, 30, 45, 0);

} // namespace

TEST(R3300DateTime, BothDecodersReadTheClockRegisters)
{
    EXPECT_EQ(R3300Utils::R3300RegsToDateTime(ClockRegs), ClockTime);
    EXPECT_EQ(CvR3300Lib::R3300RegsToDateTime(ClockRegs), ClockTime);
    EXPECT_EQ(R3300Utils::R3300RegsToDateTime(TRegs(3, 0)), TDateTime(0));
    EXPECT_EQ(CvR3300Lib::R3300RegsToDateTime(TRegs(3, 0)), TDateTime(0));
}

TEST(R3300DateTime, EncodingDropsMillisecondsAndRoundTrips)
{
    TRegs regs(5, 0xEEEE);
    ASSERT_TRUE(CvR3300Lib::DateTimeToR3300Regs(regs, ClockTime + 0.4 * OneSecond));
    EXPECT_EQ(regs, (TRegs{0x1E2D, 0x000E, 0x0B1E, 0x007D, 0xEEEE}));

    const TDateTime last = EncodeDateTime(9999, 12, 31, 23, 59, 59, 0);
    ASSERT_TRUE(CvR3300Lib::DateTimeToR3300Regs(regs, last));
    EXPECT_EQ(CvR3300Lib::R3300RegsToDateTime(regs), last);
    EXPECT_EQ(R3300Utils::R3300RegsToDateTime(regs), last);
}

TEST(R3300DateTime, EncodingRefusesWhatTheRegistersCannotHold)
{
    const TRegs untouched(4, 0xEEEE);
    const struct {
        const char *Name;
        std::size_t Size;
        TDateTime Value;
    } cases[] = {
        {"three registers", 3, ClockTime},
        {"before 1900", 4, EncodeDateTime(1899, 12, 31, 23, 59, 59, 0)},
        {"after 9999", 4, EncodeDate(9999, 12, 31) + 1.0},
        {"not a number", 4, TDateTime(std::numeric_limits<double>::quiet_NaN())},
    };
    for (const auto &c : cases) {
        TRegs regs(c.Size, 0xEEEE);
        EXPECT_FALSE(CvR3300Lib::DateTimeToR3300Regs(regs, c.Value)) << c.Name;
        EXPECT_TRUE(std::equal(regs.begin(), regs.end(), untouched.begin())) << c.Name;
    }
}

TEST(R3300DateTime, LenientDecoderClampsEachField)
{
    const struct {
        const char *Name;
        TRegs Regs;
        TDateTime Expected;
    } cases[] = {
        {"year 8100", {0x1E2D, 0x000E, 0x0B1E, 8100}, EncodeDateTime(1, 12, 31, 14, 30, 45, 0)},
        {"year 8099", {0x1E2D, 0x000E, 0x0B1E, 8099}, EncodeDateTime(9999, 12, 31, 14, 30, 45, 0)},
        {"month index 12", {0x1E2D, 0x000E, 0x0C05, 0x007D}, EncodeDateTime(2025, 1, 6, 14, 30, 45, 0)},
        {"day index 31", {0x1E2D, 0x000E, 0x0B1F, 0x007D}, EncodeDateTime(2025, 12, 1, 14, 30, 45, 0)},
        {"hour 24", {0x1E2D, 24, 0x0B1E, 0x007D}, EncodeDateTime(2025, 12, 31, 0, 30, 45, 0)},
        {"minute 60", {0x3C2D, 0x000E, 0x0B1E, 0x007D}, EncodeDateTime(2025, 12, 31, 14, 0, 45, 0)},
        {"second 60", {0x1E3C, 0x000E, 0x0B1E, 0x007D}, EncodeDateTime(2025, 12, 31, 14, 30, 0, 0)},
        {"31 November", {0x1E2D, 0x000E, 0x0A1E, 0x007D}, TDateTime(0)},
        {"29 February 2025", {0x1E2D, 0x000E, 0x011C, 0x007D}, TDateTime(0)},
        {"29 February 2024", {0, 0, 0x011C, 0x007C}, EncodeDate(2024, 2, 29)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CvR3300Lib::R3300RegsToDateTime(c.Regs), c.Expected) << c.Name;
}

TEST(R3300DateTime, StrictDecoderRaisesForFieldsAndRange)
{
    const struct {
        const char *Name;
        TRegs Regs;
        const char *Error;
    } cases[] = {
        {"month index 12", {0x1E2D, 0x000E, 0x0C05, 0x007D}, "EConvertError: Invalid argument to date encode"},
        {"31 November", {0x1E2D, 0x000E, 0x0A1E, 0x007D}, "EConvertError: Invalid argument to date encode"},
        {"hour 24", {0x1E2D, 24, 0x0B1E, 0x007D}, "EConvertError: Invalid argument to time encode"},
        {"second 60", {0x1E3C, 0x000E, 0x0B1E, 0x007D}, "EConvertError: Invalid argument to time encode"},
        {"year 10000", {0, 0, 0, 8100}, "EConvertError: Invalid Date Time:2958466"},
        {"year 67435", {0, 12, 0, 0xFFFF}, "EConvertError: Invalid Date Time:23936169.5"},
        // 10100 is no leap year, as 2100 is not.
        {"29 February 10100", {0, 0, 0x011C, 8200}, "EConvertError: Invalid argument to date encode"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf([&] { R3300Utils::R3300RegsToDateTime(c.Regs); }), c.Error) << c.Name;
}

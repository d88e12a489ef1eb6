#include "KroShare/uVeltoConstants.h"

#include <gtest/gtest.h>

using namespace kroshare;

namespace {

TEST(VeltoConstants, EventStateCodesMatchExactly)
{
    for (const char *code : {"N  ", "H  ", "S  ", "ACK", "D  ", "x  ", "A  ", "P  ", "L  ", "i  ", "c  ", "C  ",
                             "t  ", "T  ", "b  ", "B  ", "E  ", "F  "})
        EXPECT_TRUE(EventStateModeExists(code)) << code;
    for (const char *code : {"a  ", "ack", "X  ", "A", "A ", "A   ", "", "I  "})
        EXPECT_FALSE(EventStateModeExists(code)) << '"' << code << '"';
}

TEST(VeltoConstants, EventStateNames)
{
    EXPECT_EQ(EventStateModeToName("A  "), "Active");
    EXPECT_EQ(EventStateModeToName("P  "), "Pending...");
    EXPECT_EQ(EventStateModeToName("H  "), "History");
    EXPECT_EQ(EventStateModeToName("ACK"), "ACK");
    EXPECT_EQ(EventStateModeToName("a  "), "a  ");
}

TEST(VeltoConstants, MemoryDownloadModes)
{
    const char *names[] = {"Charge", "Discharge", "Long-term", "Impedance", "Limits", "Mapping"};
    for (int mode = 0; mode < 6; ++mode)
        EXPECT_EQ(MemoryDownloadModeAsString(mode), names[mode]);
    EXPECT_EQ(MemoryDownloadModeAsString(-1), "");
    EXPECT_EQ(MemoryDownloadModeAsString(6), "");
}

} // namespace

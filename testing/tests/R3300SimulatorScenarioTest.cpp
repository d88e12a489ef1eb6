#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(R3300SimulatorScenarioTest, VersionInfoFillsTheIdentityRegistersOfOneSlave)
{
    TR3300Simulator simulator;
    simulator.SetVersionInfo(3, "15.15.255", "5.4.2", 0x01A5, 7);
    EXPECT_EQ(simulator.InputRegisters(3, 0x0C00, 3), (std::vector<std::uint16_t>{0x5402, 0xFFFF, 0x01A5}));
    EXPECT_EQ(simulator.HoldingRegisters(3, 0x0C81, 1), std::vector<std::uint16_t>{7});
    EXPECT_EQ(simulator.InputRegisters(4, 0x0C00, 3), (std::vector<std::uint16_t>{0, 0, 0}));

    // A version word holds at most 15.15.255.
    for (const char *version : {"16.0.0", "15.16.0", "15.15.256", "5.4", "5.4.2.1", "5.x.2", "-1.0.0"}) {
        EXPECT_TRUE(ErrorOf([&] { simulator.SetVersionInfo(3, version, "5.4.2"); })
                        .starts_with("ER3300Simulator: The R3300 simulator refused "))
            << version;
        EXPECT_TRUE(ErrorOf([&] { simulator.SetVersionInfo(3, "3.0.0", version); })
                        .starts_with("ER3300Simulator: The R3300 simulator refused "))
            << version;
    }
    EXPECT_EQ(simulator.InputRegisters(3, 0x0C00, 2), (std::vector<std::uint16_t>{0x5402, 0xFFFF}));
}

} // namespace

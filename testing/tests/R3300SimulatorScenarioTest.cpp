/*
 * Checks that scenario calls, which take readable values, end up as the right raw registers of one
 * slave. Each test makes a call, reads the registers back and compares them word by word, then
 * passes values just past a field's range and expects the call to be refused. Registers are read
 * again after the refusals to show that the earlier content stands.
 */
#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(R3300SimulatorScenarioTest, VersionInfoFillsTheIdentityRegistersOfOneSlave)
{
    TR3300Simulator simulator;
    simulator.SetVersionInfo(3, "15.15.255", "5.4.2", 0x01A5, 7);
    // A version packs into one word as four bits, four bits and eight bits: 5.4.2 gives 0x5402 and
    // 15.15.255 gives 0xFFFF. The call's second version comes first in the registers.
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
    // 3.0.0 is valid and would have stored 0x3000, yet 0xFFFF remains, so one bad version keeps
    // the other from being written too.
    EXPECT_EQ(simulator.InputRegisters(3, 0x0C00, 2), (std::vector<std::uint16_t>{0x5402, 0xFFFF}));
}

TEST(R3300SimulatorScenarioTest, AlarmDetailSlotsTakeTheirFieldsAndRefuseValuesThatDoNotFit)
{
    TR3300Simulator simulator;
    using TSlot = TR3300Simulator::TAlarmDetailSlot;
    simulator.SetAlarmDetail(3, 32, TSlot{3, 7, 2, 255, "2025-12-31 14:30:45", 17, 18, 10500, 65535});
    // The time fills four words: 0x1E2D is minute 30 and second 45, 0x000E is hour 14, 0x0B1E is
    // month 11 and day 30, both counted from 0, and 0x007D is 125 years after 1900. The next two
    // words pack a pair of byte fields each, as in 0x0307 for category 3 and location 7.
    EXPECT_EQ(simulator.InputRegisters(3, 0x1010 + 12 * 31, 12),
              (std::vector<std::uint16_t>{0x1E2D, 0x000E, 0x0B1E, 0x007D, 0x0307, 0x02FF, 17, 18, 10500, 65535, 0, 0}));
    // Slot 33 lies in another block than slot 32: the base changes from 0x1010 to 0x6100, while
    // the offset stays 12 registers times the index less one.
    simulator.SetAlarmDetail(3, 33, TSlot{.Category = 1});
    EXPECT_EQ(simulator.InputRegisters(3, 0x6100 + 12 * 32, 12),
              (std::vector<std::uint16_t>{0, 0, 0, 0, 0x0100, 0, 0, 0, 0, 0, 0, 0}));

    const struct {
        const char *Name;
        TSlot Slot;
    } refused[] = {
        {"category", {.Category = 256}}, {"location", {.Location = 256}}, {"string", {.String = 256}},
        {"unit", {.Unit = 256}},         {"mb1", {.MBNum1 = 65536}},     {"mb2", {.MBNum2 = -1}},
        {"min_limit", {.MinLimit = 65536}}, {"max_limit", {.MaxLimit = 65536}}, {"time", {.Time = "31/12/2025"}},
    };
    for (const auto &c : refused) {
        EXPECT_TRUE(ErrorOf([&] { simulator.SetAlarmDetail(3, 32, c.Slot); })
                        .starts_with("ER3300Simulator: The R3300 simulator refused "))
            << c.Name;
    }
    // Indexes count from 1, so 0 is out of range just as 97 is. Any error will do here, whatever
    // its text.
    for (int index : {0, 97})
        EXPECT_FALSE(ErrorOf([&] { simulator.SetAlarmDetail(3, index, TSlot{.Category = 1}); }) == "no error") << index;
    EXPECT_EQ(simulator.InputRegisters(3, 0x1010 + 12 * 31 + 4, 2), (std::vector<std::uint16_t>{0x0307, 0x02FF}))
        << "a refused slot changes nothing";
}

} // namespace

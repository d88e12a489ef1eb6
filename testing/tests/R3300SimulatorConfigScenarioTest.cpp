#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

using TBank = TR3300Simulator::TBank;

bool Refused(const std::string &error)
{
    return error.starts_with("ER3300Simulator: The R3300 simulator refused ");
}

TEST(R3300SimulatorConfigScenarioTest, SiteNameIsKeptInWindows1252HighByteFirst)
{
    TR3300Simulator simulator;
    simulator.SetSiteName(3, "Zürich €");
    std::vector<std::uint16_t> expected(16, 0);
    expected[0] = 0x5AFC;
    expected[1] = 0x7269;
    expected[2] = 0x6368;
    expected[3] = 0x2080;
    EXPECT_EQ(simulator.HoldingRegisters(3, 0x1400, 16), expected);
    EXPECT_EQ(simulator.SiteName(3), "Zürich €");

    simulator.SetSiteName(3, std::string(32, 'n'));
    EXPECT_EQ(simulator.SiteName(3), std::string(32, 'n'));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetSiteName(3, std::string(33, 'n')); })));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetSiteName(3, "Ω"); })));
    EXPECT_EQ(simulator.SiteName(3), std::string(32, 'n'));
}

TEST(R3300SimulatorConfigScenarioTest, DigitalInputsFillTheStateAlarmAndDescriptionRegisters)
{
    TR3300Simulator simulator;
    simulator.SetDigitalInputs(4, {1, 17, 64}, {16}, {{2, "Abc é", 7}});
    EXPECT_EQ(simulator.InputRegisters(4, 0x7000, 4), (std::vector<std::uint16_t>{0x0001, 0x0001, 0, 0x8000}));
    EXPECT_EQ(simulator.InputRegisters(4, 0x6002, 4), (std::vector<std::uint16_t>{0x8000, 0, 0, 0}));
    // Input 2 (from 0): the first character in the low byte, the delay in byte 30.
    std::vector<std::uint16_t> description(16, 0);
    description[0] = 0x6241;
    description[1] = 0x2063;
    description[2] = 0x00E9;
    description[15] = 0x0007;
    EXPECT_EQ(simulator.HoldingRegisters(4, 0x7220, 16), description);

    for (const std::vector<int> &states : {std::vector<int>{0}, std::vector<int>{65}})
        EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetDigitalInputs(4, states, {}); })));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetDigitalInputs(4, {}, {}, {{64, "x", 0}}); })));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetDigitalInputs(4, {}, {}, {{0, std::string(31, 'x'), 0}}); })));
}

TEST(R3300SimulatorConfigScenarioTest, LanStatsAndMonoblockMappingsFillTheirBlocks)
{
    TR3300Simulator simulator;
    simulator.SetInputRegisters(2, 0x1400, std::vector<std::uint16_t>(64, 9));
    simulator.SetLanStats(2, {{1, {1, 2, 3, 4}}, {15, {5, 6, 7, 8}}});
    std::vector<std::uint16_t> stats(64, 0);
    for (int i = 0; i < 4; ++i) {
        stats[static_cast<std::size_t>(4 + i)] = static_cast<std::uint16_t>(1 + i);
        stats[static_cast<std::size_t>(60 + i)] = static_cast<std::uint16_t>(5 + i);
    }
    EXPECT_EQ(simulator.InputRegisters(2, 0x1400, 64), stats);
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetLanStats(2, {{16, {1, 2, 3, 4}}}); })));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetLanStats(2, {{1, {1, 2, 3}}}); })));

    simulator.SetMonoblockMappings(2, {{1, 0, 18}, {1280, 15, 160}});
    EXPECT_EQ(simulator.InputRegisters(2, 0x1800, 1), std::vector<std::uint16_t>{0x0012});
    EXPECT_EQ(simulator.InputRegisters(2, 0x1CFF, 1), std::vector<std::uint16_t>{0x0FA0});
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetMonoblockMappings(2, {{1281, 0, 1}}); })));
}

TEST(R3300SimulatorConfigScenarioTest, SelectedBlocksKeepTheirSelectorAndSize)
{
    TR3300Simulator simulator;
    simulator.SetSelectedRegisters(5, 0x1100, 2, TBank::Holding, 0x1101, {1, 2, 3});
    simulator.SetSelectedRegisters(5, 0x1100, 4, TBank::Holding, 0x1101, {4, 5, 6});
    EXPECT_EQ(simulator.SelectedRegisters(5, 0x1100, 2, TBank::Holding, 0x1101), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(simulator.SelectedRegisters(5, 0x1100, 3, TBank::Holding, 0x1101), (std::vector<std::uint16_t>{0, 0, 0}));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetSelectedRegisters(5, 0x1100, 2, TBank::Holding, 0x1101, {1}); })));
    EXPECT_TRUE(
        Refused(ErrorOf([&] { simulator.SetSelectedRegisters(5, 0x1010, 2, TBank::Holding, 0x1101, {1, 2, 3}); })));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SelectedRegisters(5, 0x1100, 2, TBank::Input, 0x1101); })));
}

} // namespace

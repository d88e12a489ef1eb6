/*
 * Covers the scenario calls for module mappings, string configuration, the bus protocol and the
 * post temperature flag. One call can touch several places, such as a mapping table on one slave
 * and sensor flags on others, so the tests read back each register range involved. Flags share
 * words with other bits, and those bits have to survive.
 */
#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

using TBank = TR3300Simulator::TBank;

bool Refused(const std::string &error)
{
    return error.starts_with("ER3300Simulator: The R3300 simulator refused ");
}

TEST(R3300SimulatorStringScenarioTest, ModuleMappingsPlaceMonoblocksOnTheUnitsThatMeasureThem)
{
    TR3300Simulator simulator;
    std::vector<std::uint16_t> unit3(80, 0);
    unit3[4] = 0x02A5;  // module 5: another flag and a low byte, kept
    unit3[9] = 0x0500;  // module 10: both circuits' sensors, circuit 2's cleared below
    simulator.SetDetectedModules(3, unit3);
    // Unit 0 stands for slave 247 itself, and unit 3 for slave 3. Modules 5 and 85 share register
    // 4, since 85 - 80 = 5: the first sets 0x0100 and the second 0x0400, which turns 0x02A5 into
    // 0x07A5.
    simulator.SetModuleMappings(247, 9,
                                {{0, 1, true}, {3, 5, true}, {3, 85, true}, {3, 10, false}, {0, 160, true}});

    // Position 9 is register 0x1800 + 9 - 1 = 0x1808. The unit goes in the high byte and the
    // module in the low one, so unit 3 with module 85 reads 0x0355.
    EXPECT_EQ(simulator.InputRegisters(247, 0x1808, 5),
              (std::vector<std::uint16_t>{0x0001, 0x0305, 0x0355, 0x030A, 0x00A0}));
    std::vector<std::uint16_t> owner(80, 0);
    owner[0] = 0x0100;   // circuit 2: bit 0 of the high byte
    owner[79] = 0x0400;  // circuit 1: bit 2
    EXPECT_EQ(simulator.InputRegisters(247, 0x0000, 80), owner);
    unit3[4] = 0x07A5;
    unit3[9] = 0x0400;
    EXPECT_EQ(simulator.InputRegisters(3, 0x0000, 80), unit3);

    // Unit 16 and modules 0 and 161 are each one past their range. The last list starts at
    // position 1279 and needs three places, but the table ends at 1280.
    const std::vector<std::vector<TR3300Simulator::TModulePlace>> refused = {
        {{16, 1, false}}, {{0, 0, false}}, {{0, 161, false}}, {{0, 1, false}, {0, 1, false}, {0, 1, false}}};
    for (const auto &places : refused)
        EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetModuleMappings(247, 1279, places); })));
    // Two of the three places in the last list would have fitted; the zeros show that a list is
    // refused as a whole.
    EXPECT_EQ(simulator.InputRegisters(247, 0x1CFE, 2), (std::vector<std::uint16_t>{0, 0})) << "nothing written";
    simulator.SetModuleMappings(247, 1279, {{0, 1, true}, {15, 160, false}});
    EXPECT_EQ(simulator.InputRegisters(247, 0x1CFE, 2), (std::vector<std::uint16_t>{0x0001, 0x0FA0}));
}

TEST(R3300SimulatorStringScenarioTest, StringConfigurationBusProtocolAndPostTemperatureFlag)
{
    TR3300Simulator simulator;
    // A transducer's two numbers share a word, the first in the high byte: {3, 2} reads 0x0302.
    // One given as nullopt leaves its word 0.
    simulator.SetStringConfig(5, 16, 25, 48, TR3300Simulator::TTransducer{3, 2}, std::nullopt, 7);
    simulator.SetStringConfig(5, 1, 1, 4, std::nullopt, TR3300Simulator::TTransducer{0, 255});
    std::vector<std::uint16_t> page(16, 0);
    page[0] = 7;
    page[1] = 0x0302;
    page[3] = 25;
    page[4] = 48;
    EXPECT_EQ(simulator.SelectedRegisters(5, 0x1100, 16, TBank::Holding, 0x1101), page);
    page = std::vector<std::uint16_t>(16, 0);
    // The last argument was left out for string 1, and 1 is stored in its place.
    page[0] = 1;
    page[2] = 0x00FF;
    page[3] = 1;
    page[4] = 4;
    EXPECT_EQ(simulator.SelectedRegisters(5, 0x1100, 1, TBank::Holding, 0x1101), page);
    // The value in the first word of a string's page also appears in this table, at the string's
    // number less one.
    std::vector<std::uint16_t> models(16, 0);
    models[0] = 1;
    models[15] = 7;
    EXPECT_EQ(simulator.InputRegisters(5, 0x1D00, 16), models);
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetStringConfig(5, 17, 1, 4); })));
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetStringConfig(5, 2, 1, 4, TR3300Simulator::TTransducer{3, 0}); })));

    simulator.SetBusProtocolII(5, true);
    EXPECT_EQ(simulator.HoldingRegisters(5, 0x7800, 1), std::vector<std::uint16_t>{1});
    simulator.SetBusProtocolII(5, false);
    EXPECT_EQ(simulator.HoldingRegisters(5, 0x7800, 1), std::vector<std::uint16_t>{0});

    simulator.SetStringPostTemperaturePresent(5, 32, true);
    simulator.SetStringPostTemperaturePresent(5, 1, true);
    simulator.SetStringPostTemperaturePresent(5, 1, false);
    // Each string has 32 registers with the flag at offset 19, so string 32 starts 31 * 32
    // registers after string 1.
    EXPECT_EQ(simulator.InputRegisters(5, 0x1200 + 31 * 32 + 19, 1), std::vector<std::uint16_t>{1});
    EXPECT_EQ(simulator.InputRegisters(5, 0x1200 + 19, 1), std::vector<std::uint16_t>{0});
    EXPECT_TRUE(Refused(ErrorOf([&] { simulator.SetStringPostTemperaturePresent(5, 33, true); })));
}

} // namespace

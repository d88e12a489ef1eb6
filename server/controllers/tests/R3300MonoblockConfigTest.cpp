#include "server/controllers/tests/R3300MessageFixture.h"
#include "server/controllers/r3300/uCvR3kImpedanceLimitsTable.h"
#include "server/controllers/r3300/uCvR3kMonoblockConfig.h"
#include "server/controllers/r3300/uCvR3kMonoblockConfigEx.h"
#include "server/controllers/r3300/uCvR3kMonoblockLimitsTable.h"
#include "server/controllers/r3300/uCvR3kMonoblockMappings.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

using TBank = TR3300Simulator::TBank;

constexpr int Selector = 0x1010;
constexpr int Block = 0x1011;

TEST_F(R3300Messages, MonoblockConfigSelectsTheMonoblockToReadOrWrite)
{
    const std::vector<std::uint16_t> seventh = {0x0312, 7, 2, 1000, 0xFFF6, 1, 4, 9, 0x0105, 0};
    FSimulator->SetSelectedRegisters(5, Selector, 7, TBank::Holding, Block, seventh);
    FSimulator->SetSelectedRegisters(5, Selector, 9, TBank::Holding, Block, std::vector<std::uint16_t>(10, 1));

    TCvR3kMonoblockConfig config(*FConnection, 5);
    config.SetMonoblockNumber(7);
    config.Read();
    EXPECT_EQ(config.Config().ToRegs(), seventh);
    EXPECT_EQ(config.Config().wChgDisLim(), 4);
    EXPECT_EQ(config.Config().wFltLim(), 9);

    // What was read goes to monoblock 9; monoblock 7 keeps its own.
    config.SetMonoblockNumber(9);
    config.Write();
    EXPECT_EQ(FSimulator->SelectedRegisters(5, Selector, 9, TBank::Holding, Block), seventh);
    EXPECT_EQ(Frames(), (std::vector<std::string>{
                            "5 W 1010 0007",
                            "5 R 1011 10",
                            "5 W 1010 0009",
                            "5 W 1011 0312 0007 0002 03E8 FFF6 0001 0004 0009 0105 0000",
                        }));
    config.Config().FromRegs(std::vector<std::uint16_t>(10, 2));
    config.SetMonoblockNumber(7);
    config.Read();
    EXPECT_EQ(config.Config().ToRegs(), seventh);
}

// The extended configuration reply; the fields the server reads are set.
std::vector<std::uint8_t> MBConfigReply(bool extended, std::uint8_t postTempMax, std::uint8_t postTempMin)
{
    std::vector<std::uint8_t> reply(extended ? 31 : 26, 0xEE);
    reply[0] = 0x00;
    reply[1] = 0x02;
    reply[2] = 0; // not looked at
    reply[3] = 3;    // unit
    reply[4] = 85;   // channel
    reply[5] = 17;   // id
    reply[6] = 2;    // bank
    reply[8] = 0x54; // software version
    reply[13] = 6;   // charge/discharge limit index
    reply[14] = 11;  // float limit index
    reply[15] = 0x34; // baseline ohmic value 0x1234, low byte first
    reply[16] = 0x12;
    reply[17] = 21; // ohmic limit index
    reply[18] = 0xFF; // five-week average: 0xFFFF, no reading
    reply[19] = 0xFF;
    reply[21] = postTempMax;
    reply[22] = postTempMin;
    return reply;
}

TEST_F(R3300Messages, MBConfigExReadsTheReplyFormOfTheControllersFirmware)
{
    const struct {
        std::uint8_t Slave;
        const char *Software;
        bool Extended;
        float PostTempMax, PostTempMin;
    } cases[] = {
        {1, "5.4.0", true, 25, -1000000},
        {2, "5.3.99", false, -1000000, -1000000},
        {3, "5.0.0", false, -1000000, -1000000},
    };
    for (const auto &c : cases) {
        Identify(c.Slave, "3.0.0", c.Software);
        const std::vector<std::uint8_t> reply = MBConfigReply(c.Extended, 45, 255);
        FSimulator->CustomReply(c.Slave, reply);
        TCvR3kMBConfigEx config(*FConnection, c.Slave);
        config.SetMBNum(0x0123);
        config.Read();
        EXPECT_EQ(Frames(), std::vector<std::string>{std::to_string(c.Slave) + " F83 00022301"}) << c.Software;
        EXPECT_EQ(config.R3300Addr(), 3);
        EXPECT_EQ(config.Chan(), 85);
        EXPECT_EQ(config.ID(), 17);
        EXPECT_EQ(config.Bank(), 2);
        EXPECT_EQ(config.SwVersion(), 0x54);
        EXPECT_EQ(config.VChgDisLim(), 6);
        EXPECT_EQ(config.VFloatLim(), 11);
        EXPECT_EQ(config.ZLimit(), 21);
        EXPECT_EQ(config.ZBase(), 0x1234);
        EXPECT_EQ(config.Zavg(), -1000500);
        EXPECT_EQ(config.PostTempMax(), c.PostTempMax) << c.Software;
        EXPECT_EQ(config.PostTempMin(), c.PostTempMin) << c.Software;
        EXPECT_EQ(c.Extended ? config.RawInfoEx() : config.RawInfo(), reply);
        EXPECT_TRUE((c.Extended ? config.RawInfo() : config.RawInfoEx()).empty());

        // A reply of the other form is refused.
        FSimulator->CustomReply(c.Slave, MBConfigReply(!c.Extended, 45, 255));
        const std::string sizes =
            c.Extended ? "26 does not match expected size 31." : "31 does not match expected size 26.";
        EXPECT_EQ(ErrorOf([&] { config.Read(); }),
                  "ECvModBHelper: Read custom message error. Data size read " + sizes);
    }
}

TEST_F(R3300Messages, MBConfigExSendsNothingWithoutBusProtocolII)
{
    Identify(1, FirstGeneration);
    Identify(2, "3.0.0", "4.15.255");
    for (const std::uint8_t slave : {1, 2}) {
        FSimulator->CustomReply(slave, MBConfigReply(true, 45, 45));
        TCvR3kMBConfigEx config(*FConnection, slave);
        config.SetMBNum(0);
        config.Read();
        EXPECT_EQ(Frames(), std::vector<std::string>{}) << slave;
        EXPECT_EQ(config.ZBase(), 0);
        EXPECT_EQ(config.R3300Addr(), 0);
        EXPECT_EQ(config.PostTempMax(), 0);
        EXPECT_TRUE(config.RawInfoEx().empty());
    }
}

TEST_F(R3300Messages, MBConfigExMonoblocksRunFrom1To1280)
{
    Identify(247, LaterGeneration);
    FSimulator->CustomReply(247, MBConfigReply(true, 255, 20));
    TCvR3kMBConfigEx config(*FConnection, 247);
    for (const int refused : {0, 1281, -1}) {
        config.SetMBNum(refused);
        EXPECT_EQ(ErrorOf([&] { config.Read(); }),
                  "ECvModbSequence: Monoblock number outside range. Value=" + std::to_string(refused));
    }
    EXPECT_EQ(Frames(), std::vector<std::string>{});
    config.SetMBNum(1280);
    config.Read();
    config.SetMBNum(1);
    config.Read();
    EXPECT_EQ(Frames(), (std::vector<std::string>{"247 F83 00020005", "247 F83 00020100"}));
    EXPECT_EQ(config.PostTempMax(), -1000000);
    EXPECT_EQ(config.PostTempMin(), 0);
    // Writing sends nothing.
    config.Write();
    EXPECT_EQ(Frames().size(), 2u);
}

TEST_F(R3300Messages, MonoblockMappingsNameTheUnitAndItsChannel)
{
    FSimulator->SetMonoblockMappings(5, {{1, 0, 18}, {2, 3, 85}, {1280, 15, 160}});
    const struct {
        int Monoblock;
        int MonitorAddress, LocalChannel;
        const char *Frame;
    } cases[] = {
        {1, 247, 18, "5 I 1800 1"},
        {2, 3, 85, "5 I 1801 1"},
        {1280, 15, 160, "5 I 1CFF 1"},
    };
    for (const auto &c : cases) {
        FSimulator->ClearRequests();
        TCvR3kMonoblockMappings mapping(*FConnection, 5);
        mapping.SetMBNumber(c.Monoblock);
        mapping.Read();
        EXPECT_EQ(mapping.MonitorAddress(), c.MonitorAddress) << c.Monoblock;
        EXPECT_EQ(mapping.LocalChannel(), c.LocalChannel) << c.Monoblock;
        EXPECT_EQ(Frames(), std::vector<std::string>{c.Frame});
    }

    // Monoblock 0 and a write send nothing; numbers past the map are refused.
    FSimulator->ClearRequests();
    TCvR3kMonoblockMappings mapping(*FConnection, 5);
    mapping.Read();
    mapping.SetMBNumber(2);
    mapping.Write();
    EXPECT_EQ(mapping.MonitorAddress(), 0);
    for (const int refused : {1281, -1}) {
        mapping.SetMBNumber(refused);
        EXPECT_EQ(ErrorOf([&] { mapping.Read(); }),
                  "ECvModbSequence: Monoblock number outside range. Value=" + std::to_string(refused));
    }
    EXPECT_EQ(Frames(), std::vector<std::string>{});
}

TEST_F(R3300Messages, ImpedanceLimitsTableHoldsAPercentagePerByte)
{
    Identify(247, LaterGeneration);
    std::vector<std::uint16_t> regs(16, 0);
    regs[0] = 0x0A05;
    regs[1] = 0x1E14;
    regs[15] = 0x6300;
    FSimulator->SetHoldingRegisters(247, 0xD000, regs);
    TCvR3kImpedanceLimitsTable table(*FConnection, 247);
    table.Read();
    EXPECT_EQ(Frames(), std::vector<std::string>{"247 R D000 16"});
    EXPECT_EQ(table.GetCount(), 31);
    std::vector<std::pair<int, int>> limits;
    for (int e = 0; e <= table.GetCount(); ++e)
        limits.emplace_back(table.GetLimit(e).LimitID, table.GetLimit(e).Limit);
    std::vector<std::pair<int, int>> expected;
    for (int id = 1; id <= 32; ++id)
        expected.emplace_back(id, 0);
    expected[0].second = 5;
    expected[1].second = 10;
    expected[2].second = 20;
    expected[3].second = 30;
    expected[31].second = 99;
    EXPECT_EQ(limits, expected);
    EXPECT_EQ(ErrorOf([&] { table.GetLimit(32); }), "EListError: Impedance limit index out of bounds (32)");
}

TEST_F(R3300Messages, ImpedanceLimitsTableWithoutBusProtocolIIKeepsItsFirstEntries)
{
    Identify(247, FirstGeneration);
    FSimulator->SetHoldingRegisters(247, 0xD000, std::vector<std::uint16_t>(16, 0x0505));
    TCvR3kImpedanceLimitsTable table(*FConnection, 247);
    table.Read();
    EXPECT_EQ(Frames(), std::vector<std::string>{});
    for (int e = 0; e < 31; ++e) {
        EXPECT_EQ(table.GetLimit(e).LimitID, e + 1);
        EXPECT_EQ(table.GetLimit(e).Limit, 0);
    }
    EXPECT_EQ(table.GetLimit(31).LimitID, 0);
}

TEST_F(R3300Messages, MonoblockLimitsTableReadsVoltsOrNoValue)
{
    std::vector<std::uint16_t> regs(32, 0);
    const std::uint16_t pairs[][2] = {{0xFFFF, 0}, {2300, 0xFFFF}, {14000, 10500}, {0xFFFF, 1000}, {0, 0}};
    for (std::size_t e = 0; e < std::size(pairs); ++e) {
        regs[2 * e] = pairs[e][0];
        regs[2 * e + 1] = pairs[e][1];
    }
    regs[30] = 13500;
    regs[31] = 10800;
    FSimulator->SetHoldingRegisters(5, 0x08A0, regs);
    TCvR3kMonoblockLimitsTable table(*FConnection, 5);
    table.Read();
    EXPECT_EQ(Frames(), std::vector<std::string>{"5 R 08A0 32"});
    EXPECT_EQ(table.GetCount(), 16);
    const double expected[][2] = {{-1000000, -1000000}, {2.3, -1000000}, {14.0, 10.5}, {-1000000, 1.0}, {0, 0}};
    for (int e = 1; e <= 5; ++e) {
        EXPECT_DOUBLE_EQ(table.GetMaxLimit(e), expected[e - 1][0]) << e;
        EXPECT_DOUBLE_EQ(table.GetMinLimit(e), expected[e - 1][1]) << e;
    }
    EXPECT_DOUBLE_EQ(table.GetMaxLimit(16), 13.5);
    EXPECT_DOUBLE_EQ(table.GetMinLimit(16), 10.8);
    for (const int refused : {0, 17})
        EXPECT_EQ(ErrorOf([&] { table.GetMaxLimit(refused); }),
                  "EListError: Monoblock limit entry out of bounds (" + std::to_string(refused) + ")");

    EXPECT_EQ(ErrorOf([&] { table.Write(); }), "ECvR3kMonoblockLimitsTable: Write is not supported.");
    EXPECT_EQ(Frames().size(), 1u);
}

} // namespace

/*
 * Checks how the R3300 string state and string statistics messages choose registers by firmware
 * and decode them. Each test connects, has the fixture learn a slave's hardware and software
 * version, fills the simulator's input registers and performs the request. It then compares the
 * decoded values and, in most tests, the Modbus frames sent. A frame text gives slave, function
 * code, hexadecimal start address and register count, so "1 4 1240 n32" reads 32 input registers
 * of slave 1 from 0x1240.
 */
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/r3300/uCvR3kStringState.h"
#include "server/controllers/r3300/uCvR3kStringStats.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace server;

namespace {

// Strings are numbered from 1, so the code of string s lands at index s - 1.
std::vector<int> States(const TCvR3kStringState &request)
{
    std::vector<int> codes;
    for (int s = 1; s <= TCvR3kStringState::StringCount; ++s)
        codes.push_back(request.GetStringState(s));
    return codes;
}

// Software 5.2.36 has the four-bit layout and 5.2.35 the two-bit one, on either hardware
// generation. Four registers are read in both cases.
TEST_F(R3300RealTimeMessages, StringStatesTakeFourBitsWithIntermittentChargingAndTwoWithout)
{
    Connect();
    using TRegs = std::array<std::uint16_t, 4>;
    // The lowest bits belong to the lowest string: 0x2131 gives strings 1 to 4 the codes 1, 3, 1,
    // 2, and the top digit of 0xF000 gives string 16 the code 15.
    const TRegs fourBitRegs = {0x2131, 0x00C4, 0x0000, 0xF000};
    const std::vector<int> fourBitCodes = {1, 3, 1, 2, 4, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15};
    // The last two registers are not the states of strings 1 to 16 here.
    const TRegs twoBitRegs = {0x0034, 0xC001, 0xFFFF, 0xFFFF};
    // With two bits a register covers eight strings. 0x0034 is binary 00110100, read from the low
    // end as 0, 1, 3, 0, and the top bits of 0xC001 give string 16 the code 3.
    const std::vector<int> twoBitCodes = {0, 1, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3};
    const struct {
        std::uint8_t Slave;
        const char *Hardware;
        const char *Software;
        const TRegs &Regs;
        const std::vector<int> &Codes;
    } cases[] = {
        {1, FirstGenerationHardware, "5.2.36", fourBitRegs, fourBitCodes},
        {2, LaterGenerationHardware, "5.2.36", fourBitRegs, fourBitCodes},
        {3, FirstGenerationHardware, "5.2.35", twoBitRegs, twoBitCodes},
        {4, LaterGenerationHardware, "5.2.35", twoBitRegs, twoBitCodes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Hardware) + " " + c.Software);
        Learn(c.Slave, c.Hardware, c.Software);
        FSimulator->SetInputRegisters(c.Slave, 0x1005, {c.Regs.begin(), c.Regs.end()});
        TCvR3kStringState request(*FConnection, c.Slave);
        request.Read();
        EXPECT_EQ(Frames(), TFrames{std::to_string(c.Slave) + " 4 1005 n4"});
        EXPECT_EQ(States(request), c.Codes);
        EXPECT_EQ(request.ModbRegs(), c.Regs);
    }
}

TEST_F(R3300RealTimeMessages, StringStateTextsNameTheFiveStatesAndLeaveOthersAsPassed)
{
    Connect();
    Learn(247, LaterGenerationHardware, "5.4.2");
    // Codes 0 to 3 for strings 1 to 4, then 4, 5, 15 and 0 for strings 5 to 8. Codes 5 and 15 have
    // no text and return the caller's default. The numbering is not that of the R3302, where 4
    // stands for discharge.
    FSimulator->SetInputRegisters(247, 0x1005, {0x3210, 0x0F54});
    TCvR3kStringState request(*FConnection, 247);
    // Write fetches the states here just as Read does in the test above.
    request.Write();
    std::vector<std::string> texts;
    for (int s = 1; s <= 8; ++s)
        texts.push_back(request.GetStringStateAsString(s, "as passed"));
    EXPECT_EQ(texts, (std::vector<std::string>{"Charge", "Float", "Invalid", "Discharge", "Idle", "as passed",
                                               "as passed", "Charge"}));
    for (int refused : {0, 17})
        EXPECT_EQ(ErrorOf([&] { request.GetStringState(refused); }),
                  "ERangeError: String number " + std::to_string(refused) + " has no state; strings are 1 to 16");
}

// The register layout of a string's statistics, with readings and codes.
const std::vector<std::uint16_t> StatsRegs = {
    24,     // monoblocks online
    1300,   // 52 V
    23,     // mapped
    7,      // lowest monoblock
    12650,  // 12.65 V
    19,     // highest monoblock
    13800,  // 13.8 V
    0xC148, // -12.5 A, high half
    0x0000, //          low half
    235,    // 23.5 °C
    0x0102, // flags
    3,      // lowest ohmic monoblock
    4500,   // its value
    11,     // highest ohmic monoblock
    0xFFFF, // no ohmic reading: -1000500
    2,      // lowest post temperature monoblock
    215,    // 21.5 °C
    5,      // highest
    0xFC10, // -1000608
    1,      // post temperature present
};

// Software 5.4.2 selects the extended block and 5.4.1 the basic one, whatever the hardware. Both
// are asked for string 3 and filled with the same registers, so the differences come from the
// layout alone.
TEST_F(R3300RealTimeMessages, StringStatisticsReadTheExtendedOrBasicBlockByFirmware)
{
    Connect();
    const struct {
        std::uint8_t Slave;
        const char *Hardware;
        const char *Software;
        std::uint16_t Block;
        bool Extended;
        const char *Frame;
    } cases[] = {
        {1, FirstGenerationHardware, "5.4.2", 0x1240, true, "1 4 1240 n32"},
        {2, LaterGenerationHardware, "5.4.2", 0x1240, true, "2 4 1240 n32"},
        {3, FirstGenerationHardware, "5.4.1", 0x1220, false, "3 4 1220 n30"},
        {4, LaterGenerationHardware, "5.4.1", 0x1220, false, "4 4 1220 n30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Hardware) + " " + c.Software);
        Learn(c.Slave, c.Hardware, c.Software);
        FSimulator->SetInputRegisters(c.Slave, c.Block, StatsRegs);
        TCvR3kStringStats request(*FConnection, c.Slave);
        request.SetStringNum(3);
        request.Read();
        EXPECT_EQ(Frames(), TFrames{c.Frame});

        const TStringStat &data = request.Data();
        EXPECT_EQ(data.Num, 3);
        EXPECT_EQ(request.GetTotalMBs(), 24);
        // One count is 0.04 V: 1300 * 0.04 = 52. Monoblock voltages are in millivolts instead.
        EXPECT_DOUBLE_EQ(request.GetStringVolt(), 52.0);
        EXPECT_EQ(request.GetMappedMbs(), 23);
        EXPECT_EQ(request.GetLowestMb(), 7);
        EXPECT_DOUBLE_EQ(request.GetLowestMbVolt(), 12.65);
        EXPECT_EQ(request.GetHighestMb(), 19);
        EXPECT_DOUBLE_EQ(request.GetHighestMbVolt(), 13.8);
        // The two registers form one 32-bit float, high half first: 0xC1480000 is -12.5.
        EXPECT_DOUBLE_EQ(request.GetStringCurrent(), -12.5);
        EXPECT_DOUBLE_EQ(request.GetStringTemp(), 23.5);
        EXPECT_EQ(data.Flags, 0x0102);
        EXPECT_EQ(request.GetLowestMBZ(), 3);
        EXPECT_DOUBLE_EQ(request.GetLowestZ(), 4500);
        EXPECT_EQ(request.GetHighestMBZ(), 11);
        EXPECT_DOUBLE_EQ(request.GetHighestZ(), -1000500);
        // Highest less lowest monoblock voltage, 13.8 - 12.65 = 1.15, compared with a tolerance
        // because the subtraction rounds.
        EXPECT_NEAR(request.GetMBVariation(), 1.15, 1e-9);
        if (c.Extended) {
            EXPECT_EQ(request.GetLowestMBT(), 2);
            EXPECT_DOUBLE_EQ(request.GetLowestT(), 21.5);
            EXPECT_EQ(request.GetHighestMBT(), 5);
            EXPECT_DOUBLE_EQ(request.GetHighestT(), -1000608);
            EXPECT_TRUE(request.GetPostTempPresent());
        } else {
            // Registers 15 to 19 were read but are no statistics here.
            EXPECT_EQ(request.GetLowestMBT(), 0);
            EXPECT_DOUBLE_EQ(request.GetLowestT(), 0);
            EXPECT_EQ(request.GetHighestMBT(), 0);
            EXPECT_DOUBLE_EQ(request.GetHighestT(), 0);
            EXPECT_FALSE(request.GetPostTempPresent());
        }
    }
}

TEST_F(R3300RealTimeMessages, StringStatisticsCodesAndVariation)
{
    Connect();
    Learn(247, LaterGenerationHardware, "5.4.2");
    TCvR3kStringStats request(*FConnection, 247);
    const struct {
        std::uint16_t Vdc, LowestV, HighestV, CurrentHigh, Tambient;
        // The variation is a difference only when both monoblock voltages are readings, as in the
        // last row with 13 - 13 = 0. If either is a code it becomes -1000400, since subtracting a
        // code would give a huge false spread. A raw 0 is a valid string voltage but a code for
        // the lowest monoblock.
        double ExpectedVdc, ExpectedLowestV, ExpectedHighestV, ExpectedCurrent, ExpectedTambient, Variation;
    } cases[] = {
        {0xFFF0, 0xFFFF, 13800, 0x7FC0, 0xFFFF, -1000100, -1000400, 13.8, -1000300, -1000200, -1000400},
        {0xFFFF, 12650, 0xFFFF, 0x4120, 0, -1000100, 12.65, -1000400, 10.0, 0, -1000400},
        {0, 0, 0x0001, 0x0000, 1, 0, -1000403, -1000402, 0, 0.1, -1000400},
        {25, 13000, 13000, 0x0000, 0, 1, 13, 13, 0, 0, 0},
    };
    for (const auto &c : cases) {
        std::vector<std::uint16_t> regs = StatsRegs;
        regs[1] = c.Vdc;
        regs[4] = c.LowestV;
        regs[6] = c.HighestV;
        regs[7] = c.CurrentHigh;
        // Only the high half of the current changes, the low half staying 0: 0x4120 gives 10.0,
        // and 0x7FC0 is a NaN, which becomes -1000300.
        regs[9] = c.Tambient;
        FSimulator->SetInputRegisters(247, 0x1200, regs);
        request.SetStringNum(1);
        // One request object serves all rows, so each read must replace every value of the row
        // before.
        request.Read();
        EXPECT_DOUBLE_EQ(request.GetStringVolt(), c.ExpectedVdc);
        EXPECT_DOUBLE_EQ(request.GetLowestMbVolt(), c.ExpectedLowestV);
        EXPECT_DOUBLE_EQ(request.GetHighestMbVolt(), c.ExpectedHighestV);
        EXPECT_DOUBLE_EQ(request.GetStringCurrent(), c.ExpectedCurrent);
        EXPECT_DOUBLE_EQ(request.GetStringTemp(), c.ExpectedTambient);
        EXPECT_DOUBLE_EQ(request.GetMBVariation(), c.Variation);
    }
}

TEST_F(R3300RealTimeMessages, StringStatisticsAreForStringsOneToThirtyTwo)
{
    Connect();
    Learn(247, LaterGenerationHardware, "5.4.2");
    TCvR3kStringStats request(*FConnection, 247);
    for (int refused : {0, 33, -1})
        EXPECT_EQ(ErrorOf([&] { request.SetStringNum(refused); }), "ECvR3kInvalidStringNumber: Invalid String Number.");
    // A refused number leaves the selected string as it was, here the initial 1.
    EXPECT_EQ(request.StringNum(), 1);
    request.SetStringNum(32);
    request.Read();
    request.SetStringNum(1);
    request.Read();
    // Extended blocks lie 32 registers apart from 0x1200, so string 32 starts at 0x1200 + 31 * 32
    // = 0x15E0. The refused numbers sent no frame.
    EXPECT_EQ(Frames(), (TFrames{"247 4 15E0 n32", "247 4 1200 n32"}));
}

} // namespace

/*
 * Checks how a string's configuration is read through a selector: the string number is written to
 * one register, after which the block behind it shows that string's values. The simulator holds a
 * block per selector value, the message writes the selector and reads the block, and the decoded
 * data is compared field by field. A second message reads the battery models of 16 strings and
 * tells from them which strings are configured.
 */
#include "server/controllers/tests/R3300MessageFixture.h"
#include "server/controllers/r3300/uCvR3kStringConfig.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

using TBank = TR3300Simulator::TBank;

constexpr int Selector = 0x1100;
// The block follows the selector directly and is read separately, after the selector has been
// written.
constexpr int Block = 0x1101;

class StringConfig : public R3300Messages {
protected:
    // Slave 5 keeps `regs` as the configuration of string 3 and another one
    // for string 2; reads string 3.
    TStringConfig ReadString3(const std::vector<std::uint16_t> &regs)
    {
        // String 2 is filled with sevens, so reading without the right selection would give
        // visibly different values.
        FSimulator->SetSelectedRegisters(5, Selector, 2, TBank::Holding, Block, std::vector<std::uint16_t>(16, 7));
        FSimulator->SetSelectedRegisters(5, Selector, 3, TBank::Holding, Block, regs);
        TCvR3kStringConfig config(*FConnection, 5);
        config.SetStringNumber(3);
        config.Read();
        return config.Data();
    }
};

TEST_F(StringConfig, ReadSelectsTheStringAndDecodesItsBlock)
{
    // Some registers hold two fields, the first in the low byte: 0x0207 is cell type 7 and
    // defaults bitmap 2, 0x0A05 is auxiliary unit 5 and options 10. String voltages count in steps
    // of 0.04, so 1300 is 52.0; battery voltages in thousandths, so 11800 is 11.8; the temperature
    // variation in tenths, so 25 is 2.5.
    const TStringConfig data = ReadString3(
        {0x0207, 0x0302, 0x0401, 25, 48, 0x0A05, 1300, 1301, 500, 1250, 3, 200, 11800, 1, 25, 9});
    // The selection must come first, since it decides which string the 16 registers belong to.
    EXPECT_EQ(Frames(), (std::vector<std::string>{"5 W 1100 0003", "5 R 1101 16"}));
    EXPECT_EQ(data.CellType, 7);
    EXPECT_EQ(data.SetDefaultsBitmap, 2);
    EXPECT_EQ(data.CurrentLoc, 2);
    EXPECT_EQ(data.CurrentR3300, 3);
    EXPECT_EQ(data.TempLoc, 1);
    EXPECT_EQ(data.TempR3300, 4);
    EXPECT_EQ(data.StartMB, 25);
    EXPECT_EQ(data.EndMB, 48);
    EXPECT_EQ(data.AuxR3300, 5);
    EXPECT_EQ(data.Options, 10);
    EXPECT_DOUBLE_EQ(data.LowLimit, 52.0);
    EXPECT_DOUBLE_EQ(data.HighLimit, 52.04);
    EXPECT_DOUBLE_EQ(data.MBVarLim, 0.5);
    EXPECT_DOUBLE_EQ(data.MinFloatV, 50.0);
    EXPECT_EQ(data.Unused5, 3);
    EXPECT_EQ(data.AmpHours, 200);
    EXPECT_DOUBLE_EQ(data.MBMinIdleV, 11.8);
    EXPECT_EQ(data.ImpState, 1);
    EXPECT_DOUBLE_EQ(data.PostTempVarLim, 2.5);
    EXPECT_EQ(data.Unused4, 9);
}

// Both 0 and 0xFFFF mean "not set" and read as -1000100, while their neighbours 1 and 0xFFFE are
// ordinary values: 65534 * 0.04 = 2621.36. PostTempVarLim has no such code and is just divided by
// ten, so 0xFFFF gives 6553.5.
TEST_F(StringConfig, LimitsNotSetReadAsTheStringVoltageCode)
{
    // Registers 6 to 9, 12 and 14 as limits.
    const struct {
        std::uint16_t Reg;
        double Low, MBVar, MBMinIdle, PostTempVar;
    } cases[] = {
        {0, -1000100, -1000100, -1000100, 0},
        {0xFFFF, -1000100, -1000100, -1000100, 6553.5},
        {1, 0.04, 0.001, 0.001, 0.1},
        {0xFFFE, 2621.36, 65.534, 65.534, 6553.4},
    };
    for (const auto &c : cases) {
        const std::uint16_t r = c.Reg;
        const TStringConfig data = ReadString3({1, 0, 0, 1, 2, 0, r, r, r, r, 0, 0, r, 0, r, 0});
        EXPECT_DOUBLE_EQ(data.LowLimit, c.Low) << r;
        // The high limit and the minimum float voltage share the scale of the low limit, so one
        // column serves all three.
        EXPECT_DOUBLE_EQ(data.HighLimit, c.Low) << r;
        EXPECT_DOUBLE_EQ(data.MinFloatV, c.Low) << r;
        EXPECT_DOUBLE_EQ(data.MBVarLim, c.MBVar) << r;
        EXPECT_DOUBLE_EQ(data.MBMinIdleV, c.MBMinIdle) << r;
        EXPECT_DOUBLE_EQ(data.PostTempVarLim, c.PostTempVar) << r;
    }
}

TEST_F(StringConfig, WriteOnlySelectsTheString)
{
    TCvR3kStringConfig config(*FConnection, 247);
    config.SetStringNumber(32);
    config.Write();
    // 32 is 0x0020 in the selector; no block is read or written after it.
    EXPECT_EQ(Frames(), std::vector<std::string>{"247 W 1100 0020"});
    EXPECT_EQ(FSimulator->HoldingRegisters(247, Selector, 1), std::vector<std::uint16_t>{32});
}

TEST_F(StringConfig, StringNumbersRunFrom1To32)
{
    TCvR3kStringConfig config(*FConnection, 247);
    for (const int refused : {0, 33, -1})
        EXPECT_EQ(ErrorOf([&] { config.SetStringNumber(refused); }),
                  "ECvR3kInvalidStringNumber: Invalid String Number.");
    // Refused numbers leave the initial string 1 selected.
    EXPECT_EQ(config.StringNumber(), 1);
    config.SetStringNumber(1);
    config.SetStringNumber(32);
    EXPECT_EQ(config.StringNumber(), 32);
}

TEST_F(R3300Messages, StringsMBModelsTellTheConfiguredStrings)
{
    std::vector<std::uint16_t> models(16, 0);
    models[0] = 4;
    // Any model other than 0 marks its string as configured, 0xFFFF included.
    models[2] = 0xFFFF;
    models[15] = 1;
    FSimulator->SetInputRegisters(5, 0x1D00, models);
    TCvR3kStringsMBModels strings(*FConnection, 5);
    strings.Read();
    EXPECT_EQ(std::vector<std::uint16_t>(strings.MBModels().begin(), strings.MBModels().end()), models);
    std::array<bool, 16> expected{};
    expected[0] = expected[2] = expected[15] = true;
    EXPECT_EQ(strings.GetStringsConfigured(), expected);

    // Writing sends nothing and forgets what was read.
    strings.Write();
    EXPECT_EQ(Frames(), std::vector<std::string>{"5 I 1D00 16"});
    // Once the models are forgotten, every string counts as configured, not none.
    expected.fill(true);
    EXPECT_EQ(strings.GetStringsConfigured(), expected);
}

} // namespace

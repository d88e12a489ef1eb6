/*
 * Checks where the temperature and current sensor settings are read on the controller and how
 * their registers are decoded. Identify gives a slave its hardware generation, which decides the
 * distance between the channels' blocks and the highest channel; the message objects then read
 * from the simulator, and Frames() shows what was sent as slave, kind, register in hexadecimal and
 * count in decimal.
 */
#include "server/controllers/tests/R3300MessageFixture.h"
#include "server/controllers/r3300/uCvR3kCurrentConfig.h"
#include "server/controllers/r3300/uCvR3kTempConfig.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

// Both generations start at 0880 but differ in stride: 6 registers on later hardware, 8 on the
// first. Channel 2 is thus at 0886 or 0888.
TEST_F(R3300Messages, TempConfigStrideFollowsTheHardwareOfTheSensorsUnit)
{
    // The controller is later hardware; the unit at slave 3 is first
    // generation.
    Identify(247, LaterGeneration);
    // Both slaves are identified with different generations, so that taking the stride from the
    // wrong unit shows up in the frame.
    Identify(3, FirstGeneration);
    const struct {
        std::uint8_t R3300;
        int Channel;
        const char *Frame;
    } cases[] = {
        {0, 2, "247 R 0886 6"},
        {0, 5, "247 R 0898 6"},
        {247, 1, "247 R 0880 6"},
        {3, 2, "3 R 0888 8"},
        {3, 4, "3 R 0898 8"},
    };
    for (const auto &c : cases) {
        FSimulator->ClearRequests();
        TCvR3kTempConfig config(*FConnection, 247);
        // With 0 the request stays on the slave it was made for, 247; another number sends it to
        // that unit and takes over that unit's layout.
        config.SetR3300(c.R3300);
        config.SetChannel(c.Channel);
        config.Read();
        // Register 0898 is channel 5 on later hardware and channel 4 on the first, so slave and
        // count matter here as much as the address.
        EXPECT_EQ(Frames(), std::vector<std::string>{c.Frame});
    }
}

TEST_F(R3300Messages, TempConfigDecodesWholeDegreesAndUnsetLimits)
{
    Identify(247, LaterGeneration);
    // The block of channel 2: string 4, high limit 45, low limit 255 and transducer 2. 255 means
    // "not set" and reads as -1000200.
    FSimulator->SetHoldingRegisters(247, 0x0886, {4, 45, 255, 2, 9, 9});
    TCvR3kTempConfig config(*FConnection, 247);
    config.SetChannel(2);
    config.Read();
    EXPECT_EQ(config.Data().MBString, 4);
    EXPECT_EQ(config.HighLim(), 45);
    EXPECT_EQ(config.LowLim(), -1000200);
    EXPECT_EQ(config.Data().TransducerNum, 2);

    // Writing only turns the request to the sensor's unit.
    config.SetR3300(3);
    config.Write();
    EXPECT_EQ(config.ModbusAddress(), 3);
    EXPECT_EQ(Frames(), std::vector<std::string>{"247 R 0886 6"});
}

// The stride is 0x18 registers on later hardware and 0x20 on the first, while 18 registers are
// read in both cases. Channel 3 is at 0800 + 2 * 0x18 = 0830 or at 0800 + 2 * 0x20 = 0840.
TEST_F(R3300Messages, CurrentConfigStrideFollowsTheHardwareOfTheTransducersUnit)
{
    Identify(247, LaterGeneration);
    Identify(3, FirstGeneration);
    const struct {
        std::uint8_t R3300;
        int Channel;
        const char *Frame;
    } cases[] = {
        {0, 3, "247 R 0830 18"},
        {0, 5, "247 R 0860 18"},
        {3, 3, "3 R 0840 18"},
        {3, 4, "3 R 0860 18"},
    };
    for (const auto &c : cases) {
        FSimulator->ClearRequests();
        TCvR3kCurrentConfig config(*FConnection, 247);
        config.SetR3300(c.R3300);
        config.SetChannel(c.Channel);
        // Write reads as well.
        config.Write();
        EXPECT_EQ(Frames(), std::vector<std::string>{c.Frame});
    }
}

TEST_F(R3300Messages, SensorChannelsAreBoundByTheSensorsOfTheRequestsSlaveBeforeAnythingIsSent)
{
    Identify(3, FirstGeneration);
    Identify(247, LaterGeneration);
    const struct {
        std::uint8_t Slave;
        int Sensors;
    } cases[] = {{3, 4}, {247, 5}};
    for (const auto &c : cases) {
        TCvR3kTempConfig temp(*FConnection, c.Slave);
        TCvR3kCurrentConfig current(*FConnection, c.Slave);
        // Tries the values just outside the range on both sides, 0 and one above the last sensor:
        // 5 on the first generation, 6 on the later one.
        for (const int refused : {0, c.Sensors + 1}) {
            EXPECT_EQ(ErrorOf([&] { temp.SetChannel(refused); }),
                      "EInvalidTempTransducerChannel: Invalid Temperature Sensor Channel")
                << c.Sensors;
            EXPECT_EQ(ErrorOf([&] { current.SetChannel(refused); }),
                      "EInvalidCurrentTransducerChannel: Invalid Current Transducer Channel")
                << c.Sensors;
        }
        // A refused channel leaves the previous one in place, here the initial 1.
        EXPECT_EQ(temp.Channel(), 1);
        EXPECT_EQ(current.Channel(), 1);
        temp.SetChannel(c.Sensors);
        current.SetChannel(c.Sensors);
        EXPECT_EQ(temp.Channel(), c.Sensors);
        EXPECT_EQ(current.Channel(), c.Sensors);
    }
    // The range is checked from what Identify already made known, so neither refused nor accepted
    // channels cause a request.
    EXPECT_EQ(Frames(), std::vector<std::string>{});
}

// Charge and float limits with the whole part -1 count as not set and read as -1000300: -1.5 and
// -1.0 do, -0.5 and -2.0 are kept. For the discharge limit the whole part is 1: 1.99 is not set,
// 2.0 is kept. The threshold follows the discharge rule but reads as 0.
TEST_F(R3300Messages, CurrentConfigLimitsNotSetReadAsTheCurrentCode)
{
    Identify(247, LaterGeneration);
    const struct {
        float Value;
        float Charge, Discharge, Float, Threshold;
    } cases[] = {
        {-1.5f, -1000300, -1.5f, -1000300, -1.5f},
        {-1.0f, -1000300, -1.0f, -1000300, -1.0f},
        {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f},
        {-2.0f, -2.0f, -2.0f, -2.0f, -2.0f},
        {1.2f, 1.2f, -1000300, 1.2f, 0},
        {1.0f, 1.0f, -1000300, 1.0f, 0},
        {1.99f, 1.99f, -1000300, 1.99f, 0},
        {2.0f, 2.0f, 2.0f, 2.0f, 2.0f},
        {-50.0f, -50.0f, -50.0f, -50.0f, -50.0f},
    };
    for (const auto &c : cases) {
        // Registers 0-1 the discharge threshold, 10-15 the three limits.
        std::vector<std::uint16_t> regs(18, 0);
        // Each float fills two registers, so the same value goes into the threshold and all three
        // limits, and one case shows how their rules differ.
        for (const int at : {0, 10, 12, 14}) {
            const std::vector<std::uint16_t> value = FloatRegs(c.Value);
            regs[static_cast<std::size_t>(at)] = value[0];
            regs[static_cast<std::size_t>(at) + 1] = value[1];
        }
        regs[8] = 3;
        regs[9] = 2;
        // 0800 is the block of channel 1, the channel a new request starts with, so none is set
        // below.
        FSimulator->SetHoldingRegisters(247, 0x0800, regs);
        TCvR3kCurrentConfig config(*FConnection, 247);
        config.Read();
        EXPECT_EQ(config.ChargeLim(), c.Charge) << c.Value;
        EXPECT_EQ(config.DischargeLim(), c.Discharge) << c.Value;
        EXPECT_EQ(config.FloatLim(), c.Float) << c.Value;
        EXPECT_EQ(config.DischargeThreshold(), c.Threshold) << c.Value;
        EXPECT_EQ(config.Config().wTransducerNum(), 3);
        EXPECT_EQ(config.Config().Chain(), 2);
    }
}

} // namespace

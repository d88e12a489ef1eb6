#include "server/controllers/tests/ModbusLinkFixture.h"
#include "server/controllers/r3300/uCvR3kVersionInfo.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

// The option word's meaning in one line.
std::string Options(const TCvR3kVersionInfo &info)
{
    std::string text = "rate " + std::to_string(info.NetworkBaudRate());
    const std::pair<bool, const char *> flags[] = {
        {info.NonRelease(), "NonRelease"},
        {info.ModbusRTUProtocol(), "ModbusRTU"},
        {info.Gateway(), "Gateway"},
        {info.MultiSlave(), "MultiSlave"},
        {info.UnknownOptions(), "Unknown"},
    };
    for (const auto &[set, name] : flags)
        if (set)
            text += std::string(" ") + name;
    return text;
}

TEST_F(ModbusLink, VersionInfoReadsTheIdentityRegistersOfItsSlave)
{
    Connect();
    FSimulator->SetVersionInfo(5, "3.0.0", "5.4.2", 0x0025, 4);
    TCvR3kVersionInfo info(*FConnection, 5);
    info.Read();
    EXPECT_EQ(info.GetHardwareVersionString(), "v3.0.0");
    EXPECT_EQ(info.GetSoftwareVersionString(), "v5.4.2");
    EXPECT_EQ(info.Options(), 0x0025);
    EXPECT_EQ(Options(info), "rate 2400 NonRelease Gateway");
    EXPECT_EQ(info.RS232BaudRate(), 4);
    EXPECT_EQ(info.GetRS232BaudRateString(), "9600");

    // Writing reads the same.
    FSimulator->SetVersionInfo(5, "2.15.255", "15.0.1", 0x01A0, 6);
    info.Write();
    EXPECT_EQ(info.GetHardwareVersionString(), "v2.15.255");
    EXPECT_EQ(info.GetSoftwareVersionString(), "v15.0.1");
    EXPECT_EQ(Options(info), "rate 0 Unknown");
    EXPECT_EQ(info.GetRS232BaudRateString(), "38400");

    std::vector<std::string> frames;
    for (const TR3300Request &request : FSimulator->Requests())
        frames.push_back(std::to_string(request.Slave) + " " + std::to_string(request.Function) + " " +
                         request.Raw.substr(5, 8));
    const std::vector<std::string> expected = {"5 4 0C000003", "5 3 0C810001"};
    EXPECT_EQ(frames, (std::vector<std::string>{expected[0], expected[1], expected[0], expected[1]}));
}

TEST_F(ModbusLink, VersionInfoDecodesEveryOptionAndRate)
{
    Connect();
    const struct {
        std::uint16_t Options;
        const char *Expected;
    } options[] = {
        {0x0000, "rate 0"},
        {0x0001, "rate 0 NonRelease"},
        {0x0002, "rate 0 ModbusRTU"},
        {0x0004, "rate 0 Gateway"},
        {0x0008, "rate 0 MultiSlave"},
        {0x0010, "rate 1200"},
        {0x0020, "rate 2400"},
        {0x0030, "rate 4800"},
        {0x0040, "rate 9600"},
        {0x0050, "rate 19200"},
        {0x0060, "rate 28800"},
        {0x0070, "rate 57600"},
        {0x0080, "rate 115200"},
        {0x0090, "rate 230400"},
        {0x00A0, "rate 0"},
        {0x00FF, "rate 0 NonRelease ModbusRTU Gateway MultiSlave"},
        {0x0100, "rate 0 Unknown"},
        {0x8000, "rate 0 Unknown"},
    };
    TCvR3kVersionInfo info(*FConnection, 247);
    for (const auto &c : options) {
        FSimulator->SetVersionInfo(247, "3.0.0", "5.4.2", c.Options);
        info.Read();
        EXPECT_EQ(Options(info), c.Expected) << c.Options;
    }

    const struct {
        std::uint16_t Code;
        const char *Expected;
    } codes[] = {
        {0, "as passed"}, {1, "1200"},  {2, "2400"},  {3, "4800"},      {4, "9600"},
        {5, "19200"},     {6, "38400"}, {7, "57600"}, {8, "as passed"}, {0xFFFF, "as passed"},
    };
    for (const auto &c : codes) {
        FSimulator->SetVersionInfo(247, "3.0.0", "5.4.2", 0, c.Code);
        info.Read();
        EXPECT_EQ(info.RS232BaudRate(), c.Code);
        EXPECT_EQ(info.GetRS232BaudRateString("as passed"), c.Expected) << c.Code;
    }
}

} // namespace

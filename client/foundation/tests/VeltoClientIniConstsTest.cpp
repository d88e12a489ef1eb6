#include "client/foundation/uVeltoClientIniConsts.h"

#include "KroShare/uIniFile.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace kroshare;

namespace {

using namespace std::chrono_literals;

TVeltoClientIniConsts Read(const std::string &content, bool debugSwitch = false)
{
    const TTempFolder folder;
    WriteWholeFile(folder / "VeltoClient.ini", content);
    const TMemIniFile ini(folder.File("VeltoClient.ini"));
    return ReadVeltoClientIniConsts(ini, debugSwitch);
}

TEST(VeltoClientIniConsts, AFileWithoutTheKeysGivesTheDefaults)
{
    for (const char *content : {"", "[SERVER]\r\nOTHER=1\r\n[GENERAL_SETTINGS]\r\n[DEBUG]\r\n"}) {
        SCOPED_TRACE(content);
        const TVeltoClientIniConsts read = Read(content);
        EXPECT_EQ(read.ServerHost, "localhost");
        EXPECT_EQ(read.ServerPort, 14000);
        EXPECT_TRUE(read.ServerEncrypted);
        EXPECT_EQ(read.RpcTimeout, 80000);
        EXPECT_EQ(read.RpcConnectTimeout, 5000);
        EXPECT_EQ(read.TemperatureUnit, "c");
        EXPECT_FALSE(read.DebugEnabled);
    }
    // What the holder answers before anything was read.
    const TVeltoClientIniConsts unread = VeltoClientIniConsts();
    EXPECT_EQ(unread.ServerHost, "localhost");
    EXPECT_EQ(unread.TemperatureUnit, "c");
}

TEST(VeltoClientIniConsts, TheKeysAreReadFromTheirSectionsTheUnitLowerCased)
{
    const TVeltoClientIniConsts read = Read("[server]\r\nserver_host=monitor.example\r\nSERVER_PORT=15001\r\n"
                                            "SERVER_ENCRYPTED=0\r\n[GENERAL_SETTINGS]\r\nRPC_TIMEOUT=1000\r\n"
                                            "RPC_CONNECT_TIMEOUT=250\r\nTEMPERATURE_UNIT=F\r\n[DEBUG]\r\nENABLED=1\r\n");
    EXPECT_EQ(read.ServerHost, "monitor.example");
    EXPECT_EQ(read.ServerPort, 15001);
    EXPECT_FALSE(read.ServerEncrypted);
    EXPECT_EQ(read.RpcTimeout, 1000);
    EXPECT_EQ(read.RpcConnectTimeout, 250);
    EXPECT_EQ(read.TemperatureUnit, "f");
    EXPECT_TRUE(read.DebugEnabled);

    // Keys in another section are not these settings.
    EXPECT_EQ(Read("[GENERAL_SETTINGS]\r\nSERVER_PORT=1\r\n").ServerPort, 14000);
}

// "-debug" forces the debug switch on, whatever the file says.
TEST(VeltoClientIniConsts, TheDebugSwitchForcesDebugOn)
{
    const struct {
        const char *Content;
        bool DebugSwitch;
        bool Enabled;
    } cases[] = {
        {"", true, true},
        {"[DEBUG]\r\nENABLED=0\r\n", true, true},
        {"[DEBUG]\r\nENABLED=0\r\n", false, false},
        {"[DEBUG]\r\nENABLED=1\r\n", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Content) + (c.DebugSwitch ? " -debug" : ""));
        EXPECT_EQ(Read(c.Content, c.DebugSwitch).DebugEnabled, c.Enabled);
    }
    // This test program was started without it.
    EXPECT_FALSE(DebugSwitchGiven());
}

TEST(VeltoClientIniConsts, TheHolderKeepsWhatWasSetAndTheLoginTakesIt)
{
    const TVeltoClientIniConsts before = VeltoClientIniConsts();
    TVeltoClientIniConsts settings;
    settings.ServerHost = "10.1.2.3";
    settings.ServerPort = 14100;
    settings.ServerEncrypted = false;
    settings.RpcTimeout = 1234;
    settings.RpcConnectTimeout = 567;
    SetVeltoClientIniConsts(settings);
    EXPECT_EQ(VeltoClientIniConsts().ServerHost, "10.1.2.3");

    const TCvRemoteProcOptions options = ClientLoginOptions(VeltoClientIniConsts(), "chief", "pw");
    SetVeltoClientIniConsts(before);
    EXPECT_EQ(options.UserName, "chief");
    EXPECT_EQ(options.Password, "pw");
    EXPECT_EQ(options.Host, "10.1.2.3");
    EXPECT_EQ(options.Port, 14100);
    EXPECT_FALSE(options.Secure);
    EXPECT_EQ(options.ReadTimeout, 1234ms);
    EXPECT_EQ(options.ConnectTimeout, 567ms);
    EXPECT_FALSE(options.Notification);
    EXPECT_FALSE(options.Legacy);
    // The platform knows no domain and no groups.
    EXPECT_EQ(options.DomainName, "");
    EXPECT_TRUE(options.DomainGroups.empty());
}

} // namespace

#include "testing/uMaintenanceDatabase.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uLoopbackConnection.h"
#include "testing/uReportProgramRun.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

using namespace kroshare;
using namespace model;

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// VeltoUtils run against the scratch database, its account in a
// credentials store of its own folder (VELTO_HOME) under a machine key of
// the test's.
class RawConnections : public MaintenanceDatabase {
protected:
    RawConnections()
    {
        const char *previous = std::getenv("VELTO_MACHINE_KEY");
        const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("VELTO_MACHINE_KEY", MachineKey().c_str(), 1);
        TVeltoSecurity store(FHome.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DatabaseUser, Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, Params().Password);
        store.SaveToFile();
        if (saved)
            ::setenv("VELTO_MACHINE_KEY", saved->c_str(), 1);
        else
            ::unsetenv("VELTO_MACHINE_KEY");
    }

    std::string MachineKey() const { return FKeyFolder.File("machine.key"); }

    TReportProgramResult Run(std::vector<std::string> arguments) const
    {
        const std::string database = Params().Database.substr(std::string("localhost:").size());
        arguments.insert(arguments.begin(), {"-Database", database, "-RawConnections"});
        return RunReportProgram(VELTOUTILS_PROGRAM, arguments,
                                {"VELTO_HOME=" + FHome.Path().string(), "VELTO_MACHINE_KEY=" + MachineKey()},
                                FHome.Path());
    }

    static std::string Table(TItemClass itemClass)
    {
        TKroItemAccessLock access;
        return access->ClassNameToTable(itemClass);
    }

    // The Enabled flag of a connection record as stored.
    static bool Enabled(int connectionKey)
    {
        TKroItemAccessLock access;
        return access->Get<TConnectionInfo>(connectionKey)->GetEnabled();
    }

    static int ConnectionOf(int monitorKey)
    {
        TKroItemAccessLock access;
        return access->Get<TCvR3300>(monitorKey)->GetConnectionInfoID();
    }

    static std::string EnabledColumn()
    {
        TKroItemAccessLock access;
        return access->PropertyNameToField(&TConnectionInfo::StaticClass(), "Enabled");
    }

    static int EnabledCount() { return Count(&TConnectionInfo::StaticClass(), EnabledColumn() + " = 'Y'"); }

    TTempFolder FHome;
    TTempFolder FKeyFolder;
};

TEST_F(RawConnections, ListShowsEachMonitorWithItsConnectionLevel)
{
    const int socket = StoreMonitor("North", false, 1, true, "10.1.2.3", 502);
    const int deleted = StoreMonitor("Old", true, 1, false, "10.1.2.4", 503);
    const int serialConnection = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &c) {
        c.SetPort(3);
        c.SetBaudRate(9600);
    });
    const int serial = Stored<TCvR3300>([&](TCvR3300 &m) {
        m.SetSiteName("Serial");
        m.SetConnectionInfoID(serialConnection);
    });
    const int missing = Stored<TCvR3300>([](TCvR3300 &m) {
        m.SetSiteName("Lost");
        m.SetConnectionInfoID(987654);
    });

    const TReportProgramResult run = Run({"-List"});
    EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
    const auto lines = Lines(run.StandardOutput);
    const auto id = [](int key) { return "[ID:" + std::to_string(key) + "]"; };
    EXPECT_THAT(lines, Contains(id(socket) + "[Connected]North      <10.1.2.3:502>"));
    EXPECT_THAT(lines, Contains(id(deleted) + "[Disconnected]Old      <10.1.2.4:503><DELETED>"));
    EXPECT_THAT(lines, Contains(id(serial) + "[Disconnected]Serial      <Com3:9600>"));
    EXPECT_THAT(lines, Contains(id(missing) + "[Disconnected]Lost      <Missing Connection Info>"));
}

TEST_F(RawConnections, ConnectAndDisconnectSwitchOneMonitorsRecord)
{
    const int north = StoreMonitor("North", false, 1, false);
    const int south = StoreMonitor("South", false, 1, false);

    TReportProgramResult run = Run({"-Connect", std::to_string(north)});
    EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_THAT(Lines(run.StandardOutput), Contains("Enabled Site:North"));
    EXPECT_TRUE(Enabled(ConnectionOf(north)));
    EXPECT_FALSE(Enabled(ConnectionOf(south)));

    run = Run({"-Disconnect", std::to_string(north)});
    EXPECT_THAT(Lines(run.StandardOutput), Contains("Disabled Site:North"));
    EXPECT_FALSE(Enabled(ConnectionOf(north)));

    run = Run({"-Connect", "123456"});
    EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_THAT(Lines(run.StandardOutput), Contains("Unable to locate site for R3300ID:123456"));
    EXPECT_EQ(EnabledCount(), 0);
}

TEST_F(RawConnections, ConnectAllAndDisconnectAllSwitchEveryMonitorDeletedOnesToo)
{
    const int north = StoreMonitor("North", false, 1, false);
    const int old = StoreMonitor("Old", true, 1, false);

    TReportProgramResult run = Run({"-ConnectAll"});
    EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_THAT(Lines(run.StandardOutput), Contains("Enabled Site:North"));
    EXPECT_THAT(Lines(run.StandardOutput), Contains("Enabled Site:Old"));
    EXPECT_TRUE(Enabled(ConnectionOf(north)));
    EXPECT_TRUE(Enabled(ConnectionOf(old)));

    run = Run({"-DisconnectAll"});
    EXPECT_THAT(Lines(run.StandardOutput), Contains("Disabled Site:Old"));
    EXPECT_EQ(EnabledCount(), 0);
}

TEST_F(RawConnections, SaveStatesThenLoadStatesBringsBackTheEnabledRecordsOnly)
{
    const int north = StoreMonitor("North", false, 1, true, "10.1.2.3", 502);
    const int south = StoreMonitor("South", false, 1, false);
    const int unused = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &c) {
        c.SetEnabled(true);
        c.SetHost("10.9.9.9");
        c.SetPort(10001);
    });
    const std::string file = FHome.File("states.ini");
    // A section of an earlier save, which LoadStates would restore.
    TIniFile(file).WriteString("Site(9)", "Enabled", "1");
    TIniFile(file).WriteInteger("Site(9)", "ConnectionInfoKey", ConnectionOf(south));

    TReportProgramResult run = Run({"-SaveStates", file});
    EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_THAT(Lines(run.StandardOutput), Contains("Wrote Site:North"));
    const TMemIniFile states(file);
    std::optional<std::string> unusedSection;
    for (const std::string &section : states.ReadSections())
        if (states.ReadInteger(section, "ConnectionInfoKey", 0) == unused)
            unusedSection = section;
    ASSERT_TRUE(unusedSection);
    EXPECT_EQ(states.ReadString(*unusedSection, "R3300Key", "?"), "0");
    EXPECT_EQ(states.ReadString(*unusedSection, "Sitename", "?"), "");
    EXPECT_EQ(states.ReadString(*unusedSection, "Enabled", "?"), "1");
    EXPECT_EQ(states.ReadString(*unusedSection, "IpAddress", "?"), "10.9.9.9");
    EXPECT_EQ(states.ReadString(*unusedSection, "IpPort", "?"), "10001");
    EXPECT_EQ(states.ReadString(*unusedSection, "SerialPort", "?"), "0");
    EXPECT_EQ(states.ReadSections().size(), 3u);

    run = Run({"-DisconnectAll"});
    ASSERT_FALSE(Enabled(ConnectionOf(north)));
    run = Run({"-LoadStates", file});
    EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_THAT(Lines(run.StandardOutput), Contains("Enable site:North"));
    EXPECT_TRUE(Enabled(ConnectionOf(north)));
    EXPECT_FALSE(Enabled(ConnectionOf(south)));
    EXPECT_TRUE(Enabled(unused));
}

// The states file numbers its sections from 1 without limit; every one of
// them is read back, not only the first 1,023.
TEST_F(RawConnections, LoadStatesRestoresMoreThan1023Records)
{
    constexpr int records = 1030;
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K INTEGER; BEGIN WHILE (I < " +
                              std::to_string(records) + ") DO BEGIN SELECT ID FROM WRITE_" +
                              Table(&TConnectionInfo::StaticClass()) +
                              "(0, 5000, 3, 3000, 'Y', 'N', 'N', 1) INTO :K; I = I + 1; END END");
    }
    ASSERT_EQ(EnabledCount(), records);
    const std::string file = FHome.File("states.ini");
    TReportProgramResult run = Run({"-SaveStates", file});
    ASSERT_EQ(run.ExitCode, 0) << run.StandardOutput;
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate("UPDATE " + Table(&TConnectionInfo::StaticClass()) + " SET " + EnabledColumn() + " = 'N'");
    }
    ASSERT_EQ(EnabledCount(), 0);

    run = Run({"-LoadStates", file});
    EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_EQ(EnabledCount(), records);
}

TEST_F(RawConnections, ValidationNamesTheFaultyOption)
{
    const struct {
        std::vector<std::string> Arguments;
        std::string Error;
    } cases[] = {
        {{}, "Nothing to do. No task was specified"},
        {{"-Connect", "abc"}, "Connect:Invalid R3300ID:abc"},
        {{"-Connect"}, "Connect:Invalid R3300ID:"},
        {{"-Disconnect", "7x"}, "Disconnect:Invalid R3300ID:7x"},
        {{"-LoadStates", "/nonexistent/states.ini"}, "File dosent exist:/nonexistent/states.ini"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Error);
        const TReportProgramResult run = Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1);
        const auto lines = Lines(run.StandardOutput);
        EXPECT_THAT(lines, Contains("[RawConnections Error]"));
        EXPECT_THAT(lines, Contains(c.Error));
        EXPECT_THAT(lines, Contains("-ForceDisconnects (Forcefully close all Tarvik Connections)"));
    }
}

TEST_F(RawConnections, ForceDisconnectsDropsTheLiveConnectionOfAnEnabledRecord)
{
    TLoopbackAddress address({});
    TLoopbackConnection connection(address.Text());
    StoreMonitor("Live", false, 1, true, connection.Address(), connection.Port());
    StoreMonitor("Off", false, 1, false, "10.1.2.3", 502);
    Stored<TConnectionInfo>([](TConnectionInfo &c) { c.SetEnabled(true); });
    ASSERT_TRUE(connection.ClientOpen());

    const TReportProgramResult run = Run({"-ForceDisconnects"});
    EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
    const auto lines = Lines(run.StandardOutput);
    EXPECT_THAT(lines, Not(Contains("Force Disconnect:Off")));
    // The record without a socket level matches nothing.
    const auto bare = std::find(lines.begin(), lines.end(), "Force Disconnect:");
    ASSERT_NE(bare, lines.end()) << run.StandardOutput;
    ASSERT_NE(bare + 1, lines.end());
    EXPECT_EQ(*(bare + 1), "-result:1");

    if (!HasNetAdminCapability())
        GTEST_SKIP() << "dropping a connection needs CAP_NET_ADMIN";
    const auto live = std::find(lines.begin(), lines.end(), "Force Disconnect:Live");
    ASSERT_NE(live, lines.end()) << run.StandardOutput;
    ASSERT_NE(live + 1, lines.end());
    if (*(live + 1) == "-result:" + std::to_string(EOPNOTSUPP))
        GTEST_SKIP() << "the kernel cannot destroy sockets (CONFIG_INET_DIAG_DESTROY)";
    EXPECT_EQ(*(live + 1), "-result:0");
    EXPECT_EQ(connection.ClientReadError(), ECONNABORTED);
}

} // namespace

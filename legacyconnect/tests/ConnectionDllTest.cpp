#include "KroShare/uIniFile.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "model/users/uCvUser.h"
#include "platform/uChildProcess.h"
#include "protocol/tests/SecurityRecordKeys.h"
#include "protocol/uCvServerModule.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uServerDaemon.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace fs = std::filesystem;

namespace {

struct TLibrary {
    const char *Name;
    const char *Path;
    // Velto30ConnectionDll logs how long the monitor list took.
    bool Timed;
};

void PrintTo(const TLibrary &library, std::ostream *out)
{
    *out << library.Name;
}

const TLibrary Libraries[] = {
    {"Velto30ConnectionDll", VELTO30_CONNECTION_DLL, true},
    {"Velto40ConnectionDll", VELTO40_CONNECTION_DLL, false},
};

// What a program printed on its standard output, and how it ended.
struct TRun {
    platform::TChildEnd End;
    std::string Output;
};

TRun RunProgram(const std::vector<std::string> &arguments, const fs::path &workingFolder)
{
    platform::TChildProcess child(arguments, {.Output = platform::TChildStream::Pipe,
                                              .WorkingFolder = workingFolder.string()});
    TRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(child.OutputPipe(), buffer, sizeof buffer)) > 0;)
        run.Output.append(buffer, static_cast<std::size_t>(n));
    run.End = child.WaitForEnd();
    return run;
}

// A server whose database holds four monitors: one on line, one off line,
// one whose connection record is missing, and a deleted one on line, which
// the server no longer lists.
class ConnectionDll : public ::testing::TestWithParam<TLibrary> {
protected:
    ConnectionDll()
    {
        North = StoreMonitor("North Depot", false, true);
        South = StoreMonitor("South Yard", false, false);
        East = StoreMonitor("East Annex", true, true);
        West = Stored<TCvR3300>([](TCvR3300 &monitor) {
            monitor.SetSiteName("West Hall");
            monitor.SetMonitorType(2);
            monitor.SetConnectionInfoID(987654);
        });
        FDaemon.Start();
    }

    struct TMonitor {
        int R3300Id = 0;
        int ConnectionInfoId = 0;
    };

    static TMonitor StoreMonitor(const std::string &siteName, bool deleted, bool enabled)
    {
        TMonitor monitor;
        // A closed port of our own loopback: the server's attempts end at once.
        monitor.ConnectionInfoId = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &socket) {
            socket.SetEnabled(enabled);
            socket.SetHost("127.0.0.1");
            socket.SetPort(9);
        });
        monitor.R3300Id = Stored<TCvR3300>([&](TCvR3300 &record) {
            record.SetSiteName(siteName);
            record.SetDeleted(deleted);
            record.SetMonitorType(2);
            record.SetConnectionInfoID(monitor.ConnectionInfoId);
        });
        return monitor;
    }

    TCvRemoteProcClientPtr LogIn(const std::string &user, const std::string &password) const
    {
        TCvCallClientOptions options;
        options.Host = "127.0.0.1";
        options.Port = FDaemon.Port();
        options.UserName = user;
        options.Password = password;
        return ConnectCallClient(options);
    }

    // The Enabled flags of the connection records as the server holds them.
    std::map<int, bool> EnabledFlags() const
    {
        const auto client = LogIn("GLOBAL", FDaemon.GlobalPassword());
        TConnectionInfoes list;
        TCvServerModule(client).GetConnectionInfos(list);
        std::map<int, bool> flags;
        for (const TConnectionInfo *record : list.Records())
            flags[record->GetConnectionInfoID()] = record->GetEnabled();
        return flags;
    }

    std::map<int, bool> Flags(bool north, bool south, bool east) const
    {
        return {{North.ConnectionInfoId, north}, {South.ConnectionInfoId, south}, {East.ConnectionInfoId, east}};
    }

    // One call of the library from the plain C caller, run in the test's
    // folder, so that a state file without folder lands there.
    std::string Call(const std::string &function, const std::string &user, const std::string &password,
                     const std::string &stateFile = "Sites.ini") const
    {
        const TRun run = RunProgram({LOAD_CONNECTION_DLL, GetParam().Path, function, user, password, "127.0.0.1",
                                     std::to_string(FDaemon.Port()), stateFile},
                                    FFolder.Path());
        EXPECT_EQ(run.End, (platform::TChildEnd{false, 0})) << run.Output;
        return run.Output;
    }

    std::string CallAsGlobal(const std::string &function) const
    {
        return Call(function, "global", FDaemon.GlobalPassword());
    }

    // A Guest user of that name and password, made by GLOBAL.
    void AddGuest(const std::string &name, const std::string &password) const
    {
        const auto global = LogIn("GLOBAL", FDaemon.GlobalPassword());
        const int guestLevel = AccessLevelKey(*global, "Guest");
        ASSERT_GT(guestLevel, 0);
        auto guest = TCvUser::Create();
        guest->SetUserName(name);
        guest->SetAccessLevel(guestLevel);
        guest->EndUpdate();
        global->Call(
            "RPC_SAVEUSER", [&](TCvParamWIndyCompression &w) { w.AddItem(guest.get()); },
            [](TCvParamRIndyCompression &r) { ASSERT_TRUE(r.GetBoolean()); });
        const int record = PasswordRecordOf(*global, name);
        ASSERT_GT(record, 0);
        global->Call(
            "RPC_SETPASSWORD",
            [&](TCvParamWIndyCompression &w) {
                w.AddInteger(record);
                w.AddParam(GetPasswordHash(name, password));
            },
            [](TCvParamRIndyCompression &r) { ASSERT_TRUE(r.GetBoolean()); });
    }

    std::string Section(const TMonitor &monitor) const { return "R3300_" + std::to_string(monitor.R3300Id); }
    std::string Section(int r3300Id) const { return "R3300_" + std::to_string(r3300Id); }

    TMonitor North, South, East;
    int West = 0;
    TTempFolder FFolder;
    const fs::path FStateFile = FFolder / "Sites.ini";
    TStoredClassesDatabase FDatabase{TScratchDatabase::TKind::Server, PersistedClasses(), [] {
                                         RegisterFrameworkClasses();
                                         RegisterModelClasses();
                                     }};
    TServerDaemon FDaemon{FDatabase.Database()};
};

TEST_P(ConnectionDll, DisconnectRecordsTheSitesAndConnectBringsBackExactlyThoseThatWereOn)
{
    ASSERT_EQ(EnabledFlags(), Flags(true, false, true));

    EXPECT_EQ(CallAsGlobal("DisconnectSites"), "SUCCESS\n");
    EXPECT_EQ(EnabledFlags(), Flags(false, false, true));
    const TIniFile state(FStateFile.string());
    EXPECT_EQ(state.ReadSections(), (std::vector<std::string>{Section(North), Section(South), Section(West)}));
    const struct {
        std::string Section;
        std::vector<std::string> Values;
    } sections[] = {
        {Section(North), {"North Depot", std::to_string(North.R3300Id), "0", "1"}},
        {Section(South), {"South Yard", std::to_string(South.R3300Id), "0", "0"}},
        // No connection record: no "Enabled".
        {Section(West), {"West Hall", std::to_string(West), "0"}},
    };
    const std::vector<std::string> keys = {"Sitename", "Id", "Deleted", "Enabled"};
    for (const auto &section : sections) {
        SCOPED_TRACE(section.Section);
        const std::vector<std::string> expectedKeys(keys.begin(), keys.begin() + section.Values.size());
        EXPECT_EQ(state.ReadSection(section.Section), expectedKeys);
        for (std::size_t i = 0; i < section.Values.size(); ++i)
            EXPECT_EQ(state.ReadString(section.Section, keys[i], "?"), section.Values[i]) << keys[i];
    }

    // The site that was off stays off.
    EXPECT_EQ(CallAsGlobal("ConnectSites"), "SUCCESS\n");
    EXPECT_EQ(EnabledFlags(), Flags(true, false, true));

    // A host of ours that runs a log writer gets Velto30ConnectionDll's
    // timing of the monitor list; the state file is named with its folder.
    const fs::path logFolder = FFolder / "log";
    fs::create_directories(logFolder);
    const TRun hosted = RunProgram({LOG_HOST_CONNECTION_DLL, logFolder.string(), GetParam().Path, "DisconnectSites",
                                    "GLOBAL", FDaemon.GlobalPassword(), "127.0.0.1", std::to_string(FDaemon.Port()),
                                    FStateFile.string()},
                                   fs::temp_directory_path());
    EXPECT_EQ(hosted.End, (platform::TChildEnd{false, 0}));
    EXPECT_EQ(hosted.Output, "SUCCESS\n");
    std::string log;
    for (const auto &entry : fs::directory_iterator(logFolder))
        log += ReadWholeFile(entry.path());
    const std::regex timing(R"(Normal   \t[^\n]*\[RPCTimer\]Duration\. RPC_GETALLR3300S=[0-9]+ms)");
    EXPECT_EQ(std::regex_search(log, timing), GetParam().Timed) << log;
    EXPECT_EQ(EnabledFlags(), Flags(false, false, true));

    // A second disconnection in a row finds every site off and records so:
    // the next connection switches nothing on.
    EXPECT_EQ(CallAsGlobal("DisconnectSites"), "SUCCESS\n");
    for (const TMonitor &monitor : {North, South})
        EXPECT_EQ(state.ReadString(Section(monitor), "Enabled", "?"), "0");
    // A monitor added meanwhile (stored while the server is down, as
    // the server accepts only a configured one) has no section and is not
    // touched.
    ASSERT_EQ(FDaemon.Stop(), 0);
    const TMonitor added = StoreMonitor("Added Later", false, false);
    FDaemon.Start();
    EXPECT_EQ(CallAsGlobal("ConnectSites"), "SUCCESS\n");
    std::map<int, bool> expected = Flags(false, false, true);
    expected[added.ConnectionInfoId] = false;
    EXPECT_EQ(EnabledFlags(), expected);
    EXPECT_FALSE(state.SectionExists(Section(added)));
    EXPECT_FALSE(state.ValueExists(Section(West), "Enabled"));
    EXPECT_FALSE(state.SectionExists(Section(East)));
}

TEST_P(ConnectionDll, AFailureEndsTheCallWithTheErrorsClassAndTextAndKeepsWhatWasDone)
{
    // A login the TLS-SRP handshake refuses, and a server that is not
    // there: nothing is read, nothing written.
    const struct {
        const char *Case;
        std::string User;
        std::string Password;
        int Port;
        std::string Answer;
    } logins[] = {
        {"wrong password", "GLOBAL", "not-the-password", FDaemon.Port(),
         "FAIL:ECvHandshakeRefused:TLS-SRP login refused: wrong password\n"},
        {"unknown user", "NOBODY", "any-password", FDaemon.Port(),
         "FAIL:ECvHandshakeRefused:TLS-SRP login refused: unknown user\n"},
        {"no server", "GLOBAL", FDaemon.GlobalPassword(), 9,
         "FAIL:ECvNetworkError:Cannot connect to 127.0.0.1:9: Connection refused\n"},
    };
    for (const auto &login : logins) {
        SCOPED_TRACE(login.Case);
        for (const char *function : {"DisconnectSites", "ConnectSites"}) {
            const TRun run = RunProgram({LOAD_CONNECTION_DLL, GetParam().Path, function, login.User, login.Password,
                                         "127.0.0.1", std::to_string(login.Port), FStateFile.string()},
                                        FFolder.Path());
            EXPECT_EQ(run.Output, login.Answer) << function;
        }
    }
    EXPECT_FALSE(fs::exists(FStateFile));
    EXPECT_EQ(EnabledFlags(), Flags(true, false, true));

    // A state file that cannot be written stops the disconnection before
    // the first site is switched off.
    const std::string unwritable = (FFolder / "missing/Sites.ini").string();
    EXPECT_EQ(Call("DisconnectSites", "GLOBAL", FDaemon.GlobalPassword(), unwritable),
              "FAIL:EIniFileException:Unable to write to " + unwritable + ": No such file or directory\n");
    EXPECT_EQ(EnabledFlags(), Flags(true, false, true));

    // A Guest may read the sites but not save them: the first section is
    // written, the first site to switch off stops the run, and nothing is
    // switched.
    AddGuest("VISITOR", "V1sitor-pw");
    EXPECT_EQ(Call("DisconnectSites", "visitor", "V1sitor-pw"), "FAIL:ERPCServerException:Access denied: RPC_SAVER3300\n");
    const TIniFile state(FStateFile.string());
    EXPECT_EQ(state.ReadSections(), std::vector<std::string>{Section(North)});
    EXPECT_EQ(state.ReadString(Section(North), "Enabled", "?"), "1");
    EXPECT_EQ(EnabledFlags(), Flags(true, false, true));
    // The file now lists North as on: switching it on is refused the same way.
    EXPECT_EQ(Call("ConnectSites", "visitor", "V1sitor-pw"), "FAIL:ERPCServerException:Access denied: RPC_SAVER3300\n");

    // A site listed as on whose connection record is gone ends the
    // connection there. The server lists its monitors in the order they
    // were last saved: South, which never was, comes before West, and
    // North, saved by the disconnection, last.
    ASSERT_EQ(CallAsGlobal("DisconnectSites"), "SUCCESS\n");
    ASSERT_EQ(EnabledFlags(), Flags(false, false, true));
    TIniFile edited(FStateFile.string());
    edited.WriteBool(Section(South), "Enabled", true);
    edited.WriteBool(Section(West), "Enabled", true);
    EXPECT_EQ(CallAsGlobal("ConnectSites"),
              "FAIL:Exception:Cannot save system configuration, no connection information.\n");
    EXPECT_EQ(EnabledFlags(), Flags(false, true, true)) << "South switched on stays on; North is not reached";
}

INSTANTIATE_TEST_SUITE_P(Libraries, ConnectionDll, ::testing::ValuesIn(Libraries),
                         [](const auto &info) { return std::string(info.param.Name); });

// What a loader sees of each library: the two functions and nothing else of
// ours.
TEST(ConnectionDllExports, AreTheTwoFunctionsOnly)
{
    for (const TLibrary &library : Libraries) {
        SCOPED_TRACE(library.Name);
        EXPECT_EQ(fs::path(library.Path).filename(), "lib" + std::string(library.Name) + ".so");
        const TRun run = RunProgram({"/bin/sh", "-c",
                                     std::string("nm -D --defined-only '") + library.Path + "' | awk '{print $3}'"},
                                    fs::temp_directory_path());
        EXPECT_EQ(run.Output, "ConnectSites\nDisconnectSites\n");
    }
}

} // namespace

#include "KroShare/uIniFile.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uMaintenanceDatabase.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"
#include "testing/uReportProgramRun.h"
#include "testing/uServerDaemon.h"
#include "testing/uTestSupport.h"
#include "tools/veltoutils/tests/VeltoUtilsConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using TStates = std::map<int, bool>;

const std::string AdminPassword = "Adm1n-console-pw";

// The running server on a database seeded before its start with four
// monitors: "Alpha" (connection on), "Bravo" (off), "Charlie" (deleted, on)
// and "Delta", whose connection record does not exist. The server's registry
// holds no deleted monitor, so Charlie never reaches the console, and its
// connection record must stay as it is.
class ConnectionsModule : public MaintenanceDatabase {
protected:
    ConnectionsModule()
        : FAlpha(StoreMonitor("Alpha", false, 2, true, "127.0.0.1", 1)),
          FBravo(StoreMonitor("Bravo", false, 2, false, "127.0.0.1", 1)),
          FCharlie(StoreMonitor("Charlie", true, 2, true, "127.0.0.1", 1)),
          FDelta(Stored<TCvR3300>([](TCvR3300 &monitor) {
              monitor.SetSiteName("Delta");
              monitor.SetMonitorType(2);
              monitor.SetConnectionInfoID(99999);
          }))
    {
        FDaemon.Start();
        TCvCallClientOptions options;
        options.Port = FDaemon.Port();
        options.UserName = "GLOBAL";
        options.Password = FDaemon.GlobalPassword();
        FGlobal = ConnectCallClient(options);
    }

    // A user of the level whose password the console's store holds.
    void AddConsoleUser(const std::string &name, const std::string &levelName)
    {
        AddUser(name, levelName, AdminPassword);
        StoreConsolePassword(AdminPassword);
    }

    void AddUser(const std::string &name, const std::string &levelName, const std::string &password)
    {
        TAccessLevels levels;
        FGlobal->Call("RPC_SECURITY_GETACCESSLEVELS", {}, [&](TCvParamRIndyCompression &r) { r.GetItems(levels); });
        int level = 0;
        for (const TAccessLevel *each : levels.Records())
            if (each->GetName() == levelName)
                level = each->GetAccessLevelID();
        ASSERT_GT(level, 0) << levelName;
        auto user = TCvUser::Create();
        user->SetUserName(name);
        user->SetAccessLevel(level);
        user->EndUpdate();
        FGlobal->Call("RPC_SAVEUSER", [&](TCvParamWIndyCompression &w) { w.AddItem(user.get()); },
                      [](TCvParamRIndyCompression &r) { ASSERT_TRUE(r.GetBoolean()); });
        TCvUsers users;
        FGlobal->Call("RPC_GETUSERS", {}, [&](TCvParamRIndyCompression &r) { r.GetItems(users); });
        int record = 0;
        for (const TCvUser *each : users.Records())
            if (each->GetUserName() == name)
                record = each->GetUserPasswordID();
        ASSERT_GT(record, 0);
        FGlobal->Call(
            "RPC_SETPASSWORD",
            [&](TCvParamWIndyCompression &w) {
                w.AddInteger(record);
                w.AddParam(GetPasswordHash(name, password));
            },
            [](TCvParamRIndyCompression &r) { ASSERT_TRUE(r.GetBoolean()); });
    }

    void StoreConsolePassword(const std::string &password)
    {
        TVeltoSecurity store((FDaemon.Home() / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::ConsoleCallPassword, password);
        store.SaveToFile();
    }

    // The Enabled flag of every connection record, as the server holds it.
    TStates States()
    {
        TConnectionInfoes connections;
        TCvServerModule(FGlobal).GetConnectionInfos(connections);
        TStates states;
        for (const TConnectionInfo *connection : connections.Records())
            states[connection->GetConnectionInfoID()] = connection->GetEnabled();
        return states;
    }
    int ConnectionOf(int monitor)
    {
        return TCvServerModule(FGlobal).GetR3300(monitor)->GetConnectionInfoID();
    }
    TStates Seeded()
    {
        return {{ConnectionOf(FAlpha), true}, {ConnectionOf(FBravo), false}, {ConnectionOf(FCharlie), true}};
    }

    TReportProgramResult Run(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> all = {"-Connections"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunReportProgram(VELTOUTILS_PROGRAM, all, {"VELTO_HOME=" + FDaemon.Home().string()}, FDaemon.Home());
    }

    const int FAlpha, FBravo, FCharlie, FDelta;
    TServerDaemon FDaemon{FDatabase.Database()};
    TCvRemoteProcClientPtr FGlobal;
};

std::string Key(int key)
{
    return std::to_string(key);
}

TEST_F(ConnectionsModule, ListsDisconnectsAllAndRestoresTheStatesFromItsList)
{
    AddConsoleUser("ADMIN", "Admin");
    ASSERT_EQ(States(), Seeded());
    const int alpha = ConnectionOf(FAlpha), bravo = ConnectionOf(FBravo), charlie = ConnectionOf(FCharlie);

    TReportProgramResult run = Run({"-List"});
    ASSERT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_THAT(run.StandardOutput,
                HasSubstr("[Connections]\n"
                          "Alpha -  R3300 Id:" + Key(FAlpha) + " connection Id:" + Key(alpha) + " (enabled)\n"
                          "Bravo -  R3300 Id:" + Key(FBravo) + " connection Id:" + Key(bravo) + " (disabled)\n"
                          "Delta -  R3300 Id:" + Key(FDelta) + " connection Id:99999\n"
                          "Complete\n"));

    const std::string list = (FDaemon.Home() / "lists" / "sites.ini").string();
    run = Run({"-MakeList", list});
    ASSERT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_TRUE(TIniFile(list).ReadBool("R3300_" + Key(FAlpha), "Enabled", false));
    EXPECT_FALSE(TIniFile(list).ValueExists("R3300_" + Key(FDelta), "Enabled"));

    run = Run({"-DisconnectAll"});
    ASSERT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_THAT(run.StandardOutput, HasSubstr("[Connections]\nDisabled site:Alpha\nDisabled site:Bravo\nComplete\n"));
    EXPECT_EQ(States(), (TStates{{alpha, false}, {bravo, false}, {charlie, true}}));

    run = Run({"-UseList", list});
    ASSERT_EQ(run.ExitCode, 0) << run.StandardOutput;
    EXPECT_THAT(run.StandardOutput,
                HasSubstr("[Connections]\nSaved R3300:Alpha (Enabled)\nSaved R3300:Bravo (Disabled)\nComplete\n"));
    EXPECT_EQ(States(), Seeded());

    // An empty list disables every monitor that is not deleted.
    const std::string empty = (FDaemon.Home() / "empty.ini").string();
    WriteWholeFile(empty, "");
    ASSERT_EQ(Run({"-UseList", empty}).ExitCode, 0);
    EXPECT_EQ(States(), (TStates{{alpha, false}, {bravo, false}, {charlie, true}}));

    run = Run({"-ConnectAll"});
    EXPECT_THAT(run.StandardOutput, HasSubstr("[Connections]\nEnabled site:Alpha\nEnabled site:Bravo\nComplete\n"));
    EXPECT_EQ(States(), (TStates{{alpha, true}, {bravo, true}, {charlie, true}}));

    // One monitor by key; one without a connection record is reported all the same.
    run = Run({"-Disconnect", Key(FBravo)});
    EXPECT_THAT(run.StandardOutput,
                HasSubstr("[Connections]\nChanged connection state for R3300:" + Key(FBravo) + " to:Disabled\n"));
    run = Run({"-Connect", Key(FDelta)});
    EXPECT_THAT(run.StandardOutput,
                HasSubstr("[Connections]\nChanged connection state for R3300:" + Key(FDelta) + " to:Enabled\n"));
    run = Run({"-Connect", "999"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_THAT(run.StandardOutput, HasSubstr("[Connections]\nFailed to find R3300 for Id:999\nComplete\n"));
    EXPECT_EQ(States(), (TStates{{alpha, true}, {bravo, false}, {charlie, true}}));
}

TEST_F(ConnectionsModule, ARefusedLoginEndsTheRunAndChangesNothing)
{
    AddConsoleUser("ADMIN", "Admin");
    const std::string setting = " ([Connections] User in " + (FDaemon.Home() / "VeltoUtils.ini").string() + ")";
    struct Case {
        const char *what;
        std::string password;  // of slot 11
        std::string settings;  // VeltoUtils.ini
        std::string errorLine;
    };
    const Case cases[] = {
        {"a wrong password in slot 11", "not-the-password", "",
         "ECvHandshakeRefused: TLS-SRP login refused: wrong password; the console logs in as \"Admin\"" + setting},
        {"an empty slot 11: the built-in text", "", "",
         "ECvHandshakeRefused: TLS-SRP login refused: wrong password; the console logs in as \"Admin\"" + setting},
        {"a user the server does not know", AdminPassword, "[Connections]\nUser=Nobody\n",
         "ECvHandshakeRefused: TLS-SRP login refused: unknown user; the console logs in as \"Nobody\"" + setting},
    };
    for (const Case &c : cases) {
        StoreConsolePassword(c.password);
        WriteWholeFile(FDaemon.Home() / "VeltoUtils.ini", c.settings);
        const TReportProgramResult run = Run({"-DisconnectAll"});
        EXPECT_EQ(run.ExitCode, 1) << c.what;
        EXPECT_THAT(run.StandardOutput, HasSubstr("[Connections]\nComplete\n")) << c.what;
        EXPECT_THAT(run.StandardOutput, HasSubstr("Complete\n" + c.errorLine + "\n"))
            << c.what << "\n" << run.StandardOutput;
        EXPECT_THAT(run.StandardOutput, Not(HasSubstr("Disabled site:"))) << c.what;
        EXPECT_EQ(States(), Seeded()) << c.what;
    }

    // With slot 11 empty, or holding the built-in text, the console logs in
    // with that text and says so once before the task, naming the set-up
    // command; with its own password it says nothing.
    const std::string warning = "/!\\The password of the maintenance console's login (credentials slot 11) is the "
                                "published default: store this installation's own with \"VeltoSetup "
                                "store-console-password\"\n\n[Connections]\n";
    WriteWholeFile(FDaemon.Home() / "VeltoUtils.ini", "[Connections]\nUser=Keeper\n");
    AddUser("KEEPER", "Admin", "QUORV");
    for (const std::string &stored : {std::string(), std::string("QUORV")}) {
        StoreConsolePassword(stored);
        const TReportProgramResult run = Run({"-List"});
        EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
        EXPECT_THAT(run.StandardOutput, HasSubstr(warning + "Alpha - ")) << run.StandardOutput;
        EXPECT_EQ(run.StandardOutput.find("published default"), run.StandardOutput.rfind("published default"));
    }
    StoreConsolePassword(AdminPassword);
    WriteWholeFile(FDaemon.Home() / "VeltoUtils.ini", "");
    const TReportProgramResult own = Run({"-List"});
    EXPECT_EQ(own.ExitCode, 0) << own.StandardOutput;
    EXPECT_THAT(own.StandardOutput, HasSubstr("[Connections]\nAlpha - "));
    EXPECT_THAT(own.StandardOutput, Not(HasSubstr("published default")));
    EXPECT_THAT(own.StandardOutput, Not(HasSubstr(AdminPassword)));
}

TEST_F(ConnectionsModule, ALevelWithoutTheRightGetsTheServersRefusalPerSite)
{
    AddConsoleUser("ADMIN", "Guest");
    const TReportProgramResult run = Run({"-DisconnectAll"});
    EXPECT_EQ(run.ExitCode, 0) << run.StandardOutput;
    const std::string reason = " reason:ERPCServerException Access denied: RPC_SAVECONNECTIONINFO\n";
    EXPECT_THAT(run.StandardOutput, HasSubstr("[Connections]\nFailed to change site:Alpha" + reason +
                                              "Failed to change site:Bravo" + reason + "Complete\n"));
    EXPECT_EQ(States(), Seeded());
}

// Validation runs before any connection: no server needed.
TEST(ConnectionsModuleParams, RefusesWhatItCannotRun)
{
    const TConsoleHome home;
    const std::string missing = home.Folder().File("none.ini");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "Nothing to do. No task was specified"},
        {{"-Connect"}, "Connect:Invalid R3300ID:"},
        {{"-Connect", "x"}, "Connect:Invalid R3300ID:x"},
        {{"-Disconnect", "1.5"}, "Disconnect:Invalid R3300ID:1.5"},
        {{"-UseList", missing}, "Missing R3300 List:" + missing},
    };
    for (const auto &[arguments, error] : cases) {
        std::vector<std::string> all = {"-Connections"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const TConsoleRun run = home.Run(all);
        EXPECT_EQ(run.ExitCode, 1) << error;
        EXPECT_EQ(run.After("[Connections Error]"), (std::vector<std::string>{error})) << run.Output;
    }
}

} // namespace

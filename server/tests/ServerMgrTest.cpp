#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroStopWatch.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/settings/uServerActivity.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "server/actions/uCvActionQueue.h"
#include "server/calls/uCvVeltoBORemoteProcManager.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/uCvVeltoServerMgr.h"
#include "server/uInitialiseSecuritySettings.h"
#include "server/scheduler/uScheduler.h"
#include "server/uServerClasses.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

namespace fs = std::filesystem;

constexpr const char *GlobalPassword = "Gl0bal-mgr-5Rt";
constexpr auto Limit = std::chrono::seconds(20);

// The names of the process's threads, each with how many have it.
std::map<std::string, int> ThreadNames()
{
    std::map<std::string, int> names;
    for (const auto &task : fs::directory_iterator("/proc/self/task")) {
        std::string name = ReadWholeFile(task.path() / "comm");
        while (!name.empty() && (name.back() == '\n'))
            name.pop_back();
        ++names[name];
    }
    return names;
}

std::size_t Count(std::string_view text)
{
    return TLogCapture::Containing(text).size();
}

// A base folder with CvMonitorServer.ini and a credentials store, a fresh
// server database, and the settings loaded from them as the program loads
// them.
class ServerMgr : public testing::Test {
protected:
    ServerMgr()
    {
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        RegisterFrameworkClasses();
        RegisterModelClasses();
        RegisterServerClasses();
    }
    ~ServerMgr() override
    {
        FManager.reset();
        StopLogWriter();
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    // Writes the files and loads the settings; the database path is the
    // scratch database's unless given.
    void Load(const std::string &extraIni = "", bool withGlobalPassword = true)
    {
        const std::string &path = FDatabase.Params().Database;
        const std::string file = path.substr(path.find(':') + 1);
        WriteWholeFile(FTemp / "CvMonitorServer.ini",
                       "[SERVER]\nDATABASE=" + file + "\n" + extraIni + "\n[LOG]\nLogShutdown=No\n");
        TVeltoSecurity store(FCredentials);
        store.WriteData(VeltoSecuritySlot::DatabaseUser, FDatabase.Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, FDatabase.Params().Password);
        if (withGlobalPassword)
            store.WriteData(VeltoSecuritySlot::GlobalAccountPassword, GlobalPassword);
        store.SaveToFile();
        ASSERT_TRUE(InitialiseSettings(FParams, FTemp.Path().string(),
                                       [](const std::string &text) { ADD_FAILURE() << text; }));
        FParams.Server.Port = 0;
        FCapture = std::make_unique<TLogCapture>();
    }

    TVeltoServerMgrOptions Options()
    {
        TVeltoServerMgrOptions options;
        options.Parameters = &FParams;
        options.CredentialsFile = FCredentials;
        options.OSLog = [this](const std::string &text, bool isError) {
            std::lock_guard guard(FOSLogLock);
            FOSLog.push_back({text, isError});
        };
        options.BusStopPause = std::chrono::milliseconds(10);
        options.ShutdownMessagePause = std::chrono::milliseconds(10);
        options.CallServerStopPause = std::chrono::milliseconds(10);
        return options;
    }

    TCvVeltoServerMgr &Make(TVeltoServerMgrOptions options)
    {
        FManager = std::make_unique<TCvVeltoServerMgr>(std::move(options));
        return *FManager;
    }

    // A client of the running call server logged in as GLOBAL.
    std::unique_ptr<TCvClientConnection> Connect(bool notification = false)
    {
        const std::string hash = GetPasswordHash("GLOBAL", GlobalPassword);
        auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", hash);
        transport->Connect("127.0.0.1", FManager->CallServer()->BoundPort(), Limit);
        auto client = std::make_unique<TCvClientConnection>(std::move(transport));
        client->SetReadTimeout(Limit);
        client->Login({"GLOBAL", hash, notification, false, {}});
        return client;
    }

    // Ends the client and waits until the call server has seen it go.
    void Disconnect(std::unique_ptr<TCvClientConnection> &client, std::size_t remaining = 0)
    {
        client.reset();
        ASSERT_TRUE(FManager->CallServer()->WaitForConnectionCount(remaining, Limit));
    }

    struct TOSLogEntry {
        std::string Text;
        bool IsError = false;
    };
    std::vector<TOSLogEntry> OSLogEntries()
    {
        std::lock_guard guard(FOSLogLock);
        return FOSLog;
    }

    TTempFolder FTemp;
    const std::string FCredentials = FTemp.File("security.dat");
    TScratchDatabase FDatabase{TScratchDatabase::TKind::Server};
    TServerParameters FParams;
    std::unique_ptr<TLogCapture> FCapture;
    std::mutex FOSLogLock;
    std::vector<TOSLogEntry> FOSLog;
    std::unique_ptr<TCvVeltoServerMgr> FManager;
};

constexpr std::string_view StopPass = "---[TCvVeltoServerMgr.Stop.StopPrimaryServices][PASS]";
constexpr std::string_view StopFail = "---[TCvVeltoServerMgr.Stop.StopPrimaryServices][FAIL]";

// Two runs on the same database and folders, the second with LogShutdown:
// the start's lines, one warning of unchecked certificates, the stop with
// [PASS] lines only when asked for (also for schedules never made) and no
// [FAIL] line.
TEST_F(ServerMgr, StartsAndStopsTwiceWithTheirLogLines)
{
    Load();
    const std::string version = VeltoServerVersion();
    for (const bool logShutdown : {false, true}) {
        SCOPED_TRACE(logShutdown ? "LogShutdown on" : "LogShutdown off");
        TLogCapture::Clear();
        FParams.Log.LogShutdown = logShutdown;
        TCvVeltoServerMgr &manager = Make(Options());
        ASSERT_TRUE(manager.Start());
        EXPECT_TRUE(manager.Started());
        EXPECT_TRUE(manager.ServicesRunning());
        EXPECT_EQ(Count("[TCvVeltoServerMgr.Start]Server started: Version " + version), 1u);
        EXPECT_EQ(Count("---[TCvVeltoServerMgr.Start.StartPrimaryServices]Server Primary Services Enabled: Version " +
                        version),
                  1u);
        // Once per process, at the first start.
        EXPECT_EQ(Count("TLS certificates of"), logShutdown ? 0u : 1u);
        ASSERT_NE(manager.CallServer(), nullptr);
        EXPECT_TRUE(manager.CallServer()->GetActive());
        // The services' timings go to the log, not to a message box.
        TKroStopWatch("Timing of a running server").Stop();
        EXPECT_EQ(Count("ms for Timing of a running server"), 1u);
        // The server answers a login; a notification connection hears of
        // the stop.
        auto client = Connect();
        Disconnect(client);
        auto notifications = Connect(true);
        std::vector<std::string> heard;
        std::thread reader([&] {
            try {
                notifications->ReadNotifications(
                    [&](const TCvNotification &notification) { heard.push_back(notification.Name); });
            } catch (const std::exception &) {
                // The stop ends the connection.
            }
        });

        ASSERT_TRUE(manager.Stop());
        reader.join();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "MLEVENT_SERVERSHUTDOWN"), 1);
        EXPECT_FALSE(manager.Started());
        EXPECT_FALSE(manager.ServicesRunning());
        EXPECT_EQ(manager.CallServer(), nullptr);
        // No action queue is made over the services that went with the stop.
        EXPECT_THROW(ActionFactory(), Exception);
        EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop]Server stop process. Version " + version + std::string(73, '=')),
                  1u);
        EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop.StopPrimaryServices]Completed stop process: Version " + version),
                  1u);
        EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop]Server Stopped"), 1u);
        EXPECT_EQ(Count(StopFail), 0u);
        const auto passes = TLogCapture::Containing(StopPass);
        EXPECT_EQ(passes.size(), logShutdown ? 32u : 0u);
        if (logShutdown) {
            EXPECT_NE(passes.front().Message.find("[PASS]Shutdown TCvLocalMessage ("), std::string::npos);
            EXPECT_NE(passes.back().Message.find("[PASS]TCvR3300Mgr ("), std::string::npos);
            EXPECT_EQ(Count("[PASS]FScheduleMemoryCheck (00:00:00."), 1u) << "a schedule never made passes";
            EXPECT_EQ(Count("[PASS]TServerExportManager ("), 1u) << "the export publisher is joined";
        }
        const auto entries = OSLogEntries();
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[entries.size() - 2].Text, "[TCvVeltoServerMgr.Start]Server Started: Version " + version);
        EXPECT_EQ(entries.back().Text, "Sever stop process. Version:" + version);
        EXPECT_FALSE(SchedulerStarted());
        // A stopped manager stops again without a word.
        TLogCapture::Clear();
        EXPECT_TRUE(manager.Stop());
        EXPECT_TRUE(TLogCapture::Lines().empty());
    }
}

// A step that fails half-way: whatever had started is stopped (no thread of
// it is left), the services do not count as running, and the stop that the
// failed start runs says so.
TEST_F(ServerMgr, APrimaryServiceFailingHalfWayLeavesNothingRunning)
{
    Load("[AUTO CLEAR]\nENABLED=Yes\n[DISK SPACE]\nDISK_SPACE_ENABLED=Yes\n");
    // The log writer names its thread once it runs.
    ASSERT_TRUE(WaitFor([] { return ThreadNames().contains("KrLoggingThread"); }));
    const auto before = ThreadNames();
    for (const int failingStep : {6, 14, 19}) {
        SCOPED_TRACE("failing step " + std::to_string(failingStep));
        TLogCapture::Clear();
        TVeltoServerMgrOptions options = Options();
        options.BeforePrimaryServicesStep = [failingStep](int step) {
            if (step == failingStep)
                throw std::runtime_error("step " + std::to_string(step) + " refused");
        };
        TCvVeltoServerMgr &manager = Make(std::move(options));
        EXPECT_THROW(manager.Start(), std::runtime_error);
        EXPECT_FALSE(manager.Started());
        EXPECT_FALSE(manager.ServicesRunning());
        EXPECT_EQ(Count("---[TCvVeltoServerMgr.Start.StartPrimaryServices]Exception occurred during start: Version " +
                        VeltoServerVersion() + ". Exception:step " + std::to_string(failingStep) + " refused"),
                  1u);
        EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop]Primary services are not running"), 1u);
        EXPECT_EQ(Count(StopFail), 0u);
        EXPECT_FALSE(SchedulerStarted());
        EXPECT_FALSE(DBAccessInitialized());
        EXPECT_EQ(ThreadNames(), before);
        FManager.reset();
    }
}

// The start's own failures: the texts of the log and of the operating
// system's log, and nothing left open.
TEST_F(ServerMgr, AStartThatCannotReachItsDatabaseFails)
{
    Load();
    struct TCase {
        std::string Database;
        std::string Message; // what the error message contains
    };
    const std::vector<TCase> cases = {
        {"/var/lib/velto/tests/no-server.fdb", "Invalid database path."},
        {"localhost:/var/lib/velto/tests/absent-" + std::to_string(::getpid()) + ".fdb", "absent-"},
        {"localhost/1:/var/lib/velto/tests/unreachable.fdb", ""},
    };
    const std::string prefix =
        "[TCvVeltoServerMgr.Start]Exception occurred during start: Version " + VeltoServerVersion() + ". Exception=";
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Database);
        TLogCapture::Clear();
        {
            std::lock_guard guard(FOSLogLock);
            FOSLog.clear();
        }
        FParams.Server.Database = c.Database;
        TCvVeltoServerMgr &manager = Make(Options());
        std::string message;
        try {
            manager.Start();
            ADD_FAILURE() << "started";
        } catch (const std::exception &e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        EXPECT_EQ(Count(prefix + message), 1u);
        const auto entries = OSLogEntries();
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[0].Text, prefix + message);
        EXPECT_TRUE(entries[0].IsError);
        EXPECT_EQ(entries[1].Text, "Sever stop process. Version:" + VeltoServerVersion());
        EXPECT_FALSE(manager.Started());
        EXPECT_FALSE(DBAccessInitialized());
        EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop]Server Stopped"), 1u);
        FManager.reset();
    }
}

// Without its credentials store the server does not start, and makes none
// with built-in credentials.
TEST_F(ServerMgr, AStartWithoutItsCredentialsStoreFails)
{
    Load();
    fs::remove(FCredentials);
    TCvVeltoServerMgr &manager = Make(Options());
    EXPECT_EQ(ErrorOf([&] { manager.Start(); }),
              "Exception: The credentials store " + FCredentials +
                  " does not exist: store the database credentials with \"VeltoSetup store-database-credentials\"");
    EXPECT_FALSE(fs::exists(FCredentials));
    EXPECT_FALSE(DBAccessInitialized());
}

// A new database and a store without GLOBAL's password: the seeding's error
// ends the start and no level or user is stored.
TEST_F(ServerMgr, ANewDatabaseWithoutTheGlobalPasswordIsNotSeeded)
{
    Load("", false);
    TCvVeltoServerMgr &manager = Make(Options());
    std::string message;
    try {
        manager.Start();
    } catch (const EInitialiseSecuritySettings &e) {
        message = e.Message();
    }
    EXPECT_NE(message.find("store-global-password"), std::string::npos) << message;
    EXPECT_EQ(Count("Exception=" + message), 1u);
    FManager.reset();

    InitializeDBAccess(FDatabase.Params().Database, FDatabase.Params().User, FDatabase.Params().Password, 1, 10,
                       PersistedClasses());
    {
        TKroItemAccessLock access;
        const TServerServices services(FParams);
        TVeltoServerEngine engine(services);
        TCvUsers users;
        engine.Users().GetUsers(users);
        TAccessLevels levels;
        engine.Users().GetAccessLevels(levels);
        EXPECT_EQ(users.Count(), 0);
        EXPECT_EQ(levels.Count(), 0);
    }
    FinalizeDBAccess();
}

// Server-activity records: a "START" sets the first time, any other the
// last.
int Activities(bool starts)
{
    TVeltoServerOODB oodb;
    oodb.StartTransaction();
    const TVariant count = oodb.ExecSQLAggregate(aCount, &TServerActivity::StaticClass(), "ServerActivityID",
                                                 starts ? "WHERE FirstTime > LastTime" : "WHERE LastTime > FirstTime");
    oodb.CommitAndEnd();
    return static_cast<int>(count.AsInteger());
}

class LaptopMode : public ServerMgr {
protected:
    void StartLaptop(TVeltoServerMgrOptions options)
    {
        Load("LAPTOP_MODE=Yes\n");
        FParams.Log.LogShutdown = true;
        ASSERT_TRUE(Make(std::move(options)).Start());
        ASSERT_EQ(Count("[TCvVeltoServerMgr.Start]Laptop Mode Enabled"), 1u);
    }
    // The shutdown thread looks at the clock every 50 ms: a few of its
    // rounds pass before a test looks for what it did not do.
    static void LetTheShutdownThreadLook() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

    TFakeClock FClock{EncodeDateTime(2026, 5, 4, 10, 0, 0, 0)};
};

// The primary services go 30 s after the last connection (one stop), a
// connection at 29 s keeps them, a notification connection after the stop
// brings them back with a new "START", and its leaving counts as the last.
TEST_F(LaptopMode, ServicesFollowTheConnections)
{
    StartLaptop(Options());
    TCvVeltoServerMgr &manager = *FManager;
    EXPECT_EQ(Activities(true), 1);

    auto client = Connect();
    Disconnect(client);
    ASSERT_TRUE(manager.LaptopShutdownPending());
    FClock.Advance(std::chrono::seconds(29));
    LetTheShutdownThreadLook();
    EXPECT_TRUE(manager.ServicesRunning());
    client = Connect();
    EXPECT_FALSE(manager.LaptopShutdownPending());
    FClock.Advance(std::chrono::seconds(5));
    LetTheShutdownThreadLook();
    EXPECT_TRUE(manager.ServicesRunning());
    EXPECT_EQ(Count("Completed stop process"), 0u);

    Disconnect(client);
    FClock.Advance(std::chrono::seconds(30));
    ASSERT_TRUE(WaitFor([&] { return !manager.ServicesRunning(); }, Limit));
    EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop.StopPrimaryServices]Completed stop process"), 1u);
    EXPECT_EQ(Count("---[TCvVeltoServerMgr.Stop.StopPrimaryServices]Stop primary services"), 1u);

    auto notifications = Connect(true);
    EXPECT_TRUE(manager.ServicesRunning());
    EXPECT_EQ(Activities(true), 2);
    EXPECT_EQ(Activities(false), 1);
    EXPECT_EQ(Count("[TCvVeltoServerMgr]First client connect"), 3u);
    Disconnect(notifications);
    EXPECT_TRUE(manager.LaptopShutdownPending());
    FClock.Advance(std::chrono::seconds(30));
    ASSERT_TRUE(WaitFor([&] { return !manager.ServicesRunning(); }, Limit));
    EXPECT_EQ(Activities(false), 2);

    ASSERT_TRUE(manager.Stop());
    EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop]Primary services are not running"), 1u);
    EXPECT_EQ(Count(StopFail), 0u);
    // The shutdown thread and the connections' threads store their activity.
    EXPECT_EQ(Count("Exception is SaveServerActivity"), 0u);
}

// A connection that arrives once the shutdown thread has decided, before it
// takes the laptop lock, keeps the services running.
TEST_F(LaptopMode, AConnectionWhileTheShutdownFiresKeepsTheServices)
{
    std::unique_ptr<TCvClientConnection> late;
    std::atomic<bool> connected{false};
    TVeltoServerMgrOptions options = Options();
    options.BeforeLaptopShutdown = [&] {
        if (!connected.exchange(true))
            late = Connect();
    };
    StartLaptop(std::move(options));
    TCvVeltoServerMgr &manager = *FManager;
    auto client = Connect();
    Disconnect(client);
    FClock.Advance(std::chrono::seconds(31));
    ASSERT_TRUE(WaitFor([&] { return connected.load() && !manager.LaptopShutdownPending(); }, Limit));

    // The stop joins the shutdown thread first: what it did is done then.
    ASSERT_TRUE(manager.Stop());
    EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop]StopPrimaryServices..."), 1u);
    EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop.StopPrimaryServices]Completed stop process"), 1u);
    late.reset();
}

// A restart that fails leaves the services stopped, and the next connection
// starts them.
TEST_F(LaptopMode, AFailedRestartIsTriedAgainByTheNextConnection)
{
    std::atomic<bool> refuse{false};
    TVeltoServerMgrOptions options = Options();
    options.BeforePrimaryServicesStep = [&](int step) {
        // After the administrator is made.
        if (refuse && step == 19)
            throw std::runtime_error("activity refused");
    };
    StartLaptop(std::move(options));
    TCvVeltoServerMgr &manager = *FManager;
    auto client = Connect();
    Disconnect(client);
    FClock.Advance(std::chrono::seconds(30));
    ASSERT_TRUE(WaitFor([&] { return !manager.ServicesRunning(); }, Limit));

    refuse = true;
    client = Connect();
    EXPECT_FALSE(manager.ServicesRunning());
    EXPECT_EQ(Count("Exception:activity refused"), 1u);
    Disconnect(client);
    refuse = false;
    client = Connect();
    EXPECT_TRUE(manager.ServicesRunning());
    Disconnect(client);
    ASSERT_TRUE(manager.Stop());
}

} // namespace

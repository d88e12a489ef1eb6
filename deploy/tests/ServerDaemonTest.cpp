#include "KroShare/uIniFile.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "model/uModelClasses.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "protocol/tests/SecurityRecordKeys.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "server/uCvVeltoServerMgr.h"
#include "testing/uDatabaseColumn.h"
#include "testing/uSchemaTables.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <mutex>
#include <ostream>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr auto Limit = std::chrono::seconds(30);

// A client of the daemon logged in over TLS-SRP.
std::unique_ptr<TCvClientConnection> LogIn(const TServerDaemon &daemon, const std::string &user,
                                           const std::string &password, bool notification = false)
{
    const std::string hash = GetPasswordHash(UpperCase(user), password);
    auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, user, hash);
    transport->Connect("127.0.0.1", daemon.Port(), Limit);
    auto client = std::make_unique<TCvClientConnection>(std::move(transport));
    client->SetReadTimeout(Limit);
    client->Login({user, hash, notification, false, {}});
    return client;
}

// The names of the notifications a connection receives until it ends.
class TNotificationReader {
public:
    explicit TNotificationReader(std::unique_ptr<TCvClientConnection> connection)
        : FConnection(std::move(connection)), FThread([this] {
              try {
                  FConnection->ReadNotifications([this](const TCvNotification &notification) {
                      const std::lock_guard guard(FLock);
                      FNames.push_back(notification.Name);
                  });
              } catch (const std::exception &) {
                  // The server ended the connection at its stop.
              }
          })
    {
    }
    ~TNotificationReader()
    {
        FConnection->Abort();
    }
    std::vector<std::string> Names()
    {
        const std::lock_guard guard(FLock);
        return FNames;
    }

private:
    std::unique_ptr<TCvClientConnection> FConnection;
    std::mutex FLock;
    std::vector<std::string> FNames;
    std::jthread FThread;
};

int Occurrences(const std::string &text, const std::string &part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The rows of the class's table.
int Rows(const TScratchDatabase &database, const std::string &className)
{
    for (const TSchemaTable &table : SchemaTables)
        if (className == table.ClassName)
            return std::stoi(
                DatabaseColumn(database, "select count(*) from C_" + std::to_string(table.Number)).at(0));
    ADD_FAILURE() << className << " has no table";
    return -1;
}

// Whether a thread of the process bears the name (as the kernel keeps it,
// cut to 15 bytes).
bool HasThread(pid_t pid, const std::string &name)
{
    std::error_code error;
    for (const fs::directory_entry &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        if (ReadWholeFile(task.path() / "comm") == name + "\n")
            return true;
    return false;
}

// The labels of the stop's [PASS] lines, in their order.
std::vector<std::string> PassedStopSteps(const std::string &log)
{
    const std::string mark = "---[TCvVeltoServerMgr.Stop.StopPrimaryServices][PASS]";
    std::vector<std::string> labels;
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const std::size_t start = at + mark.size();
        const std::string line = log.substr(start, log.find('\n', start) - start);
        labels.push_back(line.substr(0, line.rfind(" (")));
    }
    return labels;
}

// Every stop step, also of the schedules this configuration never made.
const std::vector<std::string> StopSteps = {
    "Shutdown TCvLocalMessage",
    "Shutdown FAdmin",
    "Shutdown Default Actions",
    "Shutdown CommonQueue, TCvR3300ConnectionMgr, R3300Mgr",
    "TCvJobManager",
    "TDeviceInputControl",
    "TCvR3300NotificationListener;",
    "FCvAddSiteMgr",
    "StopScheduler",
    "FScheduleCheckLimits",
    "FScheduleMemoryCheck",
    "FScheduleCheckConnections",
    "FScheduleGetEvents",
    "FScheduleMonitorTimeSync",
    "FScheduleHeartbeat",
    "FScheduleDownloadMemories",
    "FScheduleReadingStatus",
    "FScheduleTransactionCount",
    "FScheduleLogClean",
    "FScheduleDiskSpace",
    "CommonQueue",
    "TCvAlarmMgr",
    "TServerReportManager",
    "TServerExportManager",
    "TServerImportManager",
    "TCvR3300ConnectionMgr",
    "TCvR3302ConnectionMgr",
    "TR3302WebConnectionManager",
    "TCvMonitorSearchMgr",
    "RealTimeCache",
    "TCommStatMgr",
    "TCvR3300Mgr",
};

// The calls a running server answers from its job manager, its
// communication statistics and its live switches.
void AskTheRunningServer(TCvClientConnection &client)
{
    int count = -1;
    client.Call(
        "RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS", [](TCvParamWIndyCompression &w) { w.AddInteger(1); },
        [&](TCvParamRIndyCompression &r) { count = r.GetInteger(); });
    EXPECT_EQ(count, 0) << "no job of controller 1 is queued";
    bool answered = false;
    client.Call(
        "RPC_SITECONNSTATS_ALL", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &) { answered = true; });
    EXPECT_TRUE(answered);
    bool set = false;
    client.Call(
        "RPC_SETLOGGINGFLAG",
        [](TCvParamWIndyCompression &w) {
            w.AddParam("log_socket");
            w.AddBoolean(true);
        },
        [&](TCvParamRIndyCompression &r) { set = r.GetBoolean(); });
    EXPECT_TRUE(set);
}

struct TStopCase {
    const char *Name;
    int Signal;
    bool LogShutdown;
};

void PrintTo(const TStopCase &stop, std::ostream *out)
{
    *out << stop.Name;
}

class ServerDaemonStop : public testing::TestWithParam<TStopCase> {};

} // namespace

TEST_P(ServerDaemonStop, StartsAnswersAndStopsInOrderTwice)
{
    const TStopCase &stop = GetParam();
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.Settings = {{"LOG", "LogShutdown", stop.LogShutdown ? "Yes" : "No"}};
    TServerDaemon daemon(database, options);
    const std::string version = VeltoServerVersion();

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        fs::remove(daemon.Home() / "inicheckfile.txt");
        const std::string logBefore = daemon.Log();
        const std::string errorsBefore = daemon.Errors();
        daemon.Start();

        EXPECT_TRUE(fs::exists(daemon.Home() / "inicheckfile.txt"));
        // The log writer writes a moment later.
        const std::string started = "[TCvVeltoServerMgr.Start]Server started: Version " + version + "\r\n";
        EXPECT_TRUE(WaitFor([&] { return daemon.Log().find(started, logBefore.size()) != std::string::npos; }));
        std::string log = daemon.Log().substr(logBefore.size());
        EXPECT_EQ(Occurrences(log, "TLS certificates of R3300 and R3302 controllers are not checked"), 1);
        EXPECT_THAT(daemon.Errors().substr(errorsBefore.size()),
                    HasSubstr("]: [TCvVeltoServerMgr.Start]Server Started: Version " + version + "\n"));

        auto client = LogIn(daemon, "GLOBAL", daemon.GlobalPassword());
        TNotificationReader notifications(LogIn(daemon, "GLOBAL", daemon.GlobalPassword(), true));
        AskTheRunningServer(*client);

        EXPECT_EQ(daemon.Stop(stop.Signal), 0);
        EXPECT_TRUE(WaitFor([&] { return !notifications.Names().empty(); }))
            << "the clients were told before the call server went";
        EXPECT_THAT(notifications.Names(), ::testing::Contains("MLEVENT_SERVERSHUTDOWN"));

        log = daemon.Log().substr(logBefore.size());
        EXPECT_THAT(log, HasSubstr(std::string("[CvMonitorServer]Stop requested by ") +
                                   (stop.Signal == SIGTERM ? "TERM" : "INT") + "\r\n"));
        EXPECT_THAT(log, HasSubstr("[TCvVeltoServerMgr.Stop.StopPrimaryServices]Completed stop process: Version " +
                                   version + "\r\n"));
        EXPECT_THAT(log, HasSubstr("[TCvVeltoServerMgr.Stop]Server Stopped\r\n"));
        // The database connections lasted until the services had stopped.
        EXPECT_THAT(log, Not(HasSubstr("[FAIL]")));
        EXPECT_THAT(log, Not(HasSubstr("connection shutdown")));
        EXPECT_EQ(PassedStopSteps(log), stop.LogShutdown ? StopSteps : std::vector<std::string>());
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerDaemonStop,
                         testing::Values(TStopCase{"SIGTERM, stop steps not logged", SIGTERM, false},
                                         TStopCase{"SIGINT, stop steps logged", SIGINT, true}),
                         [](const auto &info) { return info.param.Signal == SIGTERM ? "Term" : "Int"; });

// What scripts/run does after the build, on a database and base folder of
// the test's own, then the first start of the server on them.
TEST(ServerDaemonFirstRun, PreparesStartsTheSchemaAndLetsGlobalLogIn)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TTempFolder folder;
    const fs::path home = folder / "programs";
    const fs::path key = folder / "machine.key";
    fs::create_directories(home);
    const auto prepare = [&](const std::string &name) {
        const std::string command = "VELTO_HOME='" + home.string() + "' VELTO_MACHINE_KEY='" + key.string() + "' '" +
                                    std::getenv("VELTO_SOURCE_DIR") + "/scripts/prepare-server' '" +
                                    fs::path(VELTO_SETUP_PROGRAM).parent_path().string() + "' 'localhost:" +
                                    database.FilePath().string() + "' >'" + folder.File(name) + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(folder / name);
        return ReadWholeFile(folder / name);
    };
    const std::string first = prepare("first");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(first, found,
                                  std::regex("First administrator login of a new database: user GLOBAL, password "
                                             "([A-Za-z0-9]{24})\n")))
        << first;
    const std::string password = found[1];
    // The report programs' settings and logo lie beside the programs, the
    // settings naming the server's database; once placed they are the
    // administrator's.
    const std::string source = std::getenv("VELTO_SOURCE_DIR");
    std::string shipped = ReadWholeFile(source + "/deploy/reports.ini");
    const std::string shippedDatabase = "\nDatabase=localhost:/var/lib/velto/velto.fdb\n";
    ASSERT_NE(shipped.find(shippedDatabase), std::string::npos);
    shipped.replace(shipped.find(shippedDatabase), shippedDatabase.size(),
                    "\nDatabase=localhost:" + database.FilePath().string() + "\n");
    EXPECT_EQ(ReadWholeFile(home / "reports.ini"), shipped);
    EXPECT_EQ(ReadWholeFile(home / "CorvaneLogo.bmp"), ReadWholeFile(source + "/deploy/CorvaneLogo.bmp"));
    // The import service's shipped settings, which leave the import folder
    // to the server's, placed once in the same way.
    EXPECT_EQ(ReadWholeFile(home / "Importer.ini"), ReadWholeFile(source + "/deploy/Importer.ini"));
    // So are the export service's, which leave its exports' folders to the
    // server's.
    EXPECT_EQ(ReadWholeFile(home / "Exporter.ini"), ReadWholeFile(source + "/deploy/Exporter.ini"));
    WriteWholeFile(home / "reports.ini", "[Main]\nUseUnicode=TRUE\n");
    WriteWholeFile(home / "Importer.ini", "[Main]\nThreads=2\n");
    WriteWholeFile(home / "Exporter.ini", "[Main]\nMaxThreads=2\n");
    const std::string second = prepare("second");
    EXPECT_EQ(ReadWholeFile(home / "reports.ini"), "[Main]\nUseUnicode=TRUE\n");
    EXPECT_EQ(ReadWholeFile(home / "Importer.ini"), "[Main]\nThreads=2\n");
    EXPECT_EQ(ReadWholeFile(home / "Exporter.ini"), "[Main]\nMaxThreads=2\n");
    EXPECT_THAT(second, Not(HasSubstr("password"))) << "the password is shown once";
    EXPECT_THAT(second, HasSubstr("Database localhost:" + database.FilePath().string() + " exists"));

    TServerDaemon::TOptions options;
    options.Home = home;
    options.MachineKey = key;
    options.StoreCredentials = false;
    TServerDaemon daemon(database, options);
    daemon.Start();
    LogIn(daemon, "GLOBAL", password);
    EXPECT_EQ(daemon.Stop(), 0);

    // The whole schema with its pinned numbers, the indexes of the shipped
    // profile, and the seeding.
    std::vector<std::string> expected;
    for (const TSchemaTable &table : SchemaTables)
        expected.push_back(std::string(table.ClassName) + " C_" + std::to_string(table.Number));
    EXPECT_EQ(DatabaseColumn(database, "select CLASSNAME || ' ' || ENTITY from META_ order by CLASSIDX"), expected);
    const std::vector<std::string> indexes = DatabaseColumn(
        database, "select RDB$INDEX_NAME from RDB$INDICES where RDB$INDEX_NAME starting with 'IDX_C'");
    EXPECT_THAT(indexes, ::testing::Contains("IDX_C_9_C_9_F3"));
    EXPECT_GE(indexes.size(), 25u);
    EXPECT_FALSE(TIniFile((home / "IndexScript.INI").string()).ReadBool("Main.INFO", "REINDEX", true));
    EXPECT_EQ(Rows(database, "TAccessLevel"), 3);
    EXPECT_EQ(Rows(database, "TVeltoAction"), 54);
    EXPECT_GT(Rows(database, "TVeltoActionSetting"), 0);
    EXPECT_EQ(Rows(database, "TCvUser"), 1);
    EXPECT_GT(Rows(database, "TCvEventType"), 0);
    EXPECT_GT(Rows(database, "TBatteryType"), 0);

    // Beyond its one showing, the password is in no settings file, log or
    // output: only in the credentials store, protected.
    std::string written = second + daemon.Output() + daemon.Errors();
    for (const auto &entry : fs::recursive_directory_iterator(home))
        if (entry.is_regular_file())
            written += ReadWholeFile(entry.path());
    EXPECT_EQ(written.find(password), std::string::npos);
}

namespace {

struct TFailureCase {
    const char *Name;
    std::vector<TServerDaemon::TSetting> Settings;
    std::string GlobalPassword;
    // In the operating-system log (echoed on standard error) and the log.
    std::vector<std::string> OSLog;
    std::vector<std::string> Log;
    // Done to the settings file once written, e.g. cutting it short.
    std::function<void(const fs::path &)> Damage = {};
};

// The settings file as a crash or a full disk may leave it.
void CutBefore(const fs::path &file, const std::string &text)
{
    const std::string content = ReadWholeFile(file);
    fs::resize_file(file, content.find(text));
}

void PrintTo(const TFailureCase &failure, std::ostream *out)
{
    *out << failure.Name;
}

const std::string Version = VeltoServerVersion();

const TFailureCase FailureCases[] = {
    {
        .Name = "UnreadableBoolean",
        .Settings = {{"LOG", "LogDebug", "Maybe"}},
        .GlobalPassword = "Gl0bal-Test-Pa55word",
        .OSLog = {"Error in reading  CvMonitorServer.ini file."},
        .Log = {},
    },
    {
        .Name = "GarbageAfterTheDatabase",
        .Settings = {},
        .GlobalPassword = "Gl0bal-Test-Pa55word",
        .OSLog = {"Error in reading  CvMonitorServer.ini file.",
                  "CvMonitorServer.ini line 6 (and 1 more): control characters such as NUL bytes; the file is "
                  "damaged"},
        .Log = {},
        .Damage =
            [](const fs::path &file) {
                WriteWholeFile(file, ReadWholeFile(file) + "\x89PNG\r\n\x1A\n" + std::string(600, '\0'));
            },
    },
    {
        .Name = "CutBeforeTheDatabase",
        .Settings = {},
        .GlobalPassword = "Gl0bal-Test-Pa55word",
        .OSLog = {"Error in reading  CvMonitorServer.ini file.",
                  "CvMonitorServer.ini ends within its last line; the file is cut short"},
        .Log = {},
        .Damage = [](const fs::path &file) { CutBefore(file, "BASE="); },
    },
    {
        .Name = "EmptySettingsFile",
        .Settings = {},
        .GlobalPassword = "Gl0bal-Test-Pa55word",
        .OSLog = {"Error in reading  CvMonitorServer.ini file.", "CvMonitorServer.ini is empty: it holds no section"},
        .Log = {},
        .Damage = [](const fs::path &file) { fs::resize_file(file, 0); },
    },
    {
        .Name = "UnreachableDatabase",
        .Settings = {{"SERVER", "DATABASE", "/var/lib/velto/tests/no-such-database.fdb"}},
        .GlobalPassword = "Gl0bal-Test-Pa55word",
        .OSLog = {"[TCvVeltoServerMgr.Start]Exception occurred during start: Version " + Version + ". Exception=",
                  "Service start exception. "},
        .Log = {"[TCvVeltoServerMgr.Start]Exception occurred during start: Version " + Version + ". Exception="},
    },
    {
        .Name = "NoGlobalPassword",
        .Settings = {},
        .GlobalPassword = "",
        .OSLog = {"Service start exception. The password of the user GLOBAL (slot 2 of the credentials store "},
        .Log = {"is not set, and a new database needs it: store it with \"VeltoSetup store-global-password\""},
    },
};

class ServerDaemonFailure : public testing::TestWithParam<TFailureCase> {};

} // namespace

TEST_P(ServerDaemonFailure, EndsTheProgramWithTheReason)
{
    const TFailureCase &failure = GetParam();
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.Settings = failure.Settings;
    options.GlobalPassword = failure.GlobalPassword;
    TServerDaemon daemon(database, options);
    if (failure.Damage)
        failure.Damage(daemon.SettingsFile());
    daemon.Spawn();
    const std::optional<int> code = daemon.WaitForExit(150s);
    ASSERT_TRUE(code.has_value()) << "the program must end by itself";
    EXPECT_EQ(*code, 1);
    for (const std::string &entry : failure.OSLog)
        EXPECT_THAT(daemon.Errors(), HasSubstr("]: " + entry)) << entry;
    for (const std::string &line : failure.Log)
        EXPECT_THAT(daemon.Log(), HasSubstr(line)) << line;
    EXPECT_THAT(daemon.Log(), Not(HasSubstr("Server started")));
    // A new database that could not be seeded holds no level and no user.
    if (failure.GlobalPassword.empty()) {
        EXPECT_EQ(Rows(database, "TAccessLevel"), 0);
        EXPECT_EQ(Rows(database, "TCvUser"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ServerDaemonFailure, testing::ValuesIn(FailureCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// "-debug" in any letter case gives a new database one more built-in
// battery model.
TEST(ServerDaemonCommandLine, DebugAddsOneBatteryModel)
{
    const auto batteryModels = [](const std::vector<std::string> &arguments) {
        TScratchDatabase database(TScratchDatabase::TKind::Server);
        TServerDaemon::TOptions options;
        options.Arguments = arguments;
        TServerDaemon daemon(database, options);
        daemon.Start();
        EXPECT_EQ(daemon.Stop(), 0);
        return Rows(database, "TBatteryType");
    };
    const int plain = batteryModels({});
    EXPECT_EQ(batteryModels({"-Debug"}), plain + 1);
}

// A stop requested while the server is still starting (systemd stopping a
// long first start) is kept: the start completes, then the stop runs in
// order and the program ends with 0.
TEST(ServerDaemonStopWhileStarting, StartCompletesThenStops)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon daemon(database);
    daemon.Spawn();
    // The new database's schema takes seconds to build.
    ASSERT_TRUE(WaitFor([&] { return daemon.Log().find("Creating database access pool,") != std::string::npos; },
                        60s));
    if (daemon.Log().find("Server started") != std::string::npos)
        GTEST_SKIP() << "the start was done before the test could interrupt it";
    ASSERT_TRUE(daemon.Running());
    EXPECT_EQ(daemon.Stop(SIGTERM), 0);

    const std::string log = daemon.Log();
    const std::size_t started = log.find("[TCvVeltoServerMgr.Start]Server started: Version ");
    const std::size_t requested = log.find("[CvMonitorServer]Stop requested by TERM");
    ASSERT_NE(started, std::string::npos);
    EXPECT_GT(requested, started);
    EXPECT_THAT(log.substr(requested), HasSubstr("[TCvVeltoServerMgr.Stop]Server Stopped\r\n"));
    EXPECT_THAT(log, Not(HasSubstr("[FAIL]")));
    EXPECT_THAT(log, Not(HasSubstr("connection shutdown")));
}

// With alarm polling off the alarm manager is made by its first user, here
// a client asking for the event cache. The stop ends its monitor thread
// with the rest: a thread left running would still hold its database access
// when the stop frees the access pool (which logs it as not freed), and its
// next pass, or its end among the program's statics, would use freed memory.
TEST(ServerDaemonStopAlarmMgrMadeOnFirstUse, ItsThreadsEndWithTheStopAndTheProgramEndsCleanly)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.Settings = {{"AUTO CLEAR", "ENABLED", "No"}};
    TServerDaemon daemon(database, options);
    daemon.Start();
    const std::string monitor = "AlarmMgrMonitor";
    EXPECT_FALSE(HasThread(daemon.Pid(), monitor)) << "the start made no alarm manager";
    {
        auto client = LogIn(daemon, "GLOBAL", daemon.GlobalPassword());
        bool acknowledged = false;
        client->Call(
            "RPC_REQUEST_EVENT_CACHE", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
            [&](TCvParamRIndyCompression &r) { acknowledged = r.GetBoolean(); });
        EXPECT_TRUE(acknowledged);
    }
    ASSERT_TRUE(WaitFor([&] { return HasThread(daemon.Pid(), monitor); })) << "the call made the alarm manager";

    EXPECT_EQ(daemon.Stop(), 0);
    const std::string errors = daemon.Errors();
    for (const char *report : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
        EXPECT_THAT(errors, Not(HasSubstr(report)));
    const std::string log = daemon.Log();
    EXPECT_THAT(log, HasSubstr("[TCvVeltoServerMgr.Stop]Server Stopped\r\n"));
    const std::size_t notFreed = log.find("ItemAccess not freed");
    EXPECT_EQ(notFreed, std::string::npos) << log.substr(notFreed, log.find('\r', notFreed) - notFreed);
    EXPECT_THAT(log, Not(HasSubstr("[FAIL]")));
}

// The operating-system log entries are echoed on standard error unless that
// is the journal already, which holds them once.
TEST(ServerDaemonOSLog, EchoedUnlessStandardErrorIsTheJournal)
{
    using TJournal = TServerDaemon::TOptions::TJournal;
    const struct {
        const char *Case;
        TJournal Journal;
        bool Echoed;
    } cases[] = {
        {"no journal", TJournal::None, true},
        {"standard error is the journal", TJournal::StandardError, false},
        {"journal inherited, standard error redirected", TJournal::Other, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TScratchDatabase database(TScratchDatabase::TKind::Server);
        TServerDaemon::TOptions options;
        options.Settings = {{"LOG", "LogDebug", "Maybe"}};
        options.Journal = c.Journal;
        TServerDaemon daemon(database, options);
        daemon.Spawn();
        ASSERT_EQ(daemon.WaitForExit(60s), std::optional<int>(1));
        EXPECT_EQ(daemon.Errors().find("]: Error in reading  CvMonitorServer.ini file.") != std::string::npos,
                  c.Echoed)
            << daemon.Errors();
    }
}

namespace {

// The error text of the RPC_SETPASSWORD reply; empty when it stored the hash.
std::string SetPasswordError(TCvClientConnection &client, int record, const std::string &hash)
{
    try {
        bool stored = false;
        client.Call(
            "RPC_SETPASSWORD",
            [&](TCvParamWIndyCompression &w) {
                w.AddInteger(record);
                w.AddParam(hash);
            },
            [&](TCvParamRIndyCompression &r) { stored = r.GetBoolean(); });
        return stored ? "" : "no error, but not stored";
    } catch (const ERPCServerException &e) {
        return e.what();
    }
}

} // namespace

// The running program holds the call policy: a Guest may not set another
// user's password, which stays as it was, and the Guest's connection goes on.
TEST(ServerDaemonCallPolicy, AGuestIsRefusedAnotherUsersPasswordAndItsConnectionGoesOn)
{
    // The replies carry records.
    RegisterModelClasses();
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon daemon(database);
    daemon.Start();

    // The administrator adds a Guest and gives it a password.
    auto global = LogIn(daemon, "GLOBAL", daemon.GlobalPassword());
    const int guestLevel = AccessLevelKey(*global, "Guest");
    ASSERT_GT(guestLevel, 0);
    auto visitor = TCvUser::Create();
    visitor->SetUserName("VISITOR");
    visitor->SetAccessLevel(guestLevel);
    visitor->EndUpdate();
    bool saved = false;
    global->Call(
        "RPC_SAVEUSER", [&](TCvParamWIndyCompression &w) { w.AddItem(visitor.get()); },
        [&](TCvParamRIndyCompression &r) { saved = r.GetBoolean(); });
    ASSERT_TRUE(saved);
    const int visitorRecord = PasswordRecordOf(*global, "VISITOR");
    ASSERT_GT(visitorRecord, 0);
    ASSERT_EQ(SetPasswordError(*global, visitorRecord, GetPasswordHash("VISITOR", "V1sitor-pw")), "");
    const int globalRecord = PasswordRecordOf(*global, "GLOBAL");
    ASSERT_GT(globalRecord, 0);
    ASSERT_NE(globalRecord, visitorRecord);

    auto guest = LogIn(daemon, "VISITOR", "V1sitor-pw");
    EXPECT_EQ(SetPasswordError(*guest, globalRecord, GetPasswordHash("GLOBAL", "T4ken-over")),
              "Access denied: RPC_SETPASSWORD");
    // The same connection is answered next.
    EXPECT_EQ(PasswordRecordOf(*guest, "GLOBAL"), globalRecord);
    // GLOBAL logs in with its password as before, not with the Guest's.
    EXPECT_NO_THROW(LogIn(daemon, "GLOBAL", daemon.GlobalPassword()));
    EXPECT_ANY_THROW(LogIn(daemon, "GLOBAL", "T4ken-over"));

    guest.reset();
    global.reset();
    EXPECT_EQ(daemon.Stop(), 0);
}

// Between a stop and the next start another program (here a bare listener)
// may take the port: the start moves to a free one, and the clients reach
// this program, not the other.
TEST(ServerDaemonRestart, APortTakenMeanwhileMovesTheProgramElsewhere)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon daemon(database);
    daemon.Start();
    EXPECT_EQ(daemon.Stop(), 0);

    const int taken = daemon.Port();
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(other, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(taken));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(other, 4), 0);

    daemon.Start();
    EXPECT_NE(daemon.Port(), taken);
    EXPECT_NO_THROW(LogIn(daemon, "GLOBAL", daemon.GlobalPassword()));
    ::close(other);
    EXPECT_EQ(daemon.Stop(), 0);
}

/*
 * Runs the battery type, site log, server information, diagnostics and statistics calls of
 * TCvServerModule against a running server. The suite setup stores a failure type and old
 * statistics for two controllers, then reads the server's version over a connection of its own.
 * That version is the yardstick: after each table row the same request must give the same text, or
 * the row left the connection out of step. Rows of the large table pass keys and counts to later
 * rows through captured locals, so their order matters. Two shorter tests use a worker thread's
 * connection and a guest's login.
 */
#include "client/testkit/CallSideLogin.h"

#include "KroShare/uFileInformation.h"
#include "KroShare/uKroClock.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace fs = std::filesystem;

namespace {

// When the stored statistics were last reset: long before any test runs.
constexpr double OldReset = 43831.0; // 2020-01-01
constexpr double LogTime = 46100.5;

// The message of the exception of the class the call raises.
template <class E>
std::string RaisedMessage(const std::function<void()> &call)
{
    // Catches the named class and classes derived from it. Any other exception leaves the function
    // and fails the test, and a call that raises nothing gives a text that matches no expected
    // message.
    try {
        call();
    } catch (const E &e) {
        return e.Message();
    }
    return "nothing raised";
}

// The caller names the record class and the list type is deduced. The cast is not checked at run
// time, so the class must be the one the list really holds. The pointers belong to the list and
// end with it.
template <class TRecord, class TList>
std::vector<const TRecord *> Rows(const TList &list)
{
    std::vector<const TRecord *> rows;
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(static_cast<const TRecord *>(list.GetItem(i)));
    return rows;
}

// The stubs of the battery types, site logs and the server's information
// and diagnostics against the running program, as Admin.
class ServerModuleServer : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &world) {
            FFailureType = Stored<TFailureType>([](TFailureType &type) {
                type.SetFailureName("Swollen case");
                type.SetLogType(ftcMonoblock);
            });
            // Each controller's statistics use the controller's own key as their key. Both start
            // with the same old reset time, so a reset shows as a later one.
            for (const int r3300 : {world.R3300(), world.R3302()})
                Stored<TSiteCommStats>([&](TSiteCommStats &stats) {
                    stats.SetSiteCommStatsID(r3300);
                    stats.SetR3300ID(r3300);
                    stats.SetCountModbusError(4);
                    stats.SetLastReset(TDateTime(OldReset));
                });
            // The table name is looked up from the class under the item access lock, which is held
            // to the end of the callback. GetTableCount takes a table name, not a class name.
            TKroItemAccessLock access;
            FSiteLogTable = access->ClassNameToTable(&TSiteLog::StaticClass());
        });
        // Has to follow the base setup, because it asks the running server.
        FVersion = BareVersion();
    }

    // A new login and module for each test. Unlike the statics, the module belongs to the fixture
    // object and so is gone before the suite is torn down.
    void SetUp() override { FModule = std::make_unique<TCvServerModule>(LogInCallSide(World(), World().Admin())); }

    // Sends the raw request without the stub, which gives the GetServerVersion row a value to
    // compare with that the stub had no part in.
    static std::string BareVersion()
    {
        std::string version;
        World().LogIn(World().Admin())->Call("RPC_SERVERVERSION", {}, [&](auto &r) { version = r.GetParam(); });
        return version;
    }

    // The call that must be answered after each stub: a value the stub read
    // too many or too few puts the connection out of step and fails it.
    static void ExpectInStep(ICvRemoteProcClient &connection)
    {
        // Compares with the known version instead of just looking for some text, so a string left
        // over from the reply before is caught too. It takes a connection, not a module, so that
        // the worker thread's own connection can be checked as well.
        std::string version;
        connection.Call("RPC_SERVERVERSION", {}, [&](TCvParamRIndyCompression &r) { version = r.GetParam(); });
        EXPECT_EQ(version, FVersion);
    }

    struct TRow {
        std::string Stub;
        std::function<void(TCvServerModule &)> Run;
    };

    // Exceptions are not caught here: one ends the whole table, and the rows after it, which may
    // need its results, do not run. A failed ASSERT leaves just its own row.
    void RunRows(const std::vector<TRow> &rows)
    {
        for (const TRow &row : rows) {
            SCOPED_TRACE(row.Stub);
            row.Run(*FModule);
            ExpectInStep(FModule->Connection());
        }
    }

    // The statistics of the controller GetSiteStats lists, after the sentinel
    // that shows the list is appended to.
    static const TSiteCommStats *StatsOf(const TSiteCommStatses &list, int r3300)
    {
        // Compares controller keys, so the blank record in front, whose key is 0, is passed over.
        // Gives nullptr when the controller has no statistics in the list; the rows assert on that
        // before they read through it.
        for (const TSiteCommStats *stats : Rows<TSiteCommStats>(list))
            if (stats->GetR3300ID() == r3300)
                return stats;
        return nullptr;
    }

    static inline int FFailureType = 0;
    static inline std::string FSiteLogTable;
    static inline std::string FVersion;
    std::unique_ptr<TCvServerModule> FModule;
};

// A closed record with no key set. The maker's name and the capacity of 100 are what the
// GetBatteryType row expects to read back.
std::unique_ptr<TBatteryType> NewBatteryType(const std::string &model)
{
    auto type = TBatteryType::Create();
    type->SetManufacturer("Volta");
    type->SetModel(model);
    type->SetCapStd(100.0);
    type->EndUpdate();
    return type;
}

// The key of the stored battery type of the model, or 0.
int BatteryTypeKey(TCvServerModule &module, const std::string &model)
{
    // Reads the full list from the server at each call, so the same helper finds the key after a
    // save and gives 0 after the delete.
    TBatteryTypes types;
    module.GetBatteryTypes(types);
    for (const TBatteryType *type : Rows<TBatteryType>(types))
        if (type->GetModel() == model)
            return type->GetBatteryTypeID();
    return 0;
}

std::unique_ptr<TSiteLog> NewSiteLog(int r3300, const std::string &comment)
{
    auto log = TSiteLog::Create();
    log->SetR3300ID(r3300);
    log->SetTimestamp(TDateTime(LogTime));
    log->SetLogType(ftcGeneral);
    log->SetComment(comment);
    log->EndUpdate();
    return log;
}

TEST_F(ServerModuleServer, EveryStubSendsAndReadsWhatTheServerDoes)
{
    // Stops at once without a version, since each row's check compares with it.
    ASSERT_FALSE(FVersion.empty());
    const int r3300 = World().R3300();
    const int r3302 = World().R3302();
    const fs::path logFile = World().Daemon().Home() / "stub-bytes.log";
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes.push_back(static_cast<char>(c));
    // The byte run twice, 512 bytes, in a file with a .log name below the server's home. The log
    // file rows further down find and read it there.
    WriteWholeFile(logFile, allBytes + allBytes);

    // Filled by one row and used by later ones: the battery type's key, the site log's key and the
    // number of site logs before the save.
    int batteryType = 0, siteLog = 0, siteLogRows = -1;
    // Taken before any row runs, as the lower bound for the server's clock.
    const TDateTime before = Now();
    const std::vector<TRow> rows = {
        {"SaveBatteryType, GetBatteryTypes",
         [&](TCvServerModule &m) {
             m.SaveBatteryType(*NewBatteryType("Stub One"));
             TBatteryTypes types;
             // The blank type in front shows that the call appends. Other battery types may be
             // stored already, so the count is checked as at least two and the new one is found by
             // its model.
             types.Add()->EndUpdate();
             m.GetBatteryTypes(types);
             ASSERT_GE(types.Count(), 2) << "appended after the record already there";
             EXPECT_EQ(static_cast<const TBatteryType *>(types.GetItem(0))->GetModel(), "");
             batteryType = BatteryTypeKey(m, "Stub One");
             EXPECT_GT(batteryType, 0);
         }},
        {"GetBatteryType",
         [&](TCvServerModule &m) {
             // This form fills a record the caller owns and tells by its result whether the key
             // was found.
             auto type = TBatteryType::Create();
             type->EndUpdate();
             ASSERT_TRUE(m.GetBatteryType(batteryType, *type));
             EXPECT_EQ(type->GetBatteryTypeID(), batteryType);
             EXPECT_EQ(type->GetManufacturer(), "Volta");
             EXPECT_EQ(type->GetCapStd(), 100.0);
         }},
        {"GetBatteryType of an unknown key",
         [&](TCvServerModule &m) {
             auto type = NewBatteryType("Untouched");
             // For an unknown key the result is false and the record handed in keeps its contents.
             EXPECT_FALSE(m.GetBatteryType(987654, *type));
             EXPECT_EQ(type->GetModel(), "Untouched");
         }},
        {"DeleteBatteryType",
         [&](TCvServerModule &m) {
             m.DeleteBatteryType(batteryType);
             EXPECT_EQ(BatteryTypeKey(m, "Stub One"), 0);
         }},
        {"GetTableCount before the site log", [&](TCvServerModule &m) { siteLogRows = m.GetTableCount(FSiteLogTable); }},
        {"SaveSiteLog, GetSiteLogs",
         [&](TCvServerModule &m) {
             m.SaveSiteLog(*NewSiteLog(r3302, "written by the stub"));
             TSiteLogs logs;
             logs.Add()->EndUpdate();
             // The window reaches one day to each side of the log's timestamp. One stored log and
             // the blank in front make exactly two, and the log's key is kept for the delete row.
             m.GetSiteLogs(r3302, TDateTime(LogTime - 1), TDateTime(LogTime + 1), logs);
             ASSERT_EQ(logs.Count(), 2) << "the stored log, after the record already there";
             const auto *log = static_cast<const TSiteLog *>(logs.GetItem(1));
             EXPECT_EQ(log->GetComment(), "written by the stub");
             siteLog = log->GetSiteLogID();
             TSiteLogs none;
             m.GetSiteLogs(r3300, TDateTime(LogTime - 1), TDateTime(LogTime + 1), none);
             EXPECT_EQ(none.Count(), 0) << "another controller's logs";
         }},
        {"GetTableCount after the site log",
         [&](TCvServerModule &m) {
             // Compares with the count taken just before the save, so logs that were there earlier
             // do not matter.
             EXPECT_EQ(m.GetTableCount(FSiteLogTable), siteLogRows + 1);
             // The table holds at least the log just saved, so this text used as a query would
             // count one or more. The 0 shows that a name with a clause after it is not taken as a
             // table.
             EXPECT_EQ(m.GetTableCount(FSiteLogTable + " WHERE 1=1"), 0);
         }},
        {"DeleteSiteLog",
         [&](TCvServerModule &m) {
             m.DeleteSiteLog(siteLog);
             TSiteLogs logs;
             m.GetSiteLogs(r3302, TDateTime(LogTime - 1), TDateTime(LogTime + 1), logs);
             EXPECT_EQ(logs.Count(), 0);
         }},
        {"GetFailureTypes",
         [&](TCvServerModule &m) {
             TFailureTypes types;
             types.Add()->EndUpdate();
             m.GetFailureTypes(types);
             const auto rows = Rows<TFailureType>(types);
             ASSERT_GE(rows.size(), 2u);
             EXPECT_EQ(rows[0]->GetFailureName(), "");
             // Looks for the stored type by both key and name at any place, since the list may
             // hold other failure types too.
             EXPECT_TRUE(std::ranges::any_of(rows, [](const TFailureType *type) {
                 return type->GetFailureTypeID() == FFailureType && type->GetFailureName() == "Swollen case";
             }));
         }},
        {"GetServerVersion", [&](TCvServerModule &m) { EXPECT_EQ(m.GetServerVersion(), FVersion); }},
        {"GetServerDateTime",
         [&](TCvServerModule &m) {
             const TDateTime now = m.GetServerDateTime();
             // Times are in days, so 1.0 / 86400 is one second of slack at each end. The upper
             // bound reads the clock after the call has returned.
             EXPECT_GE(now.Value, before.Value - 1.0 / 86400);
             EXPECT_LE(now.Value, Now().Value + 1.0 / 86400);
         }},
        {"GetServerDateTime raising the test error",
         [&](TCvServerModule &m) {
             // The true argument asks the server to raise on purpose. The row's version call then
             // shows that an error reply is also read to its end.
             EXPECT_EQ(RaisedMessage<ERPCServerException>([&] { m.GetServerDateTime(true); }),
                       "Velto error: Intentional exception raised from RPC call.");
         }},
        {"GetBulkPacket", [&](TCvServerModule &m) { EXPECT_EQ(m.GetBulkPacket().size(), 2'097'152u); }},
        {"GetServerTimeZone",
         [&](TCvServerModule &m) {
             std::string name = "unset";
             int bias = 12345;
             m.GetServerTimeZone(name, bias);
             EXPECT_NE(name, "unset");
             EXPECT_FALSE(name.empty());
             // The bias is in minutes with the sign turned round: a zone 14 hours ahead of UTC
             // gives -840 and one 12 hours behind gives 720.
             EXPECT_GE(bias, -14 * 60);
             EXPECT_LE(bias, 12 * 60);
         }},
        {"GetServerState",
         [&](TCvServerModule &m) {
             // The order of the three calls is the test: false at first, true once asked for, and
             // still true when the last call passes false.
             EXPECT_FALSE(m.GetServerState(false));
             EXPECT_TRUE(m.GetServerState(true));
             EXPECT_TRUE(m.GetServerState(false)) << "the request is kept";
         }},
        {"ServerIsLaptopEdition", [&](TCvServerModule &m) { EXPECT_FALSE(m.ServerIsLaptopEdition()); }},
        {"GetNewClientMessages", [&](TCvServerModule &m) { EXPECT_EQ(m.GetNewClientMessages(), ""); }},
        {"ListLogFiles",
         [&](TCvServerModule &m) {
             TFileInformations files;
             files.Add()->EndUpdate();
             m.ListLogFiles(files);
             const auto rows = Rows<TFileInformation>(files);
             EXPECT_EQ(rows[0]->GetFilename(), "");
             // The server lists files by full path, so the whole path is compared, and the size
             // must be the 512 bytes written above.
             const auto listed = std::ranges::find_if(
                 rows, [&](const TFileInformation *file) { return file->GetFilename() == logFile.string(); });
             ASSERT_NE(listed, rows.end());
             EXPECT_EQ((*listed)->GetFilesize(), 512);
         }},
        {"FetchLogFilePart",
         [&](TCvServerModule &m) {
             EXPECT_EQ(m.FetchLogFilePart(logFile.string(), 0, 512), allBytes + allBytes) << "byte for byte";
             // Ten bytes from offset 250 run over the seam between the two copies: 250 to 255 are
             // six bytes, then 0 to 3 of the second copy are four.
             EXPECT_EQ(m.FetchLogFilePart(logFile.string(), 250, 10), allBytes.substr(250, 6) + allBytes.substr(0, 4));
             // A path outside the server's logs gives an empty text and no error.
             EXPECT_EQ(m.FetchLogFilePart("/etc/passwd", 0, 10), "");
         }},
        {"FetchSystemInformation",
         [&](TCvServerModule &m) {
             std::vector<std::string> lines = {"stale"};
             m.FetchSystemInformation(lines);
             ASSERT_GE(lines.size(), 10u);
             EXPECT_EQ(lines[0], "Computer Info= ") << "replaced, quoted blanks kept";
             // Finding the text at position 0 with a search that may start only there is a test
             // for the beginning of the line.
             EXPECT_EQ(lines[1].rfind("Uptime=", 0), 0u) << lines[1];
             EXPECT_EQ(std::ranges::count(lines, "stale"), 0);
             EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string &line) { return line.starts_with("Processors="); }));
         }},
        {"GetMemoryUsage",
         [&](TCvServerModule &m) {
             EXPECT_GT(m.GetMemoryUsage("CvMonitorServer"), 0);
             EXPECT_EQ(m.GetMemoryUsage("NoSuchProgramAnywhere"), 0);
         }},
        {"TakeMemorySnapshot",
         [&](TCvServerModule &m) {
             // The server writes the snapshot and returns its path. The file is removed with an
             // error code, so a failed removal does not raise and spoil the row.
             const fs::path snapshot = m.TakeMemorySnapshot();
             EXPECT_EQ(snapshot.extension(), ".log");
             EXPECT_TRUE(fs::is_regular_file(snapshot)) << snapshot;
             std::error_code error;
             fs::remove(snapshot, error);
         }},
        {"GetNextID",
         [&](TCvServerModule &m) {
             const int first = m.GetNextID("TSiteLog");
             EXPECT_GT(first, 0);
             // Asks just that the second key is larger, not that it is the next number. A class
             // the server does not know raises instead of giving a key.
             EXPECT_GT(m.GetNextID("TSiteLog"), first);
             EXPECT_THROW(m.GetNextID("TNoSuchClass"), ERPCServerException);
         }},
        {"SetDebugFlag",
         [&](TCvServerModule &m) {
             // The result tells whether the flag is known, not its new value: switching a known
             // flag off gives true, switching an unknown one on gives false. The name is accepted
             // in lower case.
             EXPECT_TRUE(m.SetDebugFlag("log_debug", false));
             EXPECT_FALSE(m.SetDebugFlag("NO_SUCH_FLAG", true));
         }},
        {"TestLocalMessage", [&](TCvServerModule &m) { EXPECT_EQ(m.TestLocalMessage("ping, \"pong\""), "ping, \"pong\""); }},
        {"GetSiteStats",
         [&](TCvServerModule &m) {
             TSiteCommStatses stats;
             stats.Add()->EndUpdate();
             // Must come before the reset rows, since it expects both controllers to have the old
             // reset time still.
             TCvServerModule::GetSiteStats(stats, m.Connection());
             EXPECT_EQ(static_cast<const TSiteCommStats *>(stats.GetItem(0))->GetR3300ID(), 0);
             for (const int r : {r3300, r3302}) {
                 const TSiteCommStats *found = StatsOf(stats, r);
                 ASSERT_TRUE(found) << r;
                 EXPECT_EQ(found->GetLastReset().Value, OldReset);
             }
         }},
        {"ResetSiteStats",
         [&](TCvServerModule &m) {
             m.ResetSiteStats(r3300);
             TSiteCommStatses stats;
             TCvServerModule::GetSiteStats(stats, m.Connection());
             ASSERT_TRUE(StatsOf(stats, r3300) && StatsOf(stats, r3302));
             EXPECT_GT(StatsOf(stats, r3300)->GetLastReset().Value, OldReset);
             // The other controller keeps the old time here, which the next row needs: its change
             // there can only come from resetting them all.
             EXPECT_EQ(StatsOf(stats, r3302)->GetLastReset().Value, OldReset) << "only the one controller's";
         }},
        {"ResetAllSiteStats",
         [&](TCvServerModule &m) {
             m.ResetAllSiteStats();
             TSiteCommStatses stats;
             TCvServerModule::GetSiteStats(stats, m.Connection());
             ASSERT_TRUE(StatsOf(stats, r3302));
             EXPECT_GT(StatsOf(stats, r3302)->GetLastReset().Value, OldReset);
         }},
        {"UpdateSiteVersionInfo",
         [&](TCvServerModule &m) {
             // Clears the simulator's record of requests first, so a version read from earlier
             // does not count. The read is waited for, because it need not have happened when the
             // call returns.
             World().R3300Simulator().ClearRequests();
             m.UpdateSiteVersionInfo(r3300);
             EXPECT_TRUE(WaitFor([&] { return std::ranges::any_of(World().R3300Simulator().Requests(), ReadsVersionInfo); }))
                 << "the controller's version is read";
         }},
    };
    RunRows(rows);
    // Runs after the table; while the rows run, the log file must exist.
    fs::remove(logFile);
}

// The job form holds the given connection's lock, so a worker thread's own
// connection serves it as well as the window thread's.
TEST_F(ServerModuleServer, TheJobFormRunsOnAWorkersConnection)
{
    std::string failure;
    int listed = 0;
    std::thread worker([&] {
        // An exception that leaves a thread function ends the whole program, so it is caught and
        // its text is checked after the join.
        try {
            const TCvRemoteProcClientPtr own = LogInCallSide(World(), World().Admin());
            TSiteCommStatses stats;
            TCvServerModule::GetSiteStats(stats, *own);
            listed = stats.Count();
            ExpectInStep(*own);
        } catch (const std::exception &e) {
            failure = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(failure, "");
    // At least two, for the two statistics records stored with the world.
    EXPECT_GE(listed, 2);
}

// SetDebugFlag is the administrator's: a guest is refused, and the guest's
// connection stays in step.
TEST_F(ServerModuleServer, AGuestCannotSetADebugFlag)
{
    TCvServerModule guest(LogInCallSide(World(), World().Guest()));
    // The refusal names the remote call, not the stub. The flag itself is one the server knows, so
    // it is the login that makes the difference.
    EXPECT_EQ(RaisedMessage<ERPCServerException>([&] { guest.SetDebugFlag("LOG_DEBUG", true); }),
              "Access denied: RPC_SETLOGGINGFLAG");
    ExpectInStep(guest.Connection());
}

} // namespace

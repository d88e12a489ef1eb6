#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "testing/uDatabaseOutage.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using namespace std::chrono_literals;

constexpr const char *LostLine = "The database connection was lost";
constexpr const char *BackLine = "The database connection is back";
constexpr const char *CycleFailure = "TCvJobManagerThread.Execute";

// Whether the job manager has started a job of the controller: it stores
// the job's state before the worker runs.
bool JobStarted(TCvClientConnection &client, int r3300Id)
{
    bool started = false;
    client.Call("RPC_GETMEMORYDOWNLOADMANAGERITEMS", [](auto &w) { w.AddDateTime(TDateTime()); },
                [&](auto &r) {
                    TCvMemoryDownloadQueueItems jobs;
                    r.GetItems(jobs);
                    r.GetDateTime();
                    for (const TCvMemoryDownloadQueueItem *job : jobs.Records())
                        started = started || (job->GetR3300ID() == r3300Id && job->GetDownloadState() != 0);
                });
    return started;
}

// The summaries call reads through the connection's direct-SQL attachment.
std::optional<std::string> ReadSummaries(TCvClientConnection &client)
{
    return ErrorReply(client, "RPC_GETDEVICEINPUTSUMMARIESBYDATERANGE", [](auto &w) {
        w.AddIntegers(TIntegerList());
        w.AddDateTime(TDateTime(46000.0));
        w.AddDateTime(TDateTime(46001.0));
    }, [](auto &r) {
        TDeviceInputSummarys summaries;
        r.GetItems(summaries);
    });
}

} // namespace

// With every attachment of the running server cut, the job manager, a call
// connection logged in before and its direct-SQL attachment each renew
// theirs: a download asked for afterwards is stored and started, the
// direct read answers, and the outage is one line in the log, not one per
// cycle.
TEST(DatabaseReconnectDaemon, ThreadsAndCallConnectionsRenewTheirAttachmentsAfterACut)
{
    TR3300HandlerWorld world({{"LOG", "LogMemories", "TRUE"}});
    const std::unique_ptr<TCvClientConnection> client = world.LogIn(world.Admin());
    ASSERT_EQ(ReadSummaries(*client), std::nullopt);
    const int linesBefore = Occurrences(world.Daemon().Log(), CycleFailure);

    ASSERT_GE(CutAttachments(world.Database(), world.Daemon().Pid()), 3) << "the job manager's, the call connection's and its direct one";

    EXPECT_EQ(ReadSummaries(*client), std::nullopt) << "the direct-SQL attachment was not renewed";
    client->Call(
        "RPC_FORCESITEMEMORYCHECK",
        [&](auto &w) {
            w.AddInteger(world.R3300());
            w.AddInteger(1);
            w.AddIntegers(ListOf({2}));
            w.AddBoolean(false);
        },
        [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    EXPECT_TRUE(WaitFor([&] { return JobStarted(*client, world.R3300()); }, 30s))
        << "the job manager started no download";
    // A second of cycles: before the renewal each one logged its failure.
    std::this_thread::sleep_for(1s);
    const std::string log = world.Daemon().Log();
    EXPECT_LE(Occurrences(log, CycleFailure) - linesBefore, 2) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_EQ(Occurrences(log, LostLine), 1);
    EXPECT_EQ(Occurrences(log, BackLine), 1);

    // While the database is shut down a download request is refused, and a
    // priority update left for the job manager fails every cycle without a
    // line each time.
    ShutDownDatabase(world.Database());
    const std::optional<std::string> refusal = ErrorReply(*client, "RPC_FORCESITEMEMORYCHECK", [&](auto &w) {
        w.AddInteger(world.R3300());
        w.AddInteger(1);
        w.AddIntegers(ListOf({2}));
        w.AddBoolean(false);
    }, [](auto &r) { r.GetBoolean(); });
    EXPECT_TRUE(refusal.has_value()) << "a download request was answered while the database was down";
    client->Call("RPC_UPDATE_MEMORYDOWNLOAD_ITEM", [](auto &w) {
        TCvMemoryDownloadQueueItems jobs;
        TCvMemoryDownloadQueueItem *job = jobs.Add();
        job->SetCvMemoryDownloadQueueItemID(999999);
        job->SetPriority(2);
        job->EndUpdate();
        w.AddItems(jobs);
    });
    const int linesInOutage = Occurrences(world.Daemon().Log(), CycleFailure);
    std::this_thread::sleep_for(1500ms);
    // The outage is logged by the first thread that meets it, which under
    // load may come after the wait above.
    WaitFor([&] { return Occurrences(world.Daemon().Log(), LostLine) >= 2; }, 10s);
    const std::string outage = world.Daemon().Log();
    BringDatabaseOnline(world.Database());
    EXPECT_LE(Occurrences(outage, CycleFailure) - linesInOutage, 2) << "the job manager logged every failed cycle";
    EXPECT_EQ(Occurrences(outage, LostLine), 2);

    EXPECT_TRUE(WaitFor([&] { return !ReadSummaries(*client).has_value(); }, 45s));
    EXPECT_TRUE(WaitFor([&] { return Occurrences(world.Daemon().Log(), BackLine) == 2; }, 45s));
}

#include "KroShare/uCVLocalMessage.h"
#include "server/engine/tests/ControllerServicesFixture.h"
#include "server/jobs/uCvJobManager.h"
#include "server/jobs/uCvJobThread.h"
#include "server/scheduler/tests/ScheduleDatabase.h"
#include "server/scheduler/uCvScheduleReadingStatus.h"
#include "server/state/uStatusCache.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

using namespace kroshare;
using namespace server;

using namespace std::chrono_literals;

namespace {

const TDateTime Start = EncodeDateTime(2024, 7, 1, 10, 0, 0, 0);
constexpr int StringStatus = 2;

// A download that holds its controller busy until the manager ends it.
class THeldDownload final : public TCvMemoryDownloadJobThread {
public:
    explicit THeldDownload(const TServerServices &services) : TCvMemoryDownloadJobThread(services) {}

protected:
    void Execute() override
    {
        while (Sleep(5ms)) {
        }
    }
};

class ScheduleReadingStatusTest : public ScheduleDatabase, protected EngineJobManager {
protected:
    ScheduleReadingStatusTest() : ScheduleDatabase(Start), EngineJobManager(FServices) { StartJobManager(); }
    ~ScheduleReadingStatusTest() override { RegisterMemoryDownloadThreadClass(nullptr); }

    // An R3300 with its reading status; the last reading was at `lastRun`.
    static int Add(const std::string &name, bool enabled, int interval, TDateTime lastRun,
                   const std::function<void(TCvR3300 &)> &fill = {})
    {
        return AddController(name, true, 1, [&](TCvR3300 &r3300) {
            r3300.SetReadingStatusEnabled(enabled);
            r3300.SetReadingStatusTimeInterval(interval);
            r3300.SetLastRunReadingStatus(lastRun);
            if (fill)
                fill(r3300);
        });
    }

    std::unique_ptr<TCvScheduleReadingStatus> Schedule()
    {
        auto schedule = std::make_unique<TCvScheduleReadingStatus>(Services(), FLogDashboard);
        schedule->SetSeconds(60);
        schedule->SetExecuteInThread(true);
        schedule->SetEnabled(true);
        return schedule;
    }

    // Which of the controllers wait for a status reading; they wait no more.
    std::vector<int> TakeRequested(const std::vector<int> &ids)
    {
        TReadingStatusQueue &queue = Services().Jobs().ReadingStatusQueue();
        std::vector<int> requested;
        for (int id : ids) {
            const int before = queue.GetCount();
            queue.RemoveFromList(id);
            if (queue.GetCount() < before)
                requested.push_back(id);
        }
        EXPECT_EQ(queue.GetCount(), 0);
        return requested;
    }

    // Runs the schedule once a minute, answering which of the controllers
    // each run asked readings for.
    std::vector<std::vector<int>> Runs(TCvScheduleItem &schedule, int count, const std::vector<int> &ids)
    {
        std::vector<std::vector<int>> runs;
        for (int run = 0; run < count; ++run) {
            PassTime(FClock, schedule, 60s, 60s);
            runs.push_back(TakeRequested(ids));
        }
        return runs;
    }

    std::atomic<bool> FLogDashboard{false};
};

} // namespace

// A controller that never had its reading status set is given 15 minutes,
// enabled, announced and read at once.
TEST_F(ScheduleReadingStatusTest, AControllerWithoutAnIntervalIsSwitchedOnAndReadAtOnce)
{
    const auto schedule = Schedule();
    EXPECT_EQ(Runs(*schedule, 1, {}), (std::vector<std::vector<int>>{{}}));
    const int id = Add("Zero", false, 0, Now());
    AddInput(id, 1, 0, 2, 3);
    LoadStore();
    // A client reloads the controller when told: by then it is stored.
    std::vector<std::string> told;
    TCVLocalMessage client("client");
    client.Messages().Add("MLEVENT_R3300UPDATED");
    client.SetOnMessage([&](TCVLocalMessage &, const std::string &name, const std::string &data) {
        const std::unique_ptr<TCvR3300> seen = StoredR3300(std::stoi(data));
        told.push_back(name + ":" + data + (seen->GetReadingStatusEnabled() ? " enabled " : " disabled ") +
                       std::to_string(seen->GetReadingStatusTimeInterval()));
    });
    EXPECT_EQ(Runs(*schedule, 2, {id}), (std::vector<std::vector<int>>{{id}, {}}));
    EXPECT_EQ(told, std::vector<std::string>{"MLEVENT_R3300UPDATED:" + std::to_string(id) + " enabled 15"});
    const std::unique_ptr<TCvR3300> stored = StoredR3300(id);
    EXPECT_TRUE(stored->GetReadingStatusEnabled());
    EXPECT_EQ(stored->GetReadingStatusTimeInterval(), 15);
    EXPECT_NEAR((stored->GetLastRunReadingStatus() - Start) * 86400, 120, 0.001);
}

// The first run reads every R3300 whose reading status is on and whose
// configuration is not being written, whatever its interval says.
TEST_F(ScheduleReadingStatusTest, TheFirstRunReadsEveryR3300ThatMayBeRead)
{
    const int recent = Add("Recent", true, 30, Now());
    const int off = Add("Off", false, 30, TDateTime());
    const int updating = Add("Updating", true, 30, TDateTime(), [](TCvR3300 &r) { r.SetConfigUpdating(true); });
    const int r3302 = AddController("R3302", true, 2, [](TCvR3300 &r) {
        r.SetReadingStatusEnabled(true);
        r.SetReadingStatusTimeInterval(30);
    });
    AddInput(recent, 1, 0, 2, 3);
    LoadStore();
    const auto schedule = Schedule();
    EXPECT_EQ(Runs(*schedule, 2, {recent, off, updating, r3302}), (std::vector<std::vector<int>>{{recent}, {}}));
    EXPECT_NEAR((StoredR3300(recent)->GetLastRunReadingStatus() - Start) * 86400, 60, 0.001);
    EXPECT_EQ(StoredR3300(off)->GetLastRunReadingStatus(), TDateTime());
}

// Later runs read a controller once its interval has passed, and at every
// run while the dashboard shows all its strings downloading though no
// download runs (a controller without strings counts as such).
TEST_F(ScheduleReadingStatusTest, LaterRunsReadWhenTheIntervalHasPassedOrAStaleDownloadShows)
{
    const int due = Add("Due", true, 2, Now());
    const int bare = Add("Bare", true, 30, Now());
    const int stale = Add("Stale", true, 30, Now());
    const int busy = Add("Busy", true, 30, Now());
    for (int id : {due, stale, busy})
        for (int string : {1, 2})
            AddInput(id, string, 0, 2, 3);
    LoadStore();
    for (int id : {stale, busy})
        for (int string : {1, 2})
            Services().StatusCache().UpdateStatusItem(id, string, StringStatus, "Downloading");
    Services().StatusCache().UpdateStatusItem(due, 1, StringStatus, "Downloading");

    RegisterMemoryDownloadThreadClass(
        [](const TServerServices &services) { return std::make_unique<THeldDownload>(services); });
    Services().Jobs().SetMaxThreadCount(1);
    Services().Jobs().NewDownloadItem(busy, 1, 0, TDateTime(), false, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return Services().Jobs().R3300IsBusy(busy); }));

    const auto schedule = Schedule();
    EXPECT_EQ(Runs(*schedule, 4, {due, bare, stale, busy}),
              (std::vector<std::vector<int>>{{due, bare, stale, busy}, {bare, stale}, {due, bare, stale}, {bare, stale}}));
}

TEST_F(ScheduleReadingStatusTest, DashboardLinesAreLoggedOnlyWhileTheirSwitchIsOn)
{
    const int id = Add("Site", true, 30, Now());
    AddInput(id, 1, 0, 2, 3);
    LoadStore();
    const std::string at = "[Dashboard][Schedule][R3300ID:" + std::to_string(id) + "]";
    const struct {
        bool On;
        std::vector<std::string> Lines;
    } cases[] = {
        {true,
         {"[Dashboard][Schedule][R3300ID:0]Running dashboard schedule", at + "First run.",
          at + "TimeDifference(minutes):1", at + "TimeInterval(minutes):30", at + "Added new dashboard job"}},
        {false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.On);
        FLogDashboard = c.On;
        TLogCapture log;
        const auto schedule = Schedule();
        Runs(*schedule, 1, {id});
        std::vector<std::string> lines;
        for (const TLogCapture::TLine &line : TLogCapture::Containing("[Dashboard]")) {
            EXPECT_EQ(line.Level, kltDebug);
            lines.push_back(line.Message);
        }
        EXPECT_EQ(lines, c.Lines);
        EXPECT_EQ(TLogCapture::Containing("Starting adding reading status job to the job queue.").size(), 1u);
    }
}

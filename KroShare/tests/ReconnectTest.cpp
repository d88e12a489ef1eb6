#include "KroShare/uFbClient.h"
#include "KroShare/uFbReconnect.h"
#include "KroShare/uKrTimer.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "testing/uDatabaseOutage.h"
#include "testing/uLogCapture.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>

using namespace kroshare;

using namespace std::chrono_literals;
using TKind = TScratchDatabase::TKind;

namespace {

constexpr const char *LostLine = "The database connection was lost";
constexpr const char *BackLine = "The database connection is back";

// A database of the test's own whose attachments made by this process can be
// cut the way an administrator does, through the monitoring table.
class Reconnect : public ::testing::TestWithParam<TKind> {
protected:
    Reconnect() : FDatabase(GetParam())
    {
        RegisterTestRecordClasses();
        const TFbConnectionParams &params = FDatabase.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedTestClasses());
    }
    ~Reconnect() override { FinalizeDBAccess(); }

    static int NewKey()
    {
        TKroItemAccessLock access;
        return access->NewKey(&TTestPart::StaticClass());
    }

    TScratchDatabase FDatabase;
};

} // namespace

// A thread that holds its access for its life, and a timer's thread, both
// go on after their attachments are cut: each renews its own at its next
// transaction, and the outage is one line, its end another.
TEST_P(Reconnect, HeldAccessesAreRenewedAndTheOutageIsLoggedOnce)
{
    TLogCapture log;
    TKroItemAccessLock held(true);
    std::atomic<int> runs{0};
    std::atomic<bool> paused{false};
    std::atomic<bool> running{false};
    TKrTimer timer;
    timer.SetTimerName("RenewTimer");
    timer.SetInterval(20);
    timer.SetOnTimer([&](TKrTimer &) {
        running = true;
        if (!paused.load()) {
            NewKey();
            ++runs;
        }
        running = false;
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return runs.load() > 0; }));
    const int before = NewKey();

    // The cut meets the timer's thread between two runs, holding its access.
    paused = true;
    ASSERT_TRUE(WaitFor([&] { return !running.load(); }));
    const int ranBeforeCut = runs.load();
    ASSERT_GE(CutAttachments(FDatabase, getpid()), 2) << "the held access's and the timer's";
    paused = false;
    EXPECT_GT(NewKey(), before);
    EXPECT_TRUE(WaitFor([&] { return runs.load() > ranBeforeCut + 3; })) << "the timer's work did not resume";
    timer.SetEnabled(false);
    EXPECT_EQ(TLogCapture::Containing(LostLine).size(), 1U);
    EXPECT_EQ(TLogCapture::Containing(BackLine).size(), 1U);
    // Ending what was left of the lost attachments adds no line of its own.
    EXPECT_TRUE(TLogCapture::Containing("Detaching from the database failed").empty());

    // A second outage is reported again.
    CutAttachments(FDatabase, getpid());
    EXPECT_GT(NewKey(), before);
    EXPECT_EQ(TLogCapture::Containing(LostLine).size(), 2U);
    EXPECT_EQ(Logged(LostLine, kltError).size(), 2U);
}

// While its database is shut down, a held access fails at once with the
// loss, tries to reach it again only after each back-off wait, and logs the
// outage once, a timer's failing runs included; once the database is back
// the next transaction works.
TEST(ReconnectShutdown, UnreachableDatabaseIsTriedAfterEachWaitOnly)
{
    RegisterTestRecordClasses();
    TScratchDatabase database(TKind::Server);
    const TFbConnectionParams &params = database.Params();
    InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedTestClasses(), {},
                       {.First = 100ms, .Longest = 200ms});
    {
        TLogCapture log;
        TKroItemAccessLock held(true);
        const auto newKey = [] {
            TKroItemAccessLock access;
            return access->NewKey(&TTestPart::StaticClass());
        };
        const int before = newKey();
        std::atomic<int> runs{0};
        std::atomic<bool> paused{true};
        std::atomic<bool> running{false};
        std::atomic<int> ticks{0};
        TKrTimer timer;
        timer.SetTimerName("ShutdownTimer");
        timer.SetInterval(5);
        timer.SetOnTimer([&](TKrTimer &) {
            running = true;
            if (!paused.load()) {
                ++runs;
                newKey();
            }
            running = false;
            ++ticks;
        });
        // The shutdown meets the timer's thread between two runs, holding its access.
        timer.SetEnabled(true);
        ASSERT_TRUE(WaitFor([&] { return ticks.load() > 0 && !running.load(); }));
        ShutDownDatabase(database);
        paused = false;

        int failures = 0;
        int tries = 0;
        const auto until = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < until) {
            try {
                newKey();
            } catch (const EDatabaseConnectionLost &e) {
                ++failures;
                tries += std::string(e.what()).find("cannot be reached (") != std::string::npos ? 1 : 0;
            }
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_GT(failures, 200);
        EXPECT_GE(tries, 3);
        EXPECT_LE(tries, 9) << "tried without waiting";
        timer.SetEnabled(false);
        // Runs through several back-off waits; a loaded machine runs the
        // 5 ms timer far less often than 200 times a second.
        EXPECT_GT(runs.load(), 10);
        EXPECT_EQ(TLogCapture::Containing(LostLine).size(), 1U);
        EXPECT_TRUE(TLogCapture::Containing(BackLine).empty());
        EXPECT_TRUE(TLogCapture::Containing("Timer:ShutdownTimer").empty()) << "a failing run logged the outage again";

        BringDatabaseOnline(database);
        int after = 0;
        EXPECT_TRUE(WaitFor([&] {
            try {
                after = newKey();
                return true;
            } catch (const EDatabaseConnectionLost &) {
                return false;
            }
        }, 3s));
        EXPECT_GT(after, before);
        EXPECT_EQ(TLogCapture::Containing(LostLine).size(), 1U);
        EXPECT_EQ(TLogCapture::Containing(BackLine).size(), 1U);
    }
    FinalizeDBAccess();
}

INSTANTIATE_TEST_SUITE_P(Engines, Reconnect, ::testing::Values(TKind::Embedded, TKind::Server),
                         [](const auto &info) { return info.param == TKind::Embedded ? "Embedded" : "Server"; });

// The wait after failed tries doubles up to the longest; none is due before
// its wait has passed, and a renewal starts the next outage afresh.
TEST(ReconnectBackoff, WaitsDoubleUpToTheLongestAndNoTryComesEarly)
{
    TFbReconnectBackoff backoff({.First = 40ms, .Longest = 100ms});
    EXPECT_FALSE(backoff.Lost());
    backoff.MarkLost();
    EXPECT_TRUE(backoff.Due()) << "the first try comes at once";
    std::vector<long long> waits;
    for (int i = 0; i < 4; ++i) {
        const auto wait = backoff.Wait();
        waits.push_back(wait.count());
        backoff.Failed();
        EXPECT_FALSE(backoff.Due());
        std::this_thread::sleep_for(wait + 5ms);
        EXPECT_TRUE(backoff.Due());
    }
    EXPECT_EQ(waits, (std::vector<long long>{40, 80, 100, 100}));
    backoff.Renewed();
    EXPECT_FALSE(backoff.Lost());
    backoff.MarkLost();
    EXPECT_EQ(backoff.Wait().count(), 40);
}

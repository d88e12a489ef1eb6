#include "KroShare/uFbClient.h"
#include "KroShare/uFbReconnect.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKrTimer.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "testing/uLogCapture.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

    // Ends every other attachment of this process to the test's database;
    // answers how many.
    int CutAttachments()
    {
        TFbAttachment owner = TFbAttachment::Attach(FDatabase.Params());
        TFbTransaction transaction(owner);
        TFbStatement cut(transaction, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                      "AND MON$ATTACHMENT_NAME = :NAME AND (MON$REMOTE_PID = :PID OR "
                                      "(MON$REMOTE_PID IS NULL AND MON$SERVER_PID = :PID))");
        cut.SetParam("NAME", TVariant(FDatabase.FilePath().string()));
        cut.SetParam("PID", TVariant(static_cast<int>(getpid())));
        cut.Execute(transaction);
        const int count = static_cast<int>(cut.RowsAffected());
        transaction.Commit();
        return count;
    }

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
    TKrTimer timer;
    timer.SetTimerName("RenewTimer");
    timer.SetInterval(20);
    timer.SetOnTimer([&](TKrTimer &) {
        NewKey();
        ++runs;
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return runs.load() > 0; }));
    const int before = NewKey();

    ASSERT_GE(CutAttachments(), 2) << "the held access's and the timer's";
    const int ranBeforeCut = runs.load();
    EXPECT_GT(NewKey(), before);
    EXPECT_TRUE(WaitFor([&] { return runs.load() > ranBeforeCut + 3; })) << "the timer's work did not resume";
    timer.SetEnabled(false);
    EXPECT_EQ(TLogCapture::Containing(LostLine).size(), 1U);
    EXPECT_EQ(TLogCapture::Containing(BackLine).size(), 1U);

    // A second outage is reported again.
    CutAttachments();
    EXPECT_GT(NewKey(), before);
    EXPECT_EQ(TLogCapture::Containing(LostLine).size(), 2U);
    EXPECT_EQ(Logged(LostLine, kltError).size(), 2U);
}

// Runs gfix on the test's server database with the credentials in its
// environment; answers its exit code.
int Gfix(const TScratchDatabase &database, const std::vector<std::string> &arguments)
{
    std::vector<std::string> words{"gfix"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.push_back(database.Params().Database);
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        setenv("ISC_USER", database.Params().User.c_str(), 1);
        setenv("ISC_PASSWORD", database.Params().Password.c_str(), 1);
        execvp("gfix", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// While its database is shut down, a held access fails at once with the
// loss, tries to reach it again only after each back-off wait, and logs the
// outage once; once the database is back the next transaction works.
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
        ASSERT_EQ(Gfix(database, {"-shut", "full", "-force", "0"}), 0);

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
        EXPECT_EQ(TLogCapture::Containing(LostLine).size(), 1U);
        EXPECT_TRUE(TLogCapture::Containing(BackLine).empty());

        ASSERT_EQ(Gfix(database, {"-online"}), 0);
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

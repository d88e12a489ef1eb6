/*
 * Tests the report manager, which caches the open report items as pairs of key and state and posts
 * a message when a pass finds that the list differs. Items are stored behind its back, and then
 * either a refresh is called or the fake clock is moved until the timer makes one. The other half
 * covers viewing: the item's state is checked first, then where its file lies, then the item is
 * marked as viewed and last the file is read. The tests of failing views pin down that order.
 */
#include "KroShare/uKroExceptions.h"
#include "model/jobs/uReportItem.h"
#include "server/engine/tests/EngineDatabase.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uStoredRecord.h"
#include "server/watchers/tests/WatcherTesting.h"
#include "server/watchers/uServerReportManager.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class ReportWatcherTest : public EngineDatabase {
protected:
    // The members, the temporary folder among them, are built before this body runs, so the path
    // is ready.
    ReportWatcherTest() { fs::create_directories(FServerFolder); }

    // Makes a manager that has already read the stored items, without posting. Items added before
    // this call are its starting point and later ones are changes.
    std::unique_ptr<TServerReportManager> Watcher()
    {
        TServerReportManagerOptions options;
        options.ReportServerFolder = FServerFolder.string();
        options.PollInterval = 5ms;
        return std::make_unique<TServerReportManager>(FServices, options);
    }

    static int AddItem(int state, const std::string &fileName = "", const std::string &reason = "")
    {
        return Stored<TReportItem>([&](TReportItem &item) {
            item.SetState(state);
            item.SetFilename(fileName);
            item.SetReason(reason);
            item.SetUsername("operator");
        });
    }

    static void SetState(int key, int state)
    {
        Change<TReportItem>(key, [&](TReportItem &item) { item.SetState(state); });
    }

    // Reads the stored item and not the manager's cache, so it shows what really reached the
    // database.
    static int StateOf(int key)
    {
        TKroItemAccessLock access;
        return access->Get<TReportItem>(key)->GetState();
    }

    // Declared first and so destroyed last, after the clock, the folder and the listener. A
    // manager held by the services must be closed before the test ends.
    TServerServices FServices{ServerParameters()};
    TFakeClock FClock{std::chrono::system_clock::now()};
    TTempFolder FTemp;
    const fs::path FServerFolder = FTemp / "ReportServer";
    TPostedMessages FPosted{{"MLEVENT_REPORT_ITEMS_CHANGED"}};
};

const TPostedMessages::TPost Changed{"MLEVENT_REPORT_ITEMS_CHANGED", ""};

TEST_F(ReportWatcherTest, KeepsOnlyTheOpenRequestsAndPostsNothingWithoutThem)
{
    // New, viewed, failed and cancelled items are not open: nobody is waiting for work on them, so
    // they never enter the cache.
    for (int state : {risNew, risViewed, risFailed, risCancelled})
        AddItem(state);
    const auto watcher = Watcher();
    watcher->Refresh(true);
    EXPECT_TRUE(watcher->CachedItems().empty());
    EXPECT_EQ(FPosted.Count(), 0u);

    const int requested = AddItem(risRequested);
    const int processing = AddItem(risProcessing);
    const int generated = AddItem(risGenerated);
    watcher->Refresh(true);
    EXPECT_EQ(watcher->CachedItems(),
              (std::vector<std::pair<int, int>>{
                  {requested, risRequested}, {processing, risProcessing}, {generated, risGenerated}}));
    // Three new items found in one pass make one message.
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
}

TEST_F(ReportWatcherTest, AStateChangePostsOnceAndTheCreationPostsNothing)
{
    const int key = AddItem(risProcessing);
    const auto watcher = Watcher();
    EXPECT_EQ(watcher->CachedItems(), (std::vector<std::pair<int, int>>{{key, risProcessing}}));
    EXPECT_EQ(FPosted.Count(), 0u);

    // The key stays and just the state differs, which is enough for a change because the cache
    // compares both.
    SetState(key, risGenerated);
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
    EXPECT_EQ(watcher->CachedItems(), (std::vector<std::pair<int, int>>{{key, risGenerated}}));
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Count(), 0u);

    // A refresh without telling keeps the change but posts nothing.
    SetState(key, risViewed);
    watcher->Refresh(false);
    EXPECT_TRUE(watcher->CachedItems().empty());
    EXPECT_EQ(FPosted.Count(), 0u);
}

TEST_F(ReportWatcherTest, RefreshesEveryFiveSecondsOfTheClock)
{
    const int key = AddItem(risProcessing);
    const auto watcher = Watcher();
    const int created = watcher->Refreshes();
    // Changed before the clock moves, so the timed refresh has something to post and an early one
    // would be noticed.
    SetState(key, risGenerated);

    FClock.Advance(4999ms);
    // Nothing to wait on: the timer looks at the clock every 5 ms.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(watcher->Refreshes(), created);
    EXPECT_EQ(FPosted.Count(), 0u);

    FClock.Advance(1ms);
    ASSERT_TRUE(WaitFor([&] { return FPosted.Count() == 1; }));
    EXPECT_EQ(watcher->Refreshes(), created + 1);
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});

    // The period starts again from the timed refresh.
    SetState(key, risViewed);
    // 5000 + 4999 = 9999 ms since the start, still short of the second refresh at 10000 ms.
    FClock.Advance(4999ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(watcher->Refreshes(), created + 1);
    FClock.Advance(1ms);
    ASSERT_TRUE(WaitFor([&] { return FPosted.Count() == 1; }));
}

// Saving stores the item, puts it in the cache and posts. Unlike a refresh it does not look at
// whether the item is open, which is why the two halves of this test end differently.
TEST_F(ReportWatcherTest, SaveStoresCachesAndPosts)
{
    const auto watcher = Watcher();
    auto item = TReportItem::Create();
    item->SetState(risRequested);
    item->SetUsername("operator");
    item->EndUpdate();
    watcher->SaveReportItem(*item);
    const int key = item->GetReportItemID();
    ASSERT_GT(key, 0);
    EXPECT_EQ(StateOf(key), risRequested);
    EXPECT_EQ(watcher->CachedItems(), (std::vector<std::pair<int, int>>{{key, risRequested}}));
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
    // An open item in its place: the next refresh finds no change.
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Count(), 0u);

    // A closed one is cached all the same, so the next refresh drops it and
    // posts again.
    auto closed = TReportItem::Create();
    closed->SetState(risViewed);
    closed->EndUpdate();
    watcher->SaveReportItem(*closed);
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
    watcher->Refresh(true);
    EXPECT_EQ(FPosted.Take(), std::vector{Changed});
    // The viewed item is gone again and the requested one has stayed throughout.
    EXPECT_EQ(watcher->CachedItems(), (std::vector<std::pair<int, int>>{{key, risRequested}}));
}

TEST_F(ReportWatcherTest, ViewServesGeneratedAndViewedReportsAndMarksThemViewed)
{
    // The length is given because the text holds a zero byte: "%PDF-1.4" is 8 bytes, and the zero
    // and the 0xff make 10. Without it the string would end after 8, and the test could not show
    // that binary data comes through whole.
    WriteWholeFile(FServerFolder / "Report3_1.pdf", std::string("%PDF-1.4\0\xff", 10));
    const int key = AddItem(risGenerated, (FServerFolder / "Report3_1.pdf").string());
    const auto watcher = Watcher();
    EXPECT_EQ(watcher->ViewReport(key), std::string("%PDF-1.4\0\xff", 10));
    EXPECT_EQ(StateOf(key), risViewed);

    // Viewed again: read again, stored as viewed again.
    WriteWholeFile(FServerFolder / "Report3_1.pdf", "second");
    SetState(key, risViewed);
    EXPECT_EQ(watcher->ViewReport(key), "second");
    EXPECT_EQ(StateOf(key), risViewed);

    // A name relative to the report folder, and a CSV report.
    WriteWholeFile(FServerFolder / "Report10_2.CSV", "a,b\r\n");
    const int csv = AddItem(risGenerated, "Report10_2.CSV");
    EXPECT_EQ(watcher->ViewReport(csv), "a,b\r\n");
}

TEST_F(ReportWatcherTest, ViewOfReportsNotReadyFailsWithTheirTexts)
{
    const auto watcher = Watcher();
    struct TCase {
        int State;
        std::string Reason;
        std::string Error;
    };
    // A failed item's reason is added to the end of its error text. State 7 is none of the states
    // handled here: it gives no error and an empty report.
    const TCase cases[] = {
        {risNew, "", "EVeltoServerEngine: Report has not been generated yet"},
        {risRequested, "", "EVeltoServerEngine: Report has not been generated yet"},
        {risProcessing, "", "EVeltoServerEngine: Report has not been generated yet"},
        {risFailed, "No data in range",
         "EVeltoServerEngine: Report is not available. Report processing failed. No data in range"},
        {risCancelled, "", "EVeltoServerEngine: Report is not available. Report was cancelled"},
        {7, "", "no error"},
    };
    // The file exists for every case, so the errors come from the state and not from a missing
    // file.
    WriteWholeFile(FServerFolder / "Report.pdf", "bytes");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.State);
        const int key = AddItem(c.State, (FServerFolder / "Report.pdf").string(), c.Reason);
        // Stays as it is when ViewReport throws, since the assignment is then never reached. This
        // tells a failure apart from an empty result.
        std::string bytes = "untouched";
        EXPECT_EQ(ErrorOf([&] { bytes = watcher->ViewReport(key); }), c.Error);
        EXPECT_EQ(StateOf(key), c.State);
        EXPECT_EQ(bytes, c.Error == "no error" ? "" : "untouched");
    }
    EXPECT_EQ(ErrorOf([&] { watcher->ViewReport(987654); }),
              "EVeltoServerEngine: Report item 987654 does not exist");
}

// The item is stored as viewed before its file is opened, so a failing read does not undo the
// mark.
TEST_F(ReportWatcherTest, AMissingReportFileIsMarkedViewedThenFails)
{
    const std::string file = (FServerFolder / "Report1_9.pdf").string();
    const int key = AddItem(risGenerated, file);
    const auto watcher = Watcher();
    EXPECT_EQ(ErrorOf([&] { watcher->ViewReport(key); }),
              "EInOutError: Cannot open file \"" + file + "\". No such file or directory");
    EXPECT_EQ(StateOf(key), risViewed);
}

TEST_F(ReportWatcherTest, ServesOnlyReportFilesInsideTheReportFolder)
{
    // The report folder named by reports.ini, below the report server's.
    WriteWholeFile(FServerFolder / "reports.ini", "[Main]\r\nFilePath=Reports\r\n");
    const fs::path reports = FServerFolder / "Reports";
    // Makes the report folder and, inside it, a folder that is named like a report.
    fs::create_directories(reports / "Report7.pdf");
    WriteWholeFile(reports / "Report1.pdf", "report");
    WriteWholeFile(reports / "settings.ini", "[Main]\r\n");
    WriteWholeFile(FServerFolder / "Beside.pdf", "not in the report folder");
    WriteWholeFile(FTemp / "Outside.csv", "outside");
    // Links are judged by what they lead to: this one lies in the folder but its target does not,
    // and the next has a report's ending but leads to an ini file.
    fs::create_symlink(FTemp / "Outside.csv", reports / "Linked.csv");
    fs::create_symlink(FServerFolder / "reports.ini", reports / "Linked.pdf");

    const auto watcher = Watcher();
    // Between them these names leave the folder directly, by "..", or through a link, have the
    // wrong ending, or name a folder or nothing at all. Beside.pdf and Outside.csv exist and have
    // fitting endings, so their place alone rules them out.
    const std::string names[] = {
        (FServerFolder / "Beside.pdf").string(),
        (FTemp / "Outside.csv").string(),
        "../Beside.pdf",
        (reports / ".." / "Beside.pdf").string(),
        (reports / "settings.ini").string(),
        (FServerFolder / "reports.ini").string(),
        (reports / "Report7.pdf").string(),
        (reports / "Linked.csv").string(),
        (reports / "Linked.pdf").string(),
        reports.string(),
        "/etc/passwd",
        "",
    };
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const int key = AddItem(risGenerated, name);
        EXPECT_EQ(ErrorOf([&] { watcher->ViewReport(key); }),
                  "EVeltoServerEngine: Report file " + name + " is not a report of the report folder");
        // Refused before the item is marked, unlike a missing file inside the folder, which leaves
        // it viewed.
        EXPECT_EQ(StateOf(key), risGenerated);
    }
    // The same file by its full path and by a name relative to the report folder: both are served.
    const int inside = AddItem(risGenerated, (reports / "Report1.pdf").string());
    EXPECT_EQ(watcher->ViewReport(inside), "report");
    const int relative = AddItem(risGenerated, "Report1.pdf");
    EXPECT_EQ(watcher->ViewReport(relative), "report");
}

} // namespace

namespace {

TEST_F(ReportWatcherTest, TheProcessWatcherIsMadeWithTheConfiguredOptions)
{
    WriteWholeFile(FServerFolder / "Report.pdf", "configured");
    const int key = AddItem(risGenerated, "Report.pdf");
    TServerReportManagerOptions options;
    options.ReportServerFolder = FServerFolder.string();
    // Comes before the first ReportWatcher() call, which makes the manager from these options and
    // keeps it for later calls.
    FServices.ConfigureReportWatcher(options);
    TServerReportManager &watcher = FServices.ReportWatcher();
    EXPECT_EQ(&FServices.ReportWatcher(), &watcher);
    EXPECT_EQ(watcher.ViewReport(key), "configured");
    FServices.CloseReportWatcher();
}

} // namespace

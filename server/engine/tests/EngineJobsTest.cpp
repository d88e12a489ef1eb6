#include "server/engine/tests/EngineOperations.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "server/alarms/uItemUtils.h"
#include "server/uServerParameters.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TIntegerList Numbers(std::initializer_list<int> values)
{
    TIntegerList list;
    for (int value : values)
        list.Add(value);
    return list;
}

// ---- export controls ----

class EngineExportControls : public EngineOperations {
protected:
    // The one stored export job's state and text.
    std::pair<int, std::string> OnlyJob()
    {
        TExportJobs jobs;
        FEngine.GetExportJobs(jobs);
        EXPECT_EQ(jobs.Count(), 1);
        if (jobs.Count() != 1)
            return {-1, ""};
        return {jobs.GetItem(0)->GetState(), jobs.GetItem(0)->GetParameters()};
    }
};

TEST_F(EngineExportControls, ARequestIsStoredAsTheSevenLinesTheExporterReads)
{
    const struct {
        const char *Case;
        TIntegerList Strings;
        std::vector<std::string> Formats;
        double Start;
        double End;
        std::string Text;
    } cases[] = {
        {"two strings, two formats", Numbers({1, 2}), {"CSV", "XML"}, 45352.25, 45353.75,
         "[ExportRequest]\r\nMonitorId=12\r\nStringNumbers=1,2\r\nTypes=3\r\nStart=45352.25\r\nEnd=45353.75\r\n"
         "Formats=CSV,XML\r\n"},
        {"no string, a format that needs quotes", Numbers({}), {"CSV", "Excel 97", "a,b"}, 45352.0, 45352.1,
         "[ExportRequest]\r\nMonitorId=12\r\nStringNumbers=\r\nTypes=3\r\nStart=45352\r\nEnd=45352.1\r\n"
         "Formats=CSV,\"Excel 97\",\"a,b\"\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        {
            TOODBTransaction clear(FEngine.OODB());
            TIntegerList keys;
            FEngine.OODB().GetExportJobIds(keys);
            for (int key : Values(keys))
                FEngine.OODB().DeleteExportJob(key);
        }
        FEngine.PushExportControlRequest(12, c.Strings, Numbers({3}), TDateTime(c.Start), TDateTime(c.End),
                                         c.Formats);
        EXPECT_EQ(OnlyJob(), std::make_pair(0, c.Text));
    }
}

TEST_F(EngineExportControls, CancelAndDeleteNameTheJob)
{
    const struct {
        std::function<void(TVeltoServerEngine &)> Push;
        int State;
    } cases[] = {
        {[](TVeltoServerEngine &engine) { engine.PushExportControlCancel(40); }, 1},
        {[](TVeltoServerEngine &engine) { engine.PushExportControlDelete(40); }, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.State);
        std::unique_ptr<TExportJob> job = TExportJob::Create();
        while (FEngine.PopExportControl(*job)) {
        }
        c.Push(FEngine);
        EXPECT_EQ(OnlyJob(), std::make_pair(c.State, std::string("[ExportRequest]\r\nRequestId=40\r\n")));
        EXPECT_EQ(Committed(&TExportJob::StaticClass()), 1);
    }
}

// ---- a user's jobs and report items ----

// Each list reaches back its number of days from now, to the moment: a row
// requested exactly then is listed, one a minute earlier is not.
TEST_F(EngineOperations, AUsersRowsReachBackTheirNumberOfDays)
{
    const TDateTime now(45400.5);
    TFakeClock clock(now);
    const double minute = 1.0 / 1440;
    using TKeysOf = std::function<std::set<int>(TVeltoServerEngine &, const std::string &)>;
    const struct {
        const char *Case;
        double Days;
        std::function<int(const std::string &user, TDateTime requested)> Store;
        TKeysOf KeysFor;
    } cases[] = {
        {"report items", 2,
         [](const std::string &user, TDateTime requested) {
             return Stored<TReportItem>([&](TReportItem &item) {
                 item.SetUsername(user);
                 item.SetRequestTime(requested);
             });
         },
         [](TVeltoServerEngine &engine, const std::string &user) {
             TReportItems items;
             engine.GetReportItemsForUser(items, user);
             return Keys(items);
         }},
        {"export jobs", 365,
         [](const std::string &user, TDateTime requested) {
             return Stored<TExportJob>([&](TExportJob &job) {
                 job.SetUserName(user);
                 job.SetRequestTime(requested);
             });
         },
         [](TVeltoServerEngine &engine, const std::string &user) {
             TExportJobs jobs;
             engine.GetExportJobsForUser(jobs, user);
             return Keys(jobs);
         }},
        {"import jobs", 365,
         [](const std::string &user, TDateTime requested) {
             return Stored<TImportJob>([&](TImportJob &job) {
                 job.SetUserName(user);
                 job.SetRequestTime(requested);
             });
         },
         [](TVeltoServerEngine &engine, const std::string &user) {
             TImportJobs jobs;
             engine.GetImportJobsForUser(jobs, user);
             return Keys(jobs);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const int annAtEdge = c.Store("ann", now - c.Days);
        const int annNow = c.Store("ann", now);
        const int bob = c.Store("bob", now - 1);
        c.Store("ann", now - c.Days - minute);
        c.Store("Ann", now);
        EXPECT_EQ(c.KeysFor(FEngine, "ann"), (std::set<int>{annAtEdge, annNow}));
        EXPECT_EQ(c.KeysFor(FEngine, "bob"), std::set<int>{bob});
        EXPECT_EQ(c.KeysFor(FEngine, "").size(), 4u);
    }
}

// ---- single rows ----

TEST_F(EngineOperations, ASingleRowOfAKeyNotStoredIsNone)
{
    const int report = Stored<TReportItem>([](TReportItem &item) { item.SetUsername("ann"); });
    const int exportJob = Stored<TExportJob>([](TExportJob &job) { job.SetUserName("ann"); });
    const int importJob = Stored<TImportJob>([](TImportJob &job) { job.SetUserName("ann"); });
    ASSERT_NE(FEngine.GetReportItem(report), nullptr);
    EXPECT_EQ(FEngine.GetReportItem(report)->GetUsername(), "ann");
    EXPECT_EQ(FEngine.GetReportItem(report + 1000), nullptr);
    ASSERT_NE(FEngine.GetExportJob(exportJob), nullptr);
    EXPECT_EQ(FEngine.GetExportJob(exportJob + 1000), nullptr);
    ASSERT_NE(FEngine.GetImportJob(importJob), nullptr);
    EXPECT_EQ(FEngine.GetImportJob(importJob + 1000), nullptr);

    FEngine.DeleteImportJob(importJob);
    EXPECT_EQ(FEngine.GetImportJob(importJob), nullptr);
}

TEST_F(EngineOperations, ImportHistoriesAreReadAndDeletedByKeys)
{
    std::vector<int> keys;
    for (const char *site : {"North", "South", "East"})
        keys.push_back(Stored<TImportHistory>([&](TImportHistory &history) { history.SetSitename(site); }));
    TIntegerList all;
    FEngine.GetImportHistoryIds(all);
    EXPECT_EQ(Values(all), keys);

    TImportHistories histories;
    FEngine.GetImportHistoriesByID(Numbers({keys[2], keys[0]}), histories);
    ASSERT_EQ(histories.Count(), 2);
    EXPECT_EQ(histories.GetItem(0)->GetSitename(), "East");
    EXPECT_EQ(histories.GetItem(1)->GetSitename(), "North");

    // One that cannot go keeps the others.
    {
        TRowLock lock(&TImportHistory::StaticClass(), keys[1]);
        EXPECT_ANY_THROW(FEngine.DeleteImportHistories(Numbers({keys[0], keys[1]})));
    }
    EXPECT_EQ(Committed(&TImportHistory::StaticClass()), 3);
    FEngine.DeleteImportHistories(Numbers({keys[0], keys[1]}));
    TIntegerList left;
    FEngine.GetImportHistoryIds(left);
    EXPECT_EQ(Values(left), std::vector<int>{keys[2]});
}

// ---- report kinds ----

class EngineReportTypes : public EngineOperations {
protected:
    void SetUp() override
    {
        FSaved = {ServerParameters().ProgramFolder, ServerParameters().Directories.ReportServer};
        ServerParameters().ProgramFolder = FFolder.Path().string() + "/";
    }
    void TearDown() override
    {
        ServerParameters().ProgramFolder = FSaved.first;
        ServerParameters().Directories.ReportServer = FSaved.second;
    }

    static std::string Program(int kind)
    {
        TReportDetail detail;
        EXPECT_TRUE(ReportEnumToDetails(kind, detail));
        return detail.ExeName;
    }

    TTempFolder FFolder;
    std::pair<std::string, std::string> FSaved;
};

TEST_F(EngineReportTypes, KindsWhoseProgramMatchesAreListedAndMismatchesLogged)
{
    std::string ini = "[Report Types]\r\n";
    for (int kind = 0; kind < 11; ++kind)
        ini += "Type" + std::to_string(kind + 1) + "=" + Program(kind) + "\r\n";
    const std::string mismatch = "Mismatch between type number and EXE name for report type ";
    const struct {
        const char *Case;
        std::string Ini;
        std::vector<int> Kinds;
        std::vector<std::string> Logged;
    } cases[] = {
        {"every kind", ini, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
        {"Type3 names the program of kind 1",
         "[Report Types]\r\nType1=" + Program(0) + "\r\nType3=" + Program(1) + "\r\n",
         {0},
         {mismatch + "3 in reports.ini."}},
        {"an unknown program", "[Report Types]\r\nType2=Unknown.exe\r\n", {}, {mismatch + "2 in reports.ini."}},
        {"folders of either system and no .exe",
         "[Report Types]\r\nType2=C:\\Reports\\" + Program(1) + "\r\nType11=/opt/reports/" +
             Program(10).substr(0, Program(10).size() - 4) + "\r\n",
         {1, 10},
         {}},
        {"a kind beyond the eleven is not read", "[Report Types]\r\nType12=" + Program(0) + "\r\n", {}, {}},
        {"another section", "[Reports]\r\nType1=" + Program(0) + "\r\n", {}, {}},
    };
    for (const char *folder : {"", "reports"}) {
        ServerParameters().Directories.ReportServer = *folder ? (FFolder / folder).string() : "";
        fs::create_directories(FFolder / folder);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.Case) + " in '" + folder + "'");
            WriteWholeFile(FFolder / folder / "reports.ini", c.Ini);
            TLogCapture log;
            TIntegerList kinds;
            FEngine.GetReportTypes(kinds);
            EXPECT_EQ(Values(kinds), c.Kinds);
            std::vector<std::string> logged;
            for (const auto &line : TLogCapture::Containing("report type"))
                logged.push_back(line.Message);
            EXPECT_EQ(logged, c.Logged);
        }
        fs::remove(FFolder / folder / "reports.ini");
    }
}

TEST_F(EngineReportTypes, AMissingFileIsLoggedNotRaised)
{
    ServerParameters().Directories.ReportServer = (FFolder / "nowhere").string();
    TLogCapture log;
    TIntegerList kinds = Numbers({7});
    EXPECT_NO_THROW(FEngine.GetReportTypes(kinds));
    EXPECT_EQ(Values(kinds), std::vector<int>{7});
    const auto lines = TLogCapture::Containing("GetReportTypes");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "GetReportTypes Exception:File missing for file:reports.ini");
    EXPECT_EQ(lines[0].Level, kltException);
}

} // namespace

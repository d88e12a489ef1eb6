#include "reportserver/uReportLauncher.h"
#include "reportserver/uReportLauncherThreadInfo.h"

#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroUtils.h"
#include "model/jobs/uReportItem.h"
#include "model/jobs/uReportUsage.h"
#include "model/sites/uCvR3300.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportStandIns.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace reportserver;

namespace fs = std::filesystem;

namespace {



std::string ReadFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report database for the whole program; each test has a base folder
// of its own (reports.ini, credentials store, stand-in programs) and a
// launcher on it, ticked by the test under a fake clock.
class ReportLauncher : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterReportServerClasses();
        FDatabase = std::make_unique<TReportDatabase>();
    }
    static void TearDownTestSuite() { FDatabase.reset(); }

    void SetUp() override
    {
        std::ofstream(FLibraryFolder / "libTobrelle.so").close();
        FFolder = std::make_unique<TReportProgramFolder>(FDatabase->Database(), FLibraryFolder / "libTobrelle.so",
                                                         std::vector<TReportSetting>{
                                                             {"Main", "Database", FDatabase->Database().Params().Database},
                                                             {"Main", "EnableStats", "False"},
                                                             {"Main", "EnableTidyup", "False"},
                                                         });
    }

    void TearDown() override
    {
        FLauncher.reset();
        // Stand-ins still sleeping go with their groups.
        for (const fs::directory_entry &entry : fs::directory_iterator(Base()))
            if (entry.path().extension() == ".pid")
                ::kill(-std::stoi(ReadFile(entry.path())), SIGKILL);
        FFolder.reset();
        RestoreDatabaseAccess();
    }

    // The launcher takes over the process's database access; the fixture's
    // comes back when it goes.
    static void RestoreDatabaseAccess()
    {
        if (!DBAccessInitialized()) {
            const TFbConnectionParams &params = FDatabase->Database().Params();
            InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        }
    }

    const fs::path &Base() const { return FFolder->Path(); }

    void Settings(const std::vector<TReportSetting> &settings) { FFolder->WriteSettings(settings); }

    // A launcher on the base folder, with no report item of earlier tests
    // left to launch.
    TReportLauncher &Start()
    {
        FLauncher = std::make_unique<TReportLauncher>(TReportLauncherOptions{.BaseFolder = Base()});
        FEngine = std::make_unique<TVeltoServerEngine>(FServices);
        TReportItems items;
        FEngine->Jobs().GetReportItemsInStates(items, {0, 1, 2, 3, 4, 5, 6});
        for (TReportItem *item : items.Records())
            FEngine->Jobs().DeleteReportItem(item->GetReportItemID());
        return *FLauncher;
    }

    void Tick() { FLauncher->TimerCallback(); }

    int AddItem(int type, int state = risRequested, const std::string &parameters = "[Report]\r\nR3300=0\r\n")
    {
        return FDatabase->AddReportItem(type, state, parameters);
    }

    std::unique_ptr<TReportItem> Item(int key)
    {
        try {
            return FEngine->Jobs().GetReportItemById(key);
        } catch (const std::exception &) {
            return nullptr;
        }
    }

    int State(int key) { return Item(key)->GetState(); }
    std::string Reason(int key) { return Item(key)->GetReason(); }

    void SetState(int key, int state, const std::string &fileName = {})
    {
        std::unique_ptr<TReportItem> item = Item(key);
        item->SetState(state);
        if (!fileName.empty())
            item->SetFilename(fileName);
        FEngine->Jobs().SaveReportItem(*item);
    }

    // Ticks until the item is in the state; false after `ticks` ticks.
    bool TickUntil(int key, int state, int ticks = 200)
    {
        for (int i = 0; i < ticks; ++i) {
            if (State(key) == state)
                return true;
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return State(key) == state;
    }

    pid_t PidOf(int item)
    {
        const auto lines = standins::WaitForLines(Base(), item, "pid");
        return lines ? std::stoi(lines->at(0)) : -1;
    }

    static inline std::unique_ptr<TReportDatabase> FDatabase;
    TTempFolder FLibraryFolder;
    std::unique_ptr<TReportProgramFolder> FFolder;
    const TServerServices FServices{ServerParameters()};
    std::unique_ptr<TReportLauncher> FLauncher;
    std::unique_ptr<TVeltoServerEngine> FEngine;
};

TEST_F(ReportLauncher, TypesWithoutAProgramFail)
{
    for (const char *name : {"Olvanby", "Falwick"})
        standins::Write(Base(), name, TStandInAction::ExitWithoutOutcome);
    Start();
    TLogCapture log;
    // 0 has no program in the folder, 8 none at all; 24 and -1 lie outside
    // the table.
    for (int type : {0, 8, 24, -1, 11, 23}) {
        SCOPED_TRACE(type);
        if (type == 0)
            fs::remove(Base() / "Olvanby");
        const int key = AddItem(type);
        Tick();
        EXPECT_EQ(State(key), risFailed);
        EXPECT_EQ(Reason(key), "Invalid report type " + std::to_string(type));
    }
}

TEST_F(ReportLauncher, MaxReportsOneStartsTheSecondOnceTheFirstHasLeftProcessing)
{
    standins::Write(Base(), "Falwick", TStandInAction::SleepWithChild);
    Start();
    const int first = AddItem(1);
    const int second = AddItem(1);
    Tick();
    EXPECT_EQ(State(first), risProcessing);
    EXPECT_EQ(State(second), risRequested);
    PidOf(first);
    Tick();
    EXPECT_EQ(State(second), risRequested) << "the first is still processing";

    // The program records its outcome as the report programs do, and is
    // still finishing.
    SetState(first, risGenerated, (Base() / "Out.pdf").string());
    Tick();
    EXPECT_EQ(State(second), risProcessing);
    EXPECT_EQ(State(first), risGenerated);
}

TEST_F(ReportLauncher, AProgramEndingWithoutAnOutcomeFailsAtTheTickAfterItsEnd)
{
    standins::Write(Base(), "Tembrook", TStandInAction::ExitWithoutOutcome);
    Start();
    const int key = AddItem(2);
    // Left in processing by a run before a restart.
    const int stale = AddItem(2, risProcessing);
    Tick();
    EXPECT_EQ(State(stale), risFailed);
    EXPECT_EQ(Reason(stale), "EXE missing in processing");
    ASSERT_EQ(State(key), risProcessing);
    ASSERT_TRUE(standins::WaitUntilGone(PidOf(key)));
    Tick();
    EXPECT_EQ(State(key), risFailed);
    EXPECT_EQ(Reason(key), "EXE missing in processing");
}

TEST_F(ReportLauncher, ATimedOutProgramIsKilledWithItsWholeGroup)
{
    Settings({{"Main", "ExecutionTimeout", "3"}});
    standins::Write(Base(), "Orrindale", TStandInAction::SleepWithChild);
    TFakeClock clock(EncodeDateTime(2026, 3, 10, 12, 0, 0, 0));
    Start();
    const int key = AddItem(3);
    Tick();
    ASSERT_EQ(State(key), risProcessing);
    const pid_t program = PidOf(key);
    const auto child = standins::WaitForLines(Base(), key, "child");
    ASSERT_TRUE(child);
    const pid_t grandchild = std::stoi(child->at(0));

    clock.Advance(std::chrono::seconds(3));
    Tick();
    EXPECT_EQ(State(key), risProcessing) << "3 seconds have not passed the time-out";
    clock.Advance(std::chrono::seconds(1));
    Tick();
    EXPECT_EQ(State(key), risFailed);
    EXPECT_EQ(Reason(key), "Report Timed Out.");
    EXPECT_TRUE(standins::WaitUntilGone(program));
    EXPECT_TRUE(standins::WaitUntilGone(grandchild));
}

TEST_F(ReportLauncher, ACancelledRunningProgramIsKilled)
{
    standins::Write(Base(), "Gradwyn", TStandInAction::SleepWithChild);
    Start();
    const int key = AddItem(4);
    Tick();
    const pid_t program = PidOf(key);
    SetState(key, risCancelled);
    Tick();
    EXPECT_EQ(State(key), risFailed);
    EXPECT_EQ(Reason(key), "Report Cancelled.");
    EXPECT_TRUE(standins::WaitUntilGone(program));
}

TEST_F(ReportLauncher, AProgramThatCannotBeExecutedFailsItsStart)
{
    const fs::path program = standins::Write(Base(), "Yarrowin", TStandInAction::NotAProgram);
    Start();
    const int key = AddItem(5);
    Tick();
    EXPECT_EQ(State(key), risFailed);
    EXPECT_EQ(Reason(key), "Failed to run report generator: " + program.string());
}

TEST_F(ReportLauncher, TheProgramGetsExactlyItsParameterFileAndItemNumber)
{
    const fs::path program = standins::Write(Base(), "Varnholt", TStandInAction::RecordArguments);
    Start();
    // The launches of type 6 so far; none is stored before the first.
    int launches = 0;
    try {
        launches = FEngine->Jobs().GetReportUsage(6)->GetCount();
    } catch (const std::exception &e) {
        ASSERT_EQ(std::string(e.what()), "Key data not located 6 for Class:TReportUsage at level:TReportUsage");
    }
    const std::string parameters = "[Report]\r\nStart=01/03/2026 00:00:00\r\nR3300=7\r\n[Varnholt]\r\nX=\"a b\"\r\n";
    const int key = AddItem(6, risRequested, parameters);
    Tick();
    const fs::path parameterFile = Base() / ("Report6_" + std::to_string(key) + ".tmp");
    const auto lines = standins::WaitForLines(Base(), key, "args");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{program.string(), parameterFile.string(), std::to_string(key), "0"}));
    EXPECT_EQ(ReadFile(parameterFile), parameters);
    const std::unique_ptr<TReportUsage> usage = FEngine->Jobs().GetReportUsage(6);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->GetCount(), launches + 1);
    EXPECT_EQ(usage->GetExeName(), "Varnholt");
}

TEST_F(ReportLauncher, EachProcessLevelGivesItsNiceValue)
{
    const bool privileged = ::geteuid() == 0;
    const std::pair<const char *, int> levels[] = {
        {"IDLE_PRIORITY_CLASS", 19},         {"BELOW_NORMAL_PRIORITY_CLASS", 10}, {"NORMAL_PRIORITY_CLASS", 0},
        {"ABOVE_NORMAL_PRIORITY_CLASS", -5}, {"HIGH_PRIORITY_CLASS", -10},        {"REALTIME_PRIORITY_CLASS", -15},
        {"something else", 0},
    };
    standins::Write(Base(), "Quessary", TStandInAction::RecordArguments);
    for (const auto &[level, nice] : levels) {
        SCOPED_TRACE(level);
        Settings({{"Main", "ReportProcessLevel", level}});
        Start();
        TLogCapture log;
        const int key = AddItem(7);
        Tick();
        const auto lines = standins::WaitForLines(Base(), key, "args");
        ASSERT_TRUE(lines);
        if (privileged || nice >= 0) {
            EXPECT_EQ(lines->back(), std::to_string(nice));
        } else {
            EXPECT_EQ(lines->back(), "0");
            EXPECT_FALSE(Logged("was refused: the report program runs at nice value 0", kltError).empty());
        }
        FLauncher.reset();
        RestoreDatabaseAccess();
    }
}

TEST_F(ReportLauncher, AnUnreadableValueTakesItsDefaultWithALogLine)
{
    // MaxReports "two" is 1: the second item waits.
    Settings({{"Main", "MaxReports", "two"}, {"Main", "KeepReports", "14 days"}});
    standins::Write(Base(), "Pellinor", TStandInAction::SleepWithChild);
    Start();
    const int first = AddItem(9);
    const int second = AddItem(9);
    Tick();
    Tick();
    EXPECT_EQ(State(first), risProcessing);
    EXPECT_EQ(State(second), risRequested);
    SetState(first, risCancelled);
    Tick();
    FLauncher.reset();
    const fs::path logFolder = Base() / "LOG";
    std::string logs;
    for (const fs::directory_entry &entry : fs::directory_iterator(logFolder))
        logs += ReadFile(entry.path());
    EXPECT_NE(logs.find("Unreadable value \"two\" of key MaxReports in section [Main]"), std::string::npos) << logs;
    EXPECT_NE(logs.find("Unreadable value \"14 days\" of key KeepReports in section [Main]"), std::string::npos);
    EXPECT_NE(logs.find("Stats calculation is not enabled"), std::string::npos);
}

TEST_F(ReportLauncher, CreationRefusesAMissingCredentialsStore)
{
    fs::remove(FFolder->CredentialsFile());
    EXPECT_THROW(Start(), EReportLauncher);
    EXPECT_FALSE(DBAccessInitialized());
}

TEST_F(ReportLauncher, TheTestItemIsARequestTheNextTickLaunches)
{
    standins::Write(Base(), "Falwick", TStandInAction::RecordArguments);
    TFakeClock clock(EncodeDateTime(2026, 3, 10, 12, 30, 15, 0));
    Start();
    FLauncher->AddTestReportItem(1);
    TReportItems items;
    FEngine->Jobs().GetReportItemsInStates(items, {risRequested});
    ASSERT_EQ(items.Count(), 1);
    const TReportItem &item = *items.GetItem(0);
    EXPECT_EQ(item.GetUsername(), "Me");
    EXPECT_EQ(item.GetFilename(), "Test Summary");
    EXPECT_EQ(item.GetParameters(), "[Report]\r\nStart=08/03/2026 12:30:15\r\nEnd=11/03/2026 12:30:15\r\nR3300=1\r\n"
                                    "[Kittrel]\r\nFailuresOnly=Yes\r\n");
    const int key = item.GetReportItemID();
    Tick();
    EXPECT_EQ(State(key), risProcessing);
}


// ---- schedules ----

TEST_F(ReportLauncher, ASchedulesRunMakesOneItemPerStoredControllerAndHandsOnItsReport)
{
    const int site = FDatabase->AddR3300Site("North Yard");
    const int gone = FDatabase->AddR3300Site("Gone Yard");
    FDatabase->SetR3300Deleted(gone, true);
    Settings({{"ReportSchedule4", "Type", "SiteLog"},
              {"ReportSchedule4", "ScheduleType", "daily"},
              {"ReportSchedule4", "Time", "3600"},
              {"ReportSchedule4.Parameters", "Format", "CSV"}});
    const TDateTime now = EncodeDateTime(2026, 3, 10, 12, 30, 15, 0);
    TFakeClock clock(now);
    Start();
    TCvR3300s controllers;
    FEngine->Sites().GetR3300sFromDB(controllers, false);

    // Never run: it runs at its first check, with the period from the start.
    Tick();
    TReportItems items;
    FEngine->Jobs().GetReportItemsInStates(items, {risRequested, risProcessing, risFailed});
    ASSERT_EQ(items.Count(), controllers.Count());
    const TReportItem *mine = nullptr;
    for (const TReportItem *item : items.Records()) {
        EXPECT_NE(item->GetR3300ID(), gone);
        if (item->GetR3300ID() == site)
            mine = item;
    }
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->GetReportType(), rtSiteLog);
    EXPECT_EQ(mine->GetFilename(), "SiteLog - North Yard - 2026-03-10 12.30.15");
    EXPECT_EQ(mine->GetParameters(), "[Report]\r\nStart=30/12/1899\r\nEnd=10/03/2026\r\nR3300=" +
                                         std::to_string(site) + "\r\n\r\n[SiteLog]\r\nFormat=CSV\r\n");
    EXPECT_EQ(mine->GetUsername(), "");
    EXPECT_NEAR(KroStrToFloat(ReadFile(Base() / "SiteLog4.trigger")), now.Value, OneMillisecond);

    // Not again before 01:00 of the next day.
    clock.Advance(std::chrono::hours(12) + std::chrono::minutes(29));
    Tick();
    TReportItems again;
    FEngine->Jobs().GetReportItemsInStates(again, {risRequested, risProcessing, risFailed});
    EXPECT_EQ(again.Count(), controllers.Count());
    clock.Advance(std::chrono::minutes(2));
    Tick();
    again.Clear();
    FEngine->Jobs().GetReportItemsInStates(again, {risRequested, risProcessing, risFailed});
    EXPECT_EQ(again.Count(), 2 * controllers.Count());

    // Its report, once generated, goes to the drop folder; a second move of
    // the missing file does nothing.
    const fs::path report = Base() / "SiteLog North.CSV";
    std::ofstream(report) << "a,b\r\n";
    const int key = mine->GetReportItemID();
    SetState(key, risGenerated, report.string());
    Tick();
    EXPECT_FALSE(fs::exists(report));
    EXPECT_EQ(ReadFile(Base() / "Emails/Drop/Reports/SiteLog North.CSV"), "a,b\r\n");
    Tick();
    EXPECT_TRUE(fs::exists(Base() / "Emails/Drop/Reports/SiteLog North.CSV"));
}

TEST_F(ReportLauncher, AScheduledReportOutsideTheReportFolderIsNotHandedOn)
{
    FDatabase->AddR3300Site("East Yard");
    Settings({{"ReportSchedule0", "Type", "SiteLog"}, {"ReportSchedule0", "ScheduleType", "monthly"}});
    Start();
    Tick();
    TCvR3300s controllers;
    FEngine->Sites().GetR3300sFromDB(controllers, false);
    TReportItems items;
    FEngine->Jobs().GetReportItemsInStates(items, {risRequested, risProcessing, risFailed});
    ASSERT_EQ(items.Count(), controllers.Count());
    // A client may have set Filename to any file the service can read.
    std::ofstream(Base() / "secret.pdf.bak") << "x";
    for (const fs::path &file : {FFolder->CredentialsFile(), Base() / "secret.pdf.bak"}) {
        SCOPED_TRACE(file.string());
        SetState(items.GetItem(0)->GetReportItemID(), risGenerated, file.string());
        Tick();
        EXPECT_TRUE(fs::exists(file));
        EXPECT_FALSE(fs::exists(Base() / "Emails/Drop/Reports" / file.filename()));
    }
}

TEST_F(ReportLauncher, ManualTriggersStartARunAndGo)
{
    FDatabase->AddR3300Site("West Yard");
    Settings({{"ReportSchedule7", "Type", "DischargeSummary"}, {"ReportSchedule8", "Type", "NoSuchReport"}});
    const TDateTime now = EncodeDateTime(2026, 3, 10, 8, 0, 0, 0);
    TFakeClock clock(now);
    Start();
    TCvR3300s controllers;
    FEngine->Sites().GetR3300sFromDB(controllers, false);
    const struct {
        const char *Content;
        const char *Start;
    } cases[] = {
        {"", "Start=10/03/2026"},
        {"46082.5\n", "Start=01/03/2026"},
        {"not a number\n", "Start=10/03/2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Content);
        TReportItems before;
        FEngine->Jobs().GetReportItemsInStates(before, {risRequested, risFailed});
        std::ofstream(Base() / "schedule.DischargeSummary.trigger") << c.Content;
        std::ofstream(Base() / "schedule.NoSuchReport.trigger") << c.Content;
        Tick();
        EXPECT_FALSE(fs::exists(Base() / "schedule.DischargeSummary.trigger"));
        TReportItems after;
        FEngine->Jobs().GetReportItemsInStates(after, {risRequested, risProcessing, risFailed});
        EXPECT_EQ(after.Count(), before.Count() + controllers.Count()) << "the unknown report makes nothing";
        // Each controller's item of this trigger, none other, with its period.
        int made = 0;
        for (const TReportItem *item : after.Records())
            if (item->GetRequestTime() == now && item->GetParameters().find(c.Start) != std::string::npos)
                ++made;
        EXPECT_EQ(made, controllers.Count());
        for (TReportItem *item : after.Records())
            FEngine->Jobs().DeleteReportItem(item->GetReportItemID());
    }
    // Neither has a time: no last-trigger file.
    EXPECT_FALSE(fs::exists(Base() / "DischargeSummary7.trigger"));
}

// ---- clean-up ----

TEST_F(ReportLauncher, TheCleanUpKeepsToItsAgesAndToReportsOfTheReportFolder)
{
    Settings({{"Main", "EnableTidyup", "True"}, {"Main", "FilePath", "Reports"}});
    const fs::path reports = Base() / "Reports";
    fs::create_directories(reports);
    const TDateTime now = EncodeDateTime(2026, 3, 20, 12, 0, 0, 0);
    TFakeClock clock(now);
    Start();
    const auto add = [&](int state, TDateTime requested, const fs::path &file) {
        if (file.parent_path() == reports)
            std::ofstream(file) << "x";
        const int key = AddItem(1, state);
        std::unique_ptr<TReportItem> item = Item(key);
        item->SetRequestTime(requested);
        item->SetFilename(file.string());
        FEngine->Jobs().SaveReportItem(*item);
        return key;
    };
    const double minute = 1.0 / 1440;
    const int failedOld = add(risFailed, now - 10 * minute, reports / "failed.pdf");
    const int failedEdge = add(risFailed, now - 5 * minute, reports / "edge.pdf");
    const int viewedKept = add(risViewed, now - 13.9, reports / "kept.pdf");
    const int viewedOld = add(risViewed, now - 14.1, reports / "old.CSV");
    const int generatedOld = add(risGenerated, now - 100, reports / "generated.pdf");
    const int outside = add(risViewed, now - 20, FFolder->CredentialsFile());
    const int cancelledOld = add(risCancelled, now - 15, reports / "cancelled.txt");

    Tick();
    EXPECT_FALSE(Item(failedOld));
    EXPECT_FALSE(fs::exists(reports / "failed.pdf"));
    EXPECT_TRUE(Item(failedEdge)) << "5 whole minutes are not more than 5";
    EXPECT_TRUE(Item(viewedKept));
    EXPECT_TRUE(fs::exists(reports / "kept.pdf"));
    EXPECT_FALSE(Item(viewedOld));
    EXPECT_FALSE(fs::exists(reports / "old.CSV"));
    EXPECT_TRUE(Item(generatedOld));
    EXPECT_TRUE(fs::exists(reports / "generated.pdf"));
    EXPECT_FALSE(Item(outside));
    EXPECT_TRUE(fs::exists(FFolder->CredentialsFile()));
    EXPECT_FALSE(Item(cancelledOld));
    EXPECT_TRUE(fs::exists(reports / "cancelled.txt")) << "not a report file";
}

TEST_F(ReportLauncher, TheSweepDeletesOnlyOldRunFilesOfTheReportFolder)
{
    Settings({{"Main", "EnableTidyup", "True"}});
    standins::Write(Base(), "Sellomar", TStandInAction::ExitWithoutOutcome);
    const std::vector<std::string> runFiles{"Report10_5.tmp", "report3.raf", "old.PDF", "old.csv"};
    const std::vector<std::string> kept{"reports.ini", "security.dat", "Sellomar", "notes.txt"};
    for (const std::string &name : runFiles)
        std::ofstream(Base() / name) << "x";
    std::ofstream(Base() / "notes.txt") << "x";
    std::ofstream(Base() / "new.pdf") << "x";
    fs::create_directories(Base() / "sub");
    std::ofstream(Base() / "sub/deep.pdf") << "x";
    const auto old = fs::file_time_type::clock::now() - std::chrono::days(15);
    for (const std::string &name : runFiles)
        fs::last_write_time(Base() / name, old);
    for (const std::string &name : kept)
        fs::last_write_time(Base() / name, old);
    fs::last_write_time(Base() / "sub/deep.pdf", old);
    Start();
    Tick();
    for (const std::string &name : runFiles)
        EXPECT_FALSE(fs::exists(Base() / name)) << name;
    for (const std::string &name : kept)
        EXPECT_TRUE(fs::exists(Base() / name)) << name;
    EXPECT_TRUE(fs::exists(Base() / "new.pdf"));
    EXPECT_TRUE(fs::exists(Base() / "sub/deep.pdf"));
}

TEST_F(ReportLauncher, AScheduledItemTheCleanUpDeletedLeavesTheListAndLaterTicksStillLaunch)
{
    FDatabase->AddR3300Site("South Yard");
    Settings({{"Main", "EnableTidyup", "True"},
              {"ReportSchedule1", "Type", "SiteLog"},
              {"ReportSchedule1", "ScheduleType", "weekly"}});
    standins::Write(Base(), "Sellomar", TStandInAction::SleepWithChild);
    standins::Write(Base(), "Falwick", TStandInAction::SleepWithChild);
    TFakeClock clock(EncodeDateTime(2026, 3, 10, 12, 0, 0, 0));
    Start();
    Tick();
    TCvR3300s controllers;
    FEngine->Sites().GetR3300sFromDB(controllers, false);
    TReportItems items;
    FEngine->Jobs().GetReportItemsInStates(items, {risRequested, risProcessing});
    ASSERT_EQ(items.Count(), controllers.Count());
    // Every scheduled item fails; the clean-up an hour later deletes them.
    for (TReportItem *item : items.Records())
        SetState(item->GetReportItemID(), risFailed);
    clock.Advance(std::chrono::hours(1));
    for (int i = 0; i <= 721; ++i)
        Tick();
    TReportItems left;
    FEngine->Jobs().GetReportItemsInStates(left, {risFailed});
    EXPECT_EQ(left.Count(), 0);

    TLogCapture log;
    const int key = AddItem(1);
    Tick();
    EXPECT_EQ(State(key), risProcessing);
    EXPECT_TRUE(Logged("Velto Report Launcher error", kltError).empty());
}

} // namespace

#include "reportserver/uReportLauncher.h"
#include "reportserver/uReportLauncherThreadInfo.h"

#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroUtils.h"
#include "model/jobs/uReportItem.h"
#include "model/jobs/uReportUsage.h"
#include "model/sites/uCvR3300.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uVeltoServerEngine.h"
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
        FEngine = std::make_unique<TVeltoServerEngine>();
        TReportItems items;
        FEngine->GetReportItemsInStates(items, {0, 1, 2, 3, 4, 5, 6});
        for (TReportItem *item : items.Records())
            FEngine->DeleteReportItem(item->GetReportItemID());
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
            return FEngine->GetReportItemById(key);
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
        FEngine->SaveReportItem(*item);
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
    standins::Write(Base(), "Falwick", TStandInAction::WriteReport);
    Start();
    const int first = AddItem(1);
    const int second = AddItem(1);
    Tick();
    EXPECT_EQ(State(first), risProcessing);
    EXPECT_EQ(State(second), risRequested);
    const auto output = standins::WaitForLines(Base(), first, "out");
    ASSERT_TRUE(output);
    Tick();
    EXPECT_EQ(State(second), risRequested) << "the first is still processing";

    // The program records its outcome as the report programs do.
    SetState(first, risGenerated, output->at(0));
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
    const std::string parameters = "[Report]\r\nStart=01/03/2026 00:00:00\r\nR3300=7\r\n[Varnholt]\r\nX=\"a b\"\r\n";
    const int key = AddItem(6, risRequested, parameters);
    Tick();
    const fs::path parameterFile = Base() / ("Report6_" + std::to_string(key) + ".tmp");
    const auto lines = standins::WaitForLines(Base(), key, "args");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{program.string(), parameterFile.string(), std::to_string(key), "0"}));
    EXPECT_EQ(ReadFile(parameterFile), parameters);
    const std::unique_ptr<TReportUsage> usage = FEngine->GetReportUsage(6);
    ASSERT_TRUE(usage);
    EXPECT_GE(usage->GetCount(), 1);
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
    FEngine->GetReportItemsInStates(items, {risRequested});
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

} // namespace

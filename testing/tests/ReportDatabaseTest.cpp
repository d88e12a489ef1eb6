/*
 * Tests the helpers that prepare a database and a program folder for report programs. Rows go in
 * through the fixture's shared TReportDatabase, whose Add calls return keys, and are read back by
 * another route: item access, a separate attachment with plain SQL, or files on disk. The database
 * lives for the whole suite, so rows of earlier tests are still there and a test has to pick out
 * its own by key. The folder tests check the files written, the environment while the folder
 * object lives, and what remains once it has gone.
 */
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

// One database for the whole program: the schema is built once per process.
class ReportDatabase : public ::testing::Test {
protected:
    // Db() dereferences the pointer unchecked, so it may be used only between this call and
    // TearDownTestSuite, not while tests are being registered.
    static void SetUpTestSuite() { FDatabase = std::make_unique<TReportDatabase>(); }
    // Ends the database while the test program is still running, instead of leaving it to the
    // destruction of statics at exit.
    static void TearDownTestSuite() { FDatabase.reset(); }
    static TReportDatabase &Db() { return *FDatabase; }

    // Fills a fresh list under its own access lock, which ends on return. A test can therefore
    // loop over the records without holding the lock and take one of its own later. The list is
    // not narrowed to a site: callers filter by key.
    template <typename TList>
    static std::unique_ptr<TList> Committed()
    {
        auto list = std::make_unique<TList>();
        TKroItemAccessLock access;
        access->GetInstances(*list);
        return list;
    }

    static inline std::unique_ptr<TReportDatabase> FDatabase;
};

TEST_F(ReportDatabase, SeedsASiteThatReadsBack)
{
    const int site = Db().AddR3300Site("North");
    // The first site leaves the monitor type to its default, which reads back as 1; this one
    // passes 2, so both ways are covered.
    const int other = Db().AddR3300Site("South", 2);
    // Each entry is a string number, a name and a number of blocks. The third, with an empty name
    // and no blocks, must still give a string, just with an empty BlockInputs.
    const std::vector<TReportStringInputs> keys =
            Db().AddStrings(site, {{1, "Bank A", 2}, {2, "Bank B", 3}, {3, "", 0}});
    // An assertion, because the lines below index into the vector.
    ASSERT_EQ(keys.size(), 3U);
    EXPECT_EQ(keys[1].BlockInputs.size(), 3U);
    EXPECT_TRUE(keys[2].BlockInputs.empty());
    const TDateTime when = EncodeDateTime(2026, 3, 4, 10, 20, 30, 0);
    const int event = Db().AddEvent(site, {.EventTime = when, .EventTypeID = 7, .Severity = 2, .StringNumber = 2,
                                           .MonoblockNumber = 3, .VeltoAlarmTypeId = 6, .EventGroup = 1});
    // The failure and battery types come before the log entry, which stores their keys.
    const int failure = Db().AddFailureType("Swollen case", "The case bulges", 2);
    const int battery = Db().AddBatteryType("Maker", "M12-100", 100.0, "20=100;30=90;", "20=1200;40=600;");
    Db().SetSiteBatteryType(site, battery);
    // The quotes, line break and comma show that text is stored as given, without quoting or
    // splitting.
    const int log = Db().AddSiteLog(site, {.Timestamp = when, .LogType = 2, .Comment = "Said \"replaced\"\nnow",
                                           .StringNumber = 1, .MonoblockNumber = 2, .FailureTypeId = failure,
                                           .BatteryTypeId = battery, .BatchCode = "B,1\"x"});

    const auto controllers = Committed<TCvR3300s>();
    // Keyed by site, since other sites may be in the database. A site that is missing gets a
    // default entry from operator[], an empty name and 0, and so fails the comparison.
    std::map<int, std::tuple<std::string, int>> named;
    for (const TCvR3300 *controller : controllers->Records())
        named[controller->GetR3300ID()] = {controller->GetSiteName(), controller->GetMonitorType()};
    EXPECT_EQ(named[site], std::make_tuple(std::string("North"), 1));
    EXPECT_EQ(named[other], std::make_tuple(std::string("South"), 2));

    const auto infos = Committed<TSiteInfoes>();
    // The count catches a missing or a doubled record; the check inside the loop alone would pass
    // if no record matched.
    int siteInfos = 0;
    for (const TSiteInfo *info : infos->Records())
        if (info->GetR3300ID() == site) {
            ++siteInfos;
            EXPECT_EQ(info->GetBatteryTypeID(), battery);
        }
    EXPECT_EQ(siteInfos, 1);

    // Per string: its name and its block numbers.
    const auto inputs = Committed<TDeviceInputs>();
    std::map<int, std::string> strings;
    std::map<int, std::set<int>> blocks;
    for (const TDeviceInput *input : inputs->Records()) {
        if (input->GetR3300ID() != site)
            continue;
        // Level 2 with type "3" is counted as a string, level 3 with type "1" as a block. Any
        // other input of the site enters neither map but still gets the limit check below.
        if (input->GetDeviceLevel() == 2 && input->GetDeviceType() == "3")
            strings[input->GetMBStringNum()] = input->GetDeviceName();
        else if (input->GetDeviceLevel() == 3 && input->GetDeviceType() == "1")
            blocks[input->GetMBStringNum()].insert(input->GetMBNum());
        EXPECT_EQ(input->GetFloatLimitHigh(), -1000000.0F);
    }
    // String 3 is listed here with its empty name but is absent from the blocks below: with no
    // block inputs, nothing ever creates its entry there.
    EXPECT_EQ(strings, (std::map<int, std::string>{{1, "Bank A"}, {2, "Bank B"}, {3, ""}}));
    EXPECT_EQ(blocks, (std::map<int, std::set<int>>{{1, {1, 2}}, {2, {1, 2, 3}}}));

    TKroItemAccessLock access;
    const auto storedEvent = access->Get<TCvEvent>(event);
    EXPECT_EQ(storedEvent->GetR3300ID(), site);
    EXPECT_EQ(storedEvent->GetEventTime(), when);
    EXPECT_EQ(storedEvent->GetEventTypeID(), 7);
    EXPECT_EQ(storedEvent->GetSeverity(), 2);
    EXPECT_EQ(storedEvent->GetStringNumber(), 2);
    EXPECT_EQ(storedEvent->GetMonoblockNumber(), 3);
    // Not among the fields given to AddEvent: the expected 1 is the monitor type the site got by
    // default.
    EXPECT_EQ(storedEvent->GetMonitorType(), 1);
    EXPECT_EQ(storedEvent->GetVeltoAlarmTypeId(), 6);
    EXPECT_EQ(storedEvent->GetEventGroup(), 1);
    // The report reads the period by any of the three time columns.
    EXPECT_EQ(std::make_tuple(storedEvent->GetLocalTime(), storedEvent->GetMonitorTime()), std::make_tuple(when, when));

    const auto storedLog = access->Get<TSiteLog>(log);
    EXPECT_EQ(storedLog->GetComment(), "Said \"replaced\"\nnow");
    EXPECT_EQ(storedLog->GetBatchCode(), "B,1\"x");
    EXPECT_EQ(storedLog->GetFailureTypeId(), failure);
    EXPECT_EQ(storedLog->GetBatteryTypeId(), battery);
    EXPECT_EQ(access->Get<TFailureType>(failure)->GetFailureName(), "Swollen case");
    EXPECT_EQ(access->Get<TBatteryType>(battery)->GetLifetimeCyclesTable(), "20=1200;40=600;");
}

TEST_F(ReportDatabase, SeedsRecordingsAndSummariesOfAnInput)
{
    const int site = Db().AddR3300Site("West");
    // Index 1 is the second block, so the string needs at least two.
    const int block = Db().AddStrings(site, {{1, "Bank", 2}})[0].BlockInputs[1];
    const TDateTime start = EncodeDateTime(2026, 5, 1, 8, 0, 0, 0);
    // The sample values, like those of the summary, are exact in binary, which lets the checks
    // below compare floats for equality.
    const int header = Db().AddDataHeader(block, start, "D", {{start, 13.5F}, {start + OneSecond * 60, 12.25F}});
    const int summary = Db().AddSummary(block, start, 12.0F, 13.75F, 13.0F);

    TKroItemAccessLock access;
    const auto recording = access->Get<TDeviceInputDataHeader>(header);
    EXPECT_EQ(recording->GetDeviceInputID(), block);
    EXPECT_EQ(recording->GetStartDate(), start);
    EXPECT_EQ(recording->GetMode(), "D");
    TDeviceInputDataDetails samples;
    access->GetInstances(samples);
    // The list holds the samples of the whole database, so only those of this recording are kept,
    // each with its distance from the start in seconds.
    std::vector<std::pair<double, float>> values;
    for (const TDeviceInputDataDetail *sample : samples.Records())
        if (sample->GetDeviceInputDataHeaderID() == header)
            values.emplace_back((sample->GetRecordedTime() - start) / OneSecond, sample->GetValue());
    // Guards the indexing below, which also expects the samples in the order they were passed in.
    ASSERT_EQ(values.size(), 2U);
    // Times are fractions of a day, and a second has no exact binary value there, so the 60
    // seconds are compared with a tolerance.
    EXPECT_NEAR(values[1].first, 60.0, 1e-3);
    EXPECT_EQ(values[0].second, 13.5F);
    EXPECT_EQ(values[1].second, 12.25F);
    const auto stored = access->Get<TDeviceInputSummary>(summary);
    EXPECT_EQ(stored->GetDeviceInputID(), block);
    EXPECT_EQ(std::make_tuple(stored->GetMin(), stored->GetMax(), stored->GetAverage()),
              std::make_tuple(12.0F, 13.75F, 13.0F));
}

TEST_F(ReportDatabase, ReadsBackWhatAProgramLeavesInAReportItem)
{
    const int site = Db().AddR3300Site("East");
    const int item = Db().AddReportItem(9, 1, "[Report]\r\nStart=01/03/2026\r\n", site);
    EXPECT_EQ(Db().ReadReportItem(item).State, 1);
    {
        TKroItemAccessLock access;
        auto stored = access->Get<TReportItem>(item);
        EXPECT_EQ(stored->GetParameters(), "[Report]\r\nStart=01/03/2026\r\n");
        EXPECT_EQ(stored->GetR3300ID(), site);
        EXPECT_EQ(stored->GetReportType(), 9);
        {
            // The setters run inside the TItemUpdate bracket, and its scope closes before
            // PutInstance is given the item.
            TItemUpdate bracket(*stored);
            stored->SetState(5);
            stored->SetFilename("/reports/out.pdf");
            stored->SetReason("No data");
            stored->SetProcessingTime(12);
        }
        access->PutInstance(*stored);
    }
    // The lock and the item in hand are gone by now, so the outcome comes from what was stored.
    const TReportItemOutcome outcome = Db().ReadReportItem(item);
    EXPECT_EQ(outcome.State, 5);
    EXPECT_EQ(outcome.Filename, "/reports/out.pdf");
    EXPECT_EQ(outcome.Reason, "No data");
    EXPECT_EQ(outcome.ProcessingTime, 12);
}

// A report program attaches on its own while the test keeps its attachment:
// every Add has committed by the time it answers.
TEST_F(ReportDatabase, AnotherAttachmentSeesWhatWasSeeded)
{
    const int item = Db().AddReportItem(10, 1, "[Report]\r\n");
    std::string table;
    {
        TKroItemAccessLock access;
        // The table name comes from the class mapping and not from a literal. It has to be joined
        // into the SQL text, since a parameter can stand for a value but not for a table.
        table = access->ClassNameToTable(&TReportItem::StaticClass());
    }
    // Attachment, transaction and statement are declared in this order so that they go in reverse,
    // each before the one it depends on.
    TFbAttachment program = TFbAttachment::Attach(Db().Database().Params());
    TFbTransaction transaction(program);
    TFbStatement select(transaction, "SELECT COUNT(*) N FROM " + table + " WHERE PKEY = :KEY");
    select.SetParam("KEY", TVariant(item));
    ASSERT_TRUE(select.Open(transaction));
    // COUNT(*) gives a row even when nothing matches, so it is this value that shows whether the
    // seeded item is visible.
    EXPECT_EQ(select.Column("N").AsInteger(), 1);
    transaction.Commit();
}

TEST_F(ReportDatabase, ProgramFolderHoldsSettingsCredentialsAndLibrary)
{
    const char *before = std::getenv("VELTO_MACHINE_KEY");
    // Copied at once, because the pointer from getenv may not survive a change to the environment.
    // An unset variable is taken as empty, here and in the last check.
    const std::string previous = before ? before : "";
    // Declared outside the block, so that the path can still be checked after the folder object
    // has gone.
    fs::path folder;
    {
        TReportProgramFolder home(Db().Database(), TOBRELLE_LIBRARY, {{"Database", "Path", "/data/velto.fdb"}});
        folder = home.Path();
        // Both this entry and the one given to the constructor are read back below: writing
        // settings must keep the earlier ones.
        home.WriteSettings({{"Images", "Logo", "logo.jpg"}});
        EXPECT_TRUE(fs::exists(home.SettingsFile()));
        EXPECT_TRUE(fs::exists(home.CredentialsFile()));
        EXPECT_EQ(fs::file_size(home.ConversionLibrary()), fs::file_size(TOBRELLE_LIBRARY));

        const TIniFile settings(home.SettingsFile().string());
        EXPECT_EQ(settings.ReadString("Database", "Path", ""), "/data/velto.fdb");
        EXPECT_EQ(settings.ReadString("Images", "Logo", ""), "logo.jpg");

        // Read as a program does, under the key the environment names.
        EXPECT_EQ(std::getenv("VELTO_MACHINE_KEY"), home.MachineKey().string());
        EXPECT_TRUE(fs::exists(home.MachineKey()));
        EXPECT_NE(home.MachineKey().parent_path(), home.Path());
        // Only the file is passed in, so the store has to be read while home lives and the
        // environment still names its key.
        const TVeltoSecurity store(home.CredentialsFile().string());
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::DatabaseUser), Db().Database().Params().User);
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::DatabasePassword), Db().Database().Params().Password);

        EXPECT_EQ(home.Environment(), (std::vector<std::string>{"VELTO_HOME=" + home.Path().string(),
                                                                "VELTO_MACHINE_KEY=" + home.MachineKey().string()}));
    }
    EXPECT_FALSE(fs::exists(folder));
    {
        const TReportProgramFolder bare(Db().Database(), TOBRELLE_LIBRARY);
        EXPECT_TRUE(fs::exists(bare.SettingsFile())) << "a program finds reports.ini without keys";
    }
    // Checked after both folder objects have gone, so it covers the restoring done by each.
    const char *after = std::getenv("VELTO_MACHINE_KEY");
    EXPECT_EQ(after ? after : "", previous);
}

} // namespace

TEST_F(ReportDatabase, PreDischargeFilesLieInTheDataFolderAsTheRecordListCsvHoldsThem)
{
    // Binary mode keeps the bytes as they are, so the "\r\n" line ends are compared too.
    auto text = [](const fs::path &file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    TReportProgramFolder home(Db().Database(), TOBRELLE_LIBRARY);
    // The rows mix fractions, whole numbers and a negative one: 900 must come out as "900", with
    // no decimals added.
    const fs::path file = home.WritePreDischargeFile("pre.csv", {{1, 2, 1234.5, 12.75, 21.5}, {1, 3, 900, 13, -1.25}});
    EXPECT_EQ(file, home.Path() / "ReportData" / "pre.csv");
    EXPECT_EQ(text(file), "StringNumber,Monoblock,Impedance,Voltage,Temp\r\n"
                          "1,2,1234.5,12.75,21.5\r\n"
                          "1,3,900,13,-1.25\r\n");

    // The backslash in the setting separates folders, so the file is expected two levels down, in
    // Data inside Elsewhere. The empty row list is enough, as only the path is checked.
    home.WriteSettings({{"Main", "DataPath", "Elsewhere\\Data"}});
    EXPECT_EQ(home.WritePreDischargeFile("pre.csv", {}), home.Path() / "Elsewhere" / "Data" / "pre.csv");
}

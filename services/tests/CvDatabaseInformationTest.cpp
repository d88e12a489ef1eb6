/*
 * Checks the summary of a database's sites and the contents file made from it. Tests store
 * monitors, inputs and measurements through the fixture's helpers, call Read to fill FInformation
 * through the database server, and then examine the records or dump them to a file that TIniFile
 * reads back. Data must be stored before Read, since the records show the database as it was at
 * that moment. The last tests cover the helpers for the server path and the day texts without a
 * database.
 */
#include "testing/uMaintenanceDatabase.h"
#include "services/uCvDatabaseInformation.h"
#include "services/uMaintenanceDatabaseConnection.h"

#include "KroShare/uIniFile.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace kroshare;
using namespace model;

using namespace services;
using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

class CvDatabaseInformation : public MaintenanceDatabase {
protected:
    // The process number and the test's name keep tests running at the same time apart. Whatever
    // an earlier process with the same number left behind is removed first, as an old info.txt
    // would be updated and not replaced.
    CvDatabaseInformation()
    {
        FFolder = fs::temp_directory_path() /
                  ("dbinformation-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    ~CvDatabaseInformation() override { fs::remove_all(FFolder); }

    // The database as the callers name it: the server's path with "localhost:".
    void Read(const std::string &path = "")
    {
        // An empty path stands for the fixture's own database.
        FInformation.ReadDatabase(Params().User, Params().Password, path.empty() ? Params().Database : path);
    }

    // Finds a record by its key because the order of the sites is not fixed. An unknown key raises
    // and so fails the test. The reference belongs to the current summary; take it again after
    // another Read.
    const TCvDatabaseInformationRecord &Site(int siteId) const
    {
        for (const TCvDatabaseInformationRecord &site : FInformation.SiteDetails())
            if (site.SiteId == siteId)
                return site;
        throw std::runtime_error("no site " + std::to_string(siteId));
    }

    template <typename TInput>
    static int AddInput(int siteId, const char *deviceType)
    {
        // The input is tied to its site by the monitor's key, and the new input's own key is
        // returned for AddHeader and AddSummary.
        return Stored<TInput>([&](TInput &input) {
            input.SetR3300ID(siteId);
            input.SetDeviceType(deviceType);
        });
    }
    static int AddStringInput(int siteId) { return AddInput<TDeviceInputStringVoltage>(siteId, "3"); }
    static int AddMonoblockInput(int siteId) { return AddInput<TDeviceInputMonoblockVoltage>(siteId, "1"); }

    // Headers supply the first and last discharge of a site; only their start date matters here.
    static void AddHeader(int inputId, TDateTime start)
    {
        Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(inputId);
            header.SetStartDate(start);
        });
    }

    // Summaries supply the first and last long-term day, separately from the discharge headers.
    static void AddSummary(int inputId, TDateTime time)
    {
        Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
            summary.SetDeviceInputID(inputId);
            summary.SetInputTime(time);
        });
    }

    std::string ContentsFile() const { return (FFolder / "info.txt").string(); }

    fs::path FFolder;
    TCvDatabaseInformation FInformation;
};

// Hour and minute default to midnight, so Day(2025, 3, 4) is also the value expected once a time
// of day has been cut off.
TDateTime Day(int year, int month, int day, int hour = 0, int minute = 0)
{
    return EncodeDateTime(year, month, day, hour, minute, 0, 0);
}

} // namespace

// The monitors go between two reads, so the second finds none.
TEST_F(CvDatabaseInformation, ADatabaseWithoutMonitorsGivesAContentsFileWithoutSections)
{
    StoreMonitor("North");
    Read();
    EXPECT_EQ(FInformation.SiteDetails().size(), 1U);
    TMaintenanceDatabaseConnection connection;
    connection.SetParameters(Params().Database, Params().User, "", Params().Password);
    // Empties the monitors behind the back of FInformation, which still holds "North". The next
    // Read must replace the old list and not add to it.
    connection.ClearTable("TCvR3300");
    Read();
    EXPECT_TRUE(FInformation.SiteDetails().empty());
    FInformation.DumpToFile(ContentsFile());
    // The file must exist even with nothing to list, so an empty summary can be told from one that
    // was not written.
    ASSERT_TRUE(fs::exists(ContentsFile()));
    EXPECT_TRUE(TIniFile(ContentsFile()).ReadSections().empty());
}

// Each site's counts and ranges come from its own inputs: string inputs
// give the ranges, monoblock inputs only their count, and a day keeps no
// time. A deleted monitor is summarised but not listed as a site.
TEST_F(CvDatabaseInformation, EachSiteHasTheCountsAndDaysOfItsOwnInputs)
{
    const int north = StoreMonitor("North");
    // The second argument stores the monitor as deleted.
    const int south = StoreMonitor("South", true);
    const int empty = StoreMonitor("Empty");

    const int northString1 = AddStringInput(north);
    const int northString2 = AddStringInput(north);
    const int northBlock = AddMonoblockInput(north);
    AddMonoblockInput(north);
    AddMonoblockInput(north);
    AddHeader(northString1, Day(2025, 3, 4, 10, 30));
    AddHeader(northString2, Day(2025, 6, 1, 23, 59));
    // Lies before every string header of this site, and the 2030 summary below lies after every
    // string summary. If monoblock inputs counted towards the ranges, both would show up as wrong
    // ends.
    AddHeader(northBlock, Day(2020, 1, 1));
    // The earliest summary belongs to the second string and the latest to the first, the reverse
    // of the headers, so a range taken from one input alone would fail.
    AddSummary(northString2, Day(2025, 1, 2, 6, 0));
    AddSummary(northString1, Day(2025, 7, 8, 12, 0));
    AddSummary(northBlock, Day(2030, 1, 1));

    const int southString = AddStringInput(south);
    // A single header is both the first and the last discharge.
    AddHeader(southString, Day(2024, 11, 5, 8, 0));
    AddSummary(southString, Day(2024, 10, 1));
    AddSummary(southString, Day(2024, 12, 24, 18, 0));

    // An input without measurements: it is counted, but leaves the four dates at their default.
    AddStringInput(empty);

    Read();
    ASSERT_EQ(FInformation.SiteDetails().size(), 3U);

    const TCvDatabaseInformationRecord &n = Site(north);
    EXPECT_EQ(n.Sitename, "North");
    EXPECT_EQ(n.StringCount, 2);
    EXPECT_EQ(n.MonoblockCount, 3);
    // The header starts at 10:30, and the record keeps only the day. The 23:59 of the last
    // discharge is likewise cut and not rounded up to 2 June.
    EXPECT_EQ(n.FirstDischarge, Day(2025, 3, 4));
    EXPECT_EQ(n.LastDischarge, Day(2025, 6, 1));
    EXPECT_EQ(n.FirstLongTerm, Day(2025, 1, 2));
    EXPECT_EQ(n.LastLongTerm, Day(2025, 7, 8));

    const TCvDatabaseInformationRecord &s = Site(south);
    EXPECT_EQ(s.Sitename, "South");
    EXPECT_EQ(s.StringCount, 1);
    EXPECT_EQ(s.MonoblockCount, 0);
    EXPECT_EQ(s.FirstDischarge, Day(2024, 11, 5));
    EXPECT_EQ(s.LastDischarge, Day(2024, 11, 5));
    EXPECT_EQ(s.FirstLongTerm, Day(2024, 10, 1));
    EXPECT_EQ(s.LastLongTerm, Day(2024, 12, 24));

    const TCvDatabaseInformationRecord &e = Site(empty);
    EXPECT_EQ(e.StringCount, 1);
    // A default TDateTime, day 0, stands for no data.
    EXPECT_EQ(e.FirstDischarge, TDateTime());
    EXPECT_EQ(e.LastDischarge, TDateTime());
    EXPECT_EQ(e.FirstLongTerm, TDateTime());
    EXPECT_EQ(e.LastLongTerm, TDateTime());

    TMaintenanceDatabaseConnection connection;
    connection.SetParameters(Params().Database, Params().User, "", Params().Password);
    std::vector<TSiteEntry> sites;
    connection.ListSites(sites);
    // The summary above has three records, the site list two: the deleted monitor is left out here
    // only.
    ASSERT_EQ(sites.size(), 2U);
    EXPECT_NE(sites[0].R3300Id, south);
    EXPECT_NE(sites[1].R3300Id, south);
}

TEST_F(CvDatabaseInformation, TheContentsFileHoldsEverySiteInTheFixedForms)
{
    const int north = StoreMonitor("North");
    const int input = AddStringInput(north);
    AddMonoblockInput(north);
    AddHeader(input, Day(2025, 3, 4, 10, 30));
    AddHeader(input, Day(2025, 6, 1, 8, 0));
    const int empty = StoreMonitor("Empty");
    Read();
    FInformation.DumpToFile(ContentsFile());

    const TIniFile file(ContentsFile());
    // Either site may come first, so the section names are worked out from the order of the
    // records.
    const std::string first = FInformation.SiteDetails()[0].SiteId == north ? "site0" : "site1";
    const std::string second = first == "site0" ? "site1" : "site0";
    EXPECT_THAT(file.ReadSections(), ::testing::UnorderedElementsAre("site0", "site1"));
    EXPECT_THAT(file.ReadSection(first),
                ElementsAre("sitename", "siteid", "strings", "monoblocks", "first_discharge", "last_discharge",
                            "first_long_term", "last_long_term", "first_discharge_formatted",
                            "last_discharge_formatted", "first_long_term_formatted", "last_long_term_formatted"));
    // 2025-06-01 is 89 days after 2025-03-04, hence 45809 after 45720. No long-term summaries were
    // stored, so those days are 0, which the formatted form shows as 1899-12-30. The times 10:30
    // and 8:00 appear in neither form.
    const std::pair<const char *, std::string> northValues[] = {
        {"sitename", "North"},
        {"siteid", std::to_string(north)},
        {"strings", "1"},
        {"monoblocks", "1"},
        {"first_discharge", "45720"},
        {"last_discharge", "45809"},
        {"first_long_term", "0"},
        {"last_long_term", "0"},
        {"first_discharge_formatted", "2025-03-04"},
        {"last_discharge_formatted", "2025-06-01"},
        {"first_long_term_formatted", "1899-12-30"},
        {"last_long_term_formatted", "1899-12-30"},
    };
    // The default "missing" differs from every expected value, so an absent key cannot pass.
    for (const auto &[key, value] : northValues)
        EXPECT_EQ(file.ReadString(first, key, "missing"), value) << key;
    EXPECT_EQ(file.ReadString(second, "siteid", ""), std::to_string(empty));
    EXPECT_EQ(file.ReadString(second, "last_discharge", ""), "0");
}

// A file written before is updated key by key: its other keys and the
// sections of sites the summary no longer has stay.
TEST_F(CvDatabaseInformation, AnExistingContentsFileKeepsWhatTheSummaryDoesNotWrite)
{
    // One stored site will fill only site0. Its name is replaced, its siteid added and its note
    // left alone, while site1 has no counterpart in the summary. The temporary stream closes here,
    // before the dump opens the file.
    std::ofstream(ContentsFile()) << "[site0]\r\nsitename=Old\r\nnote=kept\r\n[site1]\r\nsitename=Gone\r\n";
    const int north = StoreMonitor("North");
    Read();
    FInformation.DumpToFile(ContentsFile());
    const TIniFile file(ContentsFile());
    EXPECT_EQ(file.ReadString("site0", "sitename", ""), "North");
    EXPECT_EQ(file.ReadString("site0", "siteid", ""), std::to_string(north));
    EXPECT_EQ(file.ReadString("site0", "note", ""), "kept");
    EXPECT_EQ(file.ReadString("site1", "sitename", ""), "Gone");
}

// The path reaches the server whether or not the caller gave the prefix,
// in any letter case.
TEST_F(CvDatabaseInformation, ReadsThroughTheServerWithOrWithoutThePrefix)
{
    const int north = StoreMonitor("North");
    const std::string file = FDatabase.Database().FilePath().string();
    // The plain path needs the prefix added; the other two already carry it and must not get a
    // second one.
    for (const std::string &path : {file, "LOCALHOST:" + file, "LocalHost:" + file}) {
        SCOPED_TRACE(path);
        Read(path);
        ASSERT_EQ(FInformation.SiteDetails().size(), 1U);
        EXPECT_EQ(FInformation.SiteDetails()[0].SiteId, north);
    }
}

TEST_F(CvDatabaseInformation, AFailedReadRaisesTheEngineError)
{
    {
        // Dropping it at the end of the block fails while the read still holds it.
        const TScratchDatabase withoutTables(TScratchDatabase::TKind::Server);
        // The user and password are valid here, so the error comes from reading a database without
        // the tables.
        EXPECT_THROW(FInformation.ReadDatabase(Params().User, Params().Password, withoutTables.Params().Database),
                     EFbError);
    }
    // Here the database is complete and the login is what fails.
    EXPECT_THROW(FInformation.ReadDatabase(Params().User, "not the password", Params().Database), EFbError);
}

TEST(DatabaseServerPath, PutsThePrefixInFrontOnlyWhenItIsMissing)
{
    // The prefix counts only with its colon: "localhost" alone is taken as a file name and becomes
    // "localhost:localhost". Another host's name is not recognised either, so "server:/x.fdb" gets
    // the prefix in front. Apart from that the path keeps its letter case.
    const std::pair<std::string, std::string> cases[] = {
        {"LOCALHOST:c:\\data\\velto.fdb", "LOCALHOST:c:\\data\\velto.fdb"},
        {"c:\\data\\velto.fdb", "localhost:c:\\data\\velto.fdb"},
        {"localhost:/Data/Velto.FDB", "localhost:/Data/Velto.FDB"},
        {"/var/lib/velto/Velto.fdb", "localhost:/var/lib/velto/Velto.fdb"},
        {"localhost", "localhost:localhost"},
        {"server:/x.fdb", "localhost:server:/x.fdb"},
    };
    for (const auto &[path, attached] : cases)
        EXPECT_EQ(DatabaseServerPath(path), attached) << path;
}

TEST(ContentsFileValues, DaysAreWholeNumbersAndDatesOmitMidnight)
{
    // Noon is half a day, so it adds ".5" to the day number, and the formatted text shows the time
    // only when it is not midnight. One second past midnight is enough for that.
    const struct {
        TDateTime Value;
        const char *Number;
        const char *Formatted;
    } cases[] = {
        {TDateTime(), "0", "1899-12-30"},
        {EncodeDate(2025, 3, 4), "45720", "2025-03-04"},
        {EncodeDateTime(2025, 3, 4, 12, 0, 0, 0), "45720.5", "2025-03-04 12:00:00"},
        {EncodeDateTime(2025, 3, 4, 0, 0, 1, 0), nullptr, "2025-03-04 00:00:01"},
    };
    for (const auto &c : cases) {
        // A null Number leaves the day number unchecked: one second is 1/86400 of a day, which has
        // no short decimal form.
        if (c.Number) {
            EXPECT_EQ(DayNumberText(c.Value), c.Number);
        }
        EXPECT_EQ(FormattedDayText(c.Value), c.Formatted);
    }
}

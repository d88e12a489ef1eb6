// The program as the report server runs it: a child process against the
// seeded server database, its outcome read back from the report item and
// its PDF through the PDF tools.

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uReportItem.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Noon is the default, so a seeded event given by its day alone lies far from midnight and prints
// as 12:00:00.
TDateTime May(int day, int hour = 12, int minute = 0, int second = 0)
{
    return EncodeDateTime(2024, 5, day, hour, minute, second, 0);
}

// System alarm types and the R3300 event types of the seed.
enum : int {
    // The values are stored as the events' VeltoAlarmTypeId, by which TAlarmHistory picks a list.
    // StringState is a battery alarm when the option includes it, SystemAlarm belongs to the
    // health table, and OtherType is in neither list.
    StringState = 1, StringCurrent = 2, StringVoltage = 4, BlockVoltage = 6, AmbientTemperature = 13,
    SystemAlarm = 20, OtherType = 5,
};

// The sites of the whole test program, seeded once.
struct TSites {
    // The fields hold the site numbers that the database returns, which Run writes into the
    // parameter file. They are zero until Seed has run.
    int Harbour = 0;      // R3300: two named strings, one unnamed, a month of events
    int Quiet = 0;        // R3300 without events
    int Quay = 0;         // R3302 with a few alarms
    int Clock = 0;        // events whose three times differ
    int SameTime = 0;     // alarms of one moment
};

// Each site serves its own question, so the tests can share one seed as long as they leave it
// unchanged. An event added to a site changes the counts that its tests expect.
TSites Seed(TReportDatabase &database)
{
    TSites sites;
    sites.Harbour = database.AddR3300Site("Harbour Exchange");
    // The three names cover the cases of the string column: "String 1" prints as it is, "North
    // bank" gets its number, and the empty name prints as "(3)".
    database.AddStrings(sites.Harbour, {{1, "String 1", 4}, {2, "North bank", 6}, {3, "", 0}});
    // Summary counts come from severity and string alone. String 1 gets a warning on the 31st and
    // an info on the 6th, while its severity 0 event on the 11th adds nothing: 0, 1, 1. String 2
    // gets 1, 1, 0. String 3 gets 1, 0, 0 from an event whose type is in neither list. The two
    // events outside the period have severity 1 on string 1, so either one slipping in would raise
    // its critical count.
    const struct {
        TDateTime Time;
        int Type, EventTypeID, Severity, String, Block;
    } events[] = {
        // Loaded first, printed last: the alarms are sorted by time.
        {May(31, 23, 30), BlockVoltage, 1, 2, 1, 1},
        {May(3, 8, 5, 9), BlockVoltage, 1, 1, 2, 5},
        {May(4, 14, 30), StringVoltage, 6, 2, 2, 0},
        {May(5, 23, 0, 1), AmbientTemperature, 2, 3, 0, 0},
        {May(6), StringState, 7, 3, 1, 0},
        {May(7), SystemAlarm, 10, 1, 0, 0},
        {May(8), SystemAlarm, 10, 1, 0, 0},
        {May(9), SystemAlarm, 1002, 1, 0, 0},
        {May(10), OtherType, 3, 1, 3, 0},
        {May(11), BlockVoltage, 1, 0, 1, 2},
        // Outside the period.
        {EncodeDateTime(2024, 4, 30, 23, 59, 59, 0), BlockVoltage, 1, 1, 1, 1},
        {EncodeDateTime(2024, 6, 1, 0, 0, 0, 0), SystemAlarm, 10, 1, 1, 1},
    };
    for (const auto &e : events)
        database.AddEvent(sites.Harbour, {.EventTime = e.Time, .EventTypeID = e.EventTypeID, .Severity = e.Severity,
                                          .StringNumber = e.String, .MonoblockNumber = e.Block,
                                          .VeltoAlarmTypeId = e.Type});

    // The string is there without events. Summary rows are made from events, so it gets no row.
    sites.Quiet = database.AddR3300Site("Quiet Annex");
    database.AddStrings(sites.Quiet, {{1, "String 1", 2}});

    sites.Quay = database.AddR3300Site("Quay Terminal", 2);
    database.AddStrings(sites.Quay, {{1, "Rack A", 2}});
    // "Block Voltage Error" (measurement error) twice, "String State
    // Unknown" (system) once, "Block Charge Voltage High" a battery alarm.
    database.AddR3302Event(sites.Quay, {.EventTime = May(2), .Severity = 2, .VeltoAlarmTypeId = 40}, 88);
    database.AddR3302Event(sites.Quay, {.EventTime = May(3), .Severity = 2, .VeltoAlarmTypeId = 40}, 88);
    // This event and the next both have severity 1 on string 1, which gives "Rack A (1)" the
    // counts 2, 0, 0. The two before them name no string, so their severity 2 does not show up as
    // warnings.
    database.AddR3302Event(sites.Quay, {.EventTime = May(4), .Severity = 1, .StringNumber = 1,
                                        .VeltoAlarmTypeId = SystemAlarm}, 5);
    database.AddR3302Event(sites.Quay, {.EventTime = May(5), .Severity = 1, .StringNumber = 1,
                                        .MonoblockNumber = 2, .VeltoAlarmTypeId = BlockVoltage}, 6);

    sites.Clock = database.AddR3300Site("Clock Yard");
    // In the period by local and controller time only, then by event time only.
    database.AddEventAt(sites.Clock, {.EventTime = EncodeDateTime(2024, 6, 9, 10, 0, 0, 0), .EventTypeID = 1,
                                      .Severity = 1, .StringNumber = 1, .VeltoAlarmTypeId = BlockVoltage},
                        May(9, 10), May(9, 10));
    // The mirror image of the event above: its event time lies in May and its two other times in
    // April, so the choice of column decides which one of the two events is reported.
    database.AddEventAt(sites.Clock, {.EventTime = May(20, 7, 15), .EventTypeID = 6, .Severity = 2,
                                      .StringNumber = 1, .VeltoAlarmTypeId = StringVoltage},
                        EncodeDateTime(2024, 4, 20, 7, 15, 0, 0), EncodeDateTime(2024, 4, 20, 7, 15, 0, 0));

    // The four events are loaded in an order that matches neither their alarm types, nor their
    // event types, nor the alphabet. A sort that fell back on one of these for equal times would
    // therefore show.
    sites.SameTime = database.AddR3300Site("Same Hour");
    for (const auto &[type, eventType] : {std::pair{StringCurrent, 3}, std::pair{BlockVoltage, 1},
                                          std::pair{StringVoltage, 6}, std::pair{BlockVoltage, 17}})
        database.AddEvent(sites.SameTime, {.EventTime = May(15, 6), .EventTypeID = eventType, .Severity = 1,
                                           .StringNumber = 1, .VeltoAlarmTypeId = type});
    return sites;
}

// The PDF's words, without the time it was printed; a ligature that one
// font draws as one glyph reads as its letters.
std::string Words(const fs::path &pdf)
{
    // The whole "Printed on" line is dropped, as it differs from run to run. Line breaks and runs
    // of blanks become single spaces, so a different line wrap does not count as a different text.
    std::string words = CommandOutput("pdftotext '" + pdf.string() + "' - | grep -v 'Printed on' | tr -s ' \\n' ' '");
    // Each ligature is a single character of several UTF-8 bytes, so the length replaced is the
    // byte length of the string. The letters put in contain no ligature, so searching from the
    // start again comes to an end.
    for (const auto &[ligature, letters] : {std::pair{"\uFB00", "ff"}, std::pair{"\uFB01", "fi"},
                                            std::pair{"\uFB02", "fl"}, std::pair{"\uFB03", "ffi"},
                                            std::pair{"\uFB04", "ffl"}})
        for (std::size_t at; (at = words.find(ligature)) != std::string::npos;)
            words.replace(at, std::string(ligature).size(), letters);
    return words;
}

// Database and Sites are static and shared by the tests of the suite, while the program folder,
// the work folder and the parameter file path belong to one test.
class PellinorProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The database must exist before the connection is taken and the seed starts. The lock is
        // a local, so it ends with this function, before any test starts a program.
        Database = new TReportDatabase();
        // One connection for the whole seed: each record still commits on
        // its own, but is not a new connection and structure load.
        TKroItemAccessLock connection(true);
        Sites = Seed(*Database);
    }
    static void TearDownTestSuite()
    {
        delete Database;
        Database = nullptr;
    }

    void SetUp() override
    {
        // The setting points the child process at the seeded database; without it the program
        // would not read the events that the test expects. The folder is made anew for each test
        // because a test may write further settings into it.
        FFolder = std::make_unique<TReportProgramFolder>(
            Database->Database(), TOBRELLE_LIBRARY,
            std::vector<TReportSetting>{{"Main", "Database", Database->Database().Params().Database}});
    }

    // Runs the program for the site over May 2024 on a new item in state 1
    // and answers its outcome; the PDF is Alarms.pdf in the work folder.
    TReportItemOutcome Run(int site, const std::string &pellinor = "", const std::string &report = "")
    {
        // A new item for each run, so that the state and reason read back belong to this run and
        // not to an earlier one.
        const int key = Database->AddReportItem(rtPellinor, risRequested, "");
        Change<TReportItem>(key, [&](TReportItem &item) { item.SetFilename("Alarms"); });
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program starts. It is written on each call because the program
        // removes it after success. The two optional texts are raw lines: report goes under
        // [Report] and pellinor under [Pellinor].
        std::ofstream(FParameters, std::ios::binary)
            << "[Report]\nStart=01/05/2024\nEnd=31/05/2024\nR3300=" << site << "\n"
            << report << "\n[Pellinor]\n" << pellinor << "\n";
        // The item's key is the second argument, by which the program finds the record to update.
        // The work folder is its current directory, and Pdf looks for the result there.
        const TReportProgramResult run =
            RunReportProgram(PELLINOR_PROGRAM, {FParameters.string(), std::to_string(key)}, FFolder->Environment(),
                             FWork.Path());
        // The ASSERT macros need a function that returns void, so these checks record a failure
        // and carry on, with the program's error output and the stored reason as the explanation.
        EXPECT_EQ(run.ExitCode, 0) << run.StandardError;
        const TReportItemOutcome outcome = Database->ReadReportItem(key);
        EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason << "\n" << run.StandardError;
        return outcome;
    }

    // The same path for every run of a test: the pages must be read before the next Run replaces
    // the file.
    fs::path Pdf() const { return FWork / "Alarms.pdf"; }
    int Pages() const { return std::stoi(PdfInfo(Pdf().string(), "Pages")); }

    static TReportDatabase *Database;
    static TSites Sites;
    std::unique_ptr<TReportProgramFolder> FFolder;
    TTempFolder FWork;
    // Initialised from FWork, so it must stay declared after it; members are initialised in the
    // order of their declaration.
    const fs::path FParameters = FWork / "params.ini";
};

TReportDatabase *PellinorProgram::Database = nullptr;
TSites PellinorProgram::Sites;

TEST_F(PellinorProgram, ReportsTheSitesAlarmsOfThePeriod)
{
    // No [Pellinor] lines are given, so this also covers the defaults, with string state changes
    // excluded. The note comes back under "User Notes" on the last page.
    const TReportItemOutcome outcome = Run(Sites.Harbour, "", "TestNote=Mains restored on the 8th.");
    EXPECT_EQ(outcome.Filename, Pdf().string());
    EXPECT_FALSE(fs::exists(FParameters)) << "the parameter file goes after success";
    EXPECT_EQ(PdfInfo(Pdf().string(), "Title"), "System Alarm History Report");
    EXPECT_EQ(PdfInfo(Pdf().string(), "Page size"), "595 x 842 pts (A4)");
    // The page texts below are read by number, so the test stops here if the count differs.
    ASSERT_EQ(Pages(), 2);

    const std::string first = PdfPageText(Pdf(), 1);
    ExpectInOrder(first, {"System Alarm History Report", "Report Details", "System Name:", "Harbour Exchange",
                          "Date:", "01/05/2024 to 31/05/2024", "String State Changes:",
                          "Excluding string state change alarms.",
                          // Critical, Warning, Info per string; severity 0 counts nowhere.
                          "Summary", "String", "Critical", "Warning", "Info", "String 1", "0", "1", "1",
                          "North bank (2)", "1", "1", "0", "(3)", "1", "0", "0", "Total", "2", "2", "1",
                          "Details", "Date and Time", "Severity", "Location", "Description",
                          "03/05/2024 08:05:09", "Critical", "Str 2 Blk 5", "Monoblock Voltage",
                          "04/05/2024 14:30:00", "Warning", "Str 2", "String Voltage",
                          "05/05/2024 23:00:01", "Info", "Ambient Temperature",
                          "11/05/2024 12:00:00", "Unknown", "Str 1 Blk 2", "Monoblock Voltage",
                          // The period runs to the end of its last day.
                          "31/05/2024 23:30:00", "Warning", "Str 1 Blk 1", "Monoblock Voltage", "Page 1 of 2"});
    // Neither the string state change, nor the system alarms, nor an event
    // of neither list, nor the events outside the period are details.
    const std::string details = first.substr(first.find("Date and Time"));
    // The search begins at the table's heading, so the period and the notes on string state
    // changes further up cannot match.
    for (const char *absent : {"String State Change", "Mains Failure", "Current", "30/04/2024", "01/06/2024"})
        EXPECT_THAT(details, Not(HasSubstr(absent)));
    // The controller's ambient alarm has no location.
    EXPECT_THAT(first, testing::ContainsRegex("23:00:01 +Info +Ambient Temperature"));

    const std::string last = PdfPageText(Pdf(), 2);
    // The row for event type 10 counts the events of 7 and 8 May; the one of 1 June would make it
    // 3. Event type 1002 gives "Email Failure" its 1. Definitions without an event keep a row with
    // 0.
    ExpectInOrder(last, {"Battery Monitoring System Health", "Alarm Type", "Count", "Memory Error", "0",
                         "Mains Failure", "2", "Slave Offline", "0", "Email Failure", "1", "Email-SMS Failure", "0",
                         "Download Error", "0", "System Name Error", "0", "Mail Error", "0",
                         "Time Synchronization Error", "0", "Disk Space", "0", "Sensor Failure", "0", "User Notes",
                         "Mains restored on the 8th.", "Page 2 of 2"});
}

// Three spellings switch the option on. It adds the alarm of 6 May to the details, but the summary
// stays 0, 1, 1 for String 1, because the counts ignore the alarm type.
TEST_F(PellinorProgram, StringStateChangesAreListedWhenIncluded)
{
    for (const char *include : {"1", "True", "yes"}) {
        SCOPED_TRACE(include);
        Run(Sites.Harbour, std::string("IncludeStringState=") + include);
        const std::string first = PdfPageText(Pdf(), 1);
        ExpectInOrder(first, {"Including string state change alarms.", "String 1", "0", "1", "1", "Total", "2", "2",
                              "1", "05/05/2024 23:00:01", "06/05/2024 12:00:00", "Info", "Str 1",
                              "String State Change", "11/05/2024"});
    }
}

TEST_F(PellinorProgram, APeriodWithoutEventsGivesEmptyTables)
{
    // One site exists but has no events, the other number was not seeded at all. Both must end as
    // generated reports, the second one under the name "Unknown system".
    const struct {
        int Site;
        std::string Name;
    } cases[] = {{Sites.Quiet, "Quiet Annex"}, {4711, "Unknown system"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Run(c.Site);
        ASSERT_EQ(Pages(), 2);
        const std::string first = PdfPageText(Pdf(), 1);
        ExpectInOrder(first, {"System Name:", c.Name, "Summary", "Info", "Total", "0", "0", "0", "Details",
                              "Description", "Page 1 of 2"});
        // With its trailing space, "Str " matches a location such as "Str 1" but not the column
        // heading "String".
        EXPECT_THAT(first, Not(HasSubstr("Str ")));
        const std::string last = PdfPageText(Pdf(), 2);
        ExpectInOrder(last, {"Battery Monitoring System Health", "Alarm Type", "Count", "User Notes"});
        // The monitor type is learned from the events. Without one the health table has no rows,
        // not even rows with 0, so no alarm name containing "Error" may appear.
        EXPECT_THAT(last, Not(HasSubstr("Error")));
    }
}

TEST_F(PellinorProgram, AnR3302SitesHealthRowsFollowItsAlarmDefinitions)
{
    Run(Sites.Quay);
    const std::string first = PdfPageText(Pdf(), 1);
    ExpectInOrder(first, {"Quay Terminal", "Rack A (1)", "2", "0", "0", "Total",
                          "05/05/2024 12:00:00", "Critical", "Str 1 Blk 2", "Block Charge Voltage High"});
    // The measurement errors are counted in the health table and must not be listed among the
    // battery alarms.
    EXPECT_THAT(first, Not(HasSubstr("Block Voltage Error")));
    const std::string last = PdfPageText(Pdf(), Pages());
    // The measurement errors first, then the system alarms, each in the
    // definitions' order; no R3300 alarm type.
    ExpectInOrder(last, {"Battery Monitoring System Health", "Block Voltage Error", "2", "Block Temperature Error",
                         "0", "Humidity Error", "0", "String State Unknown", "1", "High CPU temperature", "0",
                         "User Notes"});
    EXPECT_THAT(last, Not(HasSubstr("Mains Failure")));
}

// The chosen column decides both whether an event lies in the period and which of its times is
// printed. Columns 0 and 1 expect the same result because the seed gives both of those times the
// same value.
TEST_F(PellinorProgram, TheTimestampColumnSelectsAndDatesTheEvents)
{
    const struct {
        const char *Column;
        const char *Shown;
        const char *Hidden;
    } cases[] = {{"0", "09/05/2024 10:00:00", "20/05/2024"},
                 {"1", "09/05/2024 10:00:00", "20/05/2024"},
                 {"2", "20/05/2024 07:15:00", "09/05/2024"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Column);
        Run(Sites.Clock, std::string("TimestampColumn=") + c.Column);
        const std::string first = PdfPageText(Pdf(), 1);
        EXPECT_THAT(first, HasSubstr(c.Shown));
        EXPECT_THAT(first, Not(HasSubstr(c.Hidden)));
        // June is the first event's event time and April the second one's other times. Either
        // month on the page would mean that an event was selected by one column and dated by
        // another.
        EXPECT_THAT(first, Not(HasSubstr("06/2024")));
        EXPECT_THAT(first, Not(HasSubstr("04/2024")));
    }
}

// All four events have the same time, so the sort by time has nothing to tell them apart and must
// leave them as loaded.
TEST_F(PellinorProgram, AlarmsOfOneMomentKeepTheirLoadedOrder)
{
    Run(Sites.SameTime);
    ExpectInOrder(PdfPageText(Pdf(), 1), {"Details", "15/05/2024 06:00:00", "Current", "15/05/2024 06:00:00",
                                       "Monoblock Voltage", "15/05/2024 06:00:00", "String Voltage",
                                       "15/05/2024 06:00:00", "Monoblock Temperature"});
}

TEST_F(PellinorProgram, TheArchivePathGivesTheSameWordsWithEmbeddedFonts)
{
    std::string words[2];
    for (const int unicode : {0, 1}) {
        SCOPED_TRACE(unicode);
        // Written before Run, as each run is a new process that takes its settings from the
        // folder.
        FFolder->WriteSettings({{"Main", "UseUnicode", unicode ? "TRUE" : "FALSE"}});
        Run(Sites.Harbour);
        words[unicode] = Words(Pdf());
        const std::string fonts = CommandOutput("pdffonts '" + Pdf().string() + "'");
        std::istringstream lines(fonts);
        std::string line;
        int checked = 0;
        // The font listing begins with two heading lines, so the fonts start at n = 2.
        for (int n = 0; std::getline(lines, line); ++n)
            if (n >= 2 && !line.empty()) {
                // The pattern is anchored at the end of the line because font names and types vary
                // in width. Counted from there, the first yes is the embedding column; the two
                // after it, subset and Unicode map, may be either.
                EXPECT_THAT(line, testing::ContainsRegex(" yes +(yes|no) +(yes|no) +[0-9]+ +[0-9]+$")) << fonts;
                ++checked;
            }
        // Without this, a listing with no fonts would pass, as the loop would have checked
        // nothing.
        EXPECT_GT(checked, 0) << fonts;
        // Removed so that the second pass cannot read the PDF of the first.
        fs::remove(Pdf());
    }
    // Makes sure that the comparison below is not between two empty texts.
    EXPECT_THAT(words[0], HasSubstr("Battery Monitoring System Health"));
    EXPECT_EQ(words[0], words[1]);
}

} // namespace

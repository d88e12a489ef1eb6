/*
 * Checks the site log report without starting the program: the fixture builds a report item in
 * memory, runs it through the engine on the seeded database and gets the lines back. The lines are
 * compared with expected files, read back through Python's CSV reader and provoked into their
 * error cases. A last test covers the saving of lines to a file. The seeded database is shared by
 * the tests, so a test that changes it has to put it back.
 */
#include "KroShare/uKroExceptions.h"
#include "model/jobs/uReportItem.h"
#include "reports/sellomar/tests/SellomarSeed.h"
#include "reports/tests/ReportTestFiles.h"
#include "reports/sellomar/uSiteLogReport.h"
#include "reports/uSaveReportLines.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QLocale>

#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace reports;

namespace {

// The report's lines made in this process, with the controller registry
// loaded as the program loads it.
class SiteLogReport : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a registry closed in one test is loaded
    // again for the next.
    SiteLogReport() { FServices.Controllers().Load(); }

    // The item is not stored in the database; it carries just the values the report reads:
    // controller, period and note.
    static std::unique_ptr<TReportItem> Item(int controller)
    {
        auto item = TReportItem::Create();
        item->SetR3300ID(controller);
        item->SetStartTime(SellomarSeed().Start);
        item->SetEndTime(SellomarSeed().End);
        item->SetUserNote(SellomarSeed().Note);
        item->EndUpdate();
        return item;
    }

    // The temporary item lives until the return expression is complete, which covers the whole run
    // of the report that refers to it.
    std::vector<std::string> Lines(int controller)
    {
        return SiteLogReportLines(FEngine, *Item(controller), FBritish);
    }

    // Puts the class name before the message so that one comparison checks both. An exception not
    // derived from Exception passes through and fails the test.
    std::string Error(int controller)
    {
        try {
            Lines(controller);
        } catch (const Exception &e) {
            return std::string(e.ClassName()) + ": " + e.what();
        }
        return "no error";
    }

    // A fixed locale keeps the dates in day/month/year order whatever the machine's own settings
    // are.
    const TReportLocale FBritish{QLocale("en_GB")};
    // Declared before the engine, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    TServerServices FServices{ServerParameters()};
    TVeltoServerEngine FEngine{FServices};
};

} // namespace

// One controller: site information, battery types, log and notes; all of
// them: log first, then site information and battery types, no notes.
TEST_F(SiteLogReport, LinesMatchTheExpectedOutput)
{
    const struct {
        const char *Expected;
        int Controller;
    } cases[] = {
        {"North.csv", SellomarSeed().North},
        {"South.csv", SellomarSeed().South},
        {"AllSystems.csv", AllSystems},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        const std::vector<std::string> lines = Lines(c.Controller);
        // Guards lines[2] below, the third of the four head lines.
        ASSERT_GE(lines.size(), 3U);
        // The one value that changes from run to run: now, as date and long time.
        EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"("Generated:","\d\d/\d\d/\d{4} \d\d:\d\d:\d\d",)")))
            << lines[2];
        EXPECT_EQ(MaskedGenerated(JoinedLines(lines)), ExpectedFile("reports/sellomar/tests", c.Expected));
    }
}

// Every row keeps its columns in a standard CSV reader, whatever quotes and
// commas its texts hold; the words of the selection numbers keep their
// quotes inside their cells.
TEST_F(SiteLogReport, RowsReadBackColumnForColumn)
{
    const TTempFolder folder;
    for (const int controller : {SellomarSeed().North, AllSystems}) {
        SCOPED_TRACE(controller);
        const std::filesystem::path file = folder.Path() / "report.csv";
        SaveReportLines(Lines(controller), file.string());
        const std::string json = CsvRecordsAsJson(file);
        // With exceptions turned off, text that is not JSON gives a value that is no array, so the
        // check below fails and prints the reader's own error.
        const nlohmann::json records = nlohmann::json::parse(json, nullptr, false);
        ASSERT_TRUE(records.is_array()) << json;

        // A title line, then its column line, which ends with a comma (an
        // empty last field), then the section's rows.
        const std::set<std::string> titles = {"System Information", "Battery Types", "System Log:"};
        // Stays 0 until the first column line has been seen, which keeps the head lines out of the
        // row checks.
        std::size_t columns = 0;
        bool columnLine = false;
        bool sawWholeBank = false;
        for (const auto &record : records) {
            SCOPED_TRACE(record.dump());
            // The notes follow an empty line, which the reader returns as an empty record; they
            // are free text and not checked as rows.
            if (record.empty() || record[0] == "Notes")
                break;
            // A title line also ends with a comma, so it reads as two fields: the title and an
            // empty one.
            if (record.size() == 2 && titles.contains(record[0])) {
                columnLine = true;
                continue;
            }
            if (columnLine) {
                ASSERT_EQ(record.back(), "");
                // The empty last field is not a column: the log's column line reads as 17 fields
                // and gives 16 columns. The rows have no closing comma and must match that number
                // exactly.
                columns = record.size() - 1;
                columnLine = false;
                continue;
            }
            // The message for an empty battery section stands where a row would and has fewer
            // fields.
            if (columns == 0 || record[0] == "No Battery Types Found")
                continue;
            if (record.size() == 2 && record[1] == std::to_string(SellomarSeed().Bare))
                continue;  // a controller without a site record
            EXPECT_EQ(record.size(), columns);
            // The column count tells the section: 16 is the log and 18 the site information, while
            // battery types have 12.
            if (columns == 16 && record[7] == "Whole bank replaced") {
                sawWholeBank = true;
                // The string number -2 and monoblock number -3 of this log are written as words
                // with quotes of their own, which survive the reading.
                EXPECT_EQ(record[3], "\"All\"");
                EXPECT_EQ(record[4], "\"None\"");
                EXPECT_EQ(record[12], "B7,\"X\"");
                EXPECT_EQ(record[15], "PL \"3000\"");
            }
            if (columns == 16 && record[4] == "\"Not Count\"") {
                // The CR LF leaves two blanks, one for each character, and the lone LF one.
                EXPECT_EQ(record[7], "Fan 'A' replaced  checked ok");
            }
            if (columns == 18 && record[0] == "North") {
                EXPECT_EQ(record[2], "Main \"A\" room");
            }
        }
        // The checks inside the loop are conditional; this proves that the row they wait for was
        // there.
        EXPECT_TRUE(sawWholeBank);
    }
}

TEST_F(SiteLogReport, AControllerThatIsNotThereFailsTheReport)
{
    EXPECT_EQ(Error(987654), "ESiteLogReport: No R3300 found for R3300 ID 987654");
    // Key 0 has no special meaning and fails like any unknown key.
    EXPECT_EQ(Error(0), "ESiteLogReport: No R3300 found for R3300 ID 0");
    // All controllers when every stored one is deleted: the registry holds none.
    const std::vector<int> controllers = {SellomarSeed().North, SellomarSeed().South, SellomarSeed().Bare};
    for (const int controller : controllers)
        SellomarDatabase().SetR3300Deleted(controller, true);
    // The fixture loaded the registry before the controllers were deleted, so it is closed here
    // for the report to see the change.
    FServices.CloseControllers();
    const std::string error = Error(AllSystems);
    // Restored before the check, since later tests use the same controllers.
    for (const int controller : controllers)
        SellomarDatabase().SetR3300Deleted(controller, false);
    EXPECT_EQ(error, "ESiteLogReport: No R3300 found for a report of all systems");
}

TEST_F(SiteLogReport, SavingWritesTheLinesOrSaysWhereItFailed)
{
    const TTempFolder folder;
    const std::string saved = (folder.Path() / "out.txt").string();
    SaveReportLines({"\"a\",", "b,\"c\"", "", "Notes"}, saved);
    std::ifstream in(saved, std::ios::binary);
    // Read in binary mode so that the CR LF endings are compared as written.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The lines are written as they come, quotes included; an empty line stays and the last line
    // is ended too.
    EXPECT_EQ(bytes, "\"a\",\r\nb,\"c\"\r\n\r\nNotes\r\n");

    const std::string missing = (folder.Path() / "no such folder" / "out.csv").string();
    try {
        SaveReportLines({"x"}, missing);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const EInOutError &e) {
        EXPECT_EQ(std::string(e.what()), "Unable to save file " + missing + " .\nCannot create file \"" + missing +
                                             "\". No such file or directory");
    }
}

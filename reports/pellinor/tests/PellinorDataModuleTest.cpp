/*
 * Fills alarm records by hand, prints them through TPellinorDataModule and checks the text that
 * comes back out of the PDF. Two table-driven tests call the text helpers for the string and
 * location columns directly. The fixture tests hand lists, period and texts to the module's
 * setters, then Print builds the document and writes it to the fixture's temporary folder. The
 * page checks list words in reading order, so they cover the order of tables and rows as well as
 * their content.
 */
#include "reports/pellinor/uPellinorDataModule.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/pellinor/uAlarmHistoryRecords.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uReportPrinter.h"
#include "testing/uTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;

namespace {

using namespace reports;

// A fixed locale keeps the expected dates in day/month/year form, such as 03/05/2024, whatever the
// machine's own settings are.
const TReportLocale British(QLocale("en_GB"));
const TDateTime Start = EncodeDateTime(2024, 5, 1, 0, 0, 0, 0);
// The last second of the last day. The report prints the dates without the times, as "01/05/2024
// to 31/05/2024".
const TDateTime End = EncodeDateTime(2024, 5, 31, 23, 59, 59, 0);

// The number is left out when the name is exactly "String " and that same number. "String 2" with
// number 3 therefore becomes "String 2 (3)", and the lower-case "string 3" gets its number too. An
// empty name still gives the number, with a space before it.
TEST(PellinorTexts, SummaryStringText)
{
    const struct {
        const char *Name;
        int Number;
        const char *Expected;
    } cases[] = {
        {"String 3", 3, "String 3"},       {"North bank", 3, "North bank (3)"}, {"", 3, " (3)"},
        {"String 2", 3, "String 2 (3)"},   {"string 3", 3, "string 3 (3)"},    {"String 12", 12, "String 12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AlarmSummaryStringText(c.Name, c.Number).toStdString(), c.Expected) << c.Name;
}

// A zero block drops the block part, and zero for both gives an empty text, not "Str 0".
TEST(PellinorTexts, LocationText)
{
    const struct {
        int String, Block;
        const char *Expected;
    } cases[] = {{2, 5, "Str 2 Blk 5"}, {2, 0, "Str 2"}, {0, 0, ""}, {12, 240, "Str 12 Blk 240"}};
    for (const auto &c : cases)
        EXPECT_EQ(AlarmLocationText(c.String, c.Block).toStdString(), c.Expected) << c.String << "/" << c.Block;
}

// The string number is also the record's ID, just as TAlarmHistory::CountForString sets it.
void AddSummary(TAlarmHistorySummaries &list, int number, const std::string &name, int alarms, int warnings,
                int infoes)
{
    TAlarmHistorySummary &summary = *list.Add();
    summary.SetAlarmHistorySummaryID(number);
    summary.SetStringNumber(number);
    summary.SetStringName(name);
    summary.SetAlarms(alarms);
    summary.SetWarnings(warnings);
    summary.SetInfoes(infoes);
    summary.EndUpdate();
}

// Severity is passed as the word to print, because the detail record holds text. Zero for string
// or block means that this part of the location is absent.
void AddAlarm(TAlarmHistoryDetails &list, TDateTime time, const std::string &description, const std::string &severity,
              int string, int block)
{
    TAlarmHistoryDetail &alarm = *list.Add();
    alarm.SetTime(time);
    alarm.SetDescription(description);
    alarm.SetSeverity(severity);
    alarm.SetStringNumber(string);
    alarm.SetMonoblockNumber(block);
    alarm.EndUpdate();
}

// The type serves as ID and as alarm type, as in TAlarmHistory::MakeSystemSummaries.
void AddHealth(TSystemAlarmHistorySummaries &list, int type, const std::string &description, int total)
{
    TSystemAlarmHistorySummary &row = *list.Add();
    row.SetSystemAlarmHistorySummaryID(type);
    row.SetAlarmType(type);
    row.SetAlarmTypeDesc(description);
    row.SetTotal(total);
    row.EndUpdate();
}

// The fill is needed, since a QImage made from a size alone starts with undefined pixels.
// Different colours for the two logos keep them two distinct images.
QImage Logo(const QColor &color)
{
    QImage image(120, 48, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

class PellinorDataModuleTest : public ::testing::Test {
protected:
    // Runs before each test body, because GoogleTest constructs a new fixture per test; the
    // classes are thus registered before any module is made.
    PellinorDataModuleTest() { RegisterPellinorClasses(); }

    // Uses one fixed file name, so a second call within a test would replace the first PDF. The
    // document is held in a local until the printing is done.
    std::string Print(TPellinorDataModule &module)
    {
        const std::string pdf = (FFolder.Path() / "alarms.pdf").string();
        const auto document = module.Build();
        PrintToPdf(*document, QString::fromStdString(pdf));
        return pdf;
    }

    TTempFolder FFolder;
};

// The total row must add up the columns: 3+2+0 = 5 critical, 1+0+2 = 3 warnings and 0+4+1 = 5
// infos.
TEST_F(PellinorDataModuleTest, PrintsTheTablesInTheirOrder)
{
    TAlarmHistorySummaries summaries;
    AddSummary(summaries, 1, "String 1", 3, 1, 0);
    AddSummary(summaries, 2, "North bank", 2, 0, 4);
    // A string without a name shows just its number, "(3)".
    AddSummary(summaries, 3, "", 0, 2, 1);
    TAlarmHistoryDetails alarms;
    AddAlarm(alarms, EncodeDateTime(2024, 5, 3, 8, 5, 9, 0), "Monoblock Voltage", "Critical", 2, 5);
    AddAlarm(alarms, EncodeDateTime(2024, 5, 4, 14, 30, 0, 0), "String Voltage", "Warning", 2, 0);
    AddAlarm(alarms, EncodeDateTime(2024, 5, 5, 23, 0, 1, 0), "Ambient Temperature", "Info", 0, 0);
    TSystemAlarmHistorySummaries health;
    AddHealth(health, 9, "Memory Error", 0);
    AddHealth(health, 10, "Mains Failure", 2);
    // Type 5 is added after 9 and 10 and is expected last, so the table has to keep the order of
    // the list and not sort by type.
    AddHealth(health, 5, "Slave Offline", 0);

    TPellinorDataModule module(British);
    module.SetLogoBitmap(Logo(Qt::darkBlue));
    module.SetCompanyLogo(Logo(Qt::darkGreen));
    module.SetUserNote("Checked after the mains failure.");
    module.SetAlarmSummary(summaries);
    module.SetBatteryAlarmDetails(alarms);
    module.SetSystemAlarmSummaries(health);
    module.SetIncludeStringStateChanges(false);
    module.SetPeriod(Start, End);
    module.SetSiteName("Harbour Exchange");
    const std::string pdf = Print(module);

    EXPECT_EQ(PdfInfo(pdf, "Title"), "System Alarm History Report");
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "595 x 842 pts (A4)");
    // An assertion that stops the test, since the checks below read page 2.
    ASSERT_EQ(PdfInfo(pdf, "Pages"), "2");
    // The company logo once, the product logo in each page's footer.
    EXPECT_EQ(CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3 | wc -l"), "3\n");
    const std::string first = PdfPageText(pdf, 1);
    ExpectInOrder(first, {"System Alarm History Report", "Report Details", "System Name:", "Harbour Exchange",
                          "Date:", "01/05/2024 to 31/05/2024", "String State Changes:",
                          "Excluding string state change alarms.", "Summary", "String", "Critical", "Warning",
                          "Info", "String 1", "3", "1", "0", "North bank (2)", "2", "0", "4", "(3)", "0", "2", "1",
                          "Total", "5", "3", "5", "Details", "Date and Time", "Severity", "Location",
                          "Description", "03/05/2024 08:05:09", "Critical", "Str 2 Blk 5", "Monoblock Voltage",
                          "04/05/2024 14:30:00", "Warning", "Str 2", "String Voltage", "05/05/2024 23:00:01",
                          "Info", "Ambient Temperature"});
    // The health table belongs on the next page, together with the user notes.
    EXPECT_EQ(first.find("Battery Monitoring System Health"), std::string::npos);
    // The footer: two columns of lines.
    const std::string footer = first.substr(first.find("Ambient Temperature"));
    ExpectInOrder(footer, {"System Alarm History Report", "Printed on:",
                           "Copyright \u00A9 " + std::to_string(DecodeDateTime(Now()).Year) + " Velto",
                           "Page 1 of 2", "Version "});
    const std::string last = PdfPageText(pdf, 2);
    ExpectInOrder(last, {"Battery Monitoring System Health", "Alarm Type", "Count", "Memory Error", "0",
                         "Mains Failure", "2", "Slave Offline", "0", "User Notes",
                         "Checked after the mains failure.", "Page 2 of 2"});
}

// Empty lists must still print their headings, a total row of zeros and both pages.
TEST_F(PellinorDataModuleTest, EmptyListsGiveEmptyTablesAndTheIncludingText)
{
    TPellinorDataModule module(British);
    module.SetAlarmSummary(TAlarmHistorySummaries());
    module.SetBatteryAlarmDetails(TAlarmHistoryDetails());
    module.SetSystemAlarmSummaries(TSystemAlarmHistorySummaries());
    module.SetIncludeStringStateChanges(true);
    module.SetUserNote("");
    module.SetPeriod(Start, End);
    module.SetSiteName("Unknown system");
    const std::string pdf = Print(module);
    ASSERT_EQ(PdfInfo(pdf, "Pages"), "2");
    // The listing starts with two heading lines, which tail drops. No logo was set here, so no
    // image lines may remain.
    EXPECT_EQ(CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3 | wc -l"), "0\n");
    const std::string first = PdfPageText(pdf, 1);
    ExpectInOrder(first, {"Unknown system", "Including string state change alarms.", "Summary", "Info", "Total",
                          "0", "0", "0", "Details", "Description"});
    const std::string last = PdfPageText(pdf, 2);
    ExpectInOrder(last, {"Battery Monitoring System Health", "Alarm Type", "Count", "User Notes"});
}

TEST_F(PellinorDataModuleTest, ManyAlarmsRunOverPagesWithTheHealthTableLast)
{
    TAlarmHistoryDetails alarms;
    // A TDateTime counts in days, so i / 24.0 moves on by one hour per alarm. Alarm 199 falls on 9
    // May at 07:00, well within the period. The block runs from 1 to 24 and is thus not zero.
    for (int i = 0; i < 200; ++i)
        AddAlarm(alarms, Start + i / 24.0, "Block Voltage " + std::to_string(i), "Critical", 1, i % 24 + 1);
    TSystemAlarmHistorySummaries health;
    AddHealth(health, 9, "Memory Error", 1);
    TPellinorDataModule module(British);
    module.SetBatteryAlarmDetails(alarms);
    module.SetSystemAlarmSummaries(health);
    module.SetPeriod(Start, End);
    const std::string pdf = Print(module);
    const int pages = std::stoi(PdfInfo(pdf, "Pages"));
    // The exact number of pages depends on the layout, so the checks below count back from the
    // last page.
    ASSERT_GE(pages, 5);
    // The last alarm has to be on the page just before the health table, which rules out a blank
    // page between them.
    EXPECT_NE(PdfPageText(pdf, pages - 1).find("Block Voltage 199"), std::string::npos);
    const std::string last = PdfPageText(pdf, pages);
    EXPECT_EQ(last.find("Block Voltage"), std::string::npos);
    ExpectInOrder(last, {"Battery Monitoring System Health", "Memory Error", "1",
                         "Page " + std::to_string(pages) + " of " + std::to_string(pages)});
    // The heading is repeated on every page the alarms reach.
    EXPECT_NE(PdfPageText(pdf, 2).find("Date and Time"), std::string::npos);
}

} // namespace

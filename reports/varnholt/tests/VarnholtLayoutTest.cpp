/*
 * Builds the discharge summary's document from rows made in memory and checks its texts,
 * visibility and layout, then a PDF printed from it. The fixture makes two row sets, one per site
 * and one per string, and Fill hands one of them with the period, error and note to a TdmVarnholt.
 * The tests take the document from Report() and reach into it by position for the body's blocks
 * and by name for the header and footer items. The last test also paginates and prints that
 * document, so it covers what the block tree alone cannot show.
 */
#include "reports/varnholt/uVarnholtDataModule.h"

#include "KroShare/uKroDateTime.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ReportLayoutChecks.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportPrinter.h"
#include "reports/varnholt/uVarnholtRecords.h"
#include "testing/uTestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;

namespace reports {
namespace {

const TReportLocale British(QLocale("en_GB"));
// The seconds are set to 9 although the printed footer ends at the minute: "Printed on: 02/04/2024
// 07:05".
const TDateTime Generated = EncodeDateTime(2024, 4, 2, 7, 5, 9, 0);
// An ampere-hour total that stands for "unknown"; the table shows it as "-", whereas 0 discharges
// still show "0".
constexpr double Invalid = -1000000;

// Filled by position in the braces of AddRow's callers, so the order of the fields matters. The
// total number of discharges is no field, because AddRow derives it.
struct TRowValues {
    const char *Site;
    int Number;
    const char *String;
    int Short, Medium, Long;
    double Hours;
    double Ah;
    bool DataMissing;
};

void AddRow(TDischargeSummaryDatas &rows, const TRowValues &values)
{
    TDischargeSummaryData &row = *rows.Add();
    row.SetSiteName(values.Site);
    row.SetStringNumber(values.Number);
    row.SetStringName(values.String);
    row.SetLessThan1Min(values.Short);
    row.SetOneTo10Min(values.Medium);
    row.SetGreaterThan10Min(values.Long);
    // The sum of the three classes: 1, 2 and 3 give the 6 that the first site row shows as "6 *".
    row.SetTotalDischarges(values.Short + values.Medium + values.Long);
    // A TDateTime counts days, so hours are divided by 24: 26 hours become about 1.083 days and
    // must come out as "26:00:00", not "02:00:00".
    row.SetTotalDuration(TDateTime(values.Hours / 24));
    row.SetTotalAh(values.Ah);
    row.SetDataMissing(values.DataMissing);
    row.EndUpdate();
}

// The first item of that name, or nullptr when there is none. The pointer leads into row.Items, so
// it is valid only while those items stay in place.
const TFreeItem *Named(const TFreeRow &row, const QString &name)
{
    for (const TFreeItem &item : row.Items)
        if (item.Name == name)
            return &item;
    return nullptr;
}

// The rows must be the first block of the body. An empty body throws from at(), another kind of
// block throws here, so a changed layout fails the test with an exception.
TTableBlock &RowsTable(TReportDocument &document)
{
    auto *table = dynamic_cast<TTableBlock *>(document.Body.Blocks().at(0).get());
    if (!table)
        throw std::runtime_error("the body does not start with the rows");
    return *table;
}

// The region stands second in the body even when there is no note; it is then hidden, not left
// out.
TRegion &NotesRegion(TReportDocument &document)
{
    auto *region = dynamic_cast<TRegion *>(document.Body.Blocks().at(1).get());
    if (!region)
        throw std::runtime_error("no notes after the rows");
    return *region;
}

// One text per column from left to right: site, string, the three duration classes, total,
// duration and ampere-hours. Index 1 is thus the string name and index 7 the ampere-hours.
std::vector<std::string> RowTexts(TTableBlock &table, int row)
{
    std::vector<std::string> texts;
    for (size_t c = 0; c < table.Columns.size(); ++c)
        texts.push_back(table.CellOf(row, int(c)).Text.toStdString());
    return texts;
}

class VarnholtLayoutTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first SetUp, so the record classes are registered before any row is
    // added.
    static void SetUpTestSuite() { RegisterVarnholtClasses(); }

    void SetUp() override
    {
        // A site one of whose discharges missed a string, over more than a
        // day in all; a site without strings.
        AddRow(Sites, {"Harbour Exchange", 0, "", 1, 2, 3, 26, 12.34, true});
        AddRow(Sites, {"Quay Street", 0, "", 0, 0, 0, 0, Invalid, false});
        AddRow(Strings, {"Harbour Exchange", 1, "North bank", 1, 0, 2, 2.5, 4.25, false});
        AddRow(Strings, {"Harbour Exchange", 2, "String 2", 0, 1, 0, 0.1, Invalid, false});
    }

    // The `true` passed to SetData is what the page header shows as "Yes" for ignoring short
    // discharges. An empty error or note leaves its part of the report hidden.
    void Fill(TdmVarnholt &module, const TDischargeSummaryDatas &rows, bool byString, const std::string &error = {},
              const std::vector<std::string> &note = {})
    {
        module.SetLogoBitmap(std::nullopt);
        module.SetCompanyLogo(std::nullopt);
        module.SetData(rows, "Month of March 2024", true, Generated, error);
        module.SetUserNote(note);
        module.SetByString(byString);
    }

    // Each test gets a fixture of its own, so rows that one test adds do not reach the next.
    TDischargeSummaryDatas Sites;
    TDischargeSummaryDatas Strings;
    TTempFolder Folder;
};

// By site the string column says "All", a site with missing data is marked
// and the footnote shows; an unknown ampere-hour total shows "-" and a
// total over a day keeps its whole hours.
TEST_F(VarnholtLayoutTest, SiteRowsMarkMissingDataAndShowTheFootnote)
{
    TdmVarnholt module(British);
    Fill(module, Sites, false);
    TReportDocument &document = module.Report();
    TTableBlock &table = RowsTable(document);
    ASSERT_EQ(table.RowCount, 2);
    EXPECT_EQ(RowTexts(table, 0),
              (std::vector<std::string>{"Harbour Exchange", "All", "1", "2", "3", "6 *", "26:00:00", "12.3"}));
    EXPECT_EQ(RowTexts(table, 1),
              (std::vector<std::string>{"Quay Street", "All", "0", "0", "0", "0", "00:00:00", "-"}));
    // The row backgrounds alternate, so row 2 repeats row 0. The table holds only two rows; the
    // background is asked for by index alone.
    EXPECT_NE(table.RowBackgroundOf(0).Color, table.RowBackgroundOf(1).Color);
    EXPECT_EQ(table.RowBackgroundOf(0).Color, table.RowBackgroundOf(2).Color);

    const TFreeItem *footnote = Named(document.PageFooter, "Footnote");
    ASSERT_NE(footnote, nullptr);
    EXPECT_TRUE(footnote->Visible);
    EXPECT_EQ(footnote->Text, TdmVarnholt::Footnote);
    EXPECT_FALSE(Named(document.PageFooter, "ErrorLabel")->Visible);
    EXPECT_EQ(Named(document.PageHeader, "Period")->Text, "Month of March 2024");
    EXPECT_EQ(Named(document.PageHeader, "IgnoreShort")->Text, "Yes");
}

// By string the names show; without missing data there is no footnote, and
// the error takes its place above the shared footer.
TEST_F(VarnholtLayoutTest, StringRowsShowTheirNamesAndTheErrorWithoutFootnote)
{
    // The same rows without an error, as the measure for the footer's height further down.
    TdmVarnholt plain(British);
    Fill(plain, Strings, true);
    const double plainHeight = plain.Report().PageFooter.Height;

    TdmVarnholt module(British);
    Fill(module, Strings, true, "Lost the database");
    TReportDocument &document = module.Report();
    TTableBlock &table = RowsTable(document);
    EXPECT_EQ(RowTexts(table, 0),
              (std::vector<std::string>{"Harbour Exchange", "North bank", "1", "0", "2", "3", "02:30:00", "4.3"}));
    EXPECT_EQ(RowTexts(table, 1)[1], "String 2");
    EXPECT_EQ(RowTexts(table, 1)[7], "-");
    EXPECT_FALSE(Named(document.PageFooter, "Footnote")->Visible);
    const TFreeItem *error = Named(document.PageFooter, "ErrorLabel");
    EXPECT_TRUE(error->Visible);
    EXPECT_EQ(error->Text, "Error: Lost the database");
    EXPECT_GT(document.PageFooter.Height, plainHeight);
    EXPECT_FALSE(Named(plain.Report().PageFooter, "ErrorLabel")->Visible);
}

TEST_F(VarnholtLayoutTest, TheNotesShowOnlyWithANote)
{
    // No lines and lines that are all blank both count as no note; a blank line between two texts
    // is kept, which gives the double line break expected below.
    const struct {
        std::vector<std::string> Note;
        bool Shown;
    } cases[] = {{{}, false}, {{"", ""}, false}, {{"Checked after the storm.", "", "Fuses replaced."}, true}};
    for (const auto &c : cases) {
        TdmVarnholt module(British);
        Fill(module, Sites, false, {}, c.Note);
        TRegion &notes = NotesRegion(module.Report());
        EXPECT_EQ(notes.Visible, c.Shown) << c.Note.size();
        if (c.Shown) {
            EXPECT_EQ(dynamic_cast<TTextBlock &>(*notes.Blocks().back()).Text,
                      "Checked after the storm.\n\nFuses replaced.");
        }
    }
}

// Landscape A4 with the heads over every page's rows, fonts embedded and no
// text wider than its box, the longest site name included.
TEST_F(VarnholtLayoutTest, PrintsLandscapeWithHeadsOnEveryPage)
{
    // With the two rows of SetUp this makes 62, enough to need a second page. The values are wide
    // on purpose: 3 x 999 gives "2997 *", and the hours and ampere-hours have five digits before
    // the separator.
    for (int i = 0; i < 60; ++i)
        AddRow(Sites, {"Bellwether Grange Substation Battery Room", 0, "", 999, 999, 999, 99999, 99999.9, true});
    TdmVarnholt module(British);
    Fill(module, Sites, false, "Lost the database", {"Checked after the storm."});
    TReportDocument &document = module.Report();
    EXPECT_EQ(document.Setup.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(document.Setup.MarginsMm, QMarginsF(15.081, 12.7, 15.081, 12.7));
    const TPaginatedReport report = Paginate(document);
    EXPECT_GE(report.Pages.size(), 2u);
    // Compared with an empty list so that a failure prints the texts that do not fit.
    EXPECT_EQ(CutTexts(report), std::vector<std::string>{});

    const std::string pdf = (Folder.Path() / "summary.pdf").string();
    PrintToPdf(document, QString::fromStdString(pdf));
    // A4 on its side, 297 x 210 mm, in points of 1/72 inch.
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "842 x 595 pts (A4)");
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Discharge Summary Report");
    EXPECT_TRUE(FontsNotEmbedded(pdf).empty());
    // The second page is the one to look at, since the first would have the heads even if they
    // were not repeated.
    const std::string page2 = PdfPageText(pdf, 2);
    ExpectInOrder(page2, {"Discharge Summary Report", "Report Details", "Period:", "Month of March 2024",
                          "Ignore very short discharges:", "Yes", "Report Data", "Number of Discharges",
                          "Total Duration", "System Name", "String", "< 1 min", "1 - 10 min", "> 10 min",
                          "hh:mm", "(Ah)", "Bellwether", "2997 *", "* Not all strings went into discharge",
                          "Error: Lost the database", "Discharge Summary", "Printed on: 02/04/2024 07:05"});
    // Searched for in the whole PDF, because the notes follow the rows and their page depends on
    // how many rows there are.
    ExpectInOrder(PdfText(pdf), {"User Notes:", "Checked after the storm."});
}

} // namespace
} // namespace reports

/*
 * Checks what the trend page puts out: the table of a chart's traces with its hints, painting and
 * saved file, the default file names, the choice of chart and the PDF report. TTraces builds the
 * trace list that both fixtures pass to the functions under test, and the table fixture adds an
 * error catalogue and a tree. Table tests that read texts, hints, colours or the saved file call
 * SetupTrendTable first and RebuildTrendTable after it. Expected texts depend on the process-wide
 * default locale, so whoever changes it sets it back to the system's at the end.
 */
#include "client/views/uTrendOutputs.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "client/foundation/uClientClasses.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/reporting/uGraphDetailRef.h"
#include "client/reporting/uGraphSelect.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "reports/tests/ProgramFolder.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uTestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QPushButton>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

namespace fs = std::filesystem;

// VELTO_SOURCE_DIR must be set, since a path cannot be built from the null that getenv returns
// otherwise. A file that cannot be opened fails the test with its path and gives an empty string.
std::string Golden(const std::string &name)
{
    const fs::path path = fs::path(std::getenv("VELTO_SOURCE_DIR")) / "client/views/tests/golden" / name;
    // Binary mode keeps the line ends as stored, so the comparison is byte for byte.
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A value carrying a controller error code.
constexpr float ErrorCoded(int code)
{
    // The code is counted down from NoMeasurementValue, so code 403 is that value minus 403, and
    // the value itself carries no code.
    return static_cast<float>(NoMeasurementValue - code);
}

// Tests give the four values different numbers, so a text shows which of them was read.
struct TRow {
    TDateTime Time;
    float Min, Max, Average, Instantaneous;
};

// The tests fill this by position, so a new or moved field changes the meaning of every brace list
// below.
struct TTraceSpec {
    std::string Description;
    std::string Kind;
    int MeasurementType;
    int InputId;
    int System;
    std::vector<TRow> Rows;
};

// Rows of one a day from 1 December 2024 at midnight, values rising.
std::vector<TRow> Days(int count, float base)
{
    // The count may not exceed 31, as the day goes straight into a December date. The offsets keep
    // the kinds apart: for base 2.1, row 1 has average 2.11, minimum 2.01, maximum 2.21 and
    // instantaneous 2.16.
    std::vector<TRow> rows;
    for (int day = 0; day < count; ++day) {
        const float v = base + 0.01F * static_cast<float>(day);
        rows.push_back({EncodeDate(2024, 12, 1 + day), v - 0.1F, v + 0.1F, v, v + 0.05F});
    }
    return rows;
}

// The traces of one chart as the trend view fills them: kind, description,
// input and the summary rows already converted for display.
class TTraces {
public:
    // Registration is done when the fixture is built, before Add creates the first trace or input.
    TTraces() { RegisterClientClasses(); }

    // The returned trace belongs to List, so the reference is of no use after List.Clear().
    TGraphDetailRef &Add(const TTraceSpec &spec)
    {
        TGraphDetailRef &trace = *List.Add();
        trace.SetDataType(spec.Kind);
        trace.SetDataSourceDescription(spec.Description);
        trace.SetDeviceInputID(spec.InputId);
        trace.SetR3300ID(spec.System);
        // The day of the first row that Days makes; the report fixture replaces it with a date of
        // its own.
        trace.SetStartDate(EncodeDate(2024, 12, 1));
        // The unique_ptr owns the record and frees it when Add returns.
        const std::unique_ptr<TDeviceInput> record = TDeviceInput::Create();
        TDeviceInput &input = *record;
        input.SetDeviceInputID(spec.InputId);
        // The type number is stored as text and decides the number format of the cells: type 1
        // shows 2.100, type 7 shows 20.9.
        input.SetDeviceType(std::to_string(spec.MeasurementType));
        input.EndUpdate();
        trace.SetDeviceInput(&input);
        TDeviceInputSummarys summaries;
        for (const TRow &row : spec.Rows) {
            // Every row carries all four values whatever kind the trace plots, because the hints
            // look at the average even in a Min or Max trace.
            TDeviceInputSummary &summary = *summaries.Add();
            summary.SetInputTime(row.Time);
            summary.SetMin(row.Min);
            summary.SetMax(row.Max);
            summary.SetAverage(row.Average);
            summary.SetInstantaneous(row.Instantaneous);
            summary.SetDeviceInputID(spec.InputId);
            summary.EndUpdate();
        }
        trace.SetDataSummaries(summaries);
        return trace;
    }

    TGraphDetailRefs List;
};

// The catalogue of the hints: two codes explained, 608 unexplained.
class TCodes {
public:
    // The catalogue goes through a real file, written in the temporary folder and read back at
    // once, so the hints rest on the same loading code as a file on disk.
    TCodes()
    {
        WriteWholeFile(File(), "[Error0]\r\nmodel=R3300\r\ngroup=Sensor\r\ncode=403\r\ndescription=No response from "
                               "sensor\r\n[Error1]\r\nmodel=R3302\r\ngroup=Range\r\ncode=17\r\ndescription=Over "
                               "range\r\n");
        Codes.LoadFromFile(File());
    }
    std::string File() const { return FFolder.File(ErrorCodesFileName); }

    TErrorCodesList Codes;

private:
    // Members are built before the constructor's body runs, so the folder is there when the body
    // writes into it.
    TTempFolder FFolder;
};

// Holds the traces, the catalogue and the tree that the table functions work on. The British
// locale fixes the expected dates, such as 01/12/2024, and the decimal point whatever the machine
// is set to.
class TrendTable : public ::testing::Test {
protected:
    TrendTable() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // Also undoes the switch to German that one of the tests makes.
    ~TrendTable() override { QLocale::setDefault(QLocale::system()); }

    // Asks for a tag for each column the tree has, so it checks the tree's columns and the trace
    // list against each other.
    std::vector<int> Tags() const
    {
        std::vector<int> tags;
        for (int column = 0; column < Tree.ColumnCount(); ++column)
            tags.push_back(TrendColumnTag(Traces.List, column));
        return tags;
    }
    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (int column = 0; column < Tree.ColumnCount(); ++column)
            widths.push_back(Tree.header()->sectionSize(column));
        return widths;
    }
    QStringList Headers() const
    {
        QStringList headers;
        for (int column = 0; column < Tree.ColumnCount(); ++column)
            headers << Tree.HeaderText(column);
        return headers;
    }

    TTraces Traces;
    TCodes Codes;
    // Declared after Traces and Codes and so destroyed before them; the tree never outlives the
    // lists that SetupTrendTable is given along with it.
    TVirtualStringTree Tree;
};

// Two columns per trace in trace order, the tags holding the trace index
// above the kind code, and as many rows as the longest trace.
TEST_F(TrendTable, ColumnsTagsHeadersAndRowsPerTrace)
{
    struct TCase {
        const char *Name;
        std::vector<TTraceSpec> Specs;
        // Debug mode adds the input's ID to the date header, as in "Date (812)".
        bool Debug;
        // The kind follows the description in the value header except for Average, which is left
        // out.
        QStringList Headers;
        // The trace index times 65536, plus 0 for the date, 1 for Average, 2 for Min, 3 for Max or
        // 4 for Instantaneous. The Max column of the third trace has 2 * 65536 + 3 = 131075.
        std::vector<int> Tags;
        int Rows;
    };
    const TCase cases[] = {
        {"no trace", {}, false, {}, {}, 0},
        {"Average of 10 and Min of 12",
         {{"Block 5 Voltage", "Average", 1, 811, 1, Days(10, 2.1F)},
          {"Block 6 Voltage", "Min", 1, 812, 1, Days(12, 2.2F)}},
         false,
         {"Date", "Block 5 Voltage", "Date", "Block 6 Voltage Min"},
         {0, 1, 65536, 65536 + 2},
         12},
        {"debug mode names the input",
         {{"Block 5 Voltage", "Max", 1, 812, 1, Days(3, 2.1F)},
          {"String 1 Voltage", "Instantaneous", 3, 9, 1, Days(2, 54.F)}},
         true,
         {"Date (812)", "Block 5 Voltage Max", "Date (9)", "String 1 Voltage Instantaneous"},
         {0, 3, 65536, 65536 + 4},
         3},
        {"three traces, one without rows",
         {{"A Voltage", "Average", 1, 1, 1, {}},
          {"B Voltage", "Instantaneous", 1, 2, 1, Days(4, 2.F)},
          {"C Temperature", "Max", 7, 3, 1, Days(1, 20.F)}},
         false,
         {"Date", "A Voltage", "Date", "B Voltage Instantaneous", "Date", "C Temperature Max"},
         {0, 1, 65536, 65536 + 4, 2 * 65536, 2 * 65536 + 3},
         4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // List and tree are reused from case to case, so the rebuild must also replace the columns
        // and rows of the case before.
        Traces.List.Clear();
        for (const TTraceSpec &spec : c.Specs)
            Traces.Add(spec);
        // The layout needs no SetupTrendTable; columns, headers, widths and row count come from
        // the rebuild alone.
        RebuildTrendTable(Tree, Traces.List, c.Debug);
        EXPECT_EQ(Headers(), c.Headers);
        EXPECT_EQ(Tags(), c.Tags);
        std::vector<int> widths;
        // Even columns are dates, 100 wide, and odd ones values, 90 wide.
        for (std::size_t column = 0; column < c.Tags.size(); ++column)
            widths.push_back(column % 2 == 0 ? 100 : 90);
        EXPECT_EQ(Widths(), widths);
        EXPECT_EQ(Tree.RootNodeCount(), c.Rows);
        // The user may neither sort nor move columns: a column's tag follows from its position, so
        // a moved column would no longer match its trace.
        EXPECT_FALSE(Tree.header()->sectionsClickable());
        EXPECT_FALSE(Tree.header()->sectionsMovable());
    }
}

// The cells of the Average trace of 10 rows and the Min trace of 12: the
// pair of the shorter trace is empty below its rows; values are formatted
// for the input's type, invalid ones as their error text.
TEST_F(TrendTable, CellTextsByKindAndRow)
{
    std::vector<TRow> voltage = Days(10, 2.1F);
    // A coded value shows as "Err" and its code, the bare NoMeasurementValue of the next row as
    // "Err" alone.
    voltage[3].Average = ErrorCoded(403);
    voltage[4].Average = static_cast<float>(NoMeasurementValue);
    std::vector<TRow> temperature = Days(12, 21.F);
    // Placed in Min because this trace plots Min; an error in another value would not show in its
    // cells.
    temperature[2].Min = ErrorCoded(17);
    Traces.Add({"Block 5 Voltage", "Average", 1, 811, 1, voltage});
    Traces.Add({"Block 5 Temperature", "Min", 7, 812, 1, temperature});
    // The model lookup is left empty, as this test reads no hints.
    SetupTrendTable(Tree, Traces.List, Codes.Codes, {});
    RebuildTrendTable(Tree, Traces.List, false);
    // The rows are dereferenced below, so a wrong count has to end the test here.
    ASSERT_EQ(Tree.RootNodeCount(), 12);

    struct TCase {
        int Row, Column;
        const char *Text;
    };
    // Row 9 of the voltage is 2.1 + 9 * 0.01 = 2.190. Row 11 of the temperature is 21 + 0.11 - 0.1
    // = 21.01, shown as 21.0 with one decimal.
    const TCase cases[] = {
        {0, 0, "01/12/2024"}, {0, 1, "2.100"},      {0, 2, "01/12/2024"}, {0, 3, "20.9"},
        {9, 0, "10/12/2024"}, {9, 1, "2.190"},      {3, 1, "Err403"},     {4, 1, "Err"},
        {2, 3, "Err17"},      {10, 0, ""},          {10, 1, ""},          {11, 0, ""},
        {11, 1, ""},          {11, 2, "12/12/2024"}, {11, 3, "21.0"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(Tree.Text(*Tree.RootChild(c.Row), c.Column).toStdString(), c.Text)
                << "row " << c.Row << " column " << c.Column;
        // The same cell asked for directly by its tag must give the text that the tree shows.
        EXPECT_EQ(TrendCellText(Traces.List, c.Row, TrendColumnTag(Traces.List, c.Column)), c.Text);
    }
    // Each kind reads its own field of the row.
    const int row = 1;
    // For the first trace the index part of the tag is 0, so the kind code alone is a complete
    // tag.
    const std::pair<int, const char *> kinds[] = {
        {COL_TYP_AVG, "2.110"}, {COL_TYP_MIN, "2.010"}, {COL_TYP_MAX, "2.210"}, {COL_TYP_INSTANTANEOUS, "2.160"}};
    for (const auto &[kind, text] : kinds)
        EXPECT_EQ(TrendCellText(Traces.List, row, kind), text) << kind;
    // No third trace.
    EXPECT_EQ(TrendCellText(Traces.List, 0, 2 * 65536 + COL_TYP_AVG), "");

    // The date follows the locale's separator in a fixed day-month-year order.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The table is not rebuilt after the switch, so the text has to be formed when it is read and
    // not stored in the tree.
    EXPECT_EQ(Tree.Text(*Tree.RootChild(0), 0).toStdString(), "01.12.2024");
}

// A row whose average carries an error code hints the code and its
// description on both cells of that trace's pair, whatever the kind the
// trace plots; other rows and the other trace's cells have no hint.
TEST_F(TrendTable, AnErrorCodedAverageHintsEveryCellOfItsPair)
{
    std::vector<TRow> rows = Days(6, 2.1F);
    rows[1].Average = ErrorCoded(403);
    // The catalogue does not hold 608, so the hint is the code and colon with nothing after them.
    rows[2].Average = ErrorCoded(608);
    // The fraction tests the rounding: 17.4 below NoMeasurementValue still counts as code 17.
    rows[3].Average = ErrorCoded(17) - 0.4F;
    // An error in Min alone gives no hint, not even while the trace plots Min.
    rows[4].Min = ErrorCoded(403);
    std::vector<int> systems;
    // Records each system whose model is asked for, which the checks after the loop rely on.
    const auto monitorType = [&systems](int r3300Id) {
        systems.push_back(r3300Id);
        return r3300Id == 2 ? 2 : 1;
    };
    for (const char *kind : {"Average", "Min", "Max", "Instantaneous"}) {
        SCOPED_TRACE(kind);
        Traces.List.Clear();
        Traces.Add({"Block 5 Voltage", kind, 1, 811, 2, rows});
        Traces.Add({"Block 6 Voltage", kind, 1, 812, 1, Days(6, 2.2F)});
        // The list was refilled, so setup and rebuild run again in that order for each kind.
        SetupTrendTable(Tree, Traces.List, Codes.Codes, monitorType);
        RebuildTrendTable(Tree, Traces.List, false);
        struct TCase {
            int Row;
            const char *Hint;
        };
        const TCase cases[] = {
            {0, ""}, {1, "403:No response from sensor"}, {2, "608:"}, {3, "17:Over range"}, {4, ""}, {5, ""}};
        for (const TCase &c : cases)
            for (int column = 0; column < 4; ++column) {
                // Columns 0 and 1 are the pair of the first trace, 2 and 3 that of the second,
                // whose rows hold no error.
                const std::string expected = column < 2 ? c.Hint : "";
                EXPECT_EQ(Tree.Hint(*Tree.RootChild(c.Row), column).toStdString(), expected)
                        << "row " << c.Row << " column " << column;
            }
    }
    // The model asked for is that of the trace's own system.
    EXPECT_NE(std::find(systems.begin(), systems.end(), 2), systems.end());
    // System 1 belongs to the trace without errors, so its model must never have been asked for.
    EXPECT_EQ(std::find(systems.begin(), systems.end(), 1), systems.end());
}

// Odd rows are grey, even rows white, and a black rule runs down the right
// edge of each value column, not of the date columns.
TEST_F(TrendTable, PaintsOddRowsGreyAndARuleRightOfEachValueColumn)
{
    Traces.Add({"Block 5 Voltage", "Average", 1, 811, 1, Days(6, 2.1F)});
    Traces.Add({"Block 5 Temperature", "Max", 7, 812, 1, Days(4, 21.F)});
    SetupTrendTable(Tree, Traces.List, Codes.Codes, {});
    RebuildTrendTable(Tree, Traces.List, false);
    // The four columns take 100 + 90 + 100 + 90 = 380, so at a width of 420 the last rule is
    // inside the picture.
    Tree.resize(420, 200);
    Tree.show();
    SaveWindowShot(Tree, "trend-table");
    // Only the viewport is grabbed, without the header, so the picture has the same coordinates as
    // visualRect and sectionViewportPosition below.
    const QImage image = Tree.viewport()->grab().toImage();

    const auto rowMiddle = [&](int row) {
        return Tree.visualRect(Tree.IndexOfNode(*Tree.RootChild(row))).center().y();
    };
    // The last pixel inside the column. Column 3 starts at 290 and is 90 wide, which gives 379.
    const auto columnRight = [&](int column) { return Tree.header()->sectionViewportPosition(column) +
                                                      Tree.header()->sectionSize(column) - 1; };
    const QColor grey(0xF6, 0xF6, 0xF6);
    // Four rows, as the shorter trace has no more and all of these have text in both pairs.
    for (int row = 0; row < 4; ++row) {
        // A point right of every text in the second value column.
        const QColor background = image.pixelColor(columnRight(3) - 4, rowMiddle(row));
        EXPECT_EQ(background, row % 2 == 1 ? grey : QColor(Qt::white)) << "row " << row;
        for (int column = 0; column < 4; ++column) {
            const QColor edge = image.pixelColor(columnRight(column), rowMiddle(row));
            if (column % 2 == 1)
                EXPECT_EQ(edge, QColor(Qt::black)) << "row " << row << " column " << column;
            else
                EXPECT_NE(edge, QColor(Qt::black)) << "row " << row << " column " << column;
        }
    }
}

// Every field is quoted and a quote inside one is doubled, so a name that
// holds a comma and a quote keeps the columns after it in place.
TEST_F(TrendTable, SavedFileQuotesEveryFieldAndDoublesInnerQuotes)
{
    std::vector<TRow> rows = Days(3, 2.1F);
    rows[1].Average = ErrorCoded(403);
    Traces.Add({"Block 5, \"North\" Voltage", "Average", 1, 811, 1, rows});
    // One row shorter than the first trace, so the last line of the file has a pair of empty
    // cells.
    Traces.Add({"Block 5 Temperature", "Max", 7, 812, 1, Days(2, 21.F)});
    SetupTrendTable(Tree, Traces.List, Codes.Codes, {});
    RebuildTrendTable(Tree, Traces.List, false);

    TTempFolder folder;
    const std::string file = folder.File("Trend Data 16-12-2024 14.30.15.csv");
    // If the save wrote over the old file without cutting it, the rest of the x's would follow the
    // table and the comparison would fail.
    WriteWholeFile(file, "an older file, longer than the table's text " + std::string(400, 'x'));
    SaveTrendTableToFile(Tree, file);
    EXPECT_EQ(ReadWholeFile(file), Golden("TrendTable.csv"));
    // Written in one piece: nothing beside it.
    EXPECT_EQ(SortedFileNames(folder.Path()), std::vector<std::string>{fs::path(file).filename().string()});
}

// A save that cannot be done must throw EInOutError with a message and leave the disk as it was,
// without clearing the obstacle or creating the folder that is absent.
TEST_F(TrendTable, AFailedSaveRaisesTheSystemsMessageAndKeepsTheEarlierFile)
{
    Traces.Add({"Block 5 Voltage", "Average", 1, 811, 1, Days(3, 2.1F)});
    SetupTrendTable(Tree, Traces.List, Codes.Codes, {});
    RebuildTrendTable(Tree, Traces.List, false);
    TTempFolder folder;
    struct TCase {
        const char *Name;
        std::string File;
    };
    // A folder in the way of the file, and a file in a folder that is not there.
    fs::create_directory(folder.File("taken.csv"));
    // Keeps the folder from being empty, and its content shows afterwards that the failed save
    // removed nothing.
    WriteWholeFile(folder.File("taken.csv/keep.txt"), "kept");
    const TCase cases[] = {{"a folder of that name", folder.File("taken.csv")},
                           {"missing folder", folder.File("missing/data.csv")}};
    for (const TCase &c : cases) {
        try {
            SaveTrendTableToFile(Tree, c.File);
            // Reached only if the save did not throw. An exception of another type is not caught
            // and fails the test as well.
            ADD_FAILURE() << c.Name << ": no exception";
        } catch (const EInOutError &e) {
            EXPECT_FALSE(e.Message().empty()) << c.Name;
        }
    }
    EXPECT_EQ(ReadWholeFile(folder.File("taken.csv/keep.txt")), "kept");
    EXPECT_FALSE(fs::exists(folder.File("missing")));
}

// The default names of the data file and the report, with the characters a
// file name cannot hold replaced: "-" in the date, "." in the time.
TEST(TrendFileNames, FollowTheLocaleWithFileNameCharactersReplaced)
{
    // The British 16/12/2024 becomes 16-12-2024, while the dots of the German 16.12.24 are allowed
    // in file names and stay. The report's name holds the time only.
    struct TCase {
        QLocale Locale;
        const char *Stem, *Report;
    };
    const TCase cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Trend Data 16-12-2024 14.30.15",
         "Trend Report - 14.30.15.pdf"},
        {QLocale(QLocale::German, QLocale::Germany), "Trend Data 16.12.24 14.30.15", "Trend Report - 14.30.15.pdf"},
    };
    const TDateTime now = EncodeDateTime(2024, 12, 16, 14, 30, 15, 0);
    for (const TCase &c : cases) {
        QLocale::setDefault(c.Locale);
        EXPECT_EQ(TrendDataFileStem(now), c.Stem) << c.Locale.name().toStdString();
        EXPECT_EQ(TrendReportFileName(now), c.Report) << c.Locale.name().toStdString();
    }
    // There is no fixture here to restore the locale for the tests that follow.
    QLocale::setDefault(QLocale::system());
}

// The match is exact: lower case "min" and "Average " with a space at its end are both invalid.
TEST(TrendTypeTranslated, KnownKindsAsTheyAreOthersInvalid)
{
    for (const char *known : {"Min", "Max", "Average", "Instantaneous"})
        EXPECT_EQ(TrendTypeTranslated(known), known);
    for (const char *other : {"", "min", "Discharge", "Average "})
        EXPECT_EQ(TrendTypeTranslated(other), "Invalid") << other;
}

// The chart an action works on: the toolbar takes the one chart holding
// traces or asks; a popup menu names its chart; anything else does nothing.
TEST(ChooseTrendChart, ByWhereTheActionStarted)
{
    using S = TTrendActionSource;
    struct TCase {
        const char *Name;
        S Source;
        // The chart number of a popup menu. The other sources pay no attention to it, as the last
        // case shows with tag 1 and result 0.
        int Tag;
        bool Chart1, Chart2;
        // The dialog's answer: -1 none expected, 0 cancel, else the chart.
        int Answer;
        // The number of the chart, or 0 when there is none to work on. With no traces in either
        // chart the toolbar gets 2 without a question.
        int Expected;
    };
    const TCase cases[] = {
        {"toolbar, only chart 2 holds traces", S::Toolbar, 0, false, true, -1, 2},
        {"toolbar, only chart 1 holds traces", S::Toolbar, 0, true, false, -1, 1},
        {"toolbar, neither holds traces", S::Toolbar, 0, false, false, -1, 2},
        {"toolbar, both, chart 1 chosen", S::Toolbar, 0, true, true, 1, 1},
        {"toolbar, both, chart 2 chosen", S::Toolbar, 0, true, true, 2, 2},
        {"toolbar, both, cancelled", S::Toolbar, 0, true, true, 0, 0},
        {"chart 1's popup menu", S::PopupMenu, 1, true, true, -1, 1},
        {"chart 2's popup menu while chart 1 holds traces", S::PopupMenu, 2, true, false, -1, 2},
        {"a popup item of no chart", S::PopupMenu, 3, true, true, -1, 0},
        {"started otherwise", S::Other, 1, true, true, -1, 0},
    };
    for (const TCase &c : cases) {
        bool asked = false;
        QStringList offered;
        // The handler has to be in place before ChooseTrendChart, which does not return while its
        // dialog is open. It is set only where a dialog is expected, so none is left over for a
        // later case.
        if (c.Answer >= 0)
            OnNextModal([&](QWidget &modal) {
                // The cast to a reference throws if some other window opens.
                auto &select = dynamic_cast<TGraphSelect &>(modal);
                asked = true;
                for (int i = 0; i < select.ComboBoxChartNumber->count(); ++i)
                    offered << select.ComboBoxChartNumber->itemText(i);
                if (c.Answer == 0) {
                    select.ButtonCancel->click();
                } else {
                    // The entries start at index 0, so chart 2 is entry 1.
                    select.ComboBoxChartNumber->setCurrentIndex(c.Answer - 1);
                    select.Button1->click();
                }
            });
        EXPECT_EQ(ChooseTrendChart(c.Source, c.Tag, c.Chart1, c.Chart2), c.Expected) << c.Name;
        // The dialog may appear only when both charts hold traces and the toolbar started the
        // action.
        EXPECT_EQ(asked, c.Answer >= 0) << c.Name;
        if (c.Answer >= 0) {
            EXPECT_EQ(offered, (QStringList{"Chart 1", "Chart 2"})) << c.Name;
        }
    }
}

// A chart of three traces built by hand, as the trend view holds them.
class TrendMeasurementsReport : public ::testing::Test {
protected:
    TrendMeasurementsReport()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Chart.resize(800, 400);
        // The third trace differs on purpose: its kind "Odd" must be printed as "Invalid", and
        // system 2 leads to the other site name.
        struct TTrace {
            const char *Input, *Kind;
            int System;
            QColor Colour;
        };
        const TTrace traces[] = {
            {"String 2 Block 5 Voltage", "Average", 1, Qt::red},
            {"String 2 Block 6 Temperature", "Max", 1, Qt::blue},
            {"String 1 Voltage", "Odd", 2, Qt::darkGreen},
        };
        for (const TTrace &t : traces) {
            TGraphDetailRef &trace = Traces.Add({t.Input, t.Kind, 1, 811, t.System, Days(30, 2.1F)});
            // The plot owns the graph; the trace is only given a pointer to it.
            QCPGraph *series = Chart.addGraph();
            for (const TDeviceInputSummary *row : trace.DataSummaries().Records())
                series->addData(row->GetInputTime().Value, row->GetAverage());
            trace.SetSeries(series);
            trace.SetColor(t.Colour);
            // Replaces the date that Add set. The rows all lie in December, so this November date
            // can appear in the report only through the traces' start dates, which lets the test
            // count legend rows by it.
            trace.SetStartDate(EncodeDateTime(2024, 11, 16, 14, 30, 0, 0));
        }
        // The graphs' dates lie far outside the default axes, so without this the chart would show
        // no curve.
        Chart.rescaleAxes();
        Chart.replot();
    }
    ~TrendMeasurementsReport() override { QLocale::setDefault(QLocale::system()); }

    // The fixed print time gives the expected "01/01/2027 07:00". The unicode flag picks the
    // route: true goes through the archive and its conversion, false writes the PDF directly.
    TTrendReportOptions Options(const std::string &pdf, bool unicode) const
    {
        TTrendReportOptions options;
        options.PdfPath = pdf;
        options.Unicode = unicode;
        options.PrintTime = EncodeDateTime(2027, 1, 1, 7, 0, 0, 0);
        options.SiteName = [](int id) { return id == 1 ? std::string("North Hall") : std::string("South Hall"); };
        return options;
    }

    // Declared before Traces and so destroyed after them, which keeps the graphs alive as long as
    // the traces that point to them.
    QCustomPlot Chart;
    TTraces Traces;
};

TEST_F(TrendMeasurementsReport, BothRoutesGiveThePdfUnderTheRequestedName)
{
    // Must stay alive while the reports are printed, as it sets up the program folder they use.
    const TProgramFolder program;
    TTempFolder documents;
    const std::string name = TrendReportFileName(EncodeDateTime(2027, 1, 1, 7, 0, 0, 0));
    const std::string pdf = documents.File(name);
    std::string texts[2];
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "archive route" : "direct");
        // Both rounds write to the same path, so the second also has to replace the first one's
        // PDF.
        PrintTrendMeasurementsReport(Chart, Traces.List, Options(pdf, unicode));
        // No archive and no upper-case PDF left beside it.
        EXPECT_EQ(SortedFileNames(documents.Path()), std::vector<std::string>{name});
        EXPECT_EQ(PdfInfo(pdf, "Page size"), "842 x 595 pts (A4)");
        const std::string text = PdfText(pdf);
        for (const char *expected : {"Trend Measurements", "Colour", "Input", "Type", "Date", "System",
                                     "Measurement Report", "Printed on:", "01/01/2027 07:00"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
        // One legend row per trace.
        EXPECT_EQ(SubstringCount(text, "16/11/2024 14:30"), 3u) << text;
        for (const char *row : {"String 2 Block 5 Voltage", "Average", "String 2 Block 6 Temperature", "Max",
                                "String 1 Voltage", "Invalid", "North Hall", "South Hall"})
            EXPECT_NE(text.find(row), std::string::npos) << row << " in\n" << text;
        // The current year must appear too. It comes from Now(), not from the print time, which is
        // fixed in 2027.
        EXPECT_NE(text.find(std::to_string(DecodeDateTime(Now()).Year)), std::string::npos) << text;
        texts[unicode ? 1 : 0] = text;
    }
    // The route may not change what the reader sees, so both PDFs must hold the same text.
    EXPECT_EQ(texts[0], texts[1]);
}

// Without the conversion library the archive route raises the conversion's
// error and leaves neither the archive nor a PDF, not even an older one.
TEST_F(TrendMeasurementsReport, AFailedConversionRaisesAndLeavesNoFile)
{
    // With false the folder lacks the conversion library, which makes the archive route fail.
    const TProgramFolder program(false);
    TTempFolder documents;
    const std::string pdf = documents.File("Trend Report - 07.00.00.pdf");
    // A report from earlier stands at the path, so the empty folder checked below proves that it
    // was removed and cannot be taken for the new one.
    WriteWholeFile(pdf, "an older report");
    try {
        PrintTrendMeasurementsReport(Chart, Traces.List, Options(pdf, true));
        ADD_FAILURE() << "no exception";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("Missing DLL file"), std::string::npos) << e.what();
    }
    EXPECT_EQ(SortedFileNames(documents.Path()), std::vector<std::string>{});
}

} // namespace

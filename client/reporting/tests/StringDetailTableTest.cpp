/*
 * Exercises TStringDetailTableModel, and the TStringDetailTable view where selection, hiding or
 * painting matters, on a state built by hand. State creates that state for one string, Support
 * lists the measurement types that turn into value columns, and Hold files readings in its point
 * broker. The model goes on reading the state after construction, so the state is declared first
 * and outlives it. Columns are set up, then rows, then texts are read or the table is painted.
 * Lead-acid tables are flat with five columns per type, while lithium tables are trees of modules
 * with eight blocks each. Reading a cell can update its row's node, so the order of reads matters.
 */
#include "client/reporting/tests/StringDetailTableChecks.h"
#include "client/reporting/uStringDetailState.h"

#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/testkit/ShippedErrorCodes.h"
#include "model/inputs/uMeasurementTypes.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace model;

// The readings table on readings put straight into the state's cache: the
// header, the rows from the strings' block ranges, the cells' texts and
// hints, and the colours as the table paints them.
namespace {

using namespace stringdetailtable;

// Hold files its points under these two numbers and State selects the same two, so both must use
// the constants. With String at 2, a list such as {1, 2} puts the wanted string second, and a
// model that took the first range would be caught.
constexpr int R3300 = 7;
constexpr int String = 2;
constexpr double None = NoMeasurementValue;

// One reading with defaults for what a case leaves out: a type 1 reading of block 1, no flags and
// no limits. The cases fill it with designated initializers, which must follow the declaration
// order, so moving a field here breaks those that name it together with its neighbours.
struct TReading {
    int Type = 1;
    int Block = 1;
    double Value = 0;
    bool InWarning = false;
    bool InAlarm = false;
    bool Next = false;
    bool Measuring = false;
    double LowLimit = None, HighLimit = None, LowWarning = None, HighWarning = None;
};

void Hold(TStringDetailState &state, const std::vector<TReading> &readings)
{
    // A later call adds to what the cache holds: readings from an earlier call that are not in the
    // new list stay. The test on module keys relies on this when it holds block 1 first and block
    // 2 afterwards.
    TDataPointWithLimits list;
    for (const TReading &reading : readings) {
        // The point is edited in place inside the list, so the reference is needed; a copy would
        // leave the list with an unfilled point.
        TDataPointWithLimit &point = *list.Add();
        point.SetR3300ID(R3300);
        point.SetStringNumber(String);
        point.SetMonoblockNumber(reading.Block);
        point.SetMeasurementType(reading.Type);
        point.SetValue(reading.Value);
        point.SetInWarning(reading.InWarning);
        point.SetInAlarm(reading.InAlarm);
        point.SetIsProcessingNext(reading.Next);
        point.SetIsProcessing(reading.Measuring);
        point.SetLowLimit(reading.LowLimit);
        point.SetHighLimit(reading.HighLimit);
        point.SetLowWarning(reading.LowWarning);
        point.SetHighWarning(reading.HighWarning);
        point.EndUpdate();
    }
    state.PointBroker.UpdateData(list);
}

void Support(TStringDetailState &state, const std::vector<int> &types)
{
    // The order of the types matters, since the lead-acid value columns come out in it. Type ID
    // and device type get the same number, so a test can name a type by one value throughout.
    for (const int type : types) {
        TSupportedMeasurementType &supported = *state.MeasurementTypes.Add();
        supported.SetSupportedMeasurementTypeID(type);
        supported.SetDeviceType(type);
        supported.EndUpdate();
    }
}

TIntegerList List(std::initializer_list<int> values)
{
    // The model takes its strings and block ranges as TIntegerList, so this lets the cases spell
    // them as brace lists, duplicates and order kept.
    TIntegerList list;
    for (const int value : values)
        list.Add(value);
    return list;
}

std::unique_ptr<TStringDetailState> State(TStringDetailVariant variant, bool lithium = false)
{
    // The variant decides how the table behaves, for example the first caption and whether hints
    // appear. It arrives by value and is moved into the new state, so callers can pass a shared
    // test variant without losing it.
    auto state = std::make_unique<TStringDetailState>(std::move(variant));
    state->R3300ID = R3300;
    // The monitor type and the lithium flag are set together, 2 with true and 1 with false, so
    // that the two do not contradict each other.
    state->MonitorType = lithium ? 2 : 1;
    state->MonitorIsLithium = lithium;
    state->StringNumber = String;
    return state;
}

// ---- lead-acid ----

TEST(StringDetailTable, TheLeadAcidHeaderHoldsTheBlockAndOneValueColumnPerTableTypeWithItsHiddenLimits)
{
    // TableTypes is the expected column order. The day view has no column for type 13 although
    // Support offers it below, so its table has 1 + 5 * 5 = 26 columns against 31 for the detailed
    // window.
    struct TCase {
        TStringDetailVariant Variant;
        std::vector<int> TableTypes;
    };
    const TCase cases[] = {
        {DetailedWindowVariant(), {1, 7, 5, 12, 13, 9}},
        {DailyDataVariant(), {1, 7, 5, 12, 9}},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Variant.FirstColumnCaption);
        auto state = State(test.Variant);
        // String voltage (3) is no table type; the table's order is the supported types'.
        Support(*state, {3, 1, 7, 5, 12, 13, 9});
        // The model holds on to the state rather than to a copy of its readings, so the state made
        // above has to live at least as long.
        TStringDetailTableModel model(*state);
        model.SetupTableColumns();

        QStringList visible{QString::fromStdString(test.Variant.FirstColumnCaption)};
        for (const int type : test.TableTypes)
            visible << QString::fromStdString(GetHeadlessMeasurementNameAndSymbol(type));
        // The other captions are looked up by type; this literal ties one of them to fixed text,
        // so a change in the lookup itself shows up here.
        EXPECT_EQ(visible[1], "Voltage(V)");
        EXPECT_EQ(Captions(model, true), visible);
        // Column 0 is the block, and type i starts at 1 + 5 * i: with types 1, 7 and 5 the value
        // columns are 1, 6 and 11.
        for (std::size_t i = 0; i < test.TableTypes.size(); ++i)
            EXPECT_EQ(model.Columns().GetItem(1 + 5 * static_cast<int>(i))->GetDeviceType(), test.TableTypes[i]);
        // An ASSERT, because the loop below fetches a record for each column counted and would be
        // meaningless with a wrong count.
        ASSERT_EQ(model.columnCount(), 1 + 5 * static_cast<int>(test.TableTypes.size()));
        EXPECT_EQ(model.ColumnWidth(0), 50);
        const TMeasurementTableColumn *first = model.Columns().GetItem(0);
        EXPECT_EQ(first->GetColumnNumber(), 0);
        // The block column belongs to no measurement type and carries -1, so a search by type does
        // not land on it.
        EXPECT_EQ(first->GetDeviceType(), -1);
        EXPECT_EQ(first->GetFieldType(), 5);
        // Each value column, then its four hidden limit columns.
        const int fieldTypes[] = {0, 3, 1, 4, 2};
        // The first entry only fills the value column's place, so that the index is the place
        // within the group; it is not compared.
        const char *limitCaptions[] = {"", "Low Warn", "Low", "High Warn", "High"};
        for (int column = 1; column < model.columnCount(); ++column) {
            // Place 0 is the value and 1 to 4 are its limits. Column 8 gives (8 - 1) % 5 = 2, the
            // low limit of the group that starts at 8 - 2 = 6.
            const int place = (column - 1) % 5;
            const TMeasurementTableColumn *record = model.Columns().GetItem(column);
            // Limit columns record the number of their group's value column, not their own:
            // columns 6 to 10 all hold 6.
            EXPECT_EQ(record->GetColumnNumber(), column - place) << column;
            EXPECT_EQ(record->GetFieldType(), fieldTypes[place]) << column;
            EXPECT_EQ(model.ColumnVisible(column), place == 0) << column;
            EXPECT_EQ(model.ColumnWidth(column), place == 0 ? 120 : 60) << column;
            if (place > 0) {
                EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), limitCaptions[place]);
            }
        }
        EXPECT_TRUE(model.OhmicGroupsVisible());
    }
}

TEST(StringDetailTable, TheOhmicGroupsFollowTheOhmicValueTypeInOrOutOfTheTableGroup)
{
    // Types 1 and 7 alone leave the ohmic groups hidden, and adding type 5 shows them. The last
    // case has neither a table type such as 1 nor type 5.
    struct TCase {
        std::vector<int> Types;
        bool Shown;
    };
    for (const TCase &test : {TCase{{1, 7}, false}, TCase{{1, 5}, true}, TCase{{3, 4}, false}}) {
        auto state = State(DetailedWindowVariant());
        Support(*state, test.Types);
        TStringDetailTableModel model(*state);
        model.SetupTableColumns();
        EXPECT_EQ(model.OhmicGroupsVisible(), test.Shown) << test.Types.back();
        // The lithium setup runs on the same model straight after the lead-acid one, so in the
        // second case it has to turn a flag that was true back to false.
        model.SetupLithiumTableColumns();
        EXPECT_FALSE(model.OhmicGroupsVisible());
    }
}

TEST(StringDetailTable, LeadAcidRowsRunFromTheStringsFirstToItsLastBlock)
{
    // Ranges holds a first and last block for each entry of Strings: the string at index i has its
    // first block at 2 * i and its last at 2 * i + 1. Rows are the block numbers expected for
    // string 2.
    struct TCase {
        const char *Name;
        TIntegerList Strings, Ranges;
        std::vector<int> Rows;
    };
    // Both ends of the range count, so blocks 25 to 48 make 24 rows.
    std::vector<int> secondString;
    for (int block = 25; block <= 48; ++block)
        secondString.push_back(block);
    // In the case listed twice, string 2 stands at index 0 with blocks 1 to 3 and at index 2 with
    // blocks 7 to 8; the rows are 7 and 8 alone, neither the first range nor the two joined. A
    // string that is not listed gives an empty table, not an error.
    TCase cases[] = {
        {"second of two strings", List({1, 2}), List({1, 24, 25, 48}), secondString},
        {"listed twice: the later wins", List({2, 1, 2}), List({1, 3, 4, 6, 7, 8}), {7, 8}},
        {"one block", List({2}), List({9, 9}), {9}},
        {"not listed", List({1, 3}), List({1, 24, 25, 48}), {}},
        {"no strings", List({}), List({}), {}},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        auto state = State(DetailedWindowVariant());
        Support(*state, {1});
        TStringDetailTableModel model(*state);
        model.SetupTableColumns();
        model.SetupTableRows(test.Strings, test.Ranges);
        EXPECT_EQ(model.TableRows(), test.Rows);
        ASSERT_EQ(model.rowCount(), static_cast<int>(test.Rows.size()));
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(Text(model, row, 0), QString::number(test.Rows[row]));
            // Lead-acid rows are flat: no row has children or a parent, unlike the lithium modules
            // that the same model can hold.
            EXPECT_EQ(model.rowCount(model.index(row, 0)), 0);
            EXPECT_FALSE(model.parent(model.index(row, 0)).isValid());
        }
    }
}

TEST(StringDetailTable, LeadAcidCellsShowTheValueAndLimitsOfTheirBlockOrADash)
{
    auto state = State(DetailedWindowVariant());
    Support(*state, {1, 7});
    // Type 7 of block 1 is added after block 3's readings, so a cell has to find its reading by
    // block and type and cannot rely on the order in which they were held.
    Hold(*state, {{.Type = 1, .Block = 1, .Value = 13.52, .LowLimit = 13.0, .HighLimit = 14.0, .LowWarning = 13.2,
                   .HighWarning = 13.8},
                  // Block 2 has no readings at all; block 3's voltage carries an error code.
                  {.Type = 1, .Block = 3, .Value = -1000403.0, .HighLimit = 14.0},
                  {.Type = 7, .Block = 3, .Value = 23.4},
                  {.Type = 7, .Block = 1, .Value = 22.0, .HighLimit = 40}});
    TStringDetailTableModel model(*state);
    model.SetupTableColumns();
    model.SetupTableRows(List({String}), List({1, 3}));
    // With types 1 and 7 supported the value columns are 1 and 6, and adding 1 to 4 reaches the
    // limits of that type.
    const int volts = ValueColumn(model, 1), degrees = ValueColumn(model, 7);
    // Value, low warning, low limit, high warning, high limit.
    const QStringList block1{"13.52", "13.20", "13.00", "13.80", "14.00"};
    for (int place = 0; place < 5; ++place)
        EXPECT_EQ(Text(model, 0, volts + place), block1[place]) << place;
    // The number of decimals goes with the type: two for the voltage above, one here. A limit
    // takes the format of its type too, so 40 reads 40.0.
    EXPECT_EQ(Text(model, 0, degrees), "22.0");
    EXPECT_EQ(Text(model, 0, degrees + 1), "") << "a limit not set is no value";
    EXPECT_EQ(Text(model, 0, degrees + 4), "40.0");
    // A block without readings: dashes in its own row only.
    EXPECT_EQ(Text(model, 1, 0), "2");
    // A missing reading gives a dash, whereas a missing limit of a reading that exists gives an
    // empty text. The two cases must stay distinct.
    EXPECT_EQ(Text(model, 1, volts), "-");
    EXPECT_EQ(Text(model, 1, degrees), "-");
    // The lookup done for the text just read found nothing and left -1 in the node.
    EXPECT_EQ(model.Node(model.index(1, volts))->DataPointKey, -1);
    // An error-coded value shows an empty cell; its limits still show.
    EXPECT_EQ(Text(model, 2, volts), "");
    EXPECT_EQ(Text(model, 2, volts + 4), "14.00");
    // This must remain the last read on row 2. The key checked next is the one it leaves in the
    // node; reading the voltage column after it would leave the key of type 1 instead.
    EXPECT_EQ(Text(model, 2, degrees), "23.4");
    // The row keeps the key of the cell looked up last.
    EXPECT_EQ(model.Node(model.index(2, degrees))->DataPointKey,
              state->PointBroker.GetDataPointKey(R3300, String, 3, 7));
    EXPECT_EQ(model.data(model.index(0, volts), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
}

TEST(StringDetailTable, LeadAcidValueCellsArePaintedWarningAlarmPendingAndMeasuringInThatOrder)
{
    // Fill is the colour expected inside the value cell, and an empty one means that the cell
    // keeps the white background.
    struct TCase {
        const char *Name;
        TReading Reading;
        std::optional<QColor> Fill;
    };
    // When several flags are set, the strongest decides: measuring beats pending, pending beats
    // alarm, and alarm beats warning. The case with all four flags must therefore come out in the
    // measuring colour.
    const TCase cases[] = {
        {"plain", {.Value = 13.5}, std::nullopt},
        {"warning", {.Value = 13.5, .InWarning = true}, Warning},
        {"alarm", {.Value = 13.5, .InAlarm = true}, Alarm},
        {"warning and alarm", {.Value = 13.5, .InWarning = true, .InAlarm = true}, Alarm},
        {"pending in alarm", {.Value = 13.5, .InAlarm = true, .Next = true}, Pending},
        {"measured in alarm and warning",
         {.Value = 13.5, .InWarning = true, .InAlarm = true, .Next = true, .Measuring = true},
         Measuring},
        {"measured", {.Value = 13.5, .Measuring = true}, Measuring},
    };
    auto state = State(DetailedWindowVariant());
    Support(*state, {1});
    std::vector<TReading> readings;
    int block = 0;
    // The cases get blocks 1, 2, 3 and so on, so case i ends up in row i and the paint loop can
    // index both with one number.
    for (const TCase &test : cases) {
        readings.push_back(test.Reading);
        readings.back().Block = ++block;
    }
    Hold(*state, readings);
    TStringDetailTable table(*state);
    table.SetupTableColumns();
    table.Model().SetupTableRows(List({String}), List({1, block}));
    // Painted after columns, rows and readings are in place; what is set later would not be in the
    // picture that the checks sample.
    const TPaintedTable painted(table);
    const QColor white(Qt::white);
    for (int row = 0; row < block; ++row) {
        const TCase &test = cases[row];
        const QModelIndex value = table.Model().index(row, ValueColumn(table.Model(), 1));
        EXPECT_EQ(painted.Inside(value), test.Fill.value_or(white)) << test.Name;
        // The fill leaves the cell's first column and row of pixels.
        EXPECT_NE(painted.Corner(value), test.Fill.value_or(QColor(1, 2, 3))) << test.Name;
        // The block column is never filled.
        EXPECT_EQ(painted.Inside(table.Model().index(row, 0)), white) << test.Name;
    }
    SaveScreenshot(painted.Shown(), "StringDetailTableColours");
}

TEST(StringDetailTable, OnlyTheDayViewsTableHintsAtTheErrorCodeAndItsDescription)
{
    // The folder object is declared first and lives to the end of the test, so the list of error
    // codes copied into it is there when the hints are asked for.
    const TProgramFolder program(false);
    CopyShippedErrorCodes(program);
    struct TCase {
        const char *Name;
        double Value;
        QString Hint;
    };
    // The code is the distance below -1000000: -1000403 gives 403 and -1009999 gives 9999.
    // Distance 0 is a missing value and shows a dash for the code. A code that is not listed keeps
    // its number and has nothing after the colon, and an ordinary reading has no hint.
    const TCase cases[] = {
        {"listed code", -1000403.0, "403:No response from sensor"},
        {"code the list lacks", -1009999.0, "9999:"},
        {"missing value", -1000000.0, "-:No reading"},
        {"reading", 13.5, ""},
    };
    for (const bool day : {true, false}) {
        auto state = State(day ? DailyDataVariant() : DetailedWindowVariant());
        Support(*state, {1});
        std::vector<TReading> readings;
        int block = 0;
        for (const TCase &test : cases)
            readings.push_back({.Type = 1, .Block = ++block, .Value = test.Value});
        Hold(*state, readings);
        TStringDetailTableModel model(*state);
        model.SetupTableColumns();
        // One block more than there are readings, so that the last row, at index block, is a block
        // without a reading.
        model.SetupTableRows(List({String}), List({1, block + 1}));
        const int volts = ValueColumn(model, 1);
        for (int row = 0; row < block; ++row) {
            // QVariant::toString gives an empty string for an invalid variant, so a role without
            // an answer and an empty hint compare equal here.
            const QString hint = model.data(model.index(row, volts), Qt::ToolTipRole).toString();
            EXPECT_EQ(hint, day ? cases[row].Hint : QString()) << cases[row].Name << (day ? " day" : " detailed");
            // The hint is the reading's, in every column of its type.
            EXPECT_EQ(model.data(model.index(row, volts + 2), Qt::ToolTipRole).toString(), hint);
        }
        // No reading, or the block column: no hint.
        EXPECT_EQ(model.data(model.index(block, volts), Qt::ToolTipRole).toString(), "");
        EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), "");
    }
}

TEST(StringDetailTable, TheSelectedMonoblockIsThatOfTheSelectedLeadAcidRowOnly)
{
    auto state = State(DetailedWindowVariant());
    Support(*state, {1, 5});
    TStringDetailTable table(*state);
    table.SetupTableColumns();
    table.Model().SetupTableRows(List({String}), List({1, 24}));
    // Rows alone are not enough: without a selection there is no monoblock, so callers get an
    // empty optional rather than block 0 or 1.
    EXPECT_FALSE(table.SelectedMonoblock());
    table.selectionModel()->select(table.Model().index(4, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Row 4 is block 5, because the rows start at block 1. The result is the block number, not the
    // row index.
    EXPECT_EQ(table.SelectedMonoblock(), 5);

    // The same table is switched over, so what the lead-acid setup left behind must not leak into
    // the lithium answer.
    table.SetupLithiumTableColumns();
    table.Model().SetupLithiumTableRows(List({String}), List({1, 16}));
    const QModelIndex module = table.Model().index(0, 0);
    // Both kinds of lithium row are tried. Row 4 of the first module is block 5, the block that
    // the lead-acid table reported above, yet here nothing may be reported.
    for (const QModelIndex &row : {module, table.Model().index(4, 0, module)}) {
        table.selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EXPECT_FALSE(table.SelectedMonoblock());
    }
}

TEST(StringDetailTable, TheViewHidesTheLimitColumnsAndKeepsTheWidthsAfterEverySetup)
{
    auto state = State(DetailedWindowVariant());
    Support(*state, {1, 7});
    TStringDetailTable table(*state);
    table.SetupTableColumns();
    table.Model().SetupTableRows(List({String}), List({1, 24}));
    // One block column and two groups of five. Columns 0, 1 and 6 are visible, the other eight are
    // hidden limits.
    ASSERT_EQ(table.Model().columnCount(), 11);
    for (int column = 0; column < 11; ++column) {
        EXPECT_EQ(table.isColumnHidden(column), !table.Model().ColumnVisible(column)) << column;
        if (!table.isColumnHidden(column)) {
            EXPECT_EQ(table.columnWidth(column), table.Model().ColumnWidth(column)) << column;
        }
    }
    EXPECT_FALSE(table.rootIsDecorated());
    EXPECT_TRUE(table.header()->sectionsMovable());
    EXPECT_TRUE(table.header()->isSortIndicatorShown());
    EXPECT_EQ(table.selectionBehavior(), QAbstractItemView::SelectRows);

    // The lithium table uses nine columns at places where the lead-acid setup had hidden some,
    // such as 2 to 5. The setup has to show them again, or parts of the tree would stay out of
    // sight.
    table.SetupLithiumTableColumns();
    table.Model().SetupLithiumTableRows(List({String}), List({1, 16}));
    for (int column = 0; column < 9; ++column)
        EXPECT_FALSE(table.isColumnHidden(column)) << column;
    EXPECT_EQ(table.columnWidth(0), 110);
    EXPECT_TRUE(table.rootIsDecorated());
    // The second module is open without a call to expand it here, so the view opens modules itself
    // when the rows are set.
    EXPECT_TRUE(table.isExpanded(table.Model().index(1, 0)));
}

TEST(StringDetailTable, ClearLeavesNoColumnsRecordsOrRows)
{
    // Both layouts are tried because they fill different things: lead-acid uses column records and
    // the row list, lithium builds nodes and leaves the records empty.
    for (const bool lithium : {false, true}) {
        auto state = State(DetailedWindowVariant(), lithium);
        Support(*state, {1, 5});
        TStringDetailTable table(*state);
        if (lithium) {
            table.SetupLithiumTableColumns();
            table.Model().SetupLithiumTableRows(List({String}), List({1, 16}));
        } else {
            table.SetupTableColumns();
            table.Model().SetupTableRows(List({String}), List({1, 24}));
        }
        // Makes sure that there was something to clear; on an empty table the zero counts below
        // would prove nothing.
        ASSERT_GT(table.Model().rowCount(), 0);
        table.Clear();
        EXPECT_EQ(table.Model().columnCount(), 0) << lithium;
        EXPECT_EQ(table.Model().rowCount(), 0) << lithium;
        EXPECT_EQ(table.Model().Columns().Count(), 0) << lithium;
        EXPECT_TRUE(table.Model().TableRows().empty()) << lithium;
        EXPECT_FALSE(table.OhmicGroupsVisible()) << lithium;
    }
}

// ---- lithium ----

TEST(StringDetailTable, TheLithiumTreeHasNineColumnsWithTheTemperatureSymbol)
{
    auto state = State(DetailedWindowVariant(), true);
    // The supported types have no influence on the lithium columns: three types are offered and
    // the same nine columns appear.
    Support(*state, {1, 7, 5});
    TStringDetailTableModel model(*state);
    model.SetupLithiumTableColumns();
    EXPECT_EQ(Captions(model, false), (QStringList{"Module", "Voltage (V)", "Sum (V)", "Sense Var (V)", "ΔV(V)",
                                                   "ΔT(°C)", "# Block", "Voltage(V)", "Temp(°C)"}));
    const int widths[] = {110, 80, 80, 100, 80, 80, 80, 110, 110};
    for (int column = 0; column < 9; ++column)
        EXPECT_EQ(model.ColumnWidth(column), widths[column]) << column;
    // The nine columns are fixed and not described by records, so code that walks Columns() finds
    // nothing for a lithium table.
    EXPECT_EQ(model.Columns().Count(), 0);
}

TEST(StringDetailTable, LithiumModulesOfEightBlocksCoverTheStringUpToItsLastBlock)
{
    // Modules start at the first block and step by eight as long as the start is not past the last
    // block. For blocks 1 to 17 that gives 1, 9 and 17, since 17 is still in range while 25 is
    // not.
    struct TCase {
        const char *Name;
        int First, Last;
        std::vector<int> ModuleStarts;
    };
    const TCase cases[] = {
        {"16 blocks", 1, 16, {1, 9}},
        // A module that starts on the last block is shown as well.
        {"17 blocks", 1, 17, {1, 9, 17}},
        {"one block", 5, 5, {5}},
        {"second string", 17, 32, {17, 25}},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        auto state = State(DetailedWindowVariant(), true);
        TStringDetailTableModel model(*state);
        model.SetupLithiumTableColumns();
        // The range of string 1, 100 to 200, is a decoy. String 2 stands at index 1, so its pair
        // is read from places 2 and 3.
        model.SetupLithiumTableRows(List({1, String}), List({100, 200, test.First, test.Last}));
        // TableRows belongs to the lead-acid table; lithium rows live in the node tree and leave
        // it empty.
        EXPECT_TRUE(model.TableRows().empty());
        ASSERT_EQ(model.rowCount(), static_cast<int>(test.ModuleStarts.size()));
        for (int row = 0; row < model.rowCount(); ++row) {
            const int start = test.ModuleStarts[row];
            const QModelIndex module = model.index(row, 0);
            const TStringDetailTableNode &node = *model.Node(module);
            EXPECT_TRUE(node.IsGroupHeader);
            EXPECT_EQ(node.Position, start);
            EXPECT_EQ(node.MonoblockStart, start);
            // The end is exclusive: the module starting at 1 has end 9, while its text in column 6
            // reads 1 - 8.
            EXPECT_EQ(node.MonoblockEnd, start + 8);
            EXPECT_EQ(node.DisplayNumber, row + 1);
            EXPECT_EQ(Text(model, row, 0), QString::number(row + 1));
            EXPECT_EQ(Text(model, row, 6), QStringLiteral("%1 - %2").arg(start).arg(start + 7));
            // A module has eight block rows even if the string ends earlier. The case with only
            // block 5 still yields rows 5 to 12.
            ASSERT_EQ(model.rowCount(module), 8);
            for (int position = 0; position < 8; ++position) {
                const QModelIndex block = model.index(position, 0, module);
                EXPECT_EQ(model.parent(block), module);
                EXPECT_FALSE(model.Node(block)->IsGroupHeader);
                // Position means different things by level: in a module row it is the first
                // block's number, in a block row the place from 0 to 7 within the module.
                EXPECT_EQ(model.Node(block)->Position, position);
                EXPECT_EQ(model.Node(block)->DisplayNumber, start + position);
                EXPECT_EQ(Text(model, position, 6, module), QString::number(start + position));
            }
        }
    }
    auto state = State(DetailedWindowVariant(), true);
    TStringDetailTableModel model(*state);
    // Only string 1 is listed while the state is on string 2, so no module may be built from the
    // range of another string.
    model.SetupLithiumTableRows(List({1}), List({1, 16}));
    EXPECT_EQ(model.rowCount(), 0) << "a string that is not listed";
}

// The readings of a module of blocks 1-8 and its module readings (held
// under block 1): block b's voltage 3.300 + b / 100 and temperature
// 25 + b; block 3 without a temperature, block 6 without any reading.
std::vector<TReading> LithiumModule()
{
    // The module readings stand in the order of columns 1 to 5, which is not the order of their
    // type numbers: 73 follows 68 and fills the sum column.
    std::vector<TReading> readings{{.Type = 68, .Block = 1, .Value = 26.6},
                                   {.Type = 73, .Block = 1, .Value = 26.45},
                                   {.Type = 70, .Block = 1, .Value = 0.015, .InWarning = true},
                                   {.Type = 71, .Block = 1, .Value = 0.07, .InWarning = true, .InAlarm = true},
                                   {.Type = 72, .Block = 1, .Value = 7.0, .InAlarm = true}};
    for (int block = 1; block <= 8; ++block) {
        if (block == 6)
            continue;
        // Division by 100.0 keeps the fraction; with an integer 100 the term would be 0 for all
        // eight blocks. Block 4 is in warning, blocks 5 and 7 are in alarm.
        readings.push_back({.Type = 1, .Block = block, .Value = 3.3 + block / 100.0,
                            .InWarning = block == 4, .InAlarm = block == 5 || block == 7});
        if (block != 3)
            readings.push_back({.Type = 7, .Block = block, .Value = 25.0 + block, .InWarning = block == 7,
                                .InAlarm = block == 7 || block == 2});
    }
    return readings;
}

TEST(StringDetailTable, LithiumModuleRowsShowTheModuleReadingsAndTheRangesOfTheirBlocks)
{
    for (const TStringDetailVariant &variant : {DetailedWindowVariant(), DailyDataVariant()}) {
        auto state = State(variant, true);
        Hold(*state, LithiumModule());
        TStringDetailTableModel model(*state);
        model.SetupLithiumTableColumns();
        model.SetupLithiumTableRows(List({String}), List({1, 16}));
        EXPECT_EQ(Captions(model, false).size(), 9);
        // The two ranges run from the lowest to the highest reading of the blocks: 3.3 + 1 / 100
        // to 3.3 + 8 / 100, and 25 + 1 to 25 + 8.
        const QStringList module1{"1", "26.60", "26.45", "0.015", "0.070", "7.0", "1 - 8", "3.310 - 3.380",
                                  "26.0 - 33.0"};
        for (int column = 0; column < 9; ++column)
            EXPECT_EQ(Text(model, 0, column), module1[column]) << column;
        const TStringDetailTableNode &node = *model.Node(model.index(0, 0));
        // Blocks without a reading are left out of the id lists rather than entered as gaps: eight
        // blocks less block 6 give 7 voltages, and less block 3 as well 6 temperatures.
        EXPECT_EQ(node.GroupVoltageIds.Count(), 7);
        EXPECT_EQ(node.GroupTemperatureIds.Count(), 6);
        // Module 2 has no readings: its module cells stay empty.
        EXPECT_EQ(Text(model, 1, 0), "2");
        for (int column = 1; column <= 5; ++column)
            EXPECT_EQ(Text(model, 1, column), "") << column;
        EXPECT_EQ(Text(model, 1, 6), "9 - 16");
        EXPECT_EQ(model.Node(model.index(1, 0))->ModuleVoltageKey, -1);
    }
}

TEST(StringDetailTable, LithiumBlockRowsShowTheReadingsOfTheirOwnBlock)
{
    auto state = State(DetailedWindowVariant(), true);
    Hold(*state, LithiumModule());
    TStringDetailTableModel model(*state);
    model.SetupLithiumTableColumns();
    model.SetupLithiumTableRows(List({String}), List({1, 16}));
    const QModelIndex module = model.index(0, 0);
    // Asks for the module's voltage range before the block cells are read. The range rests on
    // seven readings, in which block 7 comes sixth, so block rows that picked a reading by place
    // in that list would show their neighbour's.
    Text(model, 0, 7);
    // Block 3 lacks a temperature and block 6 both readings: the blocks
    // after them still show their own.
    const QStringList volts{"3.310", "3.320", "3.330", "3.340", "3.350", "", "3.370", "3.380"};
    const QStringList degrees{"26.0", "27.0", "", "29.0", "30.0", "", "32.0", "33.0"};
    for (int position = 0; position < 8; ++position) {
        EXPECT_EQ(Text(model, position, 7, module), volts[position]) << position + 1;
        EXPECT_EQ(Text(model, position, 8, module), degrees[position]) << position + 1;
        // The module columns stay empty in block rows, so the module readings held under block 1
        // must not appear in that block's own row.
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(Text(model, position, column, module), "") << column;
    }
    // The flags of the readings shown are recorded in the row.
    const TStringDetailTableNode &block7 = *model.Node(model.index(6, 0, module));
    // These flags are there because the loop above read columns 7 and 8 of this row. Voltage and
    // temperature are kept apart: block 7 has an alarm on both, but a warning only on the
    // temperature.
    EXPECT_TRUE(block7.HasVoltageAlarm);
    EXPECT_FALSE(block7.HasVoltageWarning);
    EXPECT_TRUE(block7.HasTemperatureAlarm);
    EXPECT_TRUE(block7.HasTemperatureWarning);
    const TStringDetailTableNode &block4 = *model.Node(model.index(3, 0, module));
    EXPECT_TRUE(block4.HasVoltageWarning);
    EXPECT_FALSE(block4.HasVoltageAlarm);
}

TEST(StringDetailTable, LithiumCellsArePaintedInAlarmOverWarningOnTheirOwnReadings)
{
    auto state = State(DetailedWindowVariant(), true);
    Hold(*state, LithiumModule());
    TStringDetailTable table(*state);
    table.SetupLithiumTableColumns();
    table.Model().SetupLithiumTableRows(List({String}), List({1, 16}));
    const TPaintedTable painted(table);
    SaveScreenshot(painted.Shown(), "StringDetailTableLithium");
    const TStringDetailTableModel &model = table.Model();
    const QModelIndex module = model.index(0, 0);
    const QColor white(Qt::white);
    // Module row: sense difference in warning, voltage variation in both,
    // temperature variation in alarm; the other columns unpainted.
    const std::optional<QColor> moduleFill[] = {std::nullopt, std::nullopt, std::nullopt, Warning,    Alarm,
                                                Alarm,        std::nullopt, std::nullopt, std::nullopt};
    // Column 4 has both flags and must show the alarm colour; column 5 has the alarm alone and
    // column 3 the warning alone.
    for (int column = 0; column < 9; ++column)
        EXPECT_EQ(painted.Inside(model.index(0, column)), moduleFill[column].value_or(white)) << column;
    struct TBlock {
        int Block;
        std::optional<QColor> Voltage, Temperature;
    };
    // Voltage and temperature are coloured independently: block 2 is red-flagged by its
    // temperature reading only, block 5 by its voltage only. Block 6 has no reading, so nothing is
    // filled.
    const TBlock blocks[] = {
        {1, std::nullopt, std::nullopt}, {2, std::nullopt, Alarm},
        {3, std::nullopt, std::nullopt}, {4, Warning, std::nullopt},
        {5, Alarm, std::nullopt},        {6, std::nullopt, std::nullopt},
        {7, Alarm, Alarm},               {8, std::nullopt, std::nullopt},
    };
    for (const TBlock &block : blocks) {
        const int row = block.Block - 1;
        EXPECT_EQ(painted.Inside(model.index(row, 7, module)), block.Voltage.value_or(white)) << block.Block;
        EXPECT_EQ(painted.Inside(model.index(row, 8, module)), block.Temperature.value_or(white)) << block.Block;
        EXPECT_EQ(painted.Inside(model.index(row, 6, module)), white) << block.Block;
    }
}

TEST(StringDetailTable, TheDetailedWindowLooksModuleKeysUpOnceTheDayViewOnEveryPaint)
{
    for (const bool day : {false, true}) {
        auto state = State(day ? DailyDataVariant() : DetailedWindowVariant(), true);
        Hold(*state, {{.Type = 1, .Block = 1, .Value = 3.31}});
        TStringDetailTableModel model(*state);
        model.SetupLithiumTableColumns();
        model.SetupLithiumTableRows(List({String}), List({1, 8}));
        // This read and the next make the model look up the module's keys while only block 1 has a
        // reading, so they must come before the second Hold. A single reading gives a range with
        // equal ends.
        EXPECT_EQ(Text(model, 0, 7), "3.310 - 3.310");
        EXPECT_EQ(Text(model, 0, 1), "");
        // Adds a higher voltage and the module voltage that was missing. The detailed window stays
        // with its first lookup, including the one that found nothing, so it keeps the old range
        // and the empty cell; the day view picks up both.
        Hold(*state, {{.Type = 1, .Block = 2, .Value = 3.36}, {.Type = 68, .Block = 1, .Value = 26.5}});
        EXPECT_EQ(Text(model, 0, 7), day ? "3.310 - 3.360" : "3.310 - 3.310") << day;
        EXPECT_EQ(Text(model, 0, 1), day ? "26.50" : "") << day;
        // Block rows look their readings up anew in both.
        EXPECT_EQ(Text(model, 1, 7, model.index(0, 0)), "3.360") << day;
    }
}

TEST(StringDetailTable, ReadingsChangedAsksTheViewForEveryCellAgain)
{
    auto state = State(DetailedWindowVariant(), true);
    TStringDetailTableModel model(*state);
    model.SetupLithiumTableColumns();
    model.SetupLithiumTableRows(List({String}), List({1, 16}));
    std::vector<std::pair<QModelIndex, QModelIndex>> changed;
    // The model emits in this thread, so the lambda runs during ReadingsChanged and the list is
    // complete when that call returns.
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &to) { changed.emplace_back(from, to); });
    model.ReadingsChanged();
    // One signal for the module rows and one for the block rows of each of the two modules. A
    // dataChanged range has to lie under a single parent, so one signal cannot cover the tree. The
    // ASSERT also protects the indexing below.
    ASSERT_EQ(changed.size(), 3U);
    EXPECT_EQ(changed[0].first, model.index(0, 0));
    EXPECT_EQ(changed[0].second, model.index(1, 8));
    for (int module = 0; module < 2; ++module) {
        EXPECT_EQ(changed[1 + module].first, model.index(0, 0, model.index(module, 0)));
        EXPECT_EQ(changed[1 + module].second, model.index(7, 8, model.index(module, 0)));
    }
}

// The temperature unit is the process's: this case runs in a process of its own.
TEST(StringDetailTable, WithUnitFTheTemperaturesAndTheirCaptionsAreInFahrenheit)
{
    // The settings are copied, changed and set as a whole, which leaves the other values as they
    // were. This and the change of display type come before the columns are set up, since the
    // captions carry the unit.
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.TemperatureUnit = "f";
    SetVeltoClientIniConsts(settings);
    ChangeDisplayType(mdTemperatureC, mdTemperatureF);

    auto lithium = State(DetailedWindowVariant(), true);
    Hold(*lithium, LithiumModule());
    TStringDetailTableModel tree(*lithium);
    tree.SetupLithiumTableColumns();
    tree.SetupLithiumTableRows(List({String}), List({1, 8}));
    const QStringList captions = Captions(tree, false);
    EXPECT_EQ(captions[5], "ΔT(°F)");
    EXPECT_EQ(captions[8], "Temp(°F)");
    // 26 and 33 °C; a variation of 7 degrees is scaled only.
    EXPECT_EQ(Text(tree, 0, 8), "78.8 - 91.4");
    EXPECT_EQ(Text(tree, 0, 5), "12.6");
    EXPECT_EQ(Text(tree, 0, 8, tree.index(0, 0)), "78.8");

    auto leadAcid = State(DetailedWindowVariant());
    Support(*leadAcid, {1, 7});
    Hold(*leadAcid, {{.Type = 7, .Block = 1, .Value = 25.0, .HighLimit = 40.0}});
    TStringDetailTableModel table(*leadAcid);
    table.SetupTableColumns();
    table.SetupTableRows(List({String}), List({1, 1}));
    const int degrees = ValueColumn(table, 7);
    // Limits are converted like the readings they belong to: 25 becomes 77 and the high limit 40
    // becomes 104.
    EXPECT_EQ(Text(table, 0, degrees), "77.0");
    EXPECT_EQ(Text(table, 0, degrees + 4), "104.0");
}

} // namespace

/*
 * Checks the lithium module table at two depths: as cells built in memory, and as a printed PDF
 * whose text is read back. Readings made by AddReading and AddTwoModules go either into TCells,
 * which fills a broker and then the table, or into LithiumReportPrint, which adds the measurement
 * types and creates the whole report. The fixture keeps the report object and the page count of
 * its latest print, so Print has to run before either is used. Expected texts come from
 * DecodeMeasurementValue, so these tests check which value stands in which cell rather than how it
 * is formatted.
 */
#include "client/reporting/tests/StringDetailPdfChecks.h"
#include "client/reporting/uDataModuleStringDetailLithiumReport.h"
#include "client/reporting/uLithiumModuleTable.h"
#include "client/reporting/uReportColor.h"
#include "client/reporting/uReportTableData.h"
#include "client/testkit/ShippedErrorCodes.h"
#include "model/inputs/uMeasurementTypes.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ProgramFolder.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uReportPaginator.h"
#include "model/rules/uDataPointWithLimitBroker.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace model;

namespace {

// The readings carry this site and string, and the table and the report are asked for the same
// pair; change one side alone and the lookup no longer matches the readings.
constexpr int Site = 7;
constexpr int String = 1;

// Filled by position, as in {type, block, value}, with both flags left out for a normal reading. A
// new field belongs at the end, or the existing braces would fill the wrong members.
struct TReadingSpec {
    int Type;
    int Monoblock;
    double Value;
    bool Warning = false;
    bool Alarm = false;
};

void AddReading(TDataPointWithLimits &readings, const TReadingSpec &spec)
{
    TDataPointWithLimit *reading = readings.Add();
    reading->SetR3300ID(Site);
    reading->SetStringNumber(String);
    reading->SetMeasurementType(spec.Type);
    reading->SetMonoblockNumber(spec.Monoblock);
    reading->SetValue(spec.Value);
    // With no limits set, there is nothing to compare a value with. Whether a cell lights up in
    // these tests depends on the two flags set below, not on the size of the value.
    reading->SetLowLimit(NoMeasurementValue);
    reading->SetHighLimit(NoMeasurementValue);
    reading->SetLowWarning(NoMeasurementValue);
    reading->SetHighWarning(NoMeasurementValue);
    reading->SetInWarning(spec.Warning);
    reading->SetInAlarm(spec.Alarm);
    reading->EndUpdate();
}

// Two modules of eight blocks: block n at 3.2 + n / 1000 V and 20 + n °C;
// each module's voltage, sum, sense difference and variations under its
// first block; the second module without a sum.
void AddTwoModules(TDataPointWithLimits &readings)
{
    // Each block gets its own values, so a reading that lands in the wrong row shows up: block 5
    // has 3.205 V and 25 °C, block 6 has 3.206 V and 26 °C.
    for (int block = 1; block <= 16; ++block) {
        AddReading(readings, {1, block, 3.2 + block / 1000.0});
        AddReading(readings, {7, block, 20.0 + block});
    }
    // The modules' own readings are filed under a block number, that of the module's first block:
    // 1 for the first module and 9 for the second.
    for (const int first : {1, 9}) {
        AddReading(readings, {68, first, 25.0 + first});
        if (first == 1)
            AddReading(readings, {73, first, 25.7});
        AddReading(readings, {70, first, 0.012});
        AddReading(readings, {71, first, 0.034});
        AddReading(readings, {72, first, 1.5});
    }
}

// Runs the readings through the broker into the table once, on construction. The tests then only
// look at the result.
struct TCells {
    TDataPointWithLimitBroker Broker;
    TReportTableDatas Cells;
    std::vector<TLithiumModuleRows> Modules;

    explicit TCells(const TDataPointWithLimits &readings)
    {
        // The broker has to hold the readings before the table is filled, since
        // PopulateLithiumReportTable gets them from nowhere else.
        Broker.UpdateData(readings);
        Modules = PopulateLithiumReportTable(Broker, Site, String, Cells);
    }
    // Gives the text only. An empty result does not tell a blank cell from one that was never
    // made; Cell answers that.
    std::string Text(int row, const char *field) const { return LithiumCellText(Cells, row, field).toStdString(); }
    // Scans the records for the first match. The pointer refers to a record of Cells and must not
    // outlive this object.
    const TReportTableData *Cell(int row, const char *field) const
    {
        for (const TReportTableData *cell : Cells.Records())
            if (cell->GetRowNumber() == row && cell->GetColumnName() == field)
                return cell;
        return nullptr;
    }
};

// The columns filled once per module. The two ranges belong here despite their names: they come
// from readings 71 and 72, which stand under a module's first block only.
const char *const ModuleFields[] = {FieldModuleNumber,    FieldModuleVoltage,     FieldModuleSum,
                                    FieldModuleSenseDiff, FieldBlockVoltageRange, FieldBlockTemperatureRange};

} // namespace

TEST(LithiumModuleTable, TwoModulesGiveSixteenRowsWithTheModuleCellsOnTheirFirstRows)
{
    TDataPointWithLimits readings;
    AddTwoModules(readings);
    const TCells table(readings);

    // An assertion that ends the test, because the lines below index both modules.
    ASSERT_EQ(table.Modules.size(), 2u);
    EXPECT_EQ(table.Modules[0].FirstRow, 0);
    EXPECT_EQ(table.Modules[0].RowCount, 8);
    EXPECT_EQ(table.Modules[1].FirstRow, 8);
    EXPECT_EQ(table.Modules[1].RowCount, 8);
    for (int row = 0; row < 16; ++row) {
        // Rows count from 0 and run on across the modules, while blocks count from 1: row 8 is
        // block 9, the first of the second module.
        const int block = row + 1;
        EXPECT_EQ(table.Text(row, FieldBlockNumber), std::to_string(block)) << row;
        EXPECT_EQ(table.Text(row, FieldBlockVoltage),
                  (DecodeMeasurementValue(1, false, "", 3.2 + block / 1000.0)))
                << row;
        EXPECT_EQ(table.Text(row, FieldBlockTemperature),
                  (DecodeMeasurementValue(7, false, "", 20.0 + block)))
                << row;
        EXPECT_EQ(LithiumRowIsOff(row), row == 0 || row == 8) << row;
        // On the other fourteen rows the module cells must not exist at all; a cell with an empty
        // text would fail here.
        for (const char *field : ModuleFields)
            if (row != 0 && row != 8)
                EXPECT_EQ(table.Cell(row, field), nullptr) << row << " " << field;
    }
    EXPECT_EQ(table.Text(0, FieldModuleNumber), "1");
    EXPECT_EQ(table.Text(8, FieldModuleNumber), "2");
    // AddTwoModules gives 25.0 plus the first block's number: 25 + 1 = 26 for module 1 and 25 + 9
    // = 34 for module 2.
    EXPECT_EQ(table.Text(0, FieldModuleVoltage), (DecodeMeasurementValue(1, false, "", 26.0)));
    EXPECT_EQ(table.Text(8, FieldModuleVoltage), (DecodeMeasurementValue(1, false, "", 34.0)));
    EXPECT_EQ(table.Text(0, FieldModuleSum), (DecodeMeasurementValue(1, false, "", 25.7)));
    EXPECT_EQ(table.Text(8, FieldModuleSum), "") << "the second module has no sum";
    EXPECT_EQ(table.Text(0, FieldModuleSenseDiff), (DecodeMeasurementValue(1, false, "", 0.012)));
    EXPECT_EQ(table.Text(0, FieldBlockVoltageRange),
              (DecodeMeasurementValue(1, false, "", 0.034)));
    // The flag is true here, unlike for the block temperatures, as 1.5 is a variation between
    // temperatures and not a temperature itself.
    EXPECT_EQ(table.Text(0, FieldBlockTemperatureRange),
              (DecodeMeasurementValue(7, true, "", 1.5)));
}

// A module may lack temperatures: each one stands beside its own block.
TEST(LithiumModuleTable, TemperaturesStandBesideTheirOwnBlocks)
{
    TDataPointWithLimits readings;
    AddReading(readings, {68, 1, 26.0});
    // Blocks 3 and 6 get a voltage but no temperature. Were the temperatures filled in one after
    // another, block 4's 24 °C would slide up into block 3's row and every later one would be off
    // too.
    for (int block = 1; block <= 8; ++block) {
        AddReading(readings, {1, block, 3.2 + block / 1000.0});
        if (block != 3 && block != 6)
            AddReading(readings, {7, block, 20.0 + block});
    }
    const TCells table(readings);

    ASSERT_EQ(table.Modules.size(), 1u);
    // Six temperatures still give eight rows: a missing temperature leaves its cell blank and does
    // not shorten the module.
    ASSERT_EQ(table.Modules[0].RowCount, 8);
    for (int row = 0; row < 8; ++row) {
        const int block = row + 1;
        EXPECT_EQ(table.Text(row, FieldBlockNumber), std::to_string(block));
        const std::string expected = block == 3 || block == 6
                                         ? std::string()
                                         : (DecodeMeasurementValue(7, false, "", 20.0 + block));
        EXPECT_EQ(table.Text(row, FieldBlockTemperature), expected) << "block " << block;
    }
}

// Each cell follows its own reading, alarm over warning; the module number
// and the module sum never light up.
TEST(LithiumModuleTable, EachCellIsHighlightedByItsOwnReading)
{
    TDataPointWithLimits readings;
    AddReading(readings, {68, 1, 26.0});                      // normal
    AddReading(readings, {73, 1, 25.7, true, true});          // sum in alarm: never shown so
    AddReading(readings, {70, 1, 0.012, true, false});        // warning
    AddReading(readings, {71, 1, 0.034, false, false});       // normal
    AddReading(readings, {72, 1, 9.5, false, true});          // alarm
    AddReading(readings, {1, 1, 3.3, true, true});            // both: alarm wins
    AddReading(readings, {7, 1, 21.0, true, false});          // warning
    // Block 2 pairs a normal voltage with a temperature in alarm, which shows that a highlight
    // does not spread to its neighbour in the row.
    AddReading(readings, {1, 2, 3.2});
    AddReading(readings, {7, 2, 44.0, false, true});
    const TCells table(readings);

    // Color counts only where Highlight is true; the zeros in the other cases are fillers and are
    // not compared.
    struct TExpected {
        int Row;
        const char *Field;
        bool Highlight;
        int Color;
    };
    const TExpected cases[] = {
            {0, FieldModuleNumber, false, 0},
            {0, FieldModuleVoltage, false, 0},
            {0, FieldModuleSum, false, 0},
            {0, FieldModuleSenseDiff, true, ReportWarningColorValue},
            {0, FieldBlockVoltageRange, false, 0},
            {0, FieldBlockTemperatureRange, true, ReportAlarmColorValue},
            {0, FieldBlockVoltage, true, ReportAlarmColorValue},
            {0, FieldBlockTemperature, true, ReportWarningColorValue},
            {1, FieldBlockVoltage, false, 0},
            {1, FieldBlockTemperature, true, ReportAlarmColorValue},
    };
    for (const TExpected &expected : cases) {
        const TReportTableData *cell = table.Cell(expected.Row, expected.Field);
        // Stops at a missing cell, since the checks below dereference it. This also proves that
        // the plain cells exist and are merely not highlighted.
        ASSERT_NE(cell, nullptr) << expected.Row << " " << expected.Field;
        EXPECT_EQ(cell->GetHighlight(), expected.Highlight) << expected.Row << " " << expected.Field;
        if (expected.Highlight)
            EXPECT_EQ(cell->GetHighlightColor(), expected.Color) << expected.Row << " " << expected.Field;
    }
}

namespace {

// Level and names are looked up from the type number, so a caller supplies only the number and the
// channels: "0" for a reading of the whole string, or a comma-separated list of blocks.
void AddType(TSupportedMeasurementTypes &types, int number, const std::string &channels)
{
    TSupportedMeasurementType *type = types.Add();
    type->SetSupportedMeasurementTypeID(number);
    type->SetDeviceLevel(GetDeviceLevel(number));
    type->SetDeviceString(String);
    type->SetDeviceChannels(channels);
    type->SetDescription(GetName(number));
    type->SetDescriptionShort(GetShortName(number));
    type->EndUpdate();
}

TIntegerList Numbers(std::initializer_list<int> numbers)
{
    TIntegerList list;
    for (const int number : numbers)
        list.Add(number);
    return list;
}

// Both ends are included: Blocks(1, 3) gives "1,2,3". A first above last gives an empty string.
std::string Blocks(int first, int last)
{
    std::string channels;
    for (int block = first; block <= last; ++block)
        channels += (channels.empty() ? "" : ",") + std::to_string(block);
    return channels;
}

// The report of the two modules with string voltage and current, printed
// straight or through the archive into folder.
class LithiumReportPrint : public ::testing::Test {
protected:
    // Builds everything anew on each call and returns the path of the PDF. The hook more runs once
    // the standard readings are in, so it can change them as well as add to them; prepare runs
    // after the types are applied and before the report is created. State 2 prints as "Float".
    std::string Print(int state, bool useArchive = false, const std::string &name = "Lithium.pdf",
                      const std::function<void(TDataPointWithLimits &)> &more = {},
                      const std::function<void(TDataModuleStringDetailLithiumReport &)> &prepare = {})
    {
        TSupportedMeasurementTypes types;
        AddType(types, 3, "0");
        AddType(types, 4, "0");
        for (const int number : {1, 7})
            AddType(types, number, Blocks(1, 16));
        // Type 73 is declared for block 9 too, although AddTwoModules gives that block no sum: the
        // type is supported and only the reading is absent.
        for (const int number : {68, 70, 71, 72, 73})
            AddType(types, number, "1,9");
        TDataPointWithLimits readings;
        AddTwoModules(readings);
        // Block number 0 matches the channel "0" under which types 3 and 4 are declared above.
        AddReading(readings, {3, 0, 52.1});
        AddReading(readings, {4, 0, -1.5});
        if (more)
            more(readings);
        // Kept in the fixture so that tests can inspect the document and its cells after printing.
        // A further Print destroys the previous report.
        Report = std::make_unique<TDataModuleStringDetailLithiumReport>();
        TDataModuleStringDetailLithiumReport &report = *Report;
        // The first three lists select the block types, the last one the string's own voltage and
        // current.
        report.ApplyMeasurementTypes(types, Numbers({1, 7}), Numbers({1, 7}), Numbers({1, 7}), Numbers({3, 4}));
        if (prepare)
            prepare(report);
        const std::string file = Folder.File(name);
        report.CreateReport("String Detail Report", Site, 2, "Harbour Site", String, "Rack A", state,
                            EncodeDateTime(2026, 12, 30, 9, 15, 0, 0), true, file, readings, false, nullptr,
                            useArchive, "Arial", false);
        // Describes the latest print only. A test that compares two prints has to copy the count
        // in between.
        Pages = std::stoi(PdfInfo(file, "Pages"));
        return file;
    }

    // The block rows of the printed module table as the pagination makes
    // them, in order.
    std::vector<reports::TFreeRow> BlockRows() const
    {
        // Rows come only from free blocks inside a region that have a row callback and a row count
        // of zero or more; other parts of the body are passed over.
        std::vector<reports::TFreeRow> rows;
        for (const auto &block : Report->Document().Body.Blocks())
            if (const auto *region = dynamic_cast<const reports::TRegion *>(block.get()))
                for (const auto &inner : region->Blocks())
                    if (const auto *band = dynamic_cast<const reports::TFreeBlock *>(inner.get());
                        band && band->RowCount >= 0 && band->OnRow)
                        for (int r = 0; r < band->RowCount; ++r) {
                            // Each row starts from a fresh copy of the template, because OnRow
                            // changes it in place. With a shared copy, the settings of one row
                            // could show through in the next.
                            reports::TFreeRow row = band->Template;
                            band->OnRow(r, row);
                            rows.push_back(std::move(row));
                        }
        return rows;
    }

    TTempFolder Folder;
    // Null until the first Print, and BlockRows dereferences it, so a test has to print first.
    std::unique_ptr<TDataModuleStringDetailLithiumReport> Report;
    int Pages = 0;
};

} // namespace

// The module table's captions and the rows of blocks 1 to 16, in order, each
// module's first row with the module's readings.
TEST_F(LithiumReportPrint, ThePdfShowsTheModuleTableWithTheRowsOfBlocksOneToSixteen)
{
    const std::string pdf = Print(2);
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Status Detail");
    // A4 landscape, measured in points.
    EXPECT_NE(PdfInfo(pdf, "Page size").find("842 x 595"), std::string::npos) << PdfInfo(pdf, "Page size");
    EXPECT_TRUE(FontsNotEmbedded(pdf).empty());
    const std::string first = Squeezed(PdfPageText(pdf, 1));
    ExpectInOrder(first, {"String Detail Report", "Harbour Site", "String", "Rack A", "State", "Float", "Date",
                          "Alarms", "Warnings", "Statistics", "Min", "Max", "Variation", "Average", "Median"});
    // The pages after the first are joined before searching, so the checks do not depend on where
    // the table breaks across pages.
    std::string table;
    for (int page = 2; page <= Pages; ++page)
        table += Squeezed(PdfPageText(pdf, page));
    const auto volts = [](double value) { return DecodeMeasurementValue(1, false, "", value); };
    const auto degrees = [](double value) { return DecodeMeasurementValue(7, false, "", value); };
    std::vector<std::string> expected;
    for (const int module : {1, 2}) {
        // The captions are expected once for each module, since they are printed again above the
        // second one.
        for (const char *caption : {"Module", "Voltage (V)", "Sum (V)", "Sense Var (V)", "Delta V", "Delta T",
                                    "Block #", "Voltage (V)", "Temperature(°C)"})
            expected.push_back(caption);
        const int firstBlock = module == 1 ? 1 : 9;
        // A missing sum leaves no mark in the extracted text: module 2's row goes straight from
        // its voltage of 34 to the sense difference of 0.012.
        std::string moduleRow = std::to_string(module) + " " + volts(25.0 + firstBlock);
        if (module == 1)
            moduleRow += " " + volts(25.7);
        moduleRow += " " + volts(0.012) + " " + volts(0.034) + " " + DecodeMeasurementValue(7, true, "", 1.5);
        expected.push_back(moduleRow);
        // The leading space makes the number match as a whole, so that block 1 is not found at the
        // tail of 11.
        for (int block = firstBlock; block < firstBlock + 8; ++block)
            expected.push_back(" " + std::to_string(block) + " " + volts(3.2 + block / 1000.0) + " " +
                               degrees(20.0 + block));
    }
    ExpectInOrder(table, expected);
    ExpectFooterOnEveryPage(pdf);
}

TEST_F(LithiumReportPrint, AStringWithoutAStateShowsNoStateRow)
{
    // With state -3 the row drops out entirely, and the date follows the string's name directly.
    const std::string first = Squeezed(PdfPageText(Print(-3), 1));
    ExpectInOrder(first, {"String", "Rack A", "Date", "Alarms"});
    // No caption row "State" (the types "State of Charge" and "State of
    // Health" are other rows).
    EXPECT_EQ(first.find("\n State"), std::string::npos) << first;
    EXPECT_EQ(first.find("Float"), std::string::npos) << first;
}

// The caption follows the registry: Fahrenheit once the client switched it
// (process-wide: switched back at the end).
TEST_F(LithiumReportPrint, TheTemperatureCaptionIsInTheRegistrysUnit)
{
    // The unit has to change before printing, as the caption is written into the PDF at that
    // point.
    ChangeDisplayType(mdTemperatureC, mdTemperatureF);
    const std::string pdf = Print(2);
    // The text is already fixed in the file, so the unit can go back before the checks run.
    ChangeDisplayType(mdTemperatureF, mdTemperatureC);
    std::string text;
    for (int page = 2; page <= Pages; ++page)
        text += Squeezed(PdfPageText(pdf, page));
    EXPECT_NE(text.find("Temperature(°F)"), std::string::npos) << text;
    EXPECT_EQ(text.find("Temperature(°C)"), std::string::npos) << text;
}

// The rows of blocks 1 and 9 open their modules: the module cells and the
// "Off" background; the others lie on "On" with no module cells.
TEST_F(LithiumReportPrint, TheModulesFirstRowsLieOnTheOffBackground)
{
    // Sets flags on the readings of AddTwoModules: block 3 gets its voltage in alarm and its
    // temperature in warning, module 1 its voltage and sum in alarm.
    Print(2, false, "Lithium.pdf", [](TDataPointWithLimits &readings) {
        for (TDataPointWithLimit *reading : readings.Records()) {
            const int type = reading->GetMeasurementType(), block = reading->GetMonoblockNumber();
            if ((type == 1 && block == 3) || (type == 73 && block == 1) || (type == 68 && block == 1))
                reading->SetInAlarm(true);
            if (type == 7 && block == 3)
                reading->SetInWarning(true);
        }
    });
    std::vector<reports::TFreeRow> rows = BlockRows();
    ASSERT_EQ(rows.size(), 16u);
    for (int r = 0; r < 16; ++r) {
        reports::TFreeRow &row = rows[std::size_t(r)];
        const bool opens = r == 0 || r == 8;
        EXPECT_EQ(row.Item(FieldBlockNumber).Text, QString::number(r + 1));
        // Each row holds both background items, and exactly one of them is visible.
        EXPECT_EQ(row.Item("Off").Visible, opens) << r;
        EXPECT_EQ(row.Item("On").Visible, !opens) << r;
        // Whole-number division turns the row into the module: 0 / 8 + 1 = 1 and 8 / 8 + 1 = 2.
        EXPECT_EQ(row.Item(FieldModuleNumber).Text, opens ? QString::number(r / 8 + 1) : QString()) << r;
        EXPECT_EQ(row.Item(FieldModuleVoltage).Text.isEmpty(), !opens) << r;
    }
    // Highlighted texts: white bold on their colour; the module number and
    // sum stay plain though the sum is in alarm.
    const auto lit = [&](int r, const char *field) {
        reports::TFreeRow &row = rows[std::size_t(r)];
        // A cell's highlight is a separate item behind the text, named after the field with "Back"
        // added. When it is hidden, the invalid colour returned below means "not highlighted".
        const reports::TFreeItem &back = row.Item(QString::fromLatin1(field) + "Back");
        return back.Visible ? back.Fill : QColor();
    };
    // Row 2 is block 3. This colour marks an alarm, and the one checked for its temperature marks
    // a warning.
    EXPECT_EQ(lit(2, FieldBlockVoltage), QColor(233, 75, 59));
    EXPECT_EQ(rows[2].Item(FieldBlockVoltage).Color, QColor(Qt::white));
    EXPECT_TRUE(rows[2].Item(FieldBlockVoltage).Font.Bold);
    EXPECT_EQ(lit(2, FieldBlockTemperature), QColor(255, 182, 28));
    EXPECT_EQ(lit(0, FieldModuleVoltage), QColor(233, 75, 59));
    EXPECT_FALSE(lit(0, FieldModuleSum).isValid());
    EXPECT_FALSE(lit(0, FieldModuleNumber).isValid());
    EXPECT_FALSE(lit(1, FieldBlockVoltage).isValid());
    EXPECT_FALSE(rows[1].Item(FieldBlockVoltage).Font.Bold);
}

// Through the archive and its conversion the PDF lies at the name asked for,
// nothing else is left, and the pages read as printed straight.
TEST_F(LithiumReportPrint, BothRoutesGiveTheSamePdfAtTheRequestedName)
{
    const TProgramFolder program;
    const std::string straight = Print(2, false, "Straight.pdf");
    // Only the route differs between the two prints. They need different names because both files
    // go into the same folder and are compared afterwards.
    const std::string archived = Print(2, true, "Archived.pdf");
    ExpectArchivedLikeStraight(archived, straight);
    EXPECT_EQ(PdfInfo(archived, "Title"), "Status Detail");
}

// Without details and faulty readings the report ends with the module
// table; the details follow it on a page of their own, and a faulty reading
// in the table brings the R3302 error codes on the last page.
TEST_F(LithiumReportPrint, DetailsAndErrorCodesFollowTheTableOnPagesOfTheirOwn)
{
    const TProgramFolder program(false);
    // The error codes have to be in place before the printing that looks up their descriptions.
    CopyShippedErrorCodes(program);
    const std::string plain = Print(2, false, "Plain.pdf");
    // Saved now because the next Print overwrites Pages.
    const int plainPages = Pages;
    EXPECT_EQ(PdfText(plain).find("Error Number"), std::string::npos);
    EXPECT_EQ(PdfText(plain).find("User name"), std::string::npos);

    const std::string full = Print(
            2, false, "Full.pdf",
            [](TDataPointWithLimits &readings) {
                // Block 5's temperature error-coded: the fifth of the block.
                for (TDataPointWithLimit *reading : readings.Records())
                    if (reading->GetMeasurementType() == 7 && reading->GetMonoblockNumber() == 5)
                        reading->SetValue(-1000400);
            },
            [](TDataModuleStringDetailLithiumReport &report) {
                report.SetUserDetails("operator", "10.0.0.7", "1.2.3", "R3302 rev B", "Europe/London", "SN-4711");
            });
    // At least two more pages: one for the details and one for the error codes. If the plain
    // report had 3 pages, the details would be on page 4 and the codes on page 5.
    ASSERT_GE(Pages, plainPages + 2);
    // The plain report's last page number still falls before the details in the full report, so
    // the details have not moved up under the table.
    EXPECT_EQ(PdfPageText(full, plainPages).find("User name"), std::string::npos);
    ExpectInOrder(Squeezed(PdfPageText(full, plainPages + 1)),
                  {"Details", "User name", "operator", "Connection", "10.0.0.7", "Software Version", "1.2.3",
                   "Hardware Version", "R3302 rev B", "Timezone", "Europe/London", "Serial Number", "SN-4711"});
    EXPECT_EQ(PdfPageText(full, plainPages + 1).find("Error Number"), std::string::npos);
    ExpectInOrder(Squeezed(PdfPageText(full, plainPages + 2)),
                  {"Error Number", "Error Description", "Group", "General", "U/R", "under range"});
    // Row 4 is block 5. Its error-coded temperature leaves the cell blank, and the reason appears
    // only in the error list.
    EXPECT_EQ(LithiumCellText(Report->ReportTableDatas(), 4, FieldBlockTemperature), "");
}

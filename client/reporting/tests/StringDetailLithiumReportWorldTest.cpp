#include "client/reporting/tests/StringDetailPdfChecks.h"
#include "client/reporting/tests/StringDetailWorld.h"
#include "client/reporting/uDataModuleStringDetailLithiumReport.h"
#include "client/reporting/uLithiumModuleTable.h"
#include "client/reporting/uReportColor.h"
#include "client/reporting/uReportTableData.h"
#include "model/inputs/uMeasurementTypes.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace model;

namespace {

using namespace stringdetail;

TIntegerList Numbers(std::initializer_list<int> numbers)
{
    TIntegerList list;
    for (const int number : numbers)
        list.Add(number);
    return list;
}

std::string Volts(double value)
{
    return DecodeMeasurementValue(1, false, "", value);
}

std::string Degrees(double value)
{
    return DecodeMeasurementValue(7, false, "", value);
}

// The lithium report of "South" from the server's readings, read through the
// client's stubs.
class LithiumReportWorld : public StringDetailWorld {
protected:
    std::string Print(int state, bool useArchive = false, bool openAfter = false,
                      const std::string &name = "South.pdf")
    {
        TStringDetailReadings readings;
        ReadLithium(readings);
        Report = std::make_unique<TDataModuleStringDetailLithiumReport>();
        Report->ApplyMeasurementTypes(readings.Types, Numbers({1, 7}), Numbers({1, 7}), Numbers({1, 7}),
                                      Numbers({3, 4, 63, 64}));
        const std::string file = Folder.File(name);
        Report->CreateReport("String Detail Report", Seed().Lithium, 2, "South", String, "Rack 1", state,
                             EncodeDateTime(2026, 12, 30, 9, 15, 0, 0), true, file, readings.All, false, nullptr,
                             useArchive, "Arial", openAfter);
        return file;
    }

    // The text of every page after the first (the charts and the table).
    static std::string TablePages(const std::string &pdf)
    {
        std::string text;
        const int pages = std::stoi(PdfInfo(pdf, "Pages"));
        for (int page = 2; page <= pages; ++page)
            text += Squeezed(PdfPageText(pdf, page));
        return text;
    }

    TTempFolder Folder;
    std::unique_ptr<TDataModuleStringDetailLithiumReport> Report;
};

// The module table of the 16 blocks: the captions over each module, the
// module voltage on the rows of blocks 1 and 9, every block with its own
// temperature (block 13 has none, so its row has none and block 14 keeps
// its own).
TEST_F(LithiumReportWorld, ThePdfShowsTheModuleTableOfTheSixteenBlocks)
{
    const std::string pdf = Print(FloatState);
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Status Detail");
    EXPECT_TRUE(FontsNotEmbedded(pdf).empty());
    ExpectInOrder(Squeezed(PdfPageText(pdf, 1)),
                  {"String Detail Report", "South", "String", "Rack 1", "State", "Float", "Date",
                   "Alarms", "1", "Warnings", "1", "Statistics"});

    std::vector<std::string> expected;
    for (const int module : {1, 2}) {
        for (const char *caption : {"Module", "Voltage (V)", "Sum (V)", "Sense Var (V)", "Delta V", "Delta T",
                                    "Block #", "Voltage (V)", "Temperature(°C)"})
            expected.push_back(caption);
        const int first = module == 1 ? 1 : 9;
        expected.push_back(std::to_string(module) + " " + Volts(LithiumModuleVolts(module)));
        for (int block = first; block < first + 8; ++block)
            expected.push_back(" " + std::to_string(block) + " " + Volts(LithiumVolts(block)) +
                               (block == LithiumNoTemperatureBlock ? "\n" : " " + Degrees(LithiumDegrees(block))));
    }
    ExpectInOrder(TablePages(pdf), expected);
}

// The cells follow their own readings: block 4's voltage in warning, block
// 11's in alarm, block 13 without a temperature.
TEST_F(LithiumReportWorld, TheCellsCarryTheServersWarningsAndAlarms)
{
    Print(FloatState);
    const TReportTableDatas &cells = Report->ReportTableDatas();
    ASSERT_EQ(Report->ReportTableModules().size(), 2u);
    const auto cell = [&](int row, const char *field) -> const TReportTableData * {
        for (const TReportTableData *each : cells.Records())
            if (each->GetRowNumber() == row && each->GetColumnName() == field)
                return each;
        return nullptr;
    };
    for (int row = 0; row < LithiumBlocks; ++row) {
        const int block = row + 1;
        const TReportTableData *voltage = cell(row, FieldBlockVoltage);
        ASSERT_NE(voltage, nullptr) << block;
        EXPECT_EQ(voltage->GetHighlight(), block == LithiumWarningBlock || block == LithiumAlarmBlock) << block;
        if (block == LithiumWarningBlock)
            EXPECT_EQ(voltage->GetHighlightColor(), ReportWarningColorValue);
        if (block == LithiumAlarmBlock)
            EXPECT_EQ(voltage->GetHighlightColor(), ReportAlarmColorValue);
        EXPECT_EQ(LithiumCellText(cells, row, FieldBlockTemperature).toStdString(),
                  block == LithiumNoTemperatureBlock ? "" : Degrees(LithiumDegrees(block)))
                << block;
        EXPECT_EQ(cell(row, FieldModuleNumber) != nullptr, row == 0 || row == 8) << block;
    }
}

TEST_F(LithiumReportWorld, AStringWithoutAStateShowsNoStateRow)
{
    const std::string first = Squeezed(PdfPageText(Print(-3), 1));
    ExpectInOrder(first, {"String", "Rack 1", "Date", "Alarms", "Warnings"});
    // No caption row "State" (the types "State of Charge" and "State of
    // Health" are other rows).
    EXPECT_EQ(first.find("\n State"), std::string::npos) << first;
    EXPECT_EQ(first.find("Float"), std::string::npos) << first;
}

// Through the archive the PDF lies at the requested name with the same
// text, nothing else is left, and the desktop opens it.
TEST_F(LithiumReportWorld, TheArchiveRouteGivesTheSamePdfAndTheDesktopOpensIt)
{
    const std::string straight = Print(FloatState, false, false, "Straight.pdf");
    const std::string archived = Print(FloatState, true, true, "Archived.pdf");
    ExpectArchivedLikeStraight(archived, straight);
    EXPECT_EQ(Dialogs->Opened(), std::vector<std::string>{archived});
}

} // namespace

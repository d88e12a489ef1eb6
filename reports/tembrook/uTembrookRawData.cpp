/*
 * Builds the raw-data file as a list of CSV lines in memory. TembrookRawDataLines writes the head
 * lines, then for each chosen string a name line followed by whatever TStringRows adds to the same
 * list, and last the user note. TStringRows runs the float-data calculation day by day and reads
 * its summaries back before the next day replaces them. The first day of a string also writes the
 * three header rows, because the blocks found that day decide which columns are labelled.
 */
#include "reports/tembrook/uTembrookRawData.h"
#include "reports/uReportUtils.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "model/measurements/uSummaryDataPoint.h"
#include "reports/falwick/uFalwickRawData.h"
#include "reports/tembrook/uDischargeActivity.h"
#include "reports/tembrook/uMBStringFloatData.h"
#include "reports/uCSVParser.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

#include <cstdint>
#include <ostream>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

using TRow = std::vector<std::string>;

// Sends a single text through the same CSV formatter as the table rows, so head lines and notes
// follow the same rules as the data.
std::string Line(const std::string &text)
{
    return StringArrayToCSV({text});
}

// The point of the block number; nullptr without one.
const TSummaryDataPoint *PointOfBlock(const TSummaryDataPoints &points, int block)
{
    for (const TSummaryDataPoint *point : points.Records())
        if (point->GetInputNum() == block)
            return point;
    return nullptr;
}

std::string Cell(const TSummaryDataPoint *point, double value, TMeasurementType type)
{
    // The caller works out the value before this null test runs, so each call guards its own
    // access to the point and passes 0 without one.
    return point ? FloatToString(type, value) : "-";
}

// A copy of the string's activities, or none without filtering.
void ActivitiesOfString(const TTembrookRawDataRequest &request, int number, TDischargeActivities &activities)
{
    if (!request.FilterDischarges || !request.Activities)
        return;
    for (const TDischargeActivity *activity : request.Activities->Records())
        if (activity->GetStringNumber() == number) {
            TDischargeActivity &copy = *activities.Add();
            copy.Assign(*activity);
            copy.EndUpdate();
        }
}

// Writes the rows of one string per Write call. All but two of the values set by the constructor
// are references, so the engine, request, calculator, line list and console have to outlive the
// object. The row buffers are sized anew for each string.
class TStringRows {
public:
    TStringRows(TVeltoServerEngine &engine, const TTembrookRawDataRequest &request, TMBStringFloatData &data,
                std::vector<std::string> &lines, std::ostream &console)
        : FEngine(engine), FRequest(request), FData(data), FLines(lines), FConsole(console),
          FPerBlock(request.MinMax ? 7 : 3), FTemperatureUnit("Deg" + TemperatureSymbol(request.Fahrenheit))
    {
    }

    void Write(int number)
    {
        int lowest = 0;
        int highest = 0;
        FEngine.DeviceInputs().GetMonoblockRangeForString(FRequest.R3300ID, number, lowest, highest);
        if (highest < lowest)
            throw Exception("String " + std::to_string(number) + " of R3300ID " + std::to_string(FRequest.R3300ID) +
                            " has no monoblock voltage inputs");
        // One date cell, the block columns, then current and ambient temperature. Blocks 1 to 24
        // give 1 + 3 * 24 + 2 = 75 cells, or 171 with seven columns per block. The 64-bit start
        // keeps the subtraction from overflowing an int.
        const std::int64_t cells = 1 + FPerBlock * (std::int64_t{highest} - lowest + 1) + 2;
        FHeaders.assign(3, TRow(static_cast<std::size_t>(cells)));
        FData_.assign(static_cast<std::size_t>(cells), std::string());
        FLines.push_back(StringArrayToCSV({""}));
        FHeaders[0][0] = "Date";
        TDischargeActivities activities;
        ActivitiesOfString(FRequest, number, activities);
        bool firstDay = true;
        // The first pass uses Start with its time of day and later passes start at midnight. Start
        // on the 3rd at 10:00 with End on the 5th at 00:00 gives rows for the 3rd and the 4th.
        // When Start is not before End the string gets neither headers nor rows.
        for (TDateTime day = FRequest.Start; day < FRequest.End; day = StartOfTheDay(day) + 1.0) {
            const std::string date = ReportFormatDate(day, *FRequest.Locale);
            FData_[0] = date;
            FConsole << "Process float data string " << number << " for date " << date << std::endl;
            // Set whatever the request's MinMax says; that flag decides just which columns are
            // written.
            FData.SetUseMinMax(true);
            FData.Execute(FRequest.R3300ID, number, day, day, activities, true);
            WriteDay(lowest, highest, firstDay);
            firstDay = false;
        }
    }

private:
    void WriteDay(int lowest, int highest, bool firstDay)
    {
        const bool f = FRequest.Fahrenheit;
        // The offset of the last column filled so far. It moves on only for a block that is
        // written, so blocks stand side by side in the order of the voltage points.
        std::size_t c = 0;
        for (const TSummaryDataPoint *voltage : FData.SummariesMBVoltage().Records()) {
            const int block = voltage->GetInputNum();
            // The row was sized for the blocks lowest to highest, so a block outside that range
            // has no columns to go to.
            if (block < lowest || block > highest)
                continue;
            if (firstDay)
                WriteBlockHeader(c, block);
            // The voltage points drive the loop. The other two kinds are looked up by block
            // number, since their lists need not hold the same blocks at the same places.
            const TSummaryDataPoint *ohmic = PointOfBlock(FData.SummariesMBImpedance(), block);
            const TSummaryDataPoint *post = PointOfBlock(FData.SummariesMBPostTemp(), block);
            FData_[c + 1] = Cell(ohmic, ohmic ? ohmic->GetAvg() : 0, mtMBImpedance);
            FData_[c + 2] = FloatToString(mtMBVoltage, voltage->GetAvg());
            if (FPerBlock == 3) {
                FData_[c + 3] = Cell(post, post ? ConvertTemperature(f, post->GetAvg()) : 0, mtMBPostTemp);
            } else {
                FData_[c + 3] = FloatToString(mtMBVoltage, voltage->GetMin());
                FData_[c + 4] = FloatToString(mtMBVoltage, voltage->GetMax());
                FData_[c + 5] = Cell(post, post ? ConvertTemperature(f, post->GetAvg()) : 0, mtMBPostTemp);
                FData_[c + 6] = Cell(post, post ? ConvertTemperature(f, post->GetMin()) : 0, mtMBPostTemp);
                FData_[c + 7] = Cell(post, post ? ConvertTemperature(f, post->GetMax()) : 0, mtMBPostTemp);
            }
            c += static_cast<std::size_t>(FPerBlock);
        }
        // This waits until the loop is done, when c stands at the end of the block columns. The
        // header rows still reach the list before the first data row below.
        if (firstDay) {
            FHeaders[0][c + 1] = "String Current";
            FHeaders[0][c + 2] = "String Ambient Temperature";
            FHeaders[1][c + 1] = "Avg";
            FHeaders[1][c + 2] = "Avg (" + FTemperatureUnit + ")";
            for (const TRow &row : FHeaders)
                FLines.push_back(StringArrayToCSV(row));
        }
        // With two blocks of three columns c is 6 here, so current goes to cell 7 and temperature
        // to cell 8, the last of the 9 cells.
        FData_[c + 1] = FloatToString(mtStrCurrent, FData.SummaryCurrent().GetAvg());
        FData_[c + 2] = FormatTemperature(f, false, true, static_cast<float>(FData.SummaryTemperature().GetAvg()));
        FLines.push_back(StringArrayToCSV(FData_));
    }

    void WriteBlockHeader(std::size_t c, int block)
    {
        // Row 0 names the block, row 1 the unit and row 2 the statistic. A name or unit stands
        // over the first column of its group and the cells after it stay empty. The offsets have
        // to match those WriteDay uses for the values.
        FHeaders[0][c + 1] = "MB " + std::to_string(block);
        FHeaders[1][c + 1] = "uOhm";
        FHeaders[1][c + 2] = "V";
        FHeaders[2][c + 2] = "Avg";
        if (FPerBlock == 3) {
            FHeaders[1][c + 3] = FTemperatureUnit;
            FHeaders[2][c + 3] = "Avg";
        } else {
            FHeaders[2][c + 3] = "Min";
            FHeaders[2][c + 4] = "Max";
            FHeaders[1][c + 5] = FTemperatureUnit;
            FHeaders[2][c + 5] = "Avg";
            FHeaders[2][c + 6] = "Min";
            FHeaders[2][c + 7] = "Max";
        }
    }

    TVeltoServerEngine &FEngine;
    const TTembrookRawDataRequest &FRequest;
    TMBStringFloatData &FData;
    std::vector<std::string> &FLines;
    std::ostream &FConsole;
    const int FPerBlock;
    const std::string FTemperatureUnit;
    std::vector<TRow> FHeaders;
    // The CSV row being filled, not to be confused with FData, which calculates the day's
    // summaries.
    TRow FData_;
};

} // namespace

std::vector<std::string> TembrookRawDataLines(TVeltoServerEngine &engine, const TTembrookRawDataRequest &request,
                                              std::ostream &console)
{
    const TReportLocale &locale = *request.Locale;
    std::string strings;
    for (const int number : request.Strings)
        strings += (strings.empty() ? "" : ",") + std::to_string(number);
    std::vector<std::string> lines = {
        Line("String History Report"),
        Line(""),
        StringArrayToCSV({"Date: ", ReportFormatDate(request.Now, locale)}),
        StringArrayToCSV({"Site name: ", request.SiteName}),
        StringArrayToCSV({"Start Date:", ReportFormatDate(request.Start, locale)}),
        StringArrayToCSV({"End Date:", ReportFormatDate(request.End, locale)}),
        StringArrayToCSV({"Strings: ", strings}),
        Line(""),
        Line(""),
    };
    // One calculator serves all strings and days, as each result is turned into text before the
    // next Execute.
    TMBStringFloatData data(engine);
    TStringRows rows(engine, request, data, lines, console);
    for (const int number : request.Strings) {
        // The name line has to go in first, because Write appends straight to the same list.
        lines.push_back(Line("String " + std::to_string(number)));
        rows.Write(number);
    }
    const std::vector<std::string> note = NoteLines(request.UserNote);
    if (!note.empty()) {
        lines.push_back(Line(""));
        lines.push_back(Line(""));
        lines.push_back(Line("User Notes:"));
        for (const std::string &line : note)
            lines.push_back(Line(line));
    }
    return lines;
}

} // namespace reports

/*
 * Gathers the columns of each input into one summary per used row. The column indexes are looked
 * up once per input; the row loop then reads its cells through them and skips a row that has none
 * set. Summaries are therefore ordered by input first and by row second. The string number is
 * found separately, from the scope of a string-voltage column.
 */
#include "model/rules/uRawMeasurementDataToSummaries.h"

#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <array>

namespace model {

namespace {

// Indexes both the column numbers and the cell values of a row, which must stay in step. scCount
// gives the size of both arrays, so it has to remain last.
enum TSummaryColumn { scInstantaneous, scAverage, scMinimum, scMaximum, scError, scCount };

} // namespace

void TRawMeasurementDataToSummaries::GenerateSummariesFromRawData(const TDeviceInputs &inputs,
                                                                  TDeviceInputSummarys &summaries,
                                                                  const TRawMeasurementData &data)
{
    TListUpdate update(summaries);
    for (const TDeviceInput *input : inputs.Records()) {
        const int scope = input->GetScopeHierarchyId();
        const int type = input->GetMeasurementTypeId();
        std::array<int, scCount> columns{};
        columns[scInstantaneous] = data.FindHeader(scope, type, RawStatisticNone);
        columns[scAverage] = data.FindHeader(scope, type, RawStatisticAverage);
        columns[scMinimum] = data.FindHeader(scope, type, RawStatisticMinimum);
        columns[scMaximum] = data.FindHeader(scope, type, RawStatisticMaximum);
        // The error column is found by device type, unlike the four above, which go by measurement
        // type.
        columns[scError] = data.FindErrorColumn(scope, StrToIntDef(input->GetDeviceType(), mtNone));
        for (int row = 0; row < data.RowCount(); ++row) {
            if (!data.RowUsed(row))
                continue;
            std::array<float, scCount> values;
            // A cell that is not set keeps this value and passes it on to the summary.
            values.fill(static_cast<float>(NoMeasurementValue));
            bool read = false;
            // ReadValue stands to the left of || so that it runs for each column; the other way
            // round, the first cell found would leave the rest unread.
            for (int column = 0; column < scCount; ++column)
                read = data.ReadValue(row, columns[column], values[column]) || read;
            if (!read)
                continue;
            const std::int32_t timestamp = data.GetTimestamp(row);
            TDeviceInputSummary &summary = *summaries.Add();
            summary.SetDeviceInputID(input->GetDeviceInputID());
            summary.SetInputTime(UnixToDelphiTimestamp(timestamp));
            summary.SetInstantaneous(values[scInstantaneous]);
            // Only the average takes the error code; the other three values are stored as read.
            summary.SetAverage(ApplyRawErrorCode(values[scAverage], values[scError]));
            summary.SetMin(values[scMinimum]);
            summary.SetMax(values[scMaximum]);
            summary.SetID1(input->GetR3300ID());
            summary.SetID2(input->GetMBStringNum());
            // Keeps the raw Unix timestamp beside the converted InputTime.
            summary.SetID3(timestamp);
            summary.EndUpdate();
        }
    }
}

int TRawMeasurementDataToSummaries::GetStringNumber(const TRawMeasurementData &data, const TDeviceInputs &inputs)
{
    const int scope = data.FindFirstSHID(RawStringVoltageType, RawStatisticNone);
    return scope < 0 ? -1 : FindStringNumberFromScopeHierarchy(inputs, scope);
}

} // namespace model

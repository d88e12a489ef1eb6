/*
 * Converts a log grid in two passes that the caller joins. The first appends headers for the
 * inputs the grid has columns for; the second walks those headers, finds each one's input again by
 * DeviceInputID and appends the samples, tied to the header by its key. Recalculating the string
 * voltage changes the grid itself, so it shows in the samples only when it runs before the second
 * pass. Value columns are found by scope and measurement type, error columns by scope and device
 * type.
 */
#include "model/rules/uRawMeasurementDataToEvents.h"

#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "model/rules/uRawMeasurementDataToSummaries.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace model {

namespace {

// The input keeps its device type as text; text that is no integer counts as mtNone.
int DeviceTypeOf(const TDeviceInput &input)
{
    return StrToIntDef(input.GetDeviceType(), mtNone);
}

// The device type of the input whose scope and measurement type the used
// column's header names; mtNone when none.
int ColumnDeviceType(const TRawMeasurementData &data, const TDeviceInputs &inputs, int column)
{
    const TRawMeasurementDataColumn &header = data.GetHeader(column);
    // An unused column stops here, before its scope and type could match an input by chance.
    if (!header.Used)
        return mtNone;
    const TDeviceInput *input = FindDeviceInputByScopeId(inputs, header.ScopeHierarchy, header.MeasurementType);
    return input ? DeviceTypeOf(*input) : mtNone;
}

} // namespace

void TRawMeasurementDataToEvents::GenerateHeadersFromRawData(const TDeviceInputs &inputs, int deviceType,
                                                             const std::string &mode, int downloadId,
                                                             const TRawMeasurementData &data,
                                                             TDeviceInputDataHeaders &headers)
{
    // Without a used row the first timestamp is the largest one: there is
    // nothing to date a header by.
    if (!data.AnyRowUsed() || data.GetFirstTimestamp() <= 0)
        return;
    // The grid counts in Unix time, the records in TDateTime, whose unit is a day. All headers of
    // one call share this start.
    const TDateTime start = UnixToDelphiTimestamp(data.GetFirstTimestamp());
    // The comparison below is on text, not on numbers: for device type 3 an input holding "3"
    // matches and one holding "03" does not.
    const std::string typeText = IntToStr(deviceType);
    const bool charge = mode == HeaderModeCharge;
    for (const TDeviceInput *input : inputs.Records()) {
        const int scope = input->GetScopeHierarchyId();
        // Either column is enough. An input with only an error column still gets a header, because
        // a sample can be made from the error cell alone.
        if (input->GetDeviceType() != typeText ||
            (data.FindHeader(scope, input->GetMeasurementTypeId(), RawStatisticNone) < 0 &&
             data.FindErrorColumn(scope, deviceType) < 0))
            continue;
        // The header's class follows the runtime class of the input, not its DeviceType text.
        const TItemClass headerClass = dynamic_cast<const TDeviceInputStringVoltage *>(input)
                                           ? &TDischargeSummaryHeader::StaticClass()
                                           : &TDeviceInputDataHeader::StaticClass();
        // The list creates the record in the chosen class; the EndUpdate that closes the loop body
        // completes it once all fields are set.
        TDeviceInputDataHeader &header = *headers.Add(headerClass);
        header.SetStartDate(start);
        header.SetDeviceInputID(input->GetDeviceInputID());
        header.SetDeviceDescription(input->GetDeviceName() + " " + input->GetDeviceDescription());
        header.SetMode(mode);
        header.SetDownloadID1(downloadId);
        header.SetDownloadID2(input->GetMBStringNum());
        header.SetHighLimit(charge ? input->GetChgLimitHigh() : input->GetDchgLimitHigh());
        header.SetLowLimit(charge ? input->GetChgLimitLow() : input->GetDchgLimitLow());
        header.SetHighWarning(charge ? input->GetWarnChgHigh() : input->GetWarnDchgHigh());
        header.SetLowWarning(charge ? input->GetWarnChgLow() : input->GetWarnDchgLow());
        header.EndUpdate();
    }
}

// Works header by header, so the samples come out grouped by header and, within it, in row order.
// With two headers and three used rows, where the second input has both cells empty in one row, 3
// + 2 = 5 samples are appended.
void TRawMeasurementDataToEvents::GenerateDetailsFromRawData(const TDeviceInputs &inputs,
                                                             const TDeviceInputDataHeaders &headers,
                                                             const TRawMeasurementData &data,
                                                             TDeviceInputDataDetails &details)
{
    // The pointers are borrowed from the inputs for this call only. When two inputs share an id
    // the first one in the list stays, since try_emplace leaves an existing entry alone.
    std::unordered_map<int, const TDeviceInput *> inputsById;
    for (const TDeviceInput *input : inputs.Records())
        inputsById.try_emplace(input->GetDeviceInputID(), input);
    // Brackets all the additions in one update of the list, which ends when this object goes out
    // of scope.
    TListUpdate update(details);
    for (const TDeviceInputDataHeader *header : headers.Records()) {
        const auto found = inputsById.find(header->GetDeviceInputID());
        if (found == inputsById.end())
            continue;
        const TDeviceInput &input = *found->second;
        // Either column may be missing, which shows as a negative index. The index goes to
        // ReadValue as it is, so the loop relies on ReadValue returning false for it.
        const int valueColumn =
            data.FindHeader(input.GetScopeHierarchyId(), input.GetMeasurementTypeId(), RawStatisticNone);
        const int errorColumn = data.FindErrorColumn(input.GetScopeHierarchyId(), DeviceTypeOf(input));
        // A row without a timestamp has no time to give its sample.
        for (int row = 0; row < data.RowCount(); ++row) {
            if (!data.RowUsed(row))
                continue;
            // Both start as "no reading", so that a row with just one of the two cells set still
            // hands a defined value for the other to ApplyRawErrorCode.
            auto value = static_cast<float>(NoMeasurementValue);
            auto error = static_cast<float>(NoMeasurementValue);
            // Both cells are read before either result is tested; joined in one condition, a value
            // that was found would keep the error cell from being read.
            const bool valueRead = data.ReadValue(row, valueColumn, value);
            const bool errorRead = data.ReadValue(row, errorColumn, error);
            if (!valueRead && !errorRead)
                continue;
            TDeviceInputDataDetail &detail = *details.Add();
            detail.SetDeviceInputDataHeaderID(header->GetDeviceInputDataHeaderID());
            detail.SetRecordedTime(UnixToDelphiTimestamp(data.GetTimestamp(row)));
            detail.SetValue(ApplyRawErrorCode(value, error));
            detail.EndUpdate();
        }
    }
}

// Sorts the columns by device type once, then adds up each row. The result goes into the grid as
// text, replacing what the cell held.
void TRawMeasurementDataToEvents::RecalculateStringVoltage(TRawMeasurementData &data, const TDeviceInputs &inputs)
{
    // The timestamp column has no header, so it is never among these.
    int stringColumn = -1;
    std::vector<int> blockColumns;
    // A later string-voltage column overwrites an earlier one, so the last wins, while the
    // monoblock columns are all collected.
    for (int column = 0; column < data.ColumnCount(); ++column) {
        const int deviceType = ColumnDeviceType(data, inputs, column);
        if (deviceType == mtStrVoltage)
            stringColumn = column;
        else if (deviceType == mtMBVoltage)
            blockColumns.push_back(column);
    }
    if (stringColumn < 0)
        return;
    for (int row = 0; row < data.RowCount(); ++row) {
        if (!data.RowUsed(row))
            continue;
        // A row with the monoblock cells 12.5, empty and 12.25 gives 24.75: the empty cell adds
        // nothing and does not stop the others from counting.
        double sum = 0;
        // Kept apart from the sum, because a sum of 0 can also come from real readings.
        bool anyReading = false;
        for (const int column : blockColumns) {
            std::string_view text;
            if (!data.GetData(row, column, text))
                continue;
            const double value = R3302StringToDouble(text);
            // A code that stands for a missing reading is a number too and would distort the sum,
            // so it is left out before adding.
            if (IsValidMeasurement(value)) {
                sum += value;
                anyReading = true;
            }
        }
        if (anyReading)
            data.SetData(row, stringColumn, KroFloatToStr(sum));
    }
}

int TRawMeasurementDataToEvents::GetStringNumber(const TRawMeasurementData &data, const TDeviceInputs &inputs)
{
    return TRawMeasurementDataToSummaries::GetStringNumber(data, inputs);
}

} // namespace model

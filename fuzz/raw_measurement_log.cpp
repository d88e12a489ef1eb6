// R3302 measurement logs read into a grid and turned into summaries, data
// headers, samples and a recalculated string voltage. Whatever the log, the
// reader either refuses it with an error or gives a grid of the counted size,
// and every record made from it belongs to an input and to a used row.

#include "fuzz/FuzzSupport.h"
#include "KroShare/uKroExceptions.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "server/alarms/uMeasurementCodeConv.h"
#include "server/alarms/uRawMeasurementDataReader.h"
#include "server/alarms/uRawMeasurementDataToEvents.h"
#include "server/alarms/uRawMeasurementDataToSummaries.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// A string voltage, a current and two monoblock voltages at the scopes and
// types a log of string 1 names.
const TDeviceInputs &Inputs()
{
    static const std::unique_ptr<TDeviceInputs> inputs = [] {
        auto made = std::make_unique<TDeviceInputs>();
        const struct {
            TItemClass Class;
            int Scope, Type, DeviceType;
        } rows[] = {
            {&TDeviceInputStringVoltage::StaticClass(), 1, 7, mtStrVoltage},
            {&TDeviceInputCurrent::StaticClass(), 1, 4, mtStrCurrent},
            {&TDeviceInputMonoblockVoltage::StaticClass(), 2, 1, mtMBVoltage},
            {&TDeviceInputMonoblockVoltage::StaticClass(), 3, 1, mtMBVoltage},
        };
        int id = 1;
        for (const auto &row : rows) {
            TDeviceInput *input = made->Add(row.Class);
            input->SetDeviceInputID(id++);
            input->SetMBStringNum(1);
            input->SetScopeHierarchyId(row.Scope);
            input->SetMeasurementTypeId(row.Type);
            input->SetDeviceType(std::to_string(row.DeviceType));
            input->EndUpdate();
        }
        return made;
    }();
    return *inputs;
}

// The Unix times of the grid's used rows.
std::set<std::int32_t> UsedTimes(const TRawMeasurementData &data)
{
    std::set<std::int32_t> times;
    for (int row = 0; row < data.RowCount(); ++row)
        if (data.RowUsed(row))
            times.insert(data.GetTimestamp(row));
    return times;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(bytes), size);
    constexpr std::int64_t MaxCells = 1 << 20;
    std::istringstream counted(text);
    const TRawMeasurementDataCount count = TRawMeasurementDataReader().GetCount(counted);
    std::istringstream stream(text);
    std::unique_ptr<TRawMeasurementData> data;
    try {
        data = TRawMeasurementDataReader(MaxCells).ReadDataFromStream(stream);
    } catch (const Exception &) {
        Require(count.RowCount * count.ColumnCount > MaxCells, "only a log beyond the limit is refused");
        return 0;
    }
    Require(data->RowCount() == count.RowCount && data->ColumnCount() == count.ColumnCount,
            "the grid has the counted size");

    TDeviceInputSummarys summaries;
    TRawMeasurementDataToSummaries::GenerateSummariesFromRawData(Inputs(), summaries, *data);
    const std::set<std::int32_t> times = UsedTimes(*data);
    for (const TDeviceInputSummary *summary : summaries.Records()) {
        Require(times.contains(summary->GetID3()), "a summary comes from a used row");
        Require(summary->GetDeviceInputID() >= 1 && summary->GetDeviceInputID() <= Inputs().Count(),
                "a summary belongs to an input");
    }

    TRawMeasurementDataToEvents::RecalculateStringVoltage(*data, Inputs());
    TDeviceInputDataHeaders headers;
    for (const int deviceType : {mtStrVoltage, mtStrCurrent, mtMBVoltage})
        TRawMeasurementDataToEvents::GenerateHeadersFromRawData(Inputs(), deviceType, "D", 5, *data, headers);
    Require(headers.IsEmpty() || !times.empty(), "headers come from a log with a used row");
    int key = 0;
    for (TDeviceInputDataHeader *header : headers.Records()) {
        Require(header->GetStartDate() == UnixToDelphiTimestamp(*times.begin()), "a header starts at the first time");
        header->SetDeviceInputDataHeaderID(++key);
    }
    TDeviceInputDataDetails samples;
    TRawMeasurementDataToEvents::GenerateDetailsFromRawData(Inputs(), headers, *data, samples);
    for (const TDeviceInputDataDetail *sample : samples.Records())
        Require(sample->GetDeviceInputDataHeaderID() >= 1 && sample->GetDeviceInputDataHeaderID() <= key,
                "a sample belongs to a header");
    const int stringNumber = TRawMeasurementDataToSummaries::GetStringNumber(*data, Inputs());
    Require(stringNumber == -1 || stringNumber == 1, "the string is that of an input");
    return 0;
}

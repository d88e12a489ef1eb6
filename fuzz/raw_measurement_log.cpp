// R3302 measurement logs read into a grid and turned into summaries, data
// headers, samples and a recalculated string voltage. Whatever the log, the
// reader either refuses it with an error or gives a grid of the counted size,
// and every record made from it belongs to an input and to a used row. The
// column headers' two forms read alike: "|" made ":" gives the same grid.

#include "fuzz/FuzzSupport.h"
#include "KroShare/uKroExceptions.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "model/rules/uRawMeasurementDataReader.h"
#include "model/rules/uRawMeasurementDataToEvents.h"
#include "model/rules/uRawMeasurementDataToSummaries.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

using namespace kroshare;
using namespace model;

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

// The log with every "|" below its first line made ":", when that cannot
// change anything but the headers' delimiter: those lines hold no ":" (no
// header of mixed form) and no blank (no date-time can arise).
std::optional<std::string> ColonForm(const std::string &text)
{
    const std::size_t body = text.find('\n');
    if (body == std::string::npos || text.find_first_of(": ", body) != std::string::npos)
        return std::nullopt;
    std::string colon = text;
    std::replace(colon.begin() + static_cast<std::ptrdiff_t>(body), colon.end(), '|', ':');
    return colon;
}

// The same grid: size, headers, timestamps and which cells are set.
bool SameGrid(const TRawMeasurementData &a, const TRawMeasurementData &b)
{
    if (a.RowCount() != b.RowCount() || a.ColumnCount() != b.ColumnCount())
        return false;
    for (int column = 0; column < a.ColumnCount(); ++column) {
        const TRawMeasurementDataColumn &x = a.GetHeader(column), &y = b.GetHeader(column);
        if (x.Used != y.Used || x.ScopeHierarchy != y.ScopeHierarchy || x.MeasurementType != y.MeasurementType ||
            x.SubType != y.SubType)
            return false;
    }
    std::string_view text;
    for (int row = 0; row < a.RowCount(); ++row) {
        if (a.RowUsed(row) != b.RowUsed(row) || a.GetTimestamp(row) != b.GetTimestamp(row))
            return false;
        for (int column = 0; column < a.ColumnCount(); ++column)
            if (a.GetData(row, column, text) != b.GetData(row, column, text))
                return false;
    }
    return true;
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
    if (const std::optional<std::string> colon = ColonForm(text)) {
        std::istringstream colonStream(*colon);
        Require(SameGrid(*data, *TRawMeasurementDataReader(MaxCells).ReadDataFromStream(colonStream)),
                "the \":\" form reads as the \"|\" form");
    }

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

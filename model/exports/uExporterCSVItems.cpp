/*
 * Turns measurements into CSV rows by lining up values that fall into the same second. Both
 * writers go the same way: open the file, declare columns for the known inputs, group the values
 * by row time, then write one row per time and close. A value finds its input by key, and the
 * input's scope-hierarchy id and measurement type id name the column. When two values meet in one
 * cell, the later one stays.
 */
#include "model/exports/uExporterCSVItems.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "model/exports/uExporterCSVFileWriter.h"
#include "model/inputs/uMeasurementBasics.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace model {

namespace {

// These numbers are the third column key and appear in the keys line, except for 0, which is left
// out there.
enum TSubColumn { scValue = 0, scMin = 1, scMax = 2, scAverage = 3 };

// The time cut to whole seconds: the row a value belongs to.
TDateTime RowTime(TDateTime time)
{
    // Cut, not rounded: 10:00:05.900 belongs to the row 10:00:05. Encoding afresh from the parts
    // gives equal keys for equal seconds, which the set and the maps below rely on.
    const TDateTimeParts p = DecodeDateTime(time);
    return EncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, 0);
}

// Row times in the order first met.
class TRowTimes {
public:
    void Add(TDateTime rowTime)
    {
        // FSeen only answers whether a time is new; FTimes keeps the order. Times 10:00:02,
        // 10:00:01, 10:00:02 give two rows, 10:00:02 first.
        if (FSeen.insert(rowTime).second)
            FTimes.push_back(rowTime);
    }
    const std::vector<TDateTime> &Times() const { return FTimes; }

private:
    std::set<TDateTime> FSeen;
    std::vector<TDateTime> FTimes;
};

// The inputs by key; the first of two with the same key counts.
class TInputsByKey {
public:
    explicit TInputsByKey(const TDeviceInputs &inputs)
    {
        // Holds pointers to the caller's records, so the inputs must outlive this index.
        for (const TDeviceInput *input : inputs.Records())
            FInputs.try_emplace(input->GetDeviceInputID(), input);
    }
    const TDeviceInput *Find(int deviceInputID) const
    {
        const auto found = FInputs.find(deviceInputID);
        return found != FInputs.end() ? found->second : nullptr;
    }

private:
    std::unordered_map<int, const TDeviceInput *> FInputs;
};

std::string Caption(const TDeviceInput &input)
{
    return input.GetDeviceName() + " " + input.GetDeviceDescription();
}

// The inputs whose columns did not fit into the file.
class TDroppedInputs {
public:
    void Add(const TDeviceInput &input)
    {
        // An input is named once, however many of its columns were refused.
        if (FKeys.insert(input.GetDeviceInputID()).second)
            FNames.push_back(Caption(input) + " (DeviceInputID " + std::to_string(input.GetDeviceInputID()) + ")");
    }

    void Report(const std::string &path) const
    {
        if (FNames.empty())
            return;
        std::string message = "CSV export \"" + path + "\" holds at most " +
                              std::to_string(TExporterCSVFileWriter::MaxColumns) +
                              " columns; the columns of these inputs were left out: ";
        for (std::size_t i = 0; i < FNames.size(); ++i)
            message += (i > 0 ? ", " : "") + FNames[i];
        KroLog(message, kltError);
    }

private:
    std::unordered_set<int> FKeys;
    std::vector<std::string> FNames;
};

} // namespace

std::string TExporterCSVItems::DoubleToString(double value)
{
    return IsValidMeasurement(value) ? KroFloatToStr(value) : std::string();
}

void TExporterCSVItems::WriteEvents(const TDeviceInputs &inputs, const TDeviceInputDataHeaders &headers,
                                    const std::string &path, const TDeviceInputDataDetails &details)
{
    TExporterCSVFileWriter writer(path);
    const TInputsByKey inputsByKey(inputs);

    // The caller's list keeps its order.
    std::vector<const TDeviceInputDataHeader *> sorted;
    for (const TDeviceInputDataHeader *header : headers.Records())
        sorted.push_back(header);
    // Stable, so recordings of one input stay in list order; the first of them has the column that
    // receives the values.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto *a, const auto *b) {
        return a->GetDeviceInputID() < b->GetDeviceInputID();
    });

    TDroppedInputs dropped;
    // A recording whose input is unknown gets no column. A second recording of an input still adds
    // a column, but SetColumn finds the first, so the later one stays empty.
    for (const TDeviceInputDataHeader *header : sorted)
        if (const TDeviceInput *input = inputsByKey.Find(header->GetDeviceInputID()))
            if (!writer.AddColumn(Caption(*input), input->GetScopeHierarchyId(), input->GetMeasurementTypeId(),
                                  scValue))
                dropped.Add(*input);
    dropped.Report(path);

    TRowTimes rows;
    std::map<std::pair<int, TDateTime>, std::vector<const TDeviceInputDataDetail *>> samples;
    // Every sample makes its row, even one whose recording or input turns out to be unknown; such
    // a row may have empty cells only.
    for (const TDeviceInputDataDetail *sample : details.Records()) {
        const TDateTime rowTime = RowTime(sample->GetRecordedTime());
        rows.Add(rowTime);
        samples[{sample->GetDeviceInputDataHeaderID(), rowTime}].push_back(sample);
    }

    for (const TDateTime rowTime : rows.Times()) {
        writer.StartRow(rowTime);
        for (const TDeviceInputDataHeader *header : sorted) {
            const TDeviceInput *input = inputsByKey.Find(header->GetDeviceInputID());
            const auto found = samples.find({header->GetDeviceInputDataHeaderID(), rowTime});
            if (!input || found == samples.end())
                continue;
            // Samples of one second overwrite each other in list order: 2.10 then 2.12 leaves
            // 2.12, and a last sample without a valid reading leaves the cell empty.
            for (const TDeviceInputDataDetail *sample : found->second)
                writer.SetColumn(input->GetScopeHierarchyId(), input->GetMeasurementTypeId(),
                                 DoubleToString(sample->GetValue()), scValue);
        }
        writer.EndRow();
    }
    writer.Close();
}

void TExporterCSVItems::WriteSummaries(const TDeviceInputs &inputs, const TDeviceInputSummarys &summaries,
                                       const std::string &path)
{
    TExporterCSVFileWriter writer(path);
    const TInputsByKey inputsByKey(inputs);

    TDroppedInputs dropped;
    for (const TDeviceInput *input : inputs.Records()) {
        const std::string caption = Caption(*input);
        const int key1 = input->GetScopeHierarchyId();
        const int key2 = input->GetMeasurementTypeId();
        bool added = writer.AddColumn(caption, key1, key2, scValue);
        // AddColumn stands before && so that it runs even after a refusal. At four columns an
        // input, 4096 columns hold 1024 inputs, and the next one gets none of its four.
        added = writer.AddColumn(caption + " Min", key1, key2, scMin) && added;
        added = writer.AddColumn(caption + " Max", key1, key2, scMax) && added;
        added = writer.AddColumn(caption + " Avg", key1, key2, scAverage) && added;
        if (!added)
            dropped.Add(*input);
    }
    dropped.Report(path);

    TRowTimes rows;
    std::map<TDateTime, std::vector<const TDeviceInputSummary *>> byRow;
    for (const TDeviceInputSummary *summary : summaries.Records()) {
        const TDateTime rowTime = RowTime(summary->GetInputTime());
        rows.Add(rowTime);
        byRow[rowTime].push_back(summary);
    }

    for (const TDateTime rowTime : rows.Times()) {
        writer.StartRow(rowTime);
        // byRow has an entry for each of these times, as both were filled together.
        for (const TDeviceInputSummary *summary : byRow[rowTime]) {
            const TDeviceInput *input = inputsByKey.Find(summary->GetDeviceInputID());
            if (!input)
                continue;
            const int key1 = input->GetScopeHierarchyId();
            const int key2 = input->GetMeasurementTypeId();
            // An input whose columns were left out needs no test here: SetColumn ignores keys that
            // have no column.
            writer.SetColumn(key1, key2, DoubleToString(summary->GetInstantaneous()), scValue);
            writer.SetColumn(key1, key2, DoubleToString(summary->GetMin()), scMin);
            writer.SetColumn(key1, key2, DoubleToString(summary->GetMax()), scMax);
            writer.SetColumn(key1, key2, DoubleToString(summary->GetAverage()), scAverage);
        }
        writer.EndRow();
    }
    writer.Close();
}

} // namespace model

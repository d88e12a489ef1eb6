#include "server/controllers/r3302/uR3302DownloadParser.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "model/rules/uMeasurementLogColumn.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace server {

namespace {

const std::string LogPrefix = "[DownloadParser][TR3302DownloadParser]------";

// The SubMeasurementType of a header's sub-type.
int MapSubType(int subType)
{
    switch (subType) {
    case 0:
        return 5;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 3;
    default:
        return 0;
    }
}

// An optional sign and decimal digits, nothing else, as a 64-bit integer.
bool TryStrToInt64(std::string_view text, std::int64_t &value)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    std::int64_t parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

TR3302DownloadParser::TR3302DownloadParser(const TServerServices &services)
    : FServices(services), FColumns(MaxColumn + 1)
{
    FParser.Seperator = ',';
    FParser.OnNewColumnHeader = [this](std::int64_t, std::int64_t column, const std::string &text) {
        AddColumn(text, column);
    };
    FParser.OnValue = [this](std::int64_t row, std::int64_t column, const std::string &text) {
        AddValue(row, column, text);
    };
    FParser.OnNewRow = [this](std::int64_t row, std::int64_t) { NewRow(row); };
}

void TR3302DownloadParser::LoadFromCSV(std::istream &stream, const TDeviceInputs &deviceInputs,
                                       TCSVDownloadDatas &datas, bool skipFirstLine)
{
    std::fill(FColumns.begin(), FColumns.end(), TDownloadColumn());
    FDeviceInputs = &deviceInputs;
    FData = &datas;
    // Each log starts without a time: one left from an earlier log would
    // date this log's first rows.
    FCurrentTimestamp = 0;
    FProgress = 0;
    FLogParser = FServices.Settings().Log.LogCSVParser;
    const TListUpdate update(datas);

    std::int64_t start = 0;
    if (skipFirstLine) {
        start = FindStartPosition(stream);
        if (FServices.Settings().Log.LogMemories)
            KroLog(start >= 0 ? "[TR3302DownloadParser][ProcessCSVStream]---Found start of CSV at:" + std::to_string(start)
                              : "[TR3302DownloadParser][ProcessCSVStream]---/!\\Start of CSV not found!",
                   kltDebug);
        if (start < 0) {
            stream.clear();
            stream.seekg(0, std::ios::end);
            start = stream.tellg();
        }
    }
    FLineCount = TPbCSVParser::CountLines(stream, start);
    FParser.ParseFromStream(stream, start);
}

// Just after the first line feed; -1 when the stream holds none.
std::int64_t TR3302DownloadParser::FindStartPosition(std::istream &stream)
{
    stream.clear();
    stream.seekg(0);
    std::int64_t position = 0;
    std::array<char, 4096> buffer;
    while (stream) {
        stream.read(buffer.data(), buffer.size());
        const std::streamsize count = stream.gcount();
        const auto end = buffer.begin() + count;
        const auto lineFeed = std::find(buffer.begin(), end, '\n');
        if (lineFeed != end)
            return position + (lineFeed - buffer.begin()) + 1;
        position += count;
    }
    return -1;
}

void TR3302DownloadParser::AddColumn(const std::string &text, std::int64_t column)
{
    if (column > MaxColumn)
        return;
    const std::vector<std::string_view> parts = SplitMeasurementLogColumn(text);
    if (parts.size() < 2)
        return;
    int numbers[3] = {0, 0, 0};
    const std::size_t wanted = std::min<std::size_t>(parts.size(), 3);
    std::size_t read = 0;
    while (read < wanted && TryStrToInt(parts[read], numbers[read]))
        ++read;
    if (read < wanted)
        KroLog("[TR3302DownloadParser]Bad column header:" + text, kltException);
    // Without both numbers the column names no quantity; a bad sub-type
    // leaves sub-type 0.
    if (read < 2)
        return;

    const TDeviceInput *found = nullptr;
    for (const TDeviceInput *input : FDeviceInputs->Records())
        if (input->GetScopeHierarchyId() == numbers[0] && input->GetMeasurementTypeId() == numbers[1])
            found = input;
    if (!found)
        return;
    TDownloadColumn &slot = FColumns[static_cast<std::size_t>(column)];
    slot.ColumnType = MapSubType(numbers[2]);
    slot.DeviceInput = found;
}

void TR3302DownloadParser::AddValue(std::int64_t row, std::int64_t column, const std::string &text)
{
    const int progress = static_cast<int>(row * 100 / std::max<std::int64_t>(FLineCount, 1));
    if (column == 0) {
        std::int64_t seconds = 0;
        if (TryStrToInt64(text, seconds)) {
            const bool inRange =
                seconds >= std::numeric_limits<std::int32_t>::min() && seconds <= std::numeric_limits<std::int32_t>::max();
            FCurrentTimestamp = inRange ? static_cast<std::int32_t>(seconds) : 0;
            if (FLogParser)
                KroLog(LogPrefix + "Using timestamp:" + std::to_string(seconds) + ", " +
                           DateTimeToStr(UnixToDelphiTimestamp(FCurrentTimestamp)),
                       kltDebug);
        }
    } else if (FCurrentTimestamp > 0 && column <= MaxColumn) {
        if (const TDeviceInput *input = FColumns[static_cast<std::size_t>(column)].DeviceInput) {
            TCSVDownloadData &data = *FData->Add();
            data.SetDeviceInputId(input->GetDeviceInputID());
            data.SetTimestamp(UnixToDelphiTimestamp(FCurrentTimestamp));
            data.SetUTCTimestamp(FCurrentTimestamp);
            data.SetSubMeasurementType(FColumns[static_cast<std::size_t>(column)].ColumnType);
            data.SetValue(R3302StringToFloat(text));
            data.EndUpdate();
        }
    }
    if (OnProgress && progress != FProgress) {
        OnProgress(progress);
        FProgress = progress;
    }
}

void TR3302DownloadParser::NewRow(std::int64_t row) const
{
    if (FLogParser)
        KroLog(LogPrefix + "CSV New Row:" + std::to_string(row), kltDebug);
}

} // namespace server

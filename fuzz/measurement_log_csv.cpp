// R3302 measurement logs: the CSV reader against a plain byte-by-byte walk of
// the same bytes, and the log parser's records against what a log can say.
// The first byte chooses the separator and whether a preamble is skipped.

#include "fuzz/FuzzSupport.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "server/controllers/r3302/uCSVDownloadData.h"
#include "model/rules/uPbCSVParser.h"
#include "server/controllers/r3302/uR3302DownloadParser.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace model;
using namespace server;

namespace {

std::string Trimmed(std::string text)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    return text.substr(first);
}

// The reader's events, the way a walk of one byte at a time reports them.
std::vector<std::string> WalkByteByByte(std::string_view bytes, char separator)
{
    std::vector<std::string> events;
    std::int64_t row = 0, column = 0;
    std::string text;
    const auto emit = [&] {
        events.push_back((row == 0 ? "H" : "V") + std::to_string(row) + "," + std::to_string(column) + ":" +
                         Trimmed(text));
    };
    for (const char c : bytes) {
        if (c == separator) {
            emit();
            ++column;
            text.clear();
        } else if (c == '\n') {
            emit();
            events.push_back("P");
            text.clear();
            events.push_back("R" + std::to_string(row) + "," + std::to_string(column));
            ++row;
            column = 0;
        } else {
            text += c;
        }
    }
    if (!text.empty()) {
        emit();
        events.push_back("P");
    }
    return events;
}

std::vector<std::string> ParseEvents(std::string_view bytes, char separator)
{
    std::vector<std::string> events;
    TPbCSVParser parser;
    parser.Seperator = separator;
    const auto field = [&events](char kind) {
        return [&events, kind](std::int64_t row, std::int64_t column, const std::string &text) {
            events.push_back(kind + std::to_string(row) + "," + std::to_string(column) + ":" + text);
        };
    };
    parser.OnNewColumnHeader = field('H');
    parser.OnValue = field('V');
    parser.OnNewRow = [&events](std::int64_t row, std::int64_t columns) {
        events.push_back("R" + std::to_string(row) + "," + std::to_string(columns));
    };
    parser.OnProgress = [&events] { events.push_back("P"); };
    std::istringstream stream{std::string(bytes)};
    parser.ParseFromStream(stream, 0);
    return events;
}

const TDeviceInputs &Inputs()
{
    static const std::unique_ptr<TDeviceInputs> inputs = [] {
        auto made = std::make_unique<TDeviceInputs>();
        const int pairs[][2] = {{12, 1}, {12, 7}, {40, 5}, {0, 0}, {7, 22}};
        int id = 1;
        for (const auto &pair : pairs) {
            TDeviceInput *input = made->Add(&TDeviceInputMonoblockVoltage::StaticClass());
            input->SetDeviceInputID(id++);
            input->SetScopeHierarchyId(pair[0]);
            input->SetMeasurementTypeId(pair[1]);
            input->EndUpdate();
        }
        return made;
    }();
    return *inputs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool skipFirstLine = (data[0] & 1) != 0;
    const char separator = (data[0] & 2) != 0 ? ';' : ',';
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

    Require(ParseEvents(bytes, separator) == WalkByteByByte(bytes, separator),
            "the buffered reader reports what a byte-by-byte walk does");

    std::istringstream stream{std::string(bytes)};
    TCSVDownloadDatas datas;
    std::set<int> percentages;
    // Built-in settings: nothing is logged.
    const TServerParameters settings;
    const TServerServices services(settings);
    TR3302DownloadParser parser(services);
    parser.OnProgress = [&percentages](int percent) { percentages.insert(percent); };
    parser.LoadFromCSV(stream, Inputs(), datas, skipFirstLine);
    for (const int percent : percentages)
        Require(percent >= 0 && percent <= 100, "progress is a percentage");
    for (const TCSVDownloadData *record : datas.Records()) {
        Require(record->GetUTCTimestamp() > 0, "a record has a sample time");
        Require(record->GetDeviceInputId() >= 1 && record->GetDeviceInputId() <= Inputs().Count(),
                "a record belongs to a device input");
        const int sub = record->GetSubMeasurementType();
        Require(sub == 0 || (sub >= 2 && sub <= 5), "a sub-type is one of the mapped ones");
        Require(record->GetTimestamp().Value == record->GetUTCTimestamp() / 86400.0 + 25569,
                "the date-time is the Unix time's");
    }
    return 0;
}

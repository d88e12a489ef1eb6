#include "importexport/uExportControl.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "platform/uAtomicFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace importexport {

namespace fs = std::filesystem;

namespace {

constexpr const char *ControlSection = "ExportRequest";
constexpr const char *DetailSection = "Detail";
constexpr long MaxIniIndex = 16777216;

int ToInteger(const std::string &text, const char *key)
{
    int value = 0;
    const char *first = text.data();
    const char *last = first + text.size();
    while (first < last && *first == ' ')
        ++first;
    while (last > first && last[-1] == ' ')
        --last;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last)
        throw EExportControl(std::string("'") + text + "' is not an integer in " + key);
    return value;
}

std::vector<int> IntegerList(const TIniFile &file, const char *key)
{
    std::vector<int> values;
    for (const std::string &field : ReadCommaText(file.ReadString(ControlSection, key, "")))
        if (!field.empty())
            values.push_back(ToInteger(field, key));
    return values;
}

// A date-time the calendar holds: from 1 January 0001 to 31 December 9999.
TDateTime DateTimeValue(const TIniFile &file, const char *key)
{
    const std::string text = file.ReadString(ControlSection, key, "");
    double value = 0;
    try {
        value = KroStrToFloat(text);
    } catch (const std::exception &) {
        throw EExportControl(std::string("'") + text + "' is not a date-time in " + key);
    }
    if (!std::isfinite(value) || TDateTime(value) < EncodeDate(1, 1, 1) || TDateTime(value) >= EncodeDate(9999, 12, 31))
        throw EExportControl(std::string("'") + text + "' is not a date-time in " + key);
    return TDateTime(value);
}

bool Holds(const std::vector<int> &values, int value) { return std::ranges::find(values, value) != values.end(); }

} // namespace

TExportControlRequest ReadExportControlRequest(const fs::path &controlFile, int maxExportDays)
{
    const TMemIniFile file(controlFile.string());
    TExportControlRequest request;
    request.MonitorId = file.ReadInteger(ControlSection, "MonitorId", -1);
    request.StringNumbers = IntegerList(file, "StringNumbers");
    request.Types = IntegerList(file, "Types");
    request.Start = DateTimeValue(file, "Start");
    request.End = DateTimeValue(file, "End");
    request.Formats = ReadCommaText(file.ReadString(ControlSection, "Formats", ""));
    if (request.End < request.Start)
        throw EExportControl("The export's End " + DateTimeToStr(request.End) + " lies before its Start " +
                             DateTimeToStr(request.Start));
    if (request.End - request.Start > maxExportDays)
        throw EExportControl("The export from " + DateTimeToStr(request.Start) + " to " + DateTimeToStr(request.End) +
                             " spans more than " + std::to_string(maxExportDays) + " days");
    return request;
}

int ReadExportControlRequestId(const fs::path &controlFile)
{
    return TMemIniFile(controlFile.string()).ReadInteger(ControlSection, "RequestId", -1);
}

std::vector<TExportDetail> PlanControlRequestDetails(const TExportControlRequest &request,
                                                     const TStringHeaderStarts &headerStarts)
{
    const std::string formats = WriteCommaText(request.Formats);
    std::vector<TExportDetail> details;
    const auto add = [&](int memoryType, int stringNumber, TDateTime timestamp) {
        details.push_back({timestamp, request.MonitorId, stringNumber, memoryType, formats});
    };
    if (Holds(request.Types, TExportMemoryType::CommStats))
        add(TExportMemoryType::CommStats, 4, request.Start);
    if (Holds(request.Types, TExportMemoryType::DeviceInputs))
        add(TExportMemoryType::DeviceInputs, AllStrings, request.Start);

    const TDateTime firstDay = StartOfTheDay(request.Start);
    const TDateTime lastMoment = EndOfTheDay(request.End);
    for (const int stringNumber : request.StringNumbers) {
        const THeaderStartTimes starts = headerStarts(stringNumber, firstDay, lastMoment);
        // Distinct and in time order.
        const std::set<TDateTime> charges(starts.Charges.begin(), starts.Charges.end());
        const std::set<TDateTime> others(starts.Others.begin(), starts.Others.end());
        for (const TDateTime start : charges)
            add(TExportMemoryType::Charge, stringNumber, start);
        for (const TDateTime start : others)
            add(TExportMemoryType::Discharge, stringNumber, start);
    }

    const int days = static_cast<int>(std::floor(lastMoment - firstDay)) + 1;
    const int alarmString = request.StringNumbers.empty() ? AllStrings : request.StringNumbers.back();
    for (int day = 0; day < days; ++day) {
        const TDateTime timestamp = firstDay + day;
        if (Holds(request.Types, TExportMemoryType::SiteLog))
            add(TExportMemoryType::SiteLog, AllStrings, timestamp);
        if (Holds(request.Types, TExportMemoryType::Summary))
            for (const int stringNumber : request.StringNumbers)
                add(TExportMemoryType::Summary, stringNumber, timestamp);
        if (Holds(request.Types, TExportMemoryType::Alarm))
            add(TExportMemoryType::Alarm, alarmString, timestamp);
    }
    return details;
}

fs::path FirstFreeIniFile(const fs::path &folder, const std::string &prefix, long from)
{
    for (long n = std::max(from, 1L); n <= MaxIniIndex; ++n) {
        fs::path file = folder / (prefix + std::to_string(n) + ".ini");
        if (!fs::exists(file))
            return file;
    }
    throw EExportControl("No ini file indexes avalible");
}

fs::path WriteDetailFile(const fs::path &requestsFolder, const TExportDetail &detail, long from)
{
    if (detail.FileFormats.find_first_of("\r\n") != std::string::npos)
        throw EExportControl("The file formats of a detail hold a line break");
    // One write of the whole file (a write per key would flush the file to
    // disk five times), in place only when the name is still free.
    const std::string text = std::string("[") + DetailSection + "]\r\n" +
                             "Timestamp=" + KroFloatToStr(detail.Timestamp.Value) + "\r\n" +
                             "MonitorId=" + std::to_string(detail.MonitorId) + "\r\n" +
                             "StringNumber=" + std::to_string(detail.StringNumber) + "\r\n" +
                             "MemoryType=" + std::to_string(detail.MemoryType) + "\r\n" +
                             "FileFormats=" + detail.FileFormats + "\r\n";
    for (fs::path path = FirstFreeIniFile(requestsFolder, "Detail", from);;
         path = FirstFreeIniFile(requestsFolder, "Detail", DetailFileNumber(path) + 1))
        if (platform::CreateFileAtomic(path.string(), text))
            return path;
}

TExportDetail ReadDetailFile(const fs::path &detailFile)
{
    const TMemIniFile file(detailFile.string());
    TExportDetail detail;
    const std::string timestamp = file.ReadString(DetailSection, "Timestamp", "");
    try {
        detail.Timestamp = TDateTime(KroStrToFloat(timestamp));
    } catch (const std::exception &) {
        throw EExportControl("'" + timestamp + "' is not a date-time in " + detailFile.string());
    }
    detail.MonitorId = file.ReadInteger(DetailSection, "MonitorId", -1);
    detail.StringNumber = file.ReadInteger(DetailSection, "StringNumber", AllStrings);
    detail.MemoryType = file.ReadInteger(DetailSection, "MemoryType", -1);
    detail.FileFormats = file.ReadString(DetailSection, "FileFormats", "");
    return detail;
}

long DetailFileNumber(const fs::path &detailFile)
{
    const std::string name = detailFile.filename().string();
    constexpr std::string_view prefix = "Detail", suffix = ".ini";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return -1;
    long n = 0;
    const char *first = name.data() + prefix.size();
    const char *last = name.data() + name.size() - suffix.size();
    const auto [end, error] = std::from_chars(first, last, n);
    return error == std::errc() && end == last ? n : -1;
}

} // namespace importexport

/*
 * Loads the numbered error sections of an INI catalogue into records and answers queries by
 * walking them. The constructor reads the catalogue from the program folder, and LoadFromFile
 * replaces whatever the list held. Model and group names are matched exactly when listing, codes
 * in any case when looking one up. GetErrorCodeList is independent of the catalogue and returns a
 * fixed text.
 */
#include "client/foundation/uErrorCodesList.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "platform/uProgramFolder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

using namespace kroshare;

namespace {

constexpr std::string_view SectionPrefix = "Error";
// The highest section number that is read; sections above it are skipped.
constexpr int LastSection = 4096;

// The number n of a section named "Error<n>" (the prefix in any case)
// within the catalogue's range. The entry is read under the name "Error" + n,
// as INI names match, so a spelling such as "Error07" finds no keys there.
std::optional<int> SectionNumber(std::string_view name)
{
    // At least one character has to follow the prefix, so a section named just "Error" gives no
    // number.
    if (name.size() <= SectionPrefix.size() || !SameText(name.substr(0, SectionPrefix.size()), SectionPrefix))
        return std::nullopt;
    const std::string_view digits = name.substr(SectionPrefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character that is no digit, so the end test turns down
    // "Error12a"; it accepts a minus sign, so the range test turns down "Error-1" as well as
    // "Error4097".
    if (error != std::errc() || end != digits.data() + digits.size() || number < 0 || number > LastSection)
        return std::nullopt;
    return number;
}

} // namespace

TErrorCodesList::TErrorCodesList()
{
    const std::filesystem::path file = std::filesystem::path(platform::ProgramFolder()) / ErrorCodesFileName;
    // A missing catalogue is no error; nothing is loaded and lookups find no entry.
    if (std::filesystem::exists(file))
        LoadFromFile(file.string());
}

void TErrorCodesList::LoadFromFile(const std::string &path)
{
    FList.Clear();
    const TMemIniFile ini(path);
    std::vector<int> numbers;
    for (const std::string &name : ini.ReadSections())
        if (const std::optional<int> number = SectionNumber(name))
            numbers.push_back(*number);
    // Sorting by number puts Error2 before Error10, where text order would not. It also brings
    // equal numbers together, as "Error7" and "Error07" both give 7 and std::unique drops only
    // neighbours.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    for (const int number : numbers) {
        const std::string section = std::string(SectionPrefix) + std::to_string(number);
        // The name is rebuilt from the number, so a file with "Error07" but no "Error7" gets no
        // entry for 7, rather than one with empty fields.
        if (!ini.SectionExists(section))
            continue;
        TErrorCode *entry = FList.Add();
        // Lives to the end of this pass and so spans the setters below.
        TItemUpdate bracket(*entry, false);
        // The counter is not reset here, so a second load goes on numbering where the first one
        // ended.
        entry->SetErrorCodeID(FIndexCounter++);
        // A key missing from the section leaves an empty text, and the entry is kept all the same.
        entry->SetMonitorType(ini.ReadString(section, "model", ""));
        entry->SetGroupName(ini.ReadString(section, "group", ""));
        entry->SetErrorCode(ini.ReadString(section, "code", ""));
        entry->SetDescription(ini.ReadString(section, "description", ""));
    }
}

// Appends to the caller's list without clearing it. A group already held in any case is not added
// again, so the first spelling stays: after "General", "GENERAL" is passed over.
void TErrorCodesList::ListGroups(std::string_view model, std::vector<std::string> &list) const
{
    for (const TErrorCode *entry : FList.Records()) {
        if (entry->GetMonitorType() != model)
            continue;
        const std::string &group = entry->GetGroupName();
        if (std::none_of(list.begin(), list.end(), [&](const std::string &held) { return SameText(held, group); }))
            list.push_back(group);
    }
}

// Appends without clearing or looking for duplicates: a code that two entries of the group share
// is listed twice.
void TErrorCodesList::ListErrorCodes(std::string_view group, std::vector<std::string> &list) const
{
    for (const TErrorCode *entry : FList.Records())
        if (entry->GetGroupName() == group)
            list.push_back(entry->GetErrorCode());
}

const TErrorCode *TErrorCodesList::FindErrorCode(std::string_view, std::string_view code) const
{
    // The search goes by code alone and does not stop at a match, so the last of several entries
    // with the same code wins; with none the result is null.
    const TErrorCode *found = nullptr;
    for (const TErrorCode *entry : FList.Records())
        if (SameText(entry->GetErrorCode(), code))
            found = entry;
    return found;
}

std::string TErrorCodesList::GetErrorDescription(std::string_view model, std::string_view code) const
{
    const TErrorCode *entry = FindErrorCode(model, code);
    // An unknown code and an entry without a description both give an empty text, so a caller
    // cannot tell them apart by it.
    return entry ? entry->GetDescription() : std::string();
}

std::string GetErrorCodeList()
{
    static constexpr const char *Lines[] = {
        "General",
        " - ,  No reading",
        "U/R,  under range - reading is below the minimum measurement range",
        "O/R,  over range - reading is above the maximum measurement range",
        "",
        "Monoblock Voltage",
        "403,  No response from sensor",
        "404,  Math overflow",
        "405,  Sensor supply issue",
        "406,  Invalid voltage or channel",
        "407,  Sensor identity error",
        "",
        "Monoblock Ohmic",
        "503,  Math overflow",
        "504,  Not supported",
        "505,  Self calibration factor out of range",
        "506,  Too much voltage ripple",
        "507,  Measurement in progress",
        "508,  Not read",
        "509,  Sensor supply issue",
        "510,  Self calibration failed",
        "511,  Sensor ambient temperature above 50 DegC",
        "512,  Sensor ambient temperature below 0 DegC",
        "513,  Reference voltage in error",
        "514,  Sensor ohmic test circuit fault",
        "",
        "Monoblock temperature",
        "603,  Sensor temperature calculation error",
        "604,  Measurement in progress",
        "605,  Value not yet read by monitor, or faulty sensor",
        "606,  Temperature sensor/harness faulty or above 82 DegC",
        "607,  Temperature sensor/harness faulty or below -12 DegC",
        "608,  Temperature not supported",
    };
    std::string text;
    // Every line ends in CR LF, the last one too, and an empty string in the table becomes the
    // blank line between two groups.
    for (const char *line : Lines)
        text.append(line).append("\r\n");
    return text;
}

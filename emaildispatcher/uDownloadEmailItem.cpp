#include "emaildispatcher/uDownloadEmailItem.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace emaildispatcher {

namespace {

constexpr std::string_view Missing = "?";

std::string Text(const TIniFile &ini, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    if (!ini.ValueExists(section, key))
        return std::string(defaultValue);
    return AnsiToUtf8(ini.ReadString(section, key, ""));
}

// n of "Site_<n>": decimal digits only.
std::optional<int> SiteKey(std::string_view section)
{
    constexpr std::string_view Prefix = "Site_";
    if (section.size() <= Prefix.size() || !SameText(section.substr(0, Prefix.size()), Prefix))
        return std::nullopt;
    const std::string_view digits = section.substr(Prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int key = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return key;
}

} // namespace

const std::vector<std::string> SiteInventoryKeys = {
    "R3300.R3300ID",    "Sitename",          "Software",
    "Hardware",         "R3300.Deleted",     "ConnectionInfo.Type",
    "CommStat.LastReset", "CommStat.LastTimeout", "CommStat.LastSuccessfulCon",
    "CommStat.CountModbusError", "CommStat.CountConnectionTimeout", "CommStat.CountModbusReads"};

TDownloadEmailItem TDownloadEmailItem::LoadFromFile(const std::string &fileName)
{
    constexpr std::string_view Section = "Download";
    const TMemIniFile ini(fileName);
    TDownloadEmailItem item;
    item.Sitename = Text(ini, Section, "Sitename", item.Sitename);
    item.R3300ID = ini.ReadInteger(Section, "R3300ID", item.R3300ID);
    item.StringNumber = ini.ReadInteger(Section, "String", item.StringNumber);
    if (ini.ValueExists(Section, "LogTime"))
        item.LogTime = TDateTime(KroStrToFloat(ini.ReadString(Section, "LogTime", "")));
    item.DownloadType = Text(ini, Section, "Type", item.DownloadType);
    return item;
}

TDownloadSiteItem TDownloadSiteItem::LoadFromFile(const std::string &fileName)
{
    constexpr std::string_view Section = "Site";
    const TMemIniFile ini(fileName);
    TDownloadSiteItem item;
    item.Sitename = Text(ini, Section, "SiteName", item.Sitename);
    item.R3300ID = ini.ReadInteger(Section, "R3300ID", item.R3300ID);
    for (int n = 0; n <= MaxStringNumber; ++n) {
        const std::string key = "String" + std::to_string(n) + ".";
        if (!SameText(ini.ReadString(Section, key + "Exists", ""), "true"))
            continue;
        item.Strings.push_back({n, ini.ReadInteger(Section, key + "FirstMonoblock", 0),
                                ini.ReadInteger(Section, key + "LastMonoblock", 0)});
    }
    return item;
}

std::vector<TSiteInventoryRow> ReadSiteInventory(const std::string &fileName)
{
    const TMemIniFile ini(fileName);
    std::vector<std::pair<int, std::string>> sections;
    for (const std::string &section : ini.ReadSections())
        if (const std::optional<int> key = SiteKey(section))
            sections.emplace_back(*key, section);
    // A key named twice is one controller, as the file's first section of
    // that name answers every read.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    sections.erase(std::unique(sections.begin(), sections.end(),
                               [](const auto &a, const auto &b) { return a.first == b.first; }),
                   sections.end());

    std::vector<TSiteInventoryRow> rows;
    rows.reserve(sections.size());
    for (const auto &[key, section] : sections) {
        TSiteInventoryRow row;
        row.Key = key;
        for (const std::string &cell : SiteInventoryKeys)
            row.Cells.push_back(Text(ini, section, cell, Missing));
        row.Enabled = SameText(ini.ReadString(section, "ConnectionInfo.Enabled", ""), "true");
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace emaildispatcher

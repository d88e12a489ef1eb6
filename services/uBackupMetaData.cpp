/*
 * Keeps a text file beside each backup that describes the database it was made from.
 * WriteMetaDataFile creates it in the state "running" with the database's size and its sites,
 * FinishMetaDataFile later replaces the state, and ReadMetaDataDatabaseSize gets the size back.
 * All three find the file through BackupMetaDataFile, so they must be given the same backup path.
 */
#include "services/uBackupMetaData.h"

#include "services/uCvDatabaseInformation.h"
#include "services/uLocaleDateText.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroDateTime.h"

#include <charconv>
#include <ctime>
#include <filesystem>

using namespace kroshare;

namespace services {

namespace {

namespace fs = std::filesystem;

constexpr const char *InfoSection = "info";

// The machine's short date, with its long time unless the value is midnight.
std::string ShortDateText(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0.
    tm.tm_year = parts.Year - 1900;
    tm.tm_mon = parts.Month - 1;
    tm.tm_mday = parts.Day;
    tm.tm_hour = parts.Hour;
    tm.tm_min = parts.Minute;
    tm.tm_sec = parts.Second;
    // Milliseconds count too, although std::tm cannot hold them: half a second past midnight is
    // still shown with a time.
    const bool midnight = parts.Hour == 0 && parts.Minute == 0 && parts.Second == 0 && parts.Millisecond == 0;
    return LocaleDateText(tm, !midnight);
}

} // namespace

// Replaces the last extension, so "/b/site.fbk" gives "/b/site.txt"; a name without one gets
// ".txt" added.
std::string BackupMetaDataFile(const std::string &backupFile)
{
    return fs::path(backupFile).replace_extension(".txt").string();
}

void WriteMetaDataFile(const std::string &backupFile, const std::string &databaseFile, const std::string &user,
                       const std::string &password)
{
    // Without a database no file is made, and the two functions below then find nothing to update
    // or read.
    if (!fs::exists(databaseFile))
        return;
    TIniFile file(BackupMetaDataFile(backupFile));
    file.WriteString(InfoSection, "state", "running");
    file.WriteString(InfoSection, "fdb_size", std::to_string(fs::file_size(databaseFile)));

    TCvDatabaseInformation information;
    information.ReadDatabase(user, password, databaseFile);
    const auto &sites = information.SiteDetails();
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const TCvDatabaseInformationRecord &site = sites[i];
        const std::string section = "site" + std::to_string(i);
        file.WriteString(section, "sitename", site.Sitename);
        file.WriteInteger(section, "siteid", site.SiteId);
        file.WriteInteger(section, "strings", site.StringCount);
        file.WriteInteger(section, "monoblocks", site.MonoblockCount);
        const std::pair<const char *, TDateTime> days[] = {
            {"first_discharge", site.FirstDischarge},
            {"last_discharge", site.LastDischarge},
            {"first_long_term", site.FirstLongTerm},
            {"last_long_term", site.LastLongTerm},
        };
        // Two passes keep the four day numbers together, followed by the same days as local text
        // under keys such as "first_discharge_date".
        for (const auto &[key, day] : days)
            file.WriteString(section, key, DayNumberText(day));
        for (const auto &[key, day] : days)
            file.WriteString(section, std::string(key) + "_date", ShortDateText(day));
    }
}

void FinishMetaDataFile(const std::string &backupFile, bool passed)
{
    const std::string path = BackupMetaDataFile(backupFile);
    // Does not create a file that holds nothing but a state.
    if (fs::exists(path))
        TIniFile(path).WriteString(InfoSection, "state", passed ? "complete" : "failed");
}

// Nothing means there is no file, -1 that its size entry is missing or not a whole number in
// range.
std::optional<std::int64_t> ReadMetaDataDatabaseSize(const std::string &backupFile)
{
    const std::string path = BackupMetaDataFile(backupFile);
    if (!fs::exists(path))
        return std::nullopt;
    const std::string text = TIniFile(path).ReadString(InfoSection, "fdb_size", "");
    std::int64_t size = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // The number must fill the entire text: "123 " stops before the space and gives -1, and an
    // empty text is an error already.
    if (error != std::errc() || end != text.data() + text.size())
        return -1;
    return size;
}

} // namespace services

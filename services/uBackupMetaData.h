#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace services {

// The contents file beside a database backup, "<backup name>.txt": an INI
// text whose [info] "state" is "running" while the backup runs and
// "complete" or "failed" after it, "fdb_size" the database file's size in
// bytes when the backup started (64-bit), and one section "site<n>" per site
// of the database contents summary. Lists of backups show only those whose
// state is "complete", or that have no such file.

// The contents file of `backupFile`: its extension replaced by ".txt".
std::string BackupMetaDataFile(const std::string &backupFile);

// When `databaseFile` exists: writes [info] "state" "running" and
// "fdb_size", then reads the contents summary of the database through the
// local server with the account given and writes its sites. Raises when the
// file cannot be written or the summary cannot be read; what was written
// before stays.
void WriteMetaDataFile(const std::string &backupFile, const std::string &databaseFile, const std::string &user,
                       const std::string &password);

// When the contents file exists: [info] "state" becomes "complete" or
// "failed".
void FinishMetaDataFile(const std::string &backupFile, bool passed);

// The database size a backup's contents file gives: [info] "fdb_size", -1
// when the key is missing; none when there is no contents file.
std::optional<std::int64_t> ReadMetaDataDatabaseSize(const std::string &backupFile);

} // namespace services

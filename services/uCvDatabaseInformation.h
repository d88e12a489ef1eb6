#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uKroDateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

namespace services {

// What the database holds of one site. The four dates are whole days, 0
// when the site has no such data.
struct TCvDatabaseInformationRecord {
    std::string Sitename;
    std::int32_t SiteId = 0;
    std::int32_t StringCount = 0;
    std::int32_t MonoblockCount = 0;
    TDateTime FirstDischarge;
    TDateTime LastDischarge;
    TDateTime FirstLongTerm;
    TDateTime LastLongTerm;
};

// A summary of a database's sites for backups and support files: one
// record per monitor (deleted ones too), read through the local server from
// the tables as the server numbers them, and written as an INI text.
// Each step of a read runs in its own transaction, committed when it ends;
// database errors reach the caller, with the records read so far kept.
class TCvDatabaseInformation {
public:
    // A path without the "localhost:" prefix (any letter case) gets it in
    // front; the path itself is kept as given.
    void ReadDatabase(const std::string &user, const std::string &password, const std::string &path);
    // One section "site<n>" per record. An existing file is updated key by
    // key, so sections of sites that are no longer there stay; with no
    // records the file is still made.
    void DumpToFile(const std::string &path) const;

    const std::vector<TCvDatabaseInformationRecord> &SiteDetails() const { return FSiteDetails; }

private:
    void BeginDatabase(const std::string &user, const std::string &password, const std::string &path);
    int CountSites();
    void GetSiteNames();
    int GetMonoblockCount(std::int32_t siteId);
    int GetStringCount(std::int32_t siteId);
    void ListStringDevices(std::int32_t siteId);
    void GetDischargeRange(TDateTime &first, TDateTime &last);
    void GetLongTermRange(TDateTime &first, TDateTime &last);
    void EndDatabase();

    int CountInputs(std::int32_t siteId, const char *deviceType);
    // The first and last day of `time` over the rows whose `key` is one of
    // the string inputs.
    void GetRange(const std::string &table, const std::string &time, const std::string &key, TDateTime &first,
                  TDateTime &last);

    std::optional<TFbAttachment> FDatabase;
    std::vector<std::int32_t> FStringIds;
    std::vector<TCvDatabaseInformationRecord> FSiteDetails;
};

// The database path as the summary attaches to it.
std::string DatabaseServerPath(const std::string &path);

// The values of the contents file: a day number as decimal text ("."
// decimals, no fraction for whole days), and a date as "yyyy-mm-dd" with
// " hh:nn:ss" unless it is midnight.
std::string DayNumberText(TDateTime value);
std::string FormattedDayText(TDateTime value);

} // namespace services

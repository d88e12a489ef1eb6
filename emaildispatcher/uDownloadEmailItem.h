#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "KroShare/uKroDateTime.h"

#include <string>
#include <vector>

namespace emaildispatcher {

// The monitoring server's files that the heartbeat reports: its download
// logs, its site files and its site inventory Sites.dat. The server writes
// them as Windows-1252; the readers answer UTF-8. Each reader raises
// EIniFileException for a file that exists but cannot be read and
// EConvertError for a value that is not of its kind; a missing key takes its
// default.
//
// Stateless functions and plain values: any thread may use them.

// One memory download: section [Download] of <log folder>/Downloads/Download<n>.log.
struct TDownloadEmailItem {
    std::string Sitename = "?";
    int R3300ID = -1;
    int StringNumber = -1;
    TDateTime LogTime;
    // "charge", "discharge", "summary", "impedance", ... in any letter case.
    std::string DownloadType = "?";

    static TDownloadEmailItem LoadFromFile(const std::string &fileName);
};

// One controller: section [Site] of <log folder>/Downloads/R3300_<id>.site.
struct TDownloadSiteItem {
    struct TString {
        int Number = 0;
        int FirstMonoblock = 0;
        int LastMonoblock = 0;
    };

    std::string Sitename = "?";
    int R3300ID = 0;
    // The strings whose String<n>.Exists is "true" (any letter case), n from
    // 0 to MaxStringNumber, in rising order.
    std::vector<TString> Strings;

    static constexpr int MaxStringNumber = 1024;
    static TDownloadSiteItem LoadFromFile(const std::string &fileName);
};

// One controller of Sites.dat: section [Site_<key>].
struct TSiteInventoryRow {
    int Key = 0;
    // R3300.R3300ID, Sitename, Software, Hardware, R3300.Deleted,
    // ConnectionInfo.Type, CommStat.LastReset, CommStat.LastTimeout,
    // CommStat.LastSuccessfulCon, CommStat.CountModbusError,
    // CommStat.CountConnectionTimeout and CommStat.CountModbusReads, each
    // "?" when missing.
    std::vector<std::string> Cells;
    // ConnectionInfo.Enabled is "true" in any letter case.
    bool Enabled = false;
};

// The keys of the cells of a TSiteInventoryRow, in order.
extern const std::vector<std::string> SiteInventoryKeys;

// Every [Site_<key>] section of the file (the server names them by
// controller key, however large), in rising order of the key; a section
// whose name has anything but a number after "Site_" is not a controller.
// A missing file has none.
std::vector<TSiteInventoryRow> ReadSiteInventory(const std::string &fileName);

} // namespace emaildispatcher

#pragma once

#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKrTimer.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace model {
class TReportItem;
class TReportItems;
} // namespace model

namespace server {

struct TServerParameters;
class TServerServices;

struct TServerReportManagerOptions {
    // The report server's folder: its reports.ini names the report folder
    // (FilePath of [Main]), which is this folder when the file names none.
    std::string ReportServerFolder;
    // Read on the process clock, so tests move it on.
    std::chrono::milliseconds RefreshPeriod{5000};
    // How often the timer thread looks at the clock.
    std::chrono::milliseconds PollInterval{100};
};

// The report server's folder of the settings: the program folder when unset.
TServerReportManagerOptions ServerReportManagerOptionsFromServerParameters(const TServerParameters &parameters);

// The report watcher: a copy of the open report requests (requested,
// processing, generated), looked at every refresh period, with
// "MLEVENT_REPORT_ITEMS_CHANGED" posted when they changed; it stores report
// requests for the call handler and hands out finished report files.
//
// Thread-safe: refreshes run on the timer's thread, the other operations on
// any thread; the lock "REportManager" (re-entrant) serialises them and the
// engine is used only under it. A refresh that meets a running one returns
// at once. Messages are posted after the lock is released.
class TServerReportManager {
public:
    // Runs one refresh without posting, then starts the timer. The services
    // (the database access among them) must outlive the watcher.
    TServerReportManager(const TServerServices &services, TServerReportManagerOptions options);
    ~TServerReportManager();
    TServerReportManager(const TServerReportManager &) = delete;
    TServerReportManager &operator=(const TServerReportManager &) = delete;

    // Loads the open requests and keeps them when they differ from the copy
    // (by key and state); posts the change when `tellClients` is set. A
    // failure is logged and the copy stays as it was.
    void Refresh(bool tellClients);

    // Stores the item (it carries its key afterwards), adds a copy to the
    // cache and posts the change. A failure reaches the caller, and nothing
    // is posted.
    void SaveReportItem(TReportItem &item);
    // The bytes of the report file of a generated or viewed item, which is
    // then marked viewed (also when the file cannot be read, which raises
    // the file error afterwards). Only a regular ".pdf" or ".csv" file whose
    // path, links resolved, lies inside the report folder is served; any
    // other raises EVeltoServerEngine naming the file and leaves the item as
    // it was. Other states raise their texts; an unknown key raises.
    std::string ViewReport(int reportItemId);
    // Stores the item as viewed.
    void ReportViewed(int reportItemId);

    // The cache as key and state, in key order.
    std::vector<std::pair<int, int>> CachedItems();
    // Refreshes run since creation, the first included.
    int Refreshes() const { return FRefreshes.load(); }

private:
    void OnTimer();
    // The report folder as reports.ini names it now.
    std::filesystem::path ReportFolder() const;
    // The file of the item's Filename when it may be served; raises
    // otherwise.
    std::filesystem::path ServedFile(const TReportItem &item) const;

    // Constant after construction.
    const TServerServices &FServices;
    const TServerReportManagerOptions FOptions;

    std::atomic<bool> FUpdating{false};
    std::atomic<int> FRefreshes{0};

    TKrCriticalSection FCS{"REportManager", true};
    // Guarded by FCS.
    std::unique_ptr<TReportItems> FReportItems;
    TVeltoServerEngine FEngine;

    // The clock time of the last timed refresh; the timer thread's alone
    // once it runs.
    std::chrono::system_clock::time_point FLastRefresh;
    // Last: stopped before the fields above go.
    TKrTimer FTimer;
};

} // namespace server

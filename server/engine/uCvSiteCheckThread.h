#pragma once

#include "KroShare/uKroThread.h"
#include "protocol/uAddSiteCodes.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace model {
class TR3300AndConnection;
} // namespace model

namespace server {

class TServerServices;
class TVeltoServerEngine;

// What the site check takes from the server's settings, and its idle poll
// (a real wait, which tests shorten).
struct TSiteCheckOptions {
    // Between two looks for a start while idle.
    std::chrono::milliseconds IdlePoll{1000};
    // [SERVER] ADD_SITE_MAX_DOWNLOADS_PER_DAY: the recordings a day an R3302
    // may hold beyond the allowance for its first download.
    int MaxDownloadsPerDay = 1;
};

// The check of a new site before it is added, on a thread of its own: tests
// the proposed connection (which also reads the site name) and, for an
// R3302, whether its stored recordings are few enough to download.
//
// Thread-safe: any thread may start a check and read its result; the check
// and the engine belong to the thread. A start tests and sets the idle state
// in one step under FLock, so of two callers at once only one is accepted.
class TCvSiteCheckThread {
public:
    // The thread runs from construction until destruction, its engine made
    // with the services, which must outlive the check.
    TCvSiteCheckThread(const TServerServices &services, TSiteCheckOptions options);
    ~TCvSiteCheckThread();
    TCvSiteCheckThread(const TCvSiteCheckThread &) = delete;
    TCvSiteCheckThread &operator=(const TCvSiteCheckThread &) = delete;

    // False while a check is pending or running. Otherwise takes a copy of
    // the bundle, sets the result to processing, the response to
    // "Processing" and the site name to empty, and the check begins.
    bool SiteCheckStart(const TR3300AndConnection &bundle);
    // The result, with the connection test's code, the response (an error
    // message once the check failed with one), the site name read and the
    // number of an R3302's recordings.
    TSiteCheckResult GetResult(int &responseCode, std::string &response, std::string &siteName,
                               int &downloadCount) const;

private:
    enum TState : std::uint8_t { Idle = 0, TestingConnection = 1, CheckingDownloads = 2 };

    void Execute(TKroThread &thread);
    // The states after idle, on the thread; each ends in idle.
    void TestConnection(TVeltoServerEngine &engine);
    void CheckDownloads(TVeltoServerEngine &engine);
    // Back to idle with the result; with a text, that is the response.
    void EndCheck(TSiteCheckResult result, const std::string *response = nullptr);

    // Constant after construction.
    const TServerServices &FServices;
    const TSiteCheckOptions FOptions;

    // Read without a lock; each is written whole. SiteCheckStart (from
    // idle) and EndCheck (to idle) change state, request and result only
    // under FLock.
    std::atomic<TState> FState{Idle};
    std::atomic<bool> FStartRequested{false};
    std::atomic<TSiteCheckResult> FResult{SITE_CHECK_RESULT_NONE};
    std::atomic<int> FResponseCode{0};
    std::atomic<int> FDownloadCount{0};

    // Held by starts, the end of a check and over each use of the texts.
    mutable std::mutex FLock;
    // Guarded by FLock.
    std::string FResponse;
    std::string FSiteName;
    // The check's copy: written by SiteCheckStart under FLock while no check
    // is pending or running, used by the thread alone while one runs.
    std::unique_ptr<TR3300AndConnection> FJob;

    // Last: its thread uses everything above.
    TKroThread FThread;
};

} // namespace server

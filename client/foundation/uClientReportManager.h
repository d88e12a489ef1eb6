#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "model/jobs/uReportItem.h"

#include <mutex>
#include <string>

using namespace kroshare;
using namespace model;

// The local reports folder: "Corvane/Velto" under the user's documents
// folder (also where the client keeps RequestedReports.list).
std::string ReportsFolder();

// The client's one view of the logged-in user's report items: it reloads
// them whenever the server announces a change ("MLEVENT_REPORT_ITEMS_CHANGED",
// after which it sends "CLEVENT_REPORTMGR_UPDATE"), counts the generated
// ones, and requests, cancels and downloads reports.
//
// Reloads, requests and downloads run on the window thread (bus deliveries
// and the views' actions). Lock/Unlock keep a reader of Reports() (the
// report list) from meeting a reload halfway; the lock is recursive, as a
// listener of the messages a reload sends may read the list within it.
class TClientReportManager {
public:
    // The process-wide instance, created on first use; CloseSingleton frees
    // it (the log-out).
    static TClientReportManager &Singleton();
    static void CloseSingleton();

    TClientReportManager();
    TClientReportManager(const TClientReportManager &) = delete;
    TClientReportManager &operator=(const TClientReportManager &) = delete;

    // Tracks the user's report items from now on, starting with a reload.
    void SetUsername(const std::string &name);
    const std::string &Username() const { return FUsername; }

    // Reads the user's report items anew and announces the number generated
    // ("MLEVENT_REPORT_AVAILABLE" with the count, or
    // "MLEVENT_NO_REPORTS_AVAILABLE"). No operation while a reload runs.
    // Server failures propagate; the list may then be partly filled.
    void UpdateReportItems();
    // The items in risGenerated.
    int UnreadReports();

    // Requests the report the item describes, for the current user; the
    // server's key becomes the item's ReportItemID.
    void GenerateReport(TReportItem &item);
    // Only a requested or processing report; the reason names the user and
    // the time.
    void CancelReport(TReportItem &item, const std::string &userName);
    // Downloads a generated or viewed report into Directory(), replacing a
    // file of its name, and opens it with the desktop.
    void ViewReport(int reportItemId);

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }

    // Read under Lock.
    TReportItems &Reports() { return FReportItems; }
    const std::string &Directory() const { return FReportsDirectory; }

private:
    // "MLEVENT_REPORT_ITEMS_CHANGED": reload, then tell the report lists.
    void MessageCallBack();

    // Constant after construction.
    const std::string FReportsDirectory;

    std::recursive_mutex FCS;
    // Guarded by FCS while a reload replaces them.
    TReportItems FReportItems;

    // Window thread.
    bool FUpdating = false;
    std::string FUsername;
    // Last, so that it goes first and nothing is delivered to a manager
    // half gone.
    TCVLocalMessage FLocalMessage{"TClientReportManager"};
};

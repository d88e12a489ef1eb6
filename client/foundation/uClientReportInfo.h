#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uRequestedIDList.h"
#include "client/foundation/uReportInfo.h"

#include <string>
#include <string_view>

using namespace kroshare;

class TClientReportManager;

// The report list a reports view shows: the report files in a folder, and
// the report items this client requested (RequestedReports.list in the
// reports folder, read at creation and written at destruction) that are
// still requested, processing, generated or failed; a report already on
// disk is listed once, as its file. Rebuilt on every
// "CLEVENT_REPORTMGR_UPDATE" and after a Delete; each build announces the
// generated entries as "CLEVENT_COUNT_REPORTS".
//
// Window thread only. The manager must outlive the list.
class TClientReportInfo {
public:
    // The report type of a name that matches no code.
    static constexpr int UnknownReportType = 11;

    TClientReportInfo(TClientReportManager &manager, std::string path);
    ~TClientReportInfo();
    TClientReportInfo(const TClientReportInfo &) = delete;
    TClientReportInfo &operator=(const TClientReportInfo &) = delete;

    // Newest first.
    TReportInfoes &Items() { return FItems; }

    void Load();

    void AddRequested(int id) { FReportItemIDList.Add(id); }
    void ViewRequested(int id) { FReportItemIDList.Remove(id); }
    bool ReportRequestedByClient(int id) const { return FReportItemIDList.Contains(id); }

    // Deletes the entry's file from the manager's folder, for a generated or
    // viewed entry only, and then rebuilds the list; whether the file went.
    // The entry is gone once the list is rebuilt.
    bool Delete(const TReportInfo &entry);

    // The type whose code ends the name without its extension: the last two
    // characters, blanks trimmed, as they stand (a one-letter code after a
    // blank); UnknownReportType for none.
    static int ParseReportType(std::string_view fileName);
    // The name up to its first ".pdf", else its first ".csv" (either in any
    // case), else the whole name.
    static std::string GenerateDescription(std::string_view fileName);

private:
    void AddFilesOnDisk();
    void AddRequestedItems();

    TReportInfoes FItems;
    TClientReportManager &FReportMgr;
    const std::string FPath;
    TRequestedIDList FReportItemIDList;
    const std::string FReportReportItemFile;
    // Last, so that it goes first and no rebuild meets a list half gone.
    TCVLocalMessage FLocalMessage{"TClientReportInfo"};
};

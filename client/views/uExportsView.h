#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uRPCJob.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "model/jobs/uExportRequest.h"

#include <QRect>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

using namespace kroshare;
using namespace model;

class QPainter;
class QToolButton;
class TClientMonitorQueue;
class TSecureAction;
class TVirtualNode;
class TVirtualStringTree;
class TVirtualTreeSync;

// Fetches the export requests of the given keys on the connection its queue
// gives it. Execute runs on the queue's worker; the owner takes the result
// on the window thread once the job is handed back.
class TExportsViewGetRequestsJob : public TRPCJob {
public:
    TExportsViewGetRequestsJob(void *owner, const TIntegerList &ids);

    void Execute() override;
    TExportRequests &ExportRequests() { return FExportRequests; }

private:
    TIntegerList FIds;
    TExportRequests FExportRequests;
};

// The "Exports" page: the export requests the export service works through,
// one row each, kept in step with the key lists the server publishes
// ("MLEVENT_EXPORT_AVAILABLE", "MLEVENT_EXPORT_JOBS_CHANGED"); new exports,
// cancelling and deleting requests, and the download of a finished archive
// into Corvane/Exports of the user's documents.
//
// Window thread, except the download callbacks, which run on the queue's
// worker and touch only FDownloads, under FDownloadsLock.
class TExportsView : public TBaseVeltoForm {
public:
    enum TColumn { colSystem, colStartDate, colDuration, colMethod, colSize, colProgress, colDownloaded, ColumnCount };

    // Logs the view's queue in; raises what that login raises.
    explicit TExportsView(QWidget *parent = nullptr);
    ~TExportsView() override;

    // 1 "Requested" … 8 "Deleted"; nothing for a value without a state.
    static std::string ExportStateToString(int state);
    // A size in bytes as the grid shows it; empty for 0 or less.
    static std::string FormatFileSize(std::int64_t size);
    // "1 Day", or the whole days from the start of the first day to the end
    // of the last, and " Days".
    static std::string DurationText(TDateTime start, TDateTime end);
    // Which of the buttons a focused request offers; none without one.
    struct TButtons {
        bool Cancel = false;
        bool Delete = false;
        bool Download = false;
    };
    static TButtons ButtonsFor(const TExportRequest *request);
    // The status of a request that is not being downloaded, at the time now.
    static std::string ExportStatusText(const TExportRequest &request, TDateTime now);
    // The status the grid shows: "Downloading" while the request's archive
    // comes down, else its status at the kit's clock.
    std::string GetExportStatus(const TExportRequest &request) const;
    std::string CellText(const TExportRequest &request, int column) const;

    // The download folder, made before each download.
    const std::string &ExportFolder() const { return FExportFolder; }
    const TExportRequests &Exports() const { return FExports; }
    // The focused row's request, or nullptr.
    TExportRequest *Selected() const;
    bool ShowAutomaticExports() const { return FShowAutomaticExports; }
    // Whether the key is being downloaded, and the fraction reported so far.
    bool Downloading(int key, float *fraction = nullptr) const;
    // How many get-requests jobs have been handed back.
    int DataCount() const { return FDataCount; }

    // The handlers of the actions and the timer; the server's refusals raise.
    void NewExport();
    void OpenExportFolder();
    void Refresh();
    void CancelSelected();
    void DeleteSelected();
    void DownloadSelected();
    void ToggleShowAutomaticExports();
    void TimerUpdateTimer();
    // The buttons after the focused request's state.
    void SetButtons();

    TSecureAction *anNewExport;
    TSecureAction *anOpenExportFolder;
    TSecureAction *anCancel;
    TSecureAction *anRefresh;
    TSecureAction *anDelete;
    TSecureAction *anCopyTo;
    TSecureAction *anDownload;
    QToolButton *btnNewExport;
    QToolButton *btnOpenExportFolder;
    QToolButton *btnRefresh;
    QToolButton *btnCancel;
    QToolButton *btnDelete;
    QToolButton *btnDownload;
    QToolButton *SpeedButtonShowAutomaticExports;
    TVirtualStringTree *vtExportStatus;
    TVCTimer TimerUpdate;

private:
    void BuildActions();
    void BuildGrid();
    void OnLocalMessage(const std::string &name, const std::string &data);
    void OnData(TJob &job);
    void AddIdRequest(const TIntegerList &ids);
    void AddExportRequests(TExportRequests &requests);
    void SyncLocalFiles();
    void ToggleExportRequestMethodView();
    // Paints the bar of a progress cell; answers its rectangle, empty where
    // there is none.
    QRect PaintProgress(QPainter &painter, const TVirtualNode &node, int column, const QRect &cell) const;
    // The cell's text in the text colour, over the bar only.
    void PaintProgressText(const TVirtualStringTree &tree, QPainter &painter, const TVirtualNode &node,
                           const QRect &cell, const QRect &bar) const;
    TExportRequest *RequestOf(const TVirtualNode &node) const;
    void OnDownloadBegin(std::int32_t key);
    void OnDownloadProgress(std::int32_t key, float fraction);
    void OnDownloadComplete(std::int32_t key);

    const std::string FExportFolder;
    TExportRequests FExports;
    std::unique_ptr<TVirtualTreeSync> FTreeSync;
    std::unique_ptr<TClientMonitorQueue> FQueue;
    std::set<std::string> FLocalFiles;
    // The downloads running or waiting: request key to the fraction done.
    // The queue's worker writes it, the window thread reads it.
    mutable std::mutex FDownloadsLock;
    std::map<std::int32_t, float> FDownloads;
    bool FShowAutomaticExports = false;
    int FDataCount = 0;
    // Last: stops listening before anything else goes.
    TCVLocalMessage FLocalMessage{"TExportsView"};
};

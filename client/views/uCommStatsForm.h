#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uRPCJob.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteCommStats.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;

class QPainter;
class QRect;
class QToolButton;
class TClientMonitorQueue;
class TSecureAction;
class TVirtualNode;
class TVirtualStringTree;

// Fetches the communication statistics of every system on the connection
// its queue gives it. Execute runs on the queue's worker; the owner reads
// the result on the window thread once the job is handed back.
class TCommStatsJob : public TRPCJob {
public:
    using TRPCJob::TRPCJob;

    void Execute() override;
    // The list becomes a copy of the statistics fetched.
    void GetCommStats(TSiteCommStatses &list) const { list.Assign(FSiteCommStatses); }

private:
    TSiteCommStatses FSiteCommStatses;
};

// What one row of the statistics grid shows: the system, its statistics
// and its connection, each absent when unknown. Borrowed from the view's
// lists, valid until they next change.
struct TCommStatsRow {
    const TCvR3300 *R3300 = nullptr;
    const TSiteCommStats *Stats = nullptr;
    const TConnectionInfo *Connection = nullptr;
};

// The "Communications" page: every monitored system that is not deleted,
// with the communication statistics the server keeps for it, its firmware
// version and its connection address. While shown it refreshes itself on a
// soft timer (EXTRA_COMM_STATS_RATE), and the server's
// "MLEVENT_COMMSTATUPDATE" starts that timer when it is stopped. The
// statistics are fetched on the view's own job queue; the clear and version
// actions call on the main connection.
//
// Window thread only: the queue hands its results back there, and the bus
// messages the view listens to are delivered there by the shell's drain.
class TCommStatsForm : public TBaseVeltoForm {
public:
    enum TColumn {
        colStatus,
        colSystem,
        colFirmware,
        colTotalReads,
        colErrors,
        colTimeouts,
        colLastTimeout,
        colLastConnection,
        colAddress,
        colPort,
        ColumnCount
    };

    // Logs the view's queue in; raises what that login raises.
    explicit TCommStatsForm(QWidget *parent = nullptr);
    ~TCommStatsForm() override;

    // A cell's text; a row without its system reads "Missing R3300", one
    // without statistics or connection " " in the status column, the site
    // name and "-" elsewhere. debugMode adds the system's and the
    // connection's keys.
    static std::string CellText(const TCommStatsRow &row, int column, bool debugMode);
    // The order of two rows by the column, below 0 when the first goes
    // before the second. A row that lacks what the column compares (the
    // system, its statistics or its connection) goes before one that holds
    // it, as the least; two such rows compare equal.
    static int CompareRows(const TCommStatsRow &first, const TCommStatsRow &second, int column);
    // "<errors / reads × 100 to one decimal>%  (<count>)", "0.0%  (<count>)"
    // without reads.
    static std::string PercentText(int count, int reads);

    // One refresh: the rows brought in step with the client's systems, a
    // statistics job pushed, the grid repainted. Nothing while hidden; the
    // timer is stopped meanwhile and started again after it.
    void RefreshTimerTimer();
    // A statistics job pushed, the rows brought in step, the grid redrawn.
    void UpdateTree();

    // The actions' handlers; a refused call raises the server's error.
    void ResetAll();
    void ResetSite();
    void ForceUpdate();
    // Asks for a file through the dialog slot and writes the grid to it.
    void SaveReport();

    // The system of the focused row when that row has statistics, else 0.
    int SelectedID() const;
    // Whether the focused row's system and its connection are known.
    bool SiteSelected() const;
    TCommStatsRow Row(const TVirtualNode &node) const;
    const TSiteCommStatses &CommStats() const { return FSiteCommStatses; }
    // How many statistics jobs have been pushed, and handed back.
    int RequestCount() const { return FRequestCount; }
    int DataCount() const { return FDataCount; }
    bool DebugMode() const { return FDebugMode; }

    TSecureAction *anResetAll;
    TSecureAction *anResetSite;
    TSecureAction *anForceUpdate;
    TSecureAction *anSaveReport;
    QToolButton *bnResetAll;
    QToolButton *bnResetSite;
    QToolButton *bnForceUpdate;
    QToolButton *bnSaveReport;
    TVirtualStringTree *VSTVeltoServerSites;
    TVCTimer RefreshTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildActions();
    void BuildGrid();
    void SyncR3300s();
    void RequestCommStats();
    void OnData(TJob &job);
    void SortRows();
    void Redraw();
    void PaintStatus(QPainter &painter, const TVirtualNode &node, int column, const QRect &cell) const;

    TSiteCommStatses FSiteCommStatses;
    TCvR3300s FR3300s;
    TConnectionInfoes FConnectionInfos;
    std::unique_ptr<TClientMonitorQueue> FQueue;
    bool FFirstRun = true;
    const bool FDebugMode;
    int FRequestCount = 0;
    int FDataCount = 0;
    // Last: stops listening before anything else goes.
    TCVLocalMessage FLocalMessage{"TCommStatsForm"};
};

#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uBaseVeltoForm.h"

#include <Qt>

#include <map>
#include <memory>
#include <string>

namespace model {
class TImportHistory;
class TImportJob;
} // namespace model

namespace kroshare {
class TIntegerList;
} // namespace kroshare

using namespace kroshare;

class QPainter;
class QRect;
class QToolButton;
class TClientImportInfo;
class TImportHistoryManager;
class TSecureAction;
class TVirtualNode;
class TVirtualStringTree;

// The columns of the import queue and of the import history.
enum class TImportQueueColumn { Filename = 0, Size, Status, Progress };
enum class TImportHistoryColumn { Filename = 0, Started, Finished, Result };

// A queue row's text and the fraction of its progress bar: the upload
// fills the first half, the import service's processing the second.
std::string ImportQueueCellText(const model::TImportJob &job, TImportQueueColumn column);
double ImportQueueProgress(const model::TImportJob &job);

// What a history row keeps of its history, copied when the row is added.
struct TImportHistoryRow {
    int Key = 0;
    std::string BaseFileName;
    TDateTime RequestTime;
    TDateTime EndTime;
    std::string Reason;
    int State = 0;
};
TImportHistoryRow ImportHistoryRowOf(const model::TImportHistory &history);
std::string ImportHistoryCellText(const TImportHistoryRow &row, TImportHistoryColumn column);

// "Imports": above, "Import Queue", the import jobs the client's import
// manager tracks with their size, state and progress; below, "Import
// History Log", the finished imports the import service recorded, kept in
// step every 10 s while the view is shown. The Delete key deletes the
// selected history entries on the server. "New Import" opens the full
// import dialog when the client runs with "-admin", else the simple one.
//
// Window thread only: the bus delivers its messages there, the history's
// soft timer runs there and the server calls go over the main connection.
class TImportsView : public TBaseVeltoForm {
public:
    explicit TImportsView(QWidget *parent = nullptr);
    ~TImportsView() override;

    TVirtualStringTree &QueueTree() const { return *vtImportStatus; }
    TVirtualStringTree &HistoryTree() const { return *VSTImportHistory; }
    TImportHistoryManager &HistoryManager() const { return *FImportHistoryManager; }
    // The key a queue row shows, and the history row's copy.
    int QueueKey(const TVirtualNode &node) const;
    const TImportHistoryRow *HistoryRow(const TVirtualNode &node) const;

    // The view's operations, as its actions and messages run them.
    void RefreshDisplayData();
    void RefreshImports();
    void NewImport();
    void DeleteSelectedHistories();
    void QueueHeaderClick(int column);
    void HistoryHeaderClick(int column);

    TSecureAction *actNewImport;
    TSecureAction *actRefresh;
    QToolButton *bnNewImport;
    QToolButton *bnRefresh;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLayout();
    void SetupQueueTree();
    void SetupHistoryTree();
    std::unique_ptr<model::TImportJob> JobOf(const TVirtualNode &node) const;
    int CompareQueueRows(const TVirtualNode &first, const TVirtualNode &second, int column) const;
    int CompareHistoryRows(const TVirtualNode &first, const TVirtualNode &second, int column) const;
    void PaintQueueCell(QPainter &painter, const TVirtualNode &node, int column, const QRect &cell) const;
    // Modal and freed: the full dialog with "-admin", else the simple one.
    void ShowNewImportDialog();
    void ImportHistoryChange(const TIntegerList &added, const TIntegerList &removed);

    const bool FAdminSwitch;
    TVirtualStringTree *vtImportStatus = nullptr;
    TVirtualStringTree *VSTImportHistory = nullptr;
    std::unique_ptr<TClientImportInfo> FImportInfo;
    std::unique_ptr<TImportHistoryManager> FImportHistoryManager;
    std::map<int, TImportHistoryRow> FHistoryRows;
    // The sort a header click applies next, and the queue's sort, which
    // every rebuild keeps.
    Qt::SortOrder FQueueClickDirection = Qt::AscendingOrder;
    Qt::SortOrder FHistoryClickDirection = Qt::AscendingOrder;
    int FQueueSortColumn = 0;
    Qt::SortOrder FQueueSortDirection = Qt::DescendingOrder;
    // Last: it stops hearing before the rest goes.
    TCVLocalMessage FListener{"TImportsView"};
};

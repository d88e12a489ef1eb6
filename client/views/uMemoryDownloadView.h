#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uVeltoClientTimer.h"

#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace model {
class TCvMemoryDownloadQueueItem;
class TCvMemoryDownloadQueueItems;
} // namespace model

using namespace kroshare;

class QPainter;
class QRect;
class QToolButton;
class TSecureAction;
class TVirtualNode;
class TVirtualStringTree;
class TVirtualTreeSync;

// The grid's columns.
enum class TMemoryDownloadColumn { Priority = 0, System, String, Date, State, Type, Progress };

// The names a row shows for its system and string.
struct TMemoryDownloadNames {
    std::function<std::string(int r3300Id)> SiteName;
    std::function<std::string(int r3300Id, int stringNumber)> StringName;
};

// One cell's text; debugMode adds the examination time to the state and
// the key to the type.
std::string MemoryDownloadCellText(const model::TCvMemoryDownloadQueueItem &item, TMemoryDownloadColumn column,
                                   bool debugMode, const TMemoryDownloadNames &names);

// Copies of the jobs with their priority replaced, each keeping its
// delete-after-download flag, appended to copies: what a priority change
// sends.
void CollectPriorityCopies(const std::vector<const model::TCvMemoryDownloadQueueItem *> &jobs, int priority,
                           model::TCvMemoryDownloadQueueItems &copies);

// "Downloads": the server's memory-download queue, one row per job with its
// priority, system, string, date, state, type and progress. The operator
// forces downloads of a system's memories through the memory select
// dialog, raises or lowers the priority of the selected jobs and deletes
// waiting ones. While shown the view polls the server for the jobs changed
// since its last poll and announces the number of rows as
// "CLEVENT_COUNT_DOWNLOADS", which the main window shows on its Downloads
// button; hidden, it forgets when it last polled, so that the next showing
// fetches the whole queue.
//
// Window thread only: the soft timers, the actions and the server calls,
// which block the window while they run, all run there.
class TMemoryDownloadView : public TBaseVeltoForm {
public:
    // The animation's frames.
    static constexpr int LastProgressFrame = 100;

    explicit TMemoryDownloadView(QWidget *parent = nullptr);
    ~TMemoryDownloadView() override;

    const model::TCvMemoryDownloadQueueItems &Items() const { return *FItems; }
    TVirtualStringTree &Tree() const { return *VSTMemoryDownload; }
    // The job a row shows; nullptr when it has left the queue.
    model::TCvMemoryDownloadQueueItem *ItemOf(const TVirtualNode &node) const;
    TVirtualNode *NodeOf(int key) const;
    QString CellText(const model::TCvMemoryDownloadQueueItem &item, int column) const;

    // The server time of the last poll; 0: the next fetches everything.
    TDateTime Updated() const { return FUpdated; }
    int ProgressFrameIndex() const { return FProgressFrameIndex; }
    TVCTimer &PollTimer() { return Timer1; }
    TVCTimer &AnimationTimer() { return TimerAnimation; }

    // The view's operations, as its actions and timers run them.
    void LoadItemsFromServer();
    void CleanList();
    void ResyncTreeView();
    void SetActionStates();
    void ForceSite();
    // Priority 0 Normal, 1 High on the selected jobs, their delete flags kept.
    void SetItemsPriority(int priority);
    void DeleteAll();
    void DeleteSelected();
    void HeaderClick(int column);

    TSecureAction *actForceSite;
    TSecureAction *actHighPriority;
    TSecureAction *actStdPriority;
    TSecureAction *actDeleteAll;
    TSecureAction *actDelete;
    QToolButton *bnForceSite;
    QToolButton *bnHighPriority;
    QToolButton *bnStdPriority;
    QToolButton *bnDeleteAll;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildLayout();
    void SetupTree();
    void Timer1Timer();
    void TimerAnimationTimer();
    void SortRows();
    int CompareRows(const TVirtualNode &first, const TVirtualNode &second, int column) const;
    void BeforeCellPaint(QPainter &painter, const TVirtualNode &node, int column, const QRect &cell) const;
    // The selected jobs' rows, in grid order.
    std::vector<model::TCvMemoryDownloadQueueItem *> SelectedItems() const;

    const bool FDebugMode;
    // The rights read at creation; true for a code the table does not hold.
    bool FForceRight = false;
    bool FPriorityRight = false;
    bool FDeleteRight = false;
    bool FDeleteAllRight = false;
    // What SetActionStates asks of the priority and delete actions.
    bool FHighShown = true;
    bool FStdShown = false;
    bool FDeleteEnabled = true;

    TVirtualStringTree *VSTMemoryDownload = nullptr;
    std::unique_ptr<model::TCvMemoryDownloadQueueItems> FItems;
    std::unique_ptr<TVirtualTreeSync> FSync;
    TDateTime FUpdated;
    bool FTreeChanged = false;
    int FSortColumn = 0;
    Qt::SortOrder FSortDirection = Qt::AscendingOrder;
    int FProgressFrameIndex = 0;
    TVCTimer Timer1;
    TVCTimer TimerAnimation;
};

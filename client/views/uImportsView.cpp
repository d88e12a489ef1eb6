/*
 * Shows the import queue above the log of past imports and lets the operator start, refresh and
 * delete. Both trees store only an integer key in each node. The queue looks its job up in the
 * client import manager whenever a cell is drawn or compared, and is rebuilt whole on each message
 * the listener passes on. The history instead reads from FHistoryRows, which ImportHistoryChange
 * updates with the keys the history manager reports. That manager synchronises only between
 * showEvent and hideEvent, apart from the pass that follows a deletion.
 */
#include "client/views/uImportsView.h"

#include "KroShare/uIntegerList.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientImportInfo.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/settings/uNewImport.h"
#include "client/views/uImportHistoryManager.h"
#include "client/views/uVeltoDialogSimpleImport.h"
#include "client/views/uViewControls.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/users/uVeltoAction.h"
#include "platform/uSystemInformation.h"
#include "model/rules/uItemUtils.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string_view>

using namespace kroshare;
using namespace model;

namespace {

const QColor OddRowColour(0xF6, 0xF6, 0xF6);
const QColor ProgressColour(0xB3, 0xFF, 0x66);
const QColor ProgressInnerColour(0xDD, 0xFF, 0xBB);
// Date-time values below this (9 January 1900) were never set.
constexpr double NoTimeBefore = 10.0;

// The name part of a path of either kind of separator: the job's path is
// the operator's, whichever system it came from.
std::string NamePart(std::string_view path)
{
    // Both "C:\in\a.csv" and "/in/a.csv" give "a.csv". A path with no separator is returned whole,
    // and one that ends in a separator gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Percent(double value)
{
    // lround takes halves away from zero, so 12.5 becomes "13%".
    return std::to_string(std::lround(value)) + "%";
}

// Below 0: first goes before second.
template <class T> int Order(const T &first, const T &second)
{
    return first < second ? -1 : (second < first ? 1 : 0);
}

std::string HistoryTime(TDateTime value)
{
    return value.Value < NoTimeBefore ? "?" : TableDateTime(value);
}

} // namespace

// Upload and processing share one percentage scale, each filling half of it. The step counters
// start over for the second half, so the state decides which half they count in.
std::string ImportQueueCellText(const TImportJob &job, TImportQueueColumn column)
{
    const int total = job.GetProgressTotalSteps();
    const int actual = job.GetProgressActualStep();
    switch (column) {
    case TImportQueueColumn::Filename: {
        std::string text = NamePart(job.GetFileName());
        // Three files whose job path ends in "a.csv" show as "a.csv (3 files)".
        if (job.GetFilesCount() > 1)
            text += " (" + std::to_string(job.GetFilesCount()) + " files)";
        return text;
    }
    case TImportQueueColumn::Size:
        if (job.GetState() == ijsNew)
            return "0 KB";
        // Clamped first, because converting a negative float to an unsigned integer is undefined.
        return platform::FormatByteSize(static_cast<std::uint64_t>(std::max(0.0F, job.GetFilesSize())));
    case TImportQueueColumn::Status: return ImportJobStateToString(job.GetState());
    case TImportQueueColumn::Progress:
        switch (job.GetState()) {
        // An upload not yet sized has sent nothing.
        case ijsUploading: return Percent(total > 0 ? 50.0 * actual / total : 0.0);
        case ijsUploaded: return "50%";
        case ijsBackup: return "DB Backup";
        // Covers each state not named above, not just processing. Step 50 of 200 gives 12.5 + 50,
        // shown as "63%"; without a total there is nothing to divide by and a dash is shown.
        default: return total <= 0 ? "-" : Percent(50.0 * actual / total + 50.0);
        }
    }
    return {};
}

// The fraction of the cell that PaintQueueCell fills, on the same two-half scale as the text: step
// 50 of 200 is 0.125 while uploading and 0.625 while processing.
double ImportQueueProgress(const TImportJob &job)
{
    const int total = job.GetProgressTotalSteps();
    const int actual = job.GetProgressActualStep();
    switch (job.GetState()) {
    case ijsUploading: return total > 0 ? 0.5 * actual / total : 0.0;
    case ijsUploaded: return 0.5;
    // Without a total the bar stays at the half that the finished upload earned, although the text
    // shows a dash.
    case ijsProcessing: return total > 0 ? 0.5 * actual / total + 0.5 : 0.5;
    // States with no case here draw no bar, even where ImportQueueCellText gives a percentage.
    default: return 0.0;
    }
}

TImportHistoryRow ImportHistoryRowOf(const TImportHistory &history)
{
    // The values are matched by position, so their order must follow the fields of
    // TImportHistoryRow.
    return {history.GetImportHistoryID(), history.GetBaseFileName(), history.GetRequestTime(),
            history.GetEndTime(),         history.GetReason(),       history.GetState()};
}

std::string ImportHistoryCellText(const TImportHistoryRow &row, TImportHistoryColumn column)
{
    switch (column) {
    case TImportHistoryColumn::Filename: return row.BaseFileName.empty() ? "Unknown" : row.BaseFileName;
    case TImportHistoryColumn::Started: return HistoryTime(row.RequestTime);
    case TImportHistoryColumn::Finished: return HistoryTime(row.EndTime);
    case TImportHistoryColumn::Result:
        // Any state other than complete counts as failed; the reason is appended only when there
        // is one, as in "Failed - disk full".
        if (row.State == ijsComplete)
            return "Success";
        return row.Reason.empty() ? "Failed" : "Failed - " + row.Reason;
    }
    return {};
}

// The order in the body matters: BuildLayout creates the trees that RefreshImports fills and the
// actions that UpdateSecureActions goes through. The change handler is in place before the first
// showing starts the history manager, so the first batch of histories reaches the tree.
TImportsView::TImportsView(QWidget *parent)
    : TBaseVeltoForm(parent), FAdminSwitch(VeltoClientIniConsts().DebugAdmin),
      FImportInfo(std::make_unique<TClientImportInfo>(TClientImportManager::Singleton())),
      FImportHistoryManager(std::make_unique<TImportHistoryManager>())
{
    setObjectName(QStringLiteral("ImportsView"));
    BuildLayout();
    FImportHistoryManager->SetOnImportHistoryChange(
        [this](TImportHistoryManager &, const TIntegerList &added, const TIntegerList &removed) {
            ImportHistoryChange(added, removed);
        });
    for (const char *name : {"MLEVENT_IMPORT_AVAILABLE", "MLEVENT_NO_IMPORT_AVAILABLE",
                             "MLEVENT_IMPORT_UPLOAD_PROGRESS", "MLEVENT_FILEUPLOADPROGRESS",
                             "CLEVENT_IMPORTMGR_PROGRESS"})
        FListener.Messages().Add(name);
    // Neither the message nor its texts are looked at: whichever name arrives, the queue is read
    // again from the import manager.
    FListener.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &, const std::string &) { RefreshDisplayData(); });
    RefreshImports();
    UpdateSecureActions(*this);
}

TImportsView::~TImportsView()
{
    // The lists' callbacks and filter reach into this part of the view,
    // which goes before the widget's children would.
    delete VSTImportHistory;
    delete vtImportStatus;
}

// ---- Layout ----

void TImportsView::BuildLayout()
{
    // Makes an action that carries its right's code and runs a member function through Guarded.
    // The member pointer is captured by value, since the inner lambda is called long after this
    // helper has returned.
    const auto newAction = [this](const char *name, const char *caption, int code, void (TImportsView::*run)()) {
        auto *action = new TSecureAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setText(QString::fromLatin1(caption));
        action->SetActionID(code);
        connect(action, &QAction::triggered, this, [this, run] { Guarded([this, run] { (this->*run)(); }); });
        return action;
    };
    // Both follow their rights, with a queue row selected or not.
    actNewImport = newAction("actNewImport", "New Import", ACTION_IMPORT_NEW, &TImportsView::NewImport);
    actRefresh = newAction("actRefresh", "Refresh", ACTION_IMPORT_REFRESH, &TImportsView::RefreshImports);

    const auto newButton = [this](QAction *action, const char *name) {
        auto *button = new QToolButton(PanelSite);
        button->setObjectName(QString::fromLatin1(name));
        // The button takes its text and enabled state from the action, so a change to the action's
        // right shows on the button without further code.
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedSize(130, 27);
        SiteBar().addWidget(button);
        return button;
    };
    bnNewImport = newButton(actNewImport, "bnNewImport");
    bnRefresh = newButton(actRefresh, "bnRefresh");
    SiteBar().addStretch();

    const auto caption = [this](const char *text) {
        auto *label = new QLabel(QString::fromLatin1(text), pnBaseBody);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setContentsMargins(6, 6, 6, 2);
        Body().addWidget(label);
    };
    caption("Import Queue");
    vtImportStatus = new TVirtualStringTree(pnBaseBody);
    vtImportStatus->setObjectName(QStringLiteral("vtImportStatus"));
    // Stretch 1 here against 2 for the history: of the height to be shared out, the queue gets one
    // third and the log two thirds.
    Body().addWidget(vtImportStatus, 1);
    caption("Import History Log");
    VSTImportHistory = new TVirtualStringTree(pnBaseBody);
    VSTImportHistory->setObjectName(QStringLiteral("VSTImportHistory"));
    Body().addWidget(VSTImportHistory, 2);
    SetupQueueTree();
    SetupHistoryTree();
}

namespace {

void SetupList(TVirtualStringTree &tree, const QStringList &columns, const std::vector<int> &widths)
{
    // The columns must exist before the loop below can give their header sections a width.
    tree.SetColumns(columns);
    tree.setFrameShape(QFrame::NoFrame);
    tree.setRootIsDecorated(false);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Room for one int, the job or history key. QueueKey and HistoryRow read it back as int, so
    // the size and the type have to change together.
    tree.SetNodeDataSize(sizeof(int));
    QHeaderView &header = *tree.header();
    header.setFixedHeight(20);
    header.setSortIndicatorShown(true);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        header.resizeSection(column, widths[static_cast<std::size_t>(column)]);
    // The first column is the default choice; SetupHistoryTree replaces it with the result column.
    tree.SetAutoSizeIndex(0);
    tree.SetHeaderClickable(true);
}

} // namespace

void TImportsView::SetupQueueTree()
{
    TVirtualStringTree &tree = *vtImportStatus;
    // Column numbers are cast straight to TImportQueueColumn, so the captions must stay in the
    // order of the enum, with Progress last because the range check below ends there.
    SetupList(tree, {"Filename", "Size", "Status", "Progress"}, {300, 100, 120, 120});
    tree.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) -> QString {
        if (column < 0 || column > static_cast<int>(TImportQueueColumn::Progress))
            return {};
        // The job returned by JobOf is a temporary that lives until the end of this statement,
        // long enough for the text to be built from it.
        return QString::fromStdString(ImportQueueCellText(*JobOf(node), static_cast<TImportQueueColumn>(column)));
    };
    tree.OnCompareNodes = [this](TVirtualStringTree &, TVirtualNode &first, TVirtualNode &second, int column) {
        return CompareQueueRows(first, second, column);
    };
    tree.OnBeforeCellPaint = [this](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int column,
                                    const QRect &cell) { PaintQueueCell(painter, node, column, cell); };
    tree.OnHeaderClick = [this](TVirtualStringTree &, const TVirtualStringTree::THeaderClickInfo &info) {
        if (info.Column >= 0)
            QueueHeaderClick(info.Column);
    };
}

void TImportsView::SetupHistoryTree()
{
    TVirtualStringTree &tree = *VSTImportHistory;
    // As in the queue, the captions follow the enum, here TImportHistoryColumn with Result last.
    SetupList(tree, {"Filename", "Started", "Finished", "Result"}, {300, 150, 150, 300});
    tree.SetAutoSizeIndex(static_cast<int>(TImportHistoryColumn::Result));
    tree.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) -> QString {
        const TImportHistoryRow *row = HistoryRow(node);
        if (!row || column < 0 || column > static_cast<int>(TImportHistoryColumn::Result))
            return {};
        return QString::fromStdString(ImportHistoryCellText(*row, static_cast<TImportHistoryColumn>(column)));
    };
    // Copies the handler assigned just above, so it has to come after it. The hint repeats the
    // full cell text, which helps where a long failure reason is cut off.
    tree.OnGetHint = tree.OnGetText;
    tree.OnCompareNodes = [this](TVirtualStringTree &, TVirtualNode &first, TVirtualNode &second, int column) {
        return CompareHistoryRows(first, second, column);
    };
    tree.OnBeforeCellPaint = [](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int,
                                const QRect &cell) {
        if (node.Index() % 2 == 1)
            painter.fillRect(cell, OddRowColour);
    };
    tree.OnHeaderClick = [this](TVirtualStringTree &, const TVirtualStringTree::THeaderClickInfo &info) {
        if (info.Column >= 0)
            HistoryHeaderClick(info.Column);
    };
    // Lets eventFilter see the Delete key before the tree handles it.
    tree.installEventFilter(this);
}

// ---- The queue ----

int TImportsView::QueueKey(const TVirtualNode &node) const
{
    return vtImportStatus->NodeData<int>(node);
}

// Builds a new job on every call and hands it to the caller. Drawing one progress cell takes two
// calls, one for the text and one for the bar, and each comparison in a sort takes two more.
std::unique_ptr<TImportJob> TImportsView::JobOf(const TVirtualNode &node) const
{
    // A job the manager no longer knows shows as an empty one.
    std::unique_ptr<TImportJob> job = TImportJob::Create();
    job->EndUpdate();
    TClientImportManager::Singleton().GetImportJob(QueueKey(node), *job);
    return job;
}

// Drops all nodes and makes new ones, so no reference to a queue node may be kept across a call.
void TImportsView::RefreshDisplayData()
{
    TImportJobs jobs;
    TClientImportManager::Singleton().GetImportJobs(jobs);
    TVirtualStringTree &tree = *vtImportStatus;
    tree.BeginUpdate();
    tree.Clear();
    for (const TImportJob *job : jobs.Records())
        tree.SetNodeData(*tree.AddChild(nullptr), job->GetImportJobID());
    // Nodes were added in the manager's order; this restores the order last chosen by a header
    // click.
    tree.SortTree(FQueueSortColumn, FQueueSortDirection);
    tree.EndUpdate();
}

void TImportsView::RefreshImports()
{
    // Load comes first, so that the rows are built after it has run.
    FImportInfo->Load();
    RefreshDisplayData();
}

// Negative when the first row goes before the second in ascending order. The file name is compared
// without its folder and without regard to case, the status by its displayed text.
int TImportsView::CompareQueueRows(const TVirtualNode &first, const TVirtualNode &second, int column) const
{
    const std::unique_ptr<TImportJob> a = JobOf(first);
    const std::unique_ptr<TImportJob> b = JobOf(second);
    switch (static_cast<TImportQueueColumn>(column)) {
    case TImportQueueColumn::Filename:
        return QString::compare(QString::fromStdString(NamePart(a->GetFileName())),
                                QString::fromStdString(NamePart(b->GetFileName())), Qt::CaseInsensitive);
    // By the number: as texts 1000 would sort before 200.
    case TImportQueueColumn::Size: return Order(a->GetFilesSize(), b->GetFilesSize());
    case TImportQueueColumn::Status:
        return Order(ImportJobStateToString(a->GetState()), ImportJobStateToString(b->GetState()));
    // Progress has no order, which matches QueueHeaderClick ignoring that column.
    case TImportQueueColumn::Progress: break;
    }
    return 0;
}

void TImportsView::QueueHeaderClick(int column)
{
    if (column == static_cast<int>(TImportQueueColumn::Progress))
        return;
    // Remembered so that RefreshDisplayData can sort the rebuilt rows in the same way.
    FQueueSortColumn = column;
    FQueueSortDirection = FQueueClickDirection;
    vtImportStatus->SetSortColumn(column, FQueueSortDirection);
    vtImportStatus->SortTree(column, FQueueSortDirection);
    // One direction is shared by the columns and flips after each sort. If Filename has just been
    // sorted ascending, a click on Size next sorts descending. The ignored progress column returns
    // earlier and does not flip it.
    FQueueClickDirection = FQueueClickDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void TImportsView::PaintQueueCell(QPainter &painter, const TVirtualNode &node, int column, const QRect &cell) const
{
    // The stripe is painted first, so that the bar lies on top of it.
    if (node.Index() % 2 == 1)
        painter.fillRect(cell, OddRowColour);
    if (column != static_cast<int>(TImportQueueColumn::Progress))
        return;
    // Clamped because a step count beyond the total would otherwise draw the bar past its cell.
    const double fraction = std::clamp(ImportQueueProgress(*JobOf(node)), 0.0, 1.0);
    // In a cell 120 wide starting at 0, a fraction of 0.5 gives right = 60 and a bar from 1 to 60.
    // A fraction of 0 puts right before the bar's first pixel, so the width is 0 and the check
    // below returns.
    const int right = cell.left() + static_cast<int>(std::lround(cell.width() * fraction));
    const QRect bar(QPoint(cell.left() + 1, cell.top() + 1), QPoint(right, cell.bottom() - 1));
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    painter.fillRect(bar, ProgressColour);
    // Inset by one pixel on each side, which leaves the darker colour as a border.
    painter.fillRect(bar.adjusted(1, 1, -1, -1), ProgressInnerColour);
}

// ---- The history ----

const TImportHistoryRow *TImportsView::HistoryRow(const TVirtualNode &node) const
{
    // Null means the node's key has no row. The pointer leads into FHistoryRows, so it must not be
    // kept across a change to that map.
    const auto found = FHistoryRows.find(VSTImportHistory->NodeData<int>(node));
    return found == FHistoryRows.end() ? nullptr : &found->second;
}

// Applies one pass of the history manager to the map and the tree. Nodes that stay are left alone,
// unlike in the queue, which is rebuilt.
void TImportsView::ImportHistoryChange(const TIntegerList &added, const TIntegerList &removed)
{
    TVirtualStringTree &tree = *VSTImportHistory;
    tree.BeginUpdate();
    // Rows go first, because the loop below recognises a removed node by its key no longer being
    // in the map.
    for (int i = 0; i < removed.Count(); ++i)
        FHistoryRows.erase(removed.Get(i));
    // From the last row up, since deleting a node moves those after it down by one.
    for (int row = tree.RootNodeCount() - 1; row >= 0; --row) {
        TVirtualNode *node = tree.RootChild(row);
        if (!FHistoryRows.contains(tree.NodeData<int>(*node)))
            tree.DeleteNode(node);
    }
    const TImportHistories &histories = FImportHistoryManager->ImportHistories();
    for (int i = 0; i < added.Count(); ++i)
        if (const TItem *item = histories.GetItemByPrimaryKey(added.Get(i))) {
            const TImportHistoryRow row = ImportHistoryRowOf(*static_cast<const TImportHistory *>(item));
            FHistoryRows[row.Key] = row;
            tree.SetNodeData(*tree.AddChild(nullptr), row.Key);
        }
    tree.EndUpdate();
}

int TImportsView::CompareHistoryRows(const TVirtualNode &first, const TVirtualNode &second, int column) const
{
    const TImportHistoryRow *a = HistoryRow(first);
    const TImportHistoryRow *b = HistoryRow(second);
    // A node without a row compares equal to any other, so the sort does not read through null.
    if (!a || !b)
        return 0;
    switch (static_cast<TImportHistoryColumn>(column)) {
    case TImportHistoryColumn::Filename:
        return QString::compare(QString::fromStdString(a->BaseFileName), QString::fromStdString(b->BaseFileName),
                                Qt::CaseInsensitive);
    // The later first.
    case TImportHistoryColumn::Started: return Order(b->RequestTime.Value, a->RequestTime.Value);
    case TImportHistoryColumn::Finished: return Order(b->EndTime.Value, a->EndTime.Value);
    // Sorted by state, not by the displayed text, so failures in the same state compare equal
    // whatever their reasons.
    case TImportHistoryColumn::Result: return Order(a->State, b->State);
    }
    return 0;
}

void TImportsView::HistoryHeaderClick(int column)
{
    // Every history column can be sorted, so there is no column to skip here. As in the queue, the
    // direction is shared between columns and flips with each click.
    VSTImportHistory->SetSortColumn(column, FHistoryClickDirection);
    VSTImportHistory->SortTree(column, FHistoryClickDirection);
    FHistoryClickDirection =
        FHistoryClickDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void TImportsView::DeleteSelectedHistories()
{
    // The keys are collected before anything is deleted: DeleteImportHistory synchronises at once,
    // and the resulting ImportHistoryChange deletes nodes from the tree this loop walks.
    TIntegerList keys;
    TVirtualStringTree &tree = *VSTImportHistory;
    for (int row = 0; row < tree.RootNodeCount(); ++row)
        if (const TVirtualNode &node = *tree.RootChild(row); tree.Selected(node))
            keys.Add(tree.NodeData<int>(node));
    // With nothing selected, neither the server call nor the extra pass is made.
    if (keys.Count() > 0)
        FImportHistoryManager->DeleteImportHistory(keys);
}

bool TImportsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == VSTImportHistory && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        Guarded([this] { DeleteSelectedHistories(); });
        // The key counts as handled even when no row was selected, so the tree never receives it.
        // Other events go on to the base class.
        return true;
    }
    return TBaseVeltoForm::eventFilter(watched, event);
}

// ---- Actions and showing ----

void TImportsView::NewImport()
{
    // The dialog is modal, so the refresh waits until it closes. It runs whether the dialog was
    // accepted or cancelled.
    ShowNewImportDialog();
    RefreshImports();
}

void TImportsView::ShowNewImportDialog()
{
    if (FAdminSwitch) {
        TfrmNewImport dialog(this);
        dialog.exec();
    } else {
        TVeltoDialogSimpleImport dialog(this);
        dialog.exec();
    }
}

void TImportsView::showEvent(QShowEvent *event)
{
    TBaseVeltoForm::showEvent(event);
    // Start makes a pass at once, so the log catches up each time the view appears and not only at
    // the next timer tick.
    Guarded([this] { FImportHistoryManager->Start(); });
}

void TImportsView::hideEvent(QHideEvent *event)
{
    // Stops the timer while nobody can see the log. The rows already loaded stay, and the next
    // showing only applies the differences.
    FImportHistoryManager->Stop();
    TBaseVeltoForm::hideEvent(event);
}

/*
 * Keeps a local copy of the server's memory-download queue and shows it as a sortable grid with
 * actions on the jobs. Each poll merges the jobs the server returns into FItems, drops those in
 * the bin state, lets FSync bring the tree's rows in line, sorts them if FTreeChanged was raised
 * and then derives the action states from the focused row. Showing the view starts the poll timer
 * and prunes jobs the server no longer lists; hiding it stops the timer. Actions send their
 * request to the server, and the rows follow what the server reports back rather than a local
 * edit.
 */
#include "client/views/uMemoryDownloadView.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uVeltoConstants.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVeltoConsts.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/foundation/uVirtualTreeSync.h"
#include "client/views/uMemorySelectDialog.h"
#include "client/views/uViewControls.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/users/uVeltoAction.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uDeviceInputUtils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// The one download type whose date the grid shows; the other types get a dash.
constexpr int DischargeDownload = 1;
// A job in this state gets a progress bar and cannot be deleted while its row has the focus.
constexpr int ActiveState = 1;
// A job that comes back from a poll in this state is dropped from the local list.
constexpr int BinState = 2;
// Stands in a job's string index when the job covers the whole system instead of one string.
constexpr int AllStrings = -2;
constexpr int AnimationInterval = 100;
constexpr int AnimationBlockWidth = 20;
// A poll asks for this much before the server time of the last one.
constexpr double PollOverlapSeconds = 15;

const QColor OddRowColour(0xF6, 0xF6, 0xF6);
const QColor ProgressColour(0xB3, 0xFF, 0x66);
const QColor ProgressInnerColour(0xDD, 0xFF, 0xBB);

// Whether the level grants the action. A code the table does not hold is
// left to the view, as every guarded action leaves it: the shared account's
// table is empty, and a new database gives no level a setting of "Delete
// All", which would otherwise stay out of reach of every operator.
bool Granted(int code)
{
    const std::optional<TSecureActionSettings> state = SecureActionMgr().GetState(code);
    return !state || state->Enabled;
}

// The application-start cursor for the scope's life.
class TAppStartCursor {
public:
    // Qt keeps override cursors on a stack, so nested scopes each undo their own push, and the
    // destructor restores the cursor even when a server call throws. A copied object would pop the
    // stack twice, hence no copying.
    TAppStartCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~TAppStartCursor() { QApplication::restoreOverrideCursor(); }
    TAppStartCursor(const TAppStartCursor &) = delete;
    TAppStartCursor &operator=(const TAppStartCursor &) = delete;
};

// Gives the caller a separate object to own. The lists sent to the server take ownership of what
// is inserted, so handing them the job itself would take it away from FItems.
std::unique_ptr<TCvMemoryDownloadQueueItem> CopyOf(const TCvMemoryDownloadQueueItem &item)
{
    std::unique_ptr<TCvMemoryDownloadQueueItem> copy = TCvMemoryDownloadQueueItem::Create();
    copy->Assign(item);
    copy->EndUpdate();
    return copy;
}

// A progress fill: the colour with the inner colour one pixel inside.
void FillProgress(QPainter &painter, const QRect &bar)
{
    // A bar for 0 percent arrives here with width 0 and leaves no mark.
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    painter.fillRect(bar, ProgressColour);
    painter.fillRect(bar.adjusted(1, 1, -1, -1), ProgressInnerColour);
}

} // namespace

// Works from the job and the two name callbacks alone, without touching the controller manager;
// CellText supplies the callbacks. A callback left empty yields an empty cell instead of a call
// that throws.
std::string MemoryDownloadCellText(const TCvMemoryDownloadQueueItem &item, TMemoryDownloadColumn column,
                                   bool debugMode, const TMemoryDownloadNames &names)
{
    switch (column) {
    // The stored priority carries more than the level, so it is decoded before it is turned into
    // words.
    case TMemoryDownloadColumn::Priority: return MemoryDwnldPriorityAsString(DecodePriority(item.GetPriority()));
    case TMemoryDownloadColumn::System: return names.SiteName ? names.SiteName(item.GetR3300ID()) : std::string();
    case TMemoryDownloadColumn::String:
        // Tested before the name lookup, because -2 is no string number that could be looked up.
        if (item.GetMonoblockStringIndex() == AllStrings)
            return "All";
        return names.StringName ? names.StringName(item.GetR3300ID(), item.GetMonoblockStringIndex()) : std::string();
    case TMemoryDownloadColumn::Date:
        // Both conditions must hold: a discharge job whose timestamp is unset or not later than 1
        // January 1990 also shows the dash.
        if (item.GetDownloadType() == DischargeDownload && item.GetDownloadTimestamp() > EncodeDate(1990, 1, 1))
            return DisplayDateTime(item.GetDownloadTimestamp());
        return "-";
    case TMemoryDownloadColumn::State: {
        std::string text = MemoryDwnldQueueItemState(item.GetDownloadState());
        if (debugMode)
            text += "(" + DisplayDateTime(item.GetLastExaminationTime()) + ")";
        return text;
    }
    case TMemoryDownloadColumn::Type: {
        std::string text = MemoryDownloadModeAsString(item.GetDownloadType());
        if (debugMode)
            text += "(" + std::to_string(item.GetCvMemoryDownloadQueueItemID()) + ")";
        return text;
    }
    case TMemoryDownloadColumn::Progress: {
        // A value from 0 to 100 is a percentage, so 37 gives "37%"; -1 or 101 gives "...".
        // BeforeCellPaint uses the same range to choose between a fixed bar and the moving block,
        // so the two must change together.
        const int progress = item.GetProgressState();
        return progress < 0 || progress > 100 ? "..." : std::to_string(progress) + "%";
    }
    }
    return {};
}

// The jobs passed in stay untouched. The grid therefore keeps the old priority until the server
// has accepted the change and returned the jobs.
void CollectPriorityCopies(const std::vector<const TCvMemoryDownloadQueueItem *> &jobs, int priority,
                           TCvMemoryDownloadQueueItems &copies)
{
    for (const TCvMemoryDownloadQueueItem *job : jobs) {
        std::unique_ptr<TCvMemoryDownloadQueueItem> copy = CopyOf(*job);
        // The old stored value goes in along with the new level, because the delete flag is held
        // in it; setting the bare level would lose that flag.
        copy->SetPriority(ModifyPriority(job->GetPriority(), priority));
        copies.InsertItem(std::move(copy));
    }
}

// The order matters. The rights are read before the actions that use them are updated, BuildLayout
// creates the tree that FSync is bound to, and the row callbacks reach their jobs through FSync.
TMemoryDownloadView::TMemoryDownloadView(QWidget *parent)
    : TBaseVeltoForm(parent), FDebugMode(DebugSwitchGiven()),
      FItems(std::make_unique<TCvMemoryDownloadQueueItems>())
{
    setObjectName(QStringLiteral("MemoryDownloadView"));
    // LoadItemsFromServer looks up every returned job by its primary key.
    FItems->SetKeepPrimaryIndex(true);
    FForceRight = Granted(ACTION_MEMORY_DOWNLOAD_FORCE);
    FPriorityRight = Granted(ACTION_MEMORY_DOWNLOAD_PRIORITY);
    FDeleteRight = Granted(ACTION_MEMORY_DOWNLOAD_DELETE);
    FDeleteAllRight = Granted(ACTION_MEMORY_DOWNLOAD_DELETEALL);
    BuildLayout();
    FSync = std::make_unique<TVirtualTreeSync>(*VSTMemoryDownload, *FItems);

    // Polling stays off until showEvent turns it on, so a view that is created but not shown makes
    // no server calls.
    Timer1.SetEnabled(false);
    // Clamped before the cast, since a negative setting such as -1 would become 4294967295 as an
    // unsigned interval.
    Timer1.SetInterval(static_cast<std::uint32_t>(std::max(0, VeltoClientIniConsts().DownloadStatusRate)));
    Timer1.SetOnTimer([this](TVCTimer &) { Timer1Timer(); });
    TimerAnimation.SetInterval(AnimationInterval);
    TimerAnimation.SetOnTimer([this](TVCTimer &) { TimerAnimationTimer(); });
    // Applies the rights for the first time; all the update handlers are installed by now.
    UpdateSecureActions(*this);
}

TMemoryDownloadView::~TMemoryDownloadView()
{
    // The tick handler captures this, so polling ends before any member is destroyed.
    Timer1.SetEnabled(false);
}

// ---- Layout ----

void TMemoryDownloadView::BuildLayout()
{
    // Builds one action whose trigger runs the given operation inside Guarded. The operation
    // receives the view as an argument, so the small lambdas below need no captures.
    const auto newAction = [this](const char *name, const char *caption, int code, auto run) {
        auto *action = new TSecureAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setText(QString::fromLatin1(caption));
        action->SetActionID(code);
        connect(action, &QAction::triggered, this, [this, run] { Guarded([this, run] { run(*this); }); });
        return action;
    };
    actForceSite = newAction("actForceSite", "Select System", ACTION_MEMORY_DOWNLOAD_FORCE,
                             [](TMemoryDownloadView &view) { view.ForceSite(); });
    actHighPriority = newAction("actHighPriority", "Set High", ACTION_MEMORY_DOWNLOAD_PRIORITY,
                                [](TMemoryDownloadView &view) { view.SetItemsPriority(1); });
    actStdPriority = newAction("actStdPriority", "Set Normal", ACTION_MEMORY_DOWNLOAD_PRIORITY,
                               [](TMemoryDownloadView &view) { view.SetItemsPriority(0); });
    actDeleteAll = newAction("actDeleteAll", "Delete All (Idle)", ACTION_MEMORY_DOWNLOAD_DELETEALL,
                             [](TMemoryDownloadView &view) { view.DeleteAll(); });
    actDelete = newAction("actDelete", "Delete", ACTION_MEMORY_DOWNLOAD_DELETE,
                          [](TMemoryDownloadView &view) { view.DeleteSelected(); });
    // Matches the initial FStdShown. It has to happen before the buttons are made, because each
    // button takes its first visibility from its action.
    actStdPriority->setVisible(false);

    // These handlers run whenever UpdateSecureActions is called and report what the view wants at
    // that moment. They read the members afresh, so changing a flag has no effect on screen until
    // that call is made.
    actForceSite->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = true;
        requested.Enabled = FForceRight;
    });
    // Visibility follows the focused job's priority, while the right decides only whether the
    // action can be used. Without the right the operator still sees it, greyed.
    actHighPriority->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = FHighShown;
        requested.Enabled = FPriorityRight;
    });
    actStdPriority->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = FStdShown;
        requested.Enabled = FPriorityRight;
    });
    actDeleteAll->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = true;
        requested.Enabled = FDeleteAllRight;
    });
    // Needs both the right and a focused job that is not active.
    actDelete->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = true;
        requested.Enabled = FDeleteEnabled && FDeleteRight;
    });

    // Couples a button to its action for text, enabled state and clicks; visibility needs the
    // extra connection below.
    const auto newButton = [this](QAction *action, const char *name) {
        auto *button = new QToolButton(PanelSite);
        button->setObjectName(QString::fromLatin1(name));
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedSize(130, 27);
        // A tool button shows its action's state but not whether it is hidden.
        button->setVisible(action->isVisible());
        connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
        SiteBar().addWidget(button);
        return button;
    };
    bnForceSite = newButton(actForceSite, "bnForceSite");
    bnHighPriority = newButton(actHighPriority, "bnHighPriority");
    bnStdPriority = newButton(actStdPriority, "bnStdPriority");
    bnDeleteAll = newButton(actDeleteAll, "bnDeleteAll");
    SiteBar().addStretch();

    VSTMemoryDownload = new TVirtualStringTree(pnBaseBody);
    VSTMemoryDownload->setObjectName(QStringLiteral("VSTMemoryDownload"));
    Body().addWidget(VSTMemoryDownload, 1);
    SetupTree();
}

void TMemoryDownloadView::SetupTree()
{
    TVirtualStringTree &tree = *VSTMemoryDownload;
    // The captions stand in the order of TMemoryDownloadColumn, because a column index is cast
    // straight to that enum when a cell is drawn or compared. A new column means changing the
    // enum, these captions, the widths and the loop bound of 7 together.
    tree.SetColumns({"Priority", "System", "String", "Date", "State", "Type", "Progress"});
    tree.setFrameShape(QFrame::NoFrame);
    tree.setRootIsDecorated(false);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QHeaderView &header = *tree.header();
    header.setFixedHeight(20);
    header.setSortIndicatorShown(true);
    const int widths[] = {80, 200, 160, 140, 100, 100, 100};
    for (int column = 0; column < 7; ++column)
        header.resizeSection(column, widths[column]);
    tree.SetAutoSizeIndex(static_cast<int>(TMemoryDownloadColumn::System));
    tree.SetHeaderClickable(true);
    // A row whose job has gone gives an empty cell.
    tree.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) -> QString {
        const TCvMemoryDownloadQueueItem *item = ItemOf(node);
        return item ? CellText(*item, column) : QString();
    };
    // The hint repeats the cell's text, which helps where a column is too narrow for it. This
    // copies the handler, so a later change to OnGetText would not reach the hints.
    tree.OnGetHint = tree.OnGetText;
    tree.OnCompareNodes = [this](TVirtualStringTree &, TVirtualNode &first, TVirtualNode &second, int column) {
        return CompareRows(first, second, column);
    };
    tree.OnBeforeCellPaint = [this](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int column,
                                    const QRect &cell) { BeforeCellPaint(painter, node, column, cell); };
    // A click beside the columns reports a negative index, which must not become the sort column.
    tree.OnHeaderClick = [this](TVirtualStringTree &, const TVirtualStringTree::THeaderClickInfo &info) {
        if (info.Column >= 0)
            HeaderClick(info.Column);
    };
    // Follows the focused row, not the selection: extending a selection without moving the focus
    // leaves the actions as they are.
    connect(tree.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SetActionStates(); });
}

// ---- Rows ----

TCvMemoryDownloadQueueItem *TMemoryDownloadView::ItemOf(const TVirtualNode &node) const
{
    // The unchecked cast relies on FSync being bound to FItems, which holds nothing but download
    // jobs.
    return static_cast<TCvMemoryDownloadQueueItem *>(FSync->GetTreeItem(node));
}

TVirtualNode *TMemoryDownloadView::NodeOf(int key) const
{
    return FSync->GetNodeByItemId(key);
}

QString TMemoryDownloadView::CellText(const TCvMemoryDownloadQueueItem &item, int column) const
{
    // Keeps the cast to the enum below within its values; -1 or 7 gives an empty string.
    if (column < 0 || column > static_cast<int>(TMemoryDownloadColumn::Progress))
        return {};
    TCvR3300GuiMgr &controllers = TCvR3300GuiMgr::Singleton();
    // The callbacks hold a reference to the controller manager and live just for this call.
    const TMemoryDownloadNames names{
        [&controllers](int id) { return controllers.GetSiteName(id); },
        [&controllers](int id, int string) { return controllers.GetStringName(id, string); }};
    return QString::fromStdString(
        MemoryDownloadCellText(item, static_cast<TMemoryDownloadColumn>(column), FDebugMode, names));
}

// The pointers still belong to FItems. They go stale once a poll or CleanList deletes jobs, so
// callers copy what they need before calling the server and do not keep the vector.
std::vector<TCvMemoryDownloadQueueItem *> TMemoryDownloadView::SelectedItems() const
{
    std::vector<TCvMemoryDownloadQueueItem *> selected;
    for (int row = 0; row < VSTMemoryDownload->RootNodeCount(); ++row) {
        const TVirtualNode &node = *VSTMemoryDownload->RootChild(row);
        if (VSTMemoryDownload->Selected(node))
            if (TCvMemoryDownloadQueueItem *item = ItemOf(node))
                selected.push_back(item);
    }
    return selected;
}

void TMemoryDownloadView::BeforeCellPaint(QPainter &painter, const TVirtualNode &node, int column,
                                          const QRect &cell) const
{
    // Rows count from 0, so the second, fourth and so on are shaded.
    if (node.Index() % 2 == 1)
        painter.fillRect(cell, OddRowColour);
    if (column != static_cast<int>(TMemoryDownloadColumn::Progress))
        return;
    const TCvMemoryDownloadQueueItem *item = ItemOf(node);
    if (!item)
        return;
    // White also covers the row shading painted above, so the Progress cell of a job that is not
    // running looks the same on every row.
    if (item->GetDownloadState() != ActiveState) {
        painter.fillRect(cell, Qt::white);
        return;
    }
    const int progress = item->GetProgressState();
    if (progress >= 0 && progress <= 100) {
        // In a cell 100 pixels wide starting at 200, 37 percent gives a right edge of 237 and a
        // bar from 201 to 237, which is 37 pixels. At 0 percent the right edge is 200, left of the
        // bar's start at 201, so the width is 0 and FillProgress draws nothing.
        const int right = cell.left() + static_cast<int>(std::lround(cell.width() * progress / 100.0));
        FillProgress(painter, QRect(QPoint(cell.left() + 1, cell.top() + 1), QPoint(right, cell.bottom() - 1)));
        return;
    }
    const int right = cell.left() + FProgressFrameIndex * 100 / std::max(1, cell.width());
    FillProgress(painter,
                 QRect(QPoint(right - AnimationBlockWidth, cell.top() + 1), QPoint(right, cell.bottom() - 1)));
}

// Returns a negative, zero or positive number as the first row belongs before, level with or after
// the second.
int TMemoryDownloadView::CompareRows(const TVirtualNode &first, const TVirtualNode &second, int column) const
{
    const TCvMemoryDownloadQueueItem *a = ItemOf(first);
    const TCvMemoryDownloadQueueItem *b = ItemOf(second);
    // A row without a job counts as equal to any other, so nothing is read through a null pointer.
    if (!a || !b)
        return 0;
    // Needs just the less-than operator, so one helper serves numbers, dates and texts: order(3,
    // 5) is -1 and order(5, 3) is 1.
    const auto order = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    TCvR3300GuiMgr &controllers = TCvR3300GuiMgr::Singleton();
    switch (static_cast<TMemoryDownloadColumn>(column)) {
    // Compares the stored value, not the decoded level that the cell shows.
    case TMemoryDownloadColumn::Priority: return order(a->GetPriority(), b->GetPriority());
    case TMemoryDownloadColumn::System:
        return QString::compare(QString::fromStdString(controllers.GetSiteName(a->GetR3300ID())),
                                QString::fromStdString(controllers.GetSiteName(b->GetR3300ID())),
                                Qt::CaseInsensitive);
    // Goes by number, not by the name shown, so string 2 comes before string 10 and jobs for all
    // strings, at -2, come before both.
    case TMemoryDownloadColumn::String: return order(a->GetMonoblockStringIndex(), b->GetMonoblockStringIndex());
    // Later first.
    case TMemoryDownloadColumn::Date: return order(b->GetDownloadTimestamp(), a->GetDownloadTimestamp());
    // State and type sort by the words shown, not by their codes, and without the additions of
    // debug mode.
    case TMemoryDownloadColumn::State:
        return order(MemoryDwnldQueueItemState(a->GetDownloadState()),
                     MemoryDwnldQueueItemState(b->GetDownloadState()));
    case TMemoryDownloadColumn::Type:
        return order(MemoryDownloadModeAsString(a->GetDownloadType()),
                     MemoryDownloadModeAsString(b->GetDownloadType()));
    // Raw values are compared, so jobs shown as "..." fall into two groups: those below 0 come
    // before 0 percent, those above 100 after 100 percent.
    case TMemoryDownloadColumn::Progress: return order(a->GetProgressState(), b->GetProgressState());
    }
    return 0;
}

void TMemoryDownloadView::SortRows()
{
    // Sets the column and direction the header shows to the same pair the rows are sorted by.
    VSTMemoryDownload->SetSortColumn(FSortColumn, FSortDirection);
    VSTMemoryDownload->SortTree(FSortColumn, FSortDirection);
}

void TMemoryDownloadView::HeaderClick(int column)
{
    // The direction flips on every click, even on a different column. From the initial ascending
    // order, a first click on System sorts it descending and a following click on Date sorts that
    // ascending.
    FSortDirection = FSortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    FSortColumn = column;
    SortRows();
}

// ---- The queue ----

void TMemoryDownloadView::LoadItemsFromServer()
{
    const TAppStartCursor cursor;
    // The overlap catches jobs changed around the moment of the last poll. A job fetched twice
    // does no harm, since the merge goes by key. From the reset value of 0 this lands 15 seconds
    // before zero, which still asks for the whole queue.
    FUpdated = TDateTime(FUpdated.Value - PollOverlapSeconds * OneSecond);
    TCvMemoryDownloadQueueItems changed;
    ServerCalls().GetMemoryDownloadManagerItems(FUpdated, changed);
    const TListUpdate update(*FItems);
    while (!changed.IsEmpty()) {
        // Takes the first job out of the list together with its ownership, so the loop ends once
        // the list is empty.
        std::unique_ptr<TItem> returned = changed.Extract(changed.GetItem(0));
        // A known job is overwritten in place, so the object a row refers to stays the same and
        // the returned one is freed at the end of the pass. An unknown job moves into FItems.
        if (TItem *held = FItems->GetItemByPrimaryKey(returned->GetPrimaryKey()))
            held->Assign(*returned);
        else
            FItems->InsertItem(std::move(returned));
        FTreeChanged = true;
    }
    // Runs after the merge, because a job's bin state becomes known through it. Counting down
    // keeps the remaining indices valid when a deletion shifts the later jobs.
    for (int i = FItems->Count() - 1; i >= 0; --i)
        if (static_cast<const TCvMemoryDownloadQueueItem *>(FItems->GetItem(i))->GetDownloadState() == BinState) {
            FItems->Delete(i);
            FTreeChanged = true;
        }
}

// Removes jobs whose keys the server no longer has; it adds none, as new jobs arrive with the next
// poll. It is needed on showing because a job that vanished while the view was hidden may not
// appear in any later poll result.
void TMemoryDownloadView::CleanList()
{
    TIntegerList keys;
    ServerCalls().GetMemoryDownloadKeys(keys);
    std::set<int> queued;
    // A set makes each membership test below cheap and ignores repeated keys.
    for (int i = 0; i < keys.Count(); ++i)
        queued.insert(keys.Get(i));
    const TListUpdate update(*FItems);
    for (int i = FItems->Count() - 1; i >= 0; --i)
        if (!queued.contains(FItems->GetItem(i)->GetPrimaryKey())) {
            FItems->Delete(i);
            FTreeChanged = true;
        }
}

void TMemoryDownloadView::ResyncTreeView()
{
    // Rows are synchronised first and sorted second, so that new rows take part in the sort; the
    // update bracket holds both steps together.
    VSTMemoryDownload->BeginUpdate();
    FSync->Sync();
    // Callers clear the flag before they load. Skipping the sort leaves the row order alone when a
    // poll brought nothing new.
    if (FTreeChanged)
        SortRows();
    VSTMemoryDownload->EndUpdate();
    // Sent on each call, even when the number is unchanged, and counts the jobs in all states that
    // remain in FItems.
    TCVLocalMessage::SendMessage("CLEVENT_COUNT_DOWNLOADS", std::to_string(FItems->Count()));
}

void TMemoryDownloadView::SetActionStates()
{
    TVirtualNode *focused = VSTMemoryDownload->FocusedNode();
    const TCvMemoryDownloadQueueItem *item = focused ? ItemOf(*focused) : nullptr;
    // Without a focused job the actions keep their last state.
    if (!item)
        return;
    // Offers the change that makes sense for the focused job: level 0 can go High, level 1 can go
    // back to Normal, and levels 2 and 3 offer neither. An unknown level leaves both flags as they
    // were.
    switch (DecodePriority(item->GetPriority())) {
    case 0:
        FHighShown = true;
        FStdShown = false;
        break;
    case 1:
        FHighShown = false;
        FStdShown = true;
        break;
    case 2:
    case 3:
        FHighShown = false;
        FStdShown = false;
        break;
    default: break;
    }
    // Looks at the focused job alone, although deleting works on the whole selection.
    FDeleteEnabled = item->GetDownloadState() != ActiveState;
    UpdateSecureActions(*this);
}

// ---- Actions ----

void TMemoryDownloadView::ForceSite()
{
    TMemorySelectDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog stores its choices as it closes, so they can be read here after exec has
    // returned.
    ServerCalls().ForceSiteMemoryCheck(dialog.R3300ID(), dialog.MBString(), dialog.MemoryTypes(),
                                       dialog.DeleteMemoriesAfterDownload());
    // The next poll then fetches the whole queue, including the jobs this request created. If the
    // call throws, the last poll time stays.
    FUpdated = TDateTime();
}

void TMemoryDownloadView::SetItemsPriority(int priority)
{
    const std::vector<TCvMemoryDownloadQueueItem *> selected = SelectedItems();
    TCvMemoryDownloadQueueItems copies;
    // Built from iterators because a vector of plain pointers does not convert to a vector of
    // const pointers.
    CollectPriorityCopies({selected.begin(), selected.end()}, priority, copies);
    if (!copies.IsEmpty()) {
        ServerCalls().UpdateDownloadQueueItems(copies);
        // May delete jobs that the selected pointers refer to, so they must not be used from here
        // on. Loading at once shows the new priority without waiting for the next tick.
        LoadItemsFromServer();
        // The list announces nothing in the client: the grid follows here.
        ResyncTreeView();
        SetActionStates();
    }
    VSTMemoryDownload->viewport()->update();
}

void TMemoryDownloadView::DeleteAll()
{
    if (FItems->IsEmpty())
        return;
    // The rows stay for now. They go when a poll returns the jobs in the bin state or CleanList
    // finds their keys missing.
    ServerCalls().DeleteDownloadQueueItems(*FItems);
}

// Sends copies of the selected jobs, so FItems is unchanged, and with nothing selected no call is
// made.
void TMemoryDownloadView::DeleteSelected()
{
    TCvMemoryDownloadQueueItems selected;
    for (const TCvMemoryDownloadQueueItem *item : SelectedItems())
        selected.InsertItem(CopyOf(*item));
    if (!selected.IsEmpty())
        ServerCalls().DeleteDownloadQueueItems(selected);
}

// ---- Timers and showing ----

void TMemoryDownloadView::Timer1Timer()
{
    if (!isVisible())
        return;
    // Cleared before loading, so that the flag tells whether this poll changed anything.
    FTreeChanged = false;
    // A failed call leaves the timer off until the view is shown again.
    Timer1.SetEnabled(false);
    LoadItemsFromServer();
    ResyncTreeView();
    SetActionStates();
    VSTMemoryDownload->viewport()->update();
    // Polls cannot overlap, even when a server call takes longer than the interval, because the
    // timer is off until the work is done.
    Timer1.SetEnabled(true);
}

void TMemoryDownloadView::TimerAnimationTimer()
{
    // Counts from 0 to LastProgressFrame and starts over, which makes 101 steps. It asks for no
    // repaint; the painter reads the index whenever a cell is drawn.
    FProgressFrameIndex = FProgressFrameIndex >= LastProgressFrame ? 0 : FProgressFrameIndex + 1;
}

void TMemoryDownloadView::showEvent(QShowEvent *event)
{
    TBaseVeltoForm::showEvent(event);
    // Started before the guarded block, so polling is on even if the calls in the block fail.
    Timer1.SetEnabled(true);
    FTreeChanged = false;
    Guarded([this] {
        // The first poll comes with the first tick, so until then the grid holds the jobs known
        // from the last showing, less those that have gone.
        CleanList();
        ResyncTreeView();
        SetActionStates();
    });
}

void TMemoryDownloadView::hideEvent(QHideEvent *event)
{
    Timer1.SetEnabled(false);
    FUpdated = TDateTime();
    TBaseVeltoForm::hideEvent(event);
}

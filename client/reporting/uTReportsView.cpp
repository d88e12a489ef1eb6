/*
 * Shows a tree of report entries and turns bus messages, button presses and header clicks into
 * work on the report manager and the local list. FReportInfo holds the entries, FSync maps them to
 * tree rows by key, and SyncRows brings the rows up to date and sorts them again. An announcement
 * goes through ReportStatusChange, which warns about failed reports and then downloads those that
 * are due. Items of the manager are read under its lock, and what is needed is copied out so that
 * dialogs and downloads run after it is released. FSelectedReport holds a key instead of a
 * pointer, so the entry is looked up anew on each use.
 */
#include "client/reporting/uTReportsView.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientReportInfo.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uServerFileNames.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/foundation/uVirtualTreeSync.h"
#include "client/reporting/uNewReport.h"
#include "client/reporting/uReportGlyphs.h"
#include "model/jobs/uReportItem.h"
#include "model/users/uVeltoAction.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uItemUtils.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace fs = std::filesystem;
using platform::TMsgDlgButtons;
using platform::TMsgDlgType;
using platform::TModalResult;

namespace {

constexpr int ColumnType = 0;
constexpr int ColumnFilename = 1;
constexpr int ColumnDate = 2;
constexpr int ColumnStatus = 3;
constexpr int ColumnFile = 4;

// Whether the level allows the action; one the table holds no setting of
// is left to the view's own condition.
bool Allowed(int code)
{
    const std::optional<TSecureActionSettings> state = SecureActionMgr().GetState(code);
    return !state || state->Enabled;
}

// ClientDialogs() may return nothing, in which case the message is dropped without an error.
void Show(const std::string &text, TMsgDlgType type)
{
    if (const auto dialogs = ClientDialogs())
        dialogs->MessageDlg(text, type, TMsgDlgButtons::Ok);
}

// The report's local file, empty when the server's name cannot be one.
fs::path LocalFile(const std::string &directory, const std::string &serverName)
{
    // A name that cannot be turned into a local one throws, and the empty path stands for that.
    // ViewReport stops on an empty path, while DownloadAnnounced finds no file there and so counts
    // a viewed report as a lost download.
    try {
        return fs::path(directory) / LocalNameOfServerFile(serverName, TServerFileName::FileNamePart);
    } catch (const std::exception &) {
        return {};
    }
}

// The manager's items held under its lock while the object lives.
class TLockedReports {
public:
    // The constructor locks and the destructor unlocks, so an early exit or an exception also
    // releases the manager. Copying is ruled out because a copy would unlock a second time.
    // Pointers obtained through Items() are for use within the guard's scope.
    explicit TLockedReports(TClientReportManager &manager) : FManager(manager) { FManager.Lock(); }
    ~TLockedReports() { FManager.Unlock(); }
    TLockedReports(const TLockedReports &) = delete;
    TLockedReports &operator=(const TLockedReports &) = delete;
    TReportItems &Items() const { return FManager.Reports(); }

private:
    TClientReportManager &FManager;
};

} // namespace

// The order of construction matters: the tree must exist before FSync is built on it, and
// FReportInfo before FSync, which works on its items. The announcement handler and Refresh use
// both, so they run after that.
TTReportsView::TTReportsView(QWidget *parent, bool debug) : TBaseVeltoForm(parent), FDebug(debug)
{
    for (int type = 0; type < int(FTypeImages.size()); ++type)
        FTypeImages[type] = ReportTypeGlyph(type, 32);
    FFileImages = {ReportFileGlyph(false), ReportFileGlyph(true)};
    BuildLayout();
    FListener.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &name, const std::string &) { ReportStatusChange(name); });
    for (const char *name : {"CLEVENT_REPORTMGR_UPDATE", "MLEVENT_REPORT_AVAILABLE", "MLEVENT_NO_REPORTS_AVAILABLE"})
        FListener.Messages().Add(name);
    FReportInfo = std::make_unique<TClientReportInfo>(TClientReportManager::Singleton(), ReportsFolder());
    FSync = std::make_unique<TVirtualTreeSync>(*vstReports, FReportInfo->Items());
    // Each node needs room for the whole TRowData. The key sits in the first four bytes, which is
    // why other methods can read the same data as a plain std::int32_t.
    vstReports->SetNodeDataSize(sizeof(TRowData));
    // Runs the announcement handler once by hand, so reports that failed or were generated before
    // this view was listening are dealt with at once.
    ReportStatusChange("MLEVENT_REPORT_AVAILABLE");
    SetDefaultButtonStates();
    Refresh();
    FSortColumnIndex = ColumnDate;
    FSortColumnDirection = Qt::DescendingOrder;
    SyncRows();
    // Fetched once for the life of the view; NewReport hands this list to each wizard.
    ServerCalls().GetReportTypes(FReportTypes);
    SetButtonStates();
}

// Defined here because the header merely forward-declares the types held by the unique_ptr
// members, and deleting them needs the complete types.
TTReportsView::~TTReportsView() = default;

void TTReportsView::BuildLayout()
{
    // The action is taken by reference to the member pointer, so this call is what sets actNew and
    // its siblings. The button takes its caption and enabled state from its default action, so the
    // rest of the class enables or disables the action and never touches the button.
    const auto addButton = [this](QAction *&action, const char *name, const QString &caption,
                                  void (TTReportsView::*run)()) {
        action = new QAction(caption, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
        auto *button = new QToolButton(PanelSite);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setFixedSize(130, 27);
        // Has to follow setDefaultAction, which overwrites the button's text with the action's.
        button->setText(action->text() == "New Report" ? "New" : action->text());
        SiteBar().addWidget(button);
        return button;
    };
    QToolButton *newButton = addButton(actNew, "actNew", "New Report", &TTReportsView::NewReport);
    // The button keeps its short caption whatever the action's.
    connect(actNew, &QAction::changed, newButton, [newButton] { newButton->setText("New"); });
    addButton(actView, "actView", "View", &TTReportsView::ViewReport);
    addButton(actDelete, "actDelete", "Delete", &TTReportsView::DeleteReport);
    addButton(actRefresh, "actRefresh", "Refresh", &TTReportsView::Refresh);
    SiteBar().addStretch();

    vstReports = new TVirtualStringTree(this);
    vstReports->setObjectName("vstReports");
    Body().addWidget(vstReports);
    SetupTree();
}

void TTReportsView::SetupTree()
{
    TVirtualStringTree &tree = *vstReports;
    tree.SetColumns({"", "Filename", "Date", "Status", "File"});
    tree.setFrameShape(QFrame::NoFrame);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.setRootIsDecorated(false);
    tree.setStyleSheet("QTreeView::item { height: 32px; }");
    QHeaderView &header = *tree.header();
    header.setFixedHeight(19);
    QFont font("Arial");
    font.setPixelSize(12);
    header.setFont(font);
    header.setSectionsMovable(true);
    header.setSortIndicatorShown(true);
    // One width per column, in the order of the Column constants. This array, the loop bound and
    // the list given to SetColumns have to be changed together.
    const int widths[] = {38, 502, 160, 120, 80};
    for (int column = 0; column < 5; ++column)
        header.resizeSection(column, widths[column]);
    tree.SetAutoSizeIndex(ColumnFilename);
    tree.SetHeaderClickable(true);

    // The type and file columns give no text because OnAfterCellPaint draws pictures there. A row
    // whose key matches no entry stays blank in every column.
    tree.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) -> QString {
        const TReportInfo *entry = EntryOf(node);
        if (!entry)
            return {};
        switch (column) {
        case ColumnFilename: return QString::fromStdString(entry->GetDescription());
        case ColumnDate: return QString::fromStdString(DisplayDateTime(entry->GetDate()));
        case ColumnStatus: return QString::fromStdString(ReportItemStateToString(entry->GetState()));
        default: return {};
        }
    };
    tree.OnCompareNodes = [this](TVirtualStringTree &, TVirtualNode &first, TVirtualNode &second, int column) {
        return CompareRows(first, second, column);
    };
    // Shades rows with an odd index, so 1, 3 and 5 are grey while 0, 2 and 4 keep the plain
    // background. It runs before the cell is painted, which leaves text and pictures on top.
    tree.OnBeforeCellPaint = [](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int, const QRect &cell) {
        if (node.Index() % 2 == 1)
            painter.fillRect(cell, QColor(0xF6, 0xF6, 0xF6));
    };
    // After the cell's own painting, so a selected row keeps its pictures.
    tree.OnAfterCellPaint = [this](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int column,
                                   const QRect &cell) {
        const TReportInfo *entry = EntryOf(node);
        if (!entry)
            return;
        if (column == ColumnType) {
            const int type = entry->GetReportType();
            // FTypeImages has 11 pictures, so types 0 to 10 are drawn. A type of -1 or 11 leaves
            // the cell empty instead of reading outside the array.
            if (type >= 0 && type < int(FTypeImages.size()))
                painter.drawPixmap(cell.left() + 3, cell.top(), FTypeImages[type]);
        } else if (column == ColumnFile) {
            // Lower-cased first, so "Site.CSV" counts as CSV too. A name with another ending gets
            // the first picture, the one for PDF.
            const bool csv = LowerCase(entry->GetFilename()).ends_with(".csv");
            painter.drawPixmap(cell.left() + 12, cell.top() + 8, FFileImages[csv ? 1 : 0]);
        }
    };
    // Limited to the columns CompareRows can order; a click on a picture column changes neither
    // the sort nor its direction.
    tree.OnHeaderClick = [this](TVirtualStringTree &, const TVirtualStringTree::THeaderClickInfo &info) {
        if (info.Column == ColumnFilename || info.Column == ColumnDate || info.Column == ColumnStatus)
            HeaderClick(info.Column);
    };
    connect(tree.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { FocusChanged(vstReports->NodeOfIndex(current)); });
    // The key is stored for the methods that work on FSelectedReport, but ViewReport goes by the
    // tree's own selection and does not read it.
    connect(&tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (TVirtualNode *node = vstReports->NodeOfIndex(index))
            FSelectedReport = vstReports->NodeData<std::int32_t>(*node);
        ViewReport();
    });
}

// The cast relies on FSync having been built over FReportInfo's items, whose records are
// TReportInfo.
TReportInfo *TTReportsView::EntryOf(const TVirtualNode &node) const
{
    return static_cast<TReportInfo *>(FSync->GetTreeItem(node));
}

// Works in two steps: it copies each row's sortable values into FSortKeys, then lets the tree sort
// through CompareRows. Rows move during the sort, so each carries the number of its slot. The row
// at position 2 gets SortSlot 2 and still finds FSortKeys[2] after moving to position 0.
void TTReportsView::SortRows()
{
    // The entries by key in one pass: a look-up of the list per row costs
    // more than the sort itself.
    std::unordered_map<std::int32_t, const TReportInfo *> entries;
    entries.reserve(FReportInfo->Items().Count());
    for (const TReportInfo *entry : FReportInfo->Items().Records())
        entries.emplace(entry->GetReportInfoID(), entry);
    TVirtualStringTree &tree = *vstReports;
    // Each slot starts with Listed false, and rows whose key is not among the entries stay that
    // way.
    FSortKeys.assign(tree.RootNodeCount(), {});
    for (int row = 0; row < tree.RootNodeCount(); ++row) {
        TVirtualNode &node = *tree.RootChild(row);
        // The data is read, changed and written back as a whole, so that the key put there by the
        // tree sync survives.
        TRowData data = tree.NodeData<TRowData>(node);
        data.SortSlot = row;
        tree.SetNodeData(node, data);
        const auto found = entries.find(data.Key);
        if (found == entries.end())
            continue;
        TSortKey &key = FSortKeys[row];
        key.Listed = true;
        // Borrowed from the entry, not copied, so the entries must not change until FSortKeys is
        // cleared below.
        key.Filename = &found->second->GetFilename();
        key.Date = found->second->GetDate();
        key.State = found->second->GetState();
    }
    tree.SortTree(FSortColumnIndex, FSortColumnDirection);
    // Leaves no pointers into the entries behind. The rows keep their old slot numbers, but with
    // no keys left the range check in CompareRows turns them all down.
    FSortKeys.clear();
}

int TTReportsView::CompareRows(const TVirtualNode &first, const TVirtualNode &second, int column) const
{
    const auto keyOf = [this](const TVirtualNode &node) -> const TSortKey * {
        // A SortSlot of -1, the default, becomes a huge unsigned number here and fails the range
        // check, so one comparison covers both unset and outdated slots.
        const auto slot = static_cast<std::size_t>(vstReports->NodeData<TRowData>(node).SortSlot);
        return slot < FSortKeys.size() && FSortKeys[slot].Listed ? &FSortKeys[slot] : nullptr;
    };
    const TSortKey *a = keyOf(first);
    const TSortKey *b = keyOf(second);
    if (!a || !b)
        return 0;
    // Needs nothing but operator<, so one helper serves strings, dates and states. For 3 and 5 it
    // gives -1, for 5 and 3 it gives 1, and for equal values 0.
    const auto order = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    // Orders by the file name, although the column shows the description. The comparison is by
    // character code, so "Zeta" comes before "alpha".
    case ColumnFilename: return order(*a->Filename, *b->Filename);
    case ColumnDate: return order(a->Date, b->Date);
    // Orders by the numeric state, not by the status text in the cell.
    case ColumnStatus: return order(a->State, b->State);
    default: return 0;
    }
}

// The sort comes after the sync because its keys and slots are taken from the rows as the sync
// leaves them. Both happen inside one update bracket on the tree.
void TTReportsView::SyncRows()
{
    vstReports->BeginUpdate();
    FSync->Sync();
    SortRows();
    vstReports->EndUpdate();
}

// The direction is shared by the columns and flips on every click. It starts ascending, so a first
// click on Date sorts descending and a following click on Filename sorts ascending. The entries
// are unchanged by a click, so a sort without a sync is enough.
void TTReportsView::HeaderClick(int column)
{
    FHeaderDirection = FHeaderDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    FSortColumnIndex = column;
    FSortColumnDirection = FHeaderDirection;
    vstReports->SetSortColumn(column, FHeaderDirection);
    SortRows();
}

void TTReportsView::ReportStatusChange(const std::string &name)
{
    // The manager's own update changes just what the rows show, so it triggers no download.
    if (name == "CLEVENT_REPORTMGR_UPDATE") {
        SyncRows();
        return;
    }
    // Either announcement: a report whose download failed may be left
    // viewed on the server, with no generated report left to announce.
    WarnFailed();
    DownloadAnnounced();
}

// The keys and reasons are copied under the lock and the messages shown after it is released, so
// the manager is not held while the operator reads a warning.
void TTReportsView::WarnFailed()
{
    std::vector<std::pair<int, std::string>> failed;
    {
        const TLockedReports reports(TClientReportManager::Singleton());
        for (const TReportItem *item : reports.Items().Records())
            if (item->GetState() == risFailed && FReportInfo->ReportRequestedByClient(item->GetReportItemID()))
                failed.emplace_back(item->GetReportItemID(), item->GetReason());
    }
    for (const auto &[key, reason] : failed) {
        // Settled before the message appears, so another announcement handled while the box is
        // open need not raise the same warning.
        FReportInfo->ViewRequested(key);
        Show("Report failed. " + reason, TMsgDlgType::Warning);
    }
}

// Collects the due keys under the lock, then downloads them one by one. For requested reports, a
// generated one is due, a viewed one with its file on disk is not, and a viewed one without its
// file is due again.
void TTReportsView::DownloadAnnounced()
{
    // The keys first: a download must not run under the manager's lock.
    TClientReportManager &manager = TClientReportManager::Singleton();
    std::vector<int> due;
    {
        const TLockedReports reports(manager);
        for (const TReportItem *item : reports.Items().Records()) {
            const int key = item->GetReportItemID();
            if (!FReportInfo->ReportRequestedByClient(key))
                continue;
            // The server marks a report viewed when it sends it, so a
            // download that failed on this side leaves it viewed.
            const bool lostDownload = item->GetState() == risViewed &&
                                      !fs::exists(LocalFile(manager.Directory(), item->GetFilename()));
            if (item->GetState() == risGenerated || lostDownload)
                due.push_back(key);
        }
    }
    for (const int key : due) {
        // The try block sits inside the loop, so one failed download does not keep the remaining
        // keys from their turn.
        try {
            manager.ViewReport(key);
            // Only once the file is written: a failed download is tried
            // again at the next announcement.
            FReportInfo->ViewRequested(key);
        } catch (const std::exception &e) {
            // insert reports true just for a key not yet in the set. If report 7 fails twice, the
            // first failure shows an error and the second is silent, though the download is still
            // retried.
            if (FDownloadFailed.insert(key).second)
                Show(std::string("Could not view report.") + " " + e.what(), TMsgDlgType::Error);
        }
    }
}

void TTReportsView::Refresh()
{
    FReportInfo->Load();
    SyncRows();
}

// The wizard borrows FReportInfo through a raw pointer. That holds because exec() returns before
// the wizard leaves scope, and the view owns the list throughout.
void TTReportsView::NewReport()
{
    TfrmNewReport wizard(this);
    wizard.SetReportsStatus(FReportInfo.get());
    std::vector<int> types;
    for (int i = 0; i < FReportTypes.Count(); ++i)
        types.push_back(FReportTypes.Get(i));
    wizard.SetReportTypes(types);
    wizard.exec();
}

// Opens the first selected row in the tree's visible order. When nothing suitable is selected or
// the file is absent, it returns without a message.
void TTReportsView::ViewReport()
{
    const std::vector<TVirtualNode *> rows = vstReports->VisibleNodes();
    const TReportInfo *entry = nullptr;
    for (TVirtualNode *row : rows)
        if (vstReports->Selected(*row)) {
            entry = EntryOf(*row);
            break;
        }
    if (!entry || (entry->GetState() != risGenerated && entry->GetState() != risViewed))
        return;
    // The file-name part only: a folder in the server's name must not
    // lead to another local file.
    const fs::path file = LocalFile(TClientReportManager::Singleton().Directory(), entry->GetFilename());
    // With an error code passed in, is_regular_file returns false on a path it cannot examine
    // instead of throwing.
    std::error_code error;
    if (file.empty() || !fs::is_regular_file(file, error))
        return;
    if (const auto dialogs = ClientDialogs())
        dialogs->OpenWithDesktop(file.string());
}

void TTReportsView::DeleteReport()
{
    TReportInfo *entry = FSelectedReport ? FReportInfo->Items().GetItemByPrimaryKey(*FSelectedReport) : nullptr;
    if (!entry)
        return;
    // Read before anything is changed: Refresh below reloads the list, so entry must not be used
    // after it.
    const int state = entry->GetState();
    try {
        if (state == risNew || state == risRequested || state == risProcessing) {
            TClientReportManager &manager = TClientReportManager::Singleton();
            // Carries the result out of the locked block, so that Refresh and the warning run
            // without the manager's lock. CancelReport stays inside because it works on the item
            // itself.
            bool found = false;
            {
                const TLockedReports reports(manager);
                if (TReportItem *item = reports.Items().GetItemByPrimaryKey(entry->GetReportInfoID())) {
                    found = true;
                    manager.CancelReport(*item, TClientUserMgr::Singleton().GetCurrentUsername());
                }
            }
            if (found)
                Refresh();
            else
                Show("Unable to locate report", TMsgDlgType::Warning);
        } else if (state == risViewed) {
            const auto dialogs = ClientDialogs();
            // The conditions run from left to right: without dialogs or without a Yes, Delete is
            // not called. The error therefore appears just when a confirmed deletion returned
            // false.
            if (dialogs && dialogs->MessageDlg("Are you sure you want to delete the report?", TMsgDlgType::Confirmation,
                                               TMsgDlgButtons::YesNo) == TModalResult::Yes &&
                !FReportInfo->Delete(*entry))
                Show("Unable to delete report, please check if the file is in use or check user right settings for "
                     "Velto client report directory.",
                     TMsgDlgType::Error);
        }
    } catch (const std::exception &e) {
        Show(e.what(), TMsgDlgType::Error);
    }
    // Reached after an exception too, so the rows match the list however the operation ended.
    SyncRows();
}

// A null node leaves FSelectedReport as it was, but the buttons are still brought up to date. The
// debug copy of the parameters happens at each change to another row.
void TTReportsView::FocusChanged(TVirtualNode *node)
{
    if (node) {
        const std::int32_t key = vstReports->NodeData<std::int32_t>(*node);
        FSelectedReport = key;
        if (FDebug) {
            std::string parameters;
            bool held = false;
            {
                const TLockedReports reports(TClientReportManager::Singleton());
                if (const TReportItem *item = reports.Items().GetItemByPrimaryKey(key)) {
                    held = true;
                    parameters = item->GetParameters();
                }
            }
            // held tells an item with empty parameters, which are still copied, from a key the
            // manager does not have. The clipboard is written after the lock is released.
            if (const auto dialogs = ClientDialogs(); held && dialogs)
                dialogs->CopyToClipboard(parameters);
        }
    }
    SetButtonStates();
}

// Sets the actions that depend on the security level alone; View is left to SetButtonStates, since
// it depends on the selected report.
void TTReportsView::SetDefaultButtonStates()
{
    actNew->setEnabled(Allowed(ACTION_REPORTS_NEW));
    actDelete->setEnabled(Allowed(ACTION_REPORTS_DELETE));
    actRefresh->setEnabled(Allowed(ACTION_REPORTS_REFRESH));
}

void TTReportsView::SetButtonStates()
{
    const TReportInfo *entry = FSelectedReport ? FReportInfo->Items().GetItemByPrimaryKey(*FSelectedReport) : nullptr;
    if (!FSelectedReport) {
        actView->setEnabled(false);
        actDelete->setEnabled(false);
    } else if (entry) {
        const int state = entry->GetState();
        actNew->setEnabled(Allowed(ACTION_REPORTS_NEW));
        // The same two states that ViewReport accepts. A change to one place needs the other
        // changed as well.
        actView->setEnabled(state == risGenerated || state == risViewed);
        actDelete->setEnabled(Allowed(ACTION_REPORTS_DELETE) &&
                              (state == risRequested || state == risProcessing || state == risGenerated ||
                               state == risViewed));
    }
    actRefresh->setEnabled(Allowed(ACTION_REPORTS_REFRESH));
}

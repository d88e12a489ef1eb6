/*
 * Shows export requests in a grid and lets the user create, cancel, delete and download them. Key
 * lists arrive through OnLocalMessage, which drops rows that are no longer listed and queues a job
 * for the requests it needs; the finished job comes back through OnData and is merged into
 * FExports. After a change to FExports, FTreeSync must be synced before rows are hidden or buttons
 * updated, because both work from the rows of the grid. Downloads go through the same queue and
 * report their fraction into FDownloads, which the painting code reads under a lock. A timer
 * repeats the sync every second, rescans the download folder and repaints, so that countdowns and
 * progress bars move without a message from the server.
 */
#include "client/views/uExportsView.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uDateEdit.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/foundation/uVirtualStringTreeHelper.h"
#include "client/foundation/uVirtualTreeSync.h"
#include "client/settings/uNewExport.h"
#include "client/views/uDownloadFileJob.h"
#include "client/views/uViewControls.h"
#include "model/users/uVeltoAction.h"
#include "platform/uSystemInformation.h"
#include "protocol/uCvServerModule.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <array>
#include <cmath>
#include <filesystem>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// Indexed by TColumn, as is Widths: an entry's position decides its column, so a change to the
// enum's order needs the same change in both arrays.
constexpr std::array<const char *, TExportsView::ColumnCount> Captions{
    "System", "Start Date", "Duration", "Method", "Size", "Progress", "Downloaded"};
constexpr std::array<int, TExportsView::ColumnCount> Widths{220, 90, 80, 70, 90, 260, 90};
constexpr int ButtonWidth = 150;
constexpr int ButtonHeight = 27;
const QColor BarColour(0xB3, 0xFF, 0x66);
const QColor BarInsideColour(0xDD, 0xFF, 0xBB);
constexpr const char *ExportsLocation = "Exports";
constexpr const char *ShowCaption = "Show Automatic Exports";
constexpr const char *HideCaption = "Hide Automatic Exports";

// Where ClientDialogs() gives nothing, the text is dropped without a message.
void ShowError(const std::string &text)
{
    if (const auto dialogs = ClientDialogs())
        dialogs->MessageDlg(text, platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}

// A name from the server that stays inside the download folder: no folder
// part, not "." or "..".
bool PlainFileName(const std::string &name)
{
    // Both separators are refused whatever the platform, so "a/b.zip" and "a\b.zip" fail alike,
    // while "a..b.zip" passes because only the whole names "." and ".." are special.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

} // namespace

// ---- The job ----

TExportsViewGetRequestsJob::TExportsViewGetRequestsJob(void *owner, const TIntegerList &ids) : TRPCJob(owner)
{
    // The keys are copied into the job's own list because it outlives the caller's: OnLocalMessage
    // passes lists that are local to it, and Execute runs later on the worker.
    for (int index = 0; index < ids.Count(); ++index)
        FIds.Add(ids.Get(index));
}

void TExportsViewGetRequestsJob::Execute()
{
    // Raised before the pointer is dereferenced below; a failed fetch ends in the exception
    // handler set in the view's constructor, which logs it.
    if (!Connection())
        throw EAssertionFailed("TExportsViewGetRequestsJob: no connection");
    TCvServerModule::GetExportRequests(FIds, FExportRequests, *Connection());
}

// ---- Texts ----

std::string TExportsView::ExportStateToString(int state)
{
    // A state without a case gives an empty text, which the grid shows as an empty status.
    switch (state) {
    case ersRequested: return "Requested";
    case ersInitialising: return "Initialising";
    case ersProcessing: return "Processing";
    case ersComplete: return "Complete";
    case ersFailed: return "Failed";
    case ersCancelled: return "Cancelled";
    case ersDeleted: return "Deleted";
    default: return {};
    }
}

std::string TExportsView::FormatFileSize(std::int64_t size)
{
    // The test comes before the cast because a negative size would turn into a huge unsigned
    // number.
    return size > 0 ? platform::FormatByteSize(static_cast<std::uint64_t>(size)) : std::string();
}

std::string TExportsView::DurationText(TDateTime start, TDateTime end)
{
    // Date values count in days, so the difference is a number of days just short of a whole one.
    // From the 3rd to the 3rd it is just under 1, truncates to 0 and reads "1 Day"; from the 3rd
    // to the 5th it is just under 3 and reads "2 Days". An end before the start also falls to "1
    // Day".
    const double span = EndOfTheDay(end).Value - StartOfTheDay(start).Value;
    const auto days = static_cast<long long>(std::trunc(span));
    return days > 1 ? std::to_string(days) + " Days" : "1 Day";
}

std::string TExportsView::ExportStatusText(const TExportRequest &request, TDateTime now)
{
    const std::string state = ExportStateToString(request.GetExportState());
    // Only system exports show a schedule or an expiry; for the others the plain state is the
    // whole text.
    if (request.GetExportMethod() != emSystem)
        return state;
    if (request.GetExportState() == ersRequested)
        return "Scheduled for " + TableDateTime(request.GetSchedule());
    if (request.GetExportState() != ersComplete)
        return state;
    // The retain duration is in minutes and 1440 minutes make a day, so a duration of 2880 puts
    // the expiry two days after processing completed.
    const double expiry = request.GetProcessingComplete().Value + request.GetExportRetainDuration() / 1440.0;
    // Whole minutes, counted from whole milliseconds so that the day
    // fractions' rounding cannot take a minute off an exact count.
    const long long minutes = now.Value >= expiry ? 0 : std::llround((expiry - now.Value) * 86400000.0) / 60000;
    // Only the largest unit that is not zero is shown, rounded down. With 2879 minutes left, 2879
    // / 1440 gives "1 Days"; with 90 left the days are 0 and 90 / 60 gives "1 Hours"; with 45 left
    // it reads "45 Minutes". At or after the expiry minutes is 0, which gives "0 Minutes".
    std::string remaining;
    if (minutes / 1440 > 0)
        remaining = std::to_string(minutes / 1440) + " Days";
    else if ((minutes / 60) % 24 > 0)
        remaining = std::to_string((minutes / 60) % 24) + " Hours";
    else
        remaining = std::to_string(minutes % 60) + " Minutes";
    return "Complete. Expires in " + remaining;
}

TExportsView::TButtons TExportsView::ButtonsFor(const TExportRequest *request)
{
    if (!request)
        return {};
    const int state = request->GetExportState();
    // A complete request offers both Delete and Download, a failed one only Delete. Initialising,
    // cancelled and deleted requests offer none of the three.
    return {.Cancel = state == ersRequested || state == ersProcessing,
            .Delete = state == ersComplete || state == ersFailed,
            .Download = state == ersComplete};
}

std::string TExportsView::GetExportStatus(const TExportRequest &request) const
{
    // A running download takes precedence over the request's own state, which stays "Complete" on
    // the server's side while the archive is fetched.
    if (Downloading(request.GetExportRequestID()))
        return "Downloading";
    return ExportStatusText(request, Now());
}

std::string TExportsView::CellText(const TExportRequest &request, int column) const
{
    switch (column) {
    case colSystem:
        return TCvR3300GuiMgr::Singleton().GetSiteName(request.GetR3300ID()) + "   (" +
               std::to_string(request.GetExportRequestID()) + ")";
    case colStartDate:
        return QLocale().toString(ToQDateTime(request.GetDetailsStart()).date(), QStringLiteral("dd-MMM-yy"))
            .toStdString();
    case colDuration: return DurationText(request.GetDetailsStart(), request.GetDetailsEnd());
    case colMethod:
        return request.GetExportMethod() == emUser ? "User" : request.GetExportMethod() == emSystem ? "System" : "";
    case colSize: return FormatFileSize(request.GetArchiveSize());
    case colProgress: return GetExportStatus(request);
    // Decided by file name alone, against the names found by the last SyncLocalFiles; a file added
    // or removed since then shows up with the next timer tick.
    case colDownloaded: return FLocalFiles.contains(request.GetArchiveName()) ? "Yes" : "";
    default: return {};
    }
}

// ---- The view ----

TExportsView::TExportsView(QWidget *parent)
    : TBaseVeltoForm(parent), FExportFolder(GetFolder(TFolderType::PrivateUserDocuments) + "/Corvane/Exports"),
      FQueue(std::make_unique<TClientMonitorQueue>())
{
    setObjectName(QStringLiteral("ExportsView"));
    FQueue->RegisterClient(this, [this](TJob &job) { OnData(job); });
    // Both kinds of job fail through this one handler. A failed download concerns something the
    // user asked for and is shown in a dialog; a failed fetch is only logged.
    FQueue->SetOnException([this](TJob &job, const std::exception &e) {
        if (auto *download = dynamic_cast<TDownloadFileJob *>(&job)) {
            // The job has removed its ".part" file; the operator may try again.
            {
                // The lock is released before the dialog opens. A dialog lets the grid repaint,
                // and painting takes the same lock in Downloading(), so holding it here would
                // block the window thread on itself.
                const std::lock_guard guard(FDownloadsLock);
                // Without this the row would stay at "Downloading", because OnDownloadComplete is
                // what otherwise removes the key.
                FDownloads.erase(download->Id());
            }
            vtExportStatus->viewport()->update();
            ShowError(e.what());
            return;
        }
        Log(std::string("[TExportsView]Export requests not fetched: ") + e.what(), ltError);
    });
    BuildActions();
    BuildGrid();
    TimerUpdate.SetInterval(1000);
    TimerUpdate.SetOnTimer([this](TVCTimer &) { TimerUpdateTimer(); });
    TimerUpdate.SetEnabled(true);
    FLocalMessage.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &name, const std::string &data) { OnLocalMessage(name, data); });
    FLocalMessage.Messages().Add("MLEVENT_EXPORT_AVAILABLE");
    FLocalMessage.Messages().Add("MLEVENT_EXPORT_JOBS_CHANGED");
    // Comes after BuildGrid because the state-dependent actions ask Selected(), which reads
    // vtExportStatus.
    SetButtons();
}

TExportsView::~TExportsView()
{
    // Silenced first, since a key list arriving later would push a job onto a queue that is
    // already gone.
    FLocalMessage.SetEnabled(false);
    // Stops the worker first: the download callbacks reach FDownloads.
    FQueue.reset();
    // The sync works on both the grid and FExports, so it goes while both still exist.
    FTreeSync.reset();
    // Deleted by hand because, as a child widget, it would otherwise live until the base class is
    // destroyed, after the members its callbacks use.
    delete vtExportStatus;
}

void TExportsView::BuildActions()
{
    anNewExport = NewSecureAction(this, "anNewExport", "New Export", ACTION_EXPORT_NEW);
    anOpenExportFolder = NewSecureAction(this, "anOpenExportFolder", "Download Folder", ACTION_EXPORT_OPEN_FOLDER);
    anCancel = NewSecureAction(this, "anCancel", "Cancel", ACTION_EXPORT_CANCEL);
    anRefresh = NewSecureAction(this, "anRefresh", "Refresh", ACTION_EXPORT_REFRESH);
    anDelete = NewSecureAction(this, "anDelete", "Delete", ACTION_EXPORT_DELETE);
    anCopyTo = NewSecureAction(this, "anCopyTo", "Copy to", ACTION_EXPORT_COPY_TO);
    // The rights table has no code of its own for a download.
    anDownload = NewSecureAction(this, "anDownload", "Download", 0);
    // Builds an update handler for one flag of TButtons, chosen by a pointer to member. Each
    // update asks ButtonsFor again for the focused request, so the Cancel action, for example, is
    // hidden when no row has the focus or when the request is complete.
    const auto byState = [this](bool TButtons::*offered) {
        return [this, offered](TSecureAction &, TSecureActionSettings &requested) {
            requested.Visible = ButtonsFor(Selected()).*offered;
            requested.Enabled = requested.Visible;
        };
    };
    anNewExport->SetOnSecureUpdate(OfferAlways);
    anOpenExportFolder->SetOnSecureUpdate(OfferAlways);
    anRefresh->SetOnSecureUpdate(OfferAlways);
    anCancel->SetOnSecureUpdate(byState(&TButtons::Cancel));
    anDelete->SetOnSecureUpdate(byState(&TButtons::Delete));
    anDownload->SetOnSecureUpdate(byState(&TButtons::Download));
    // Not offered: the action exists for its right alone.
    anCopyTo->SetOnSecureUpdate([](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = false;
        requested.Enabled = false;
    });
    connect(anNewExport, &QAction::triggered, this, [this] { Guarded([this] { NewExport(); }); });
    connect(anOpenExportFolder, &QAction::triggered, this, [this] { Guarded([this] { OpenExportFolder(); }); });
    connect(anRefresh, &QAction::triggered, this, [this] { Guarded([this] { Refresh(); }); });
    connect(anCancel, &QAction::triggered, this, [this] { Guarded([this] { CancelSelected(); }); });
    connect(anDelete, &QAction::triggered, this, [this] { Guarded([this] { DeleteSelected(); }); });
    connect(anDownload, &QAction::triggered, this, [this] { Guarded([this] { DownloadSelected(); }); });

    const auto button = [this](TSecureAction *shown, const char *name) {
        QToolButton *created = AddSiteButton(*shown, name, {ButtonWidth, ButtonHeight});
        // A tool button only greys out with its action; these also go when
        // their action is hidden.
        connect(shown, &QAction::changed, created, [created, shown] { created->setVisible(shown->isVisible()); });
        // The connection above reacts only to later changes, so the present visibility is applied
        // once here.
        created->setVisible(shown->isVisible());
        return created;
    };
    btnNewExport = button(anNewExport, "btnNewExport");
    btnOpenExportFolder = button(anOpenExportFolder, "btnOpenExportFolder");
    btnRefresh = button(anRefresh, "btnRefresh");
    btnCancel = button(anCancel, "btnCancel");
    btnDelete = button(anDelete, "btnDelete");
    btnDownload = button(anDownload, "btnDownload");
    SpeedButtonShowAutomaticExports = new QToolButton(PanelSite);
    SpeedButtonShowAutomaticExports->setObjectName(QStringLiteral("SpeedButtonShowAutomaticExports"));
    // The caption names what a click will do, so it starts with "Show" to match
    // FShowAutomaticExports being false.
    SpeedButtonShowAutomaticExports->setText(QString::fromLatin1(ShowCaption));
    SpeedButtonShowAutomaticExports->setAutoRaise(true);
    SpeedButtonShowAutomaticExports->setFixedSize(ButtonWidth + 20, ButtonHeight);
    SiteBar().addWidget(SpeedButtonShowAutomaticExports);
    connect(SpeedButtonShowAutomaticExports, &QToolButton::clicked, this,
            [this] { Guarded([this] { ToggleShowAutomaticExports(); }); });
}

void TExportsView::BuildGrid()
{
    vtExportStatus = new TVirtualStringTree(pnBaseBody);
    TVirtualStringTree &grid = *vtExportStatus;
    grid.setObjectName(QStringLiteral("vtExportStatus"));
    QStringList captions;
    for (const char *caption : Captions)
        captions.append(QString::fromLatin1(caption));
    grid.SetColumns(captions);
    // From here on the rows stand for the items of FExports, and RequestOf depends on this object
    // to get from a row to its request.
    FTreeSync = std::make_unique<TVirtualTreeSync>(grid, FExports);
    grid.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) {
        const TExportRequest *request = RequestOf(node);
        return request ? QString::fromStdString(CellText(*request, column)) : QString();
    };
    grid.OnInitNode = [](TVirtualStringTree &, TVirtualNode *, TVirtualNode &) {};
    FormatVirtualStringTree(grid, colProgress, false, colSystem, true);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setUniformRowHeights(true);
    grid.setAllColumnsShowFocus(true);
    TVTHelper::SetColumnOptions(grid, {Widths.begin(), Widths.end()}, colSystem, false);
    // The selection's fill would hide a bar painted before it: on the
    // selected row the bar goes over the fill, the text over the bar dark.
    grid.OnBeforeCellPaint = [this](TVirtualStringTree &tree, QPainter &painter, TVirtualNode &node, int column,
                                    const QRect &cell) {
        if (!tree.Selected(node))
            PaintProgress(painter, node, column, cell);
    };
    grid.OnAfterCellPaint = [this](TVirtualStringTree &tree, QPainter &painter, TVirtualNode &node, int column,
                                   const QRect &cell) {
        if (!tree.Selected(node))
            return;
        if (const QRect bar = PaintProgress(painter, node, column, cell); !bar.isEmpty())
            PaintProgressText(tree, painter, node, cell, bar);
    };
    // Tied to the current row rather than to the selection, because Selected() goes by the focused
    // node.
    connect(grid.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SetButtons(); });
    Body().addWidget(&grid, 1);
}

TExportRequest *TExportsView::RequestOf(const TVirtualNode &node) const
{
    // The cast holds because the sync was made over FExports, whose items are export requests. A
    // node without an item gives nullptr, which callers have to check.
    return static_cast<TExportRequest *>(FTreeSync->GetTreeItem(node));
}

// The pointer belongs to FExports and is valid only until the request is deleted from the list, so
// use it at once and do not keep it across messages.
TExportRequest *TExportsView::Selected() const
{
    const TVirtualNode *node = vtExportStatus->FocusedNode();
    return node ? RequestOf(*node) : nullptr;
}

bool TExportsView::Downloading(int key, float *fraction) const
{
    // The worker writes the map while the window thread paints, so the lookup and the copy of the
    // fraction happen under one lock. When the key is absent, *fraction is left untouched.
    const std::lock_guard guard(FDownloadsLock);
    const auto found = FDownloads.find(key);
    if (found == FDownloads.end())
        return false;
    if (fraction)
        *fraction = found->second;
    return true;
}

QRect TExportsView::PaintProgress(QPainter &painter, const TVirtualNode &node, int column, const QRect &cell) const
{
    if (column != colProgress)
        return {};
    const TExportRequest *request = RequestOf(node);
    if (!request)
        return {};
    float fraction = 0;
    // A running download shows its own fraction; otherwise the bar shows the server's processing
    // steps. A request without a total of steps counts as 0, which also avoids a division by zero.
    if (!Downloading(request->GetExportRequestID(), &fraction))
        fraction = request->GetProgressTotalSteps() > 0
                       ? static_cast<float>(request->GetProgressCurrentSteps()) /
                             static_cast<float>(request->GetProgressTotalSteps())
                       : 0.0F;
    // QRect takes both corners as inclusive. In a cell 260 wide, a fraction of 0.5 puts the right
    // edge at left + 130 and the left edge at left + 1, a bar 130 wide. A fraction of 0 gives
    // width 0, which the next test treats as no bar.
    const QRect bar(QPoint(cell.left() + 1, cell.top() + 1),
                    QPoint(cell.left() + static_cast<int>(std::lround(cell.width() * fraction)), cell.bottom() - 1));
    if (bar.width() <= 1)
        return {};
    painter.fillRect(bar, BarColour);
    // The lighter fill is one pixel smaller on each side, leaving the darker colour as a frame. A
    // bar two pixels wide has no inside and stays a solid strip.
    const QRect inside = bar.adjusted(1, 1, -1, -1);
    if (inside.width() > 0)
        painter.fillRect(inside, BarInsideColour);
    return bar;
}

void TExportsView::PaintProgressText(const TVirtualStringTree &tree, QPainter &painter, const TVirtualNode &node,
                                     const QRect &cell, const QRect &bar) const
{
    const TExportRequest *request = RequestOf(node);
    if (!request)
        return;
    // Where the item view puts a cell's text.
    const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
    const QRect text = cell.adjusted(margin, 0, -margin, 0);
    // Clipping to the bar leaves the text beyond it as the grid drew it on the selection's fill.
    // The text is still laid out and elided for the whole cell below, so that both halves of a
    // letter cut by the bar's edge meet.
    painter.setClipRect(bar);
    painter.setFont(tree.font());
    painter.setPen(tree.palette().color(QPalette::Text));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(QString::fromStdString(CellText(*request, colProgress)),
                                                      Qt::ElideRight, text.width()));
}

// Has the actions decide anew what they offer. Needed wherever the focus moves or a focused
// request may have changed or gone, since the handlers from BuildActions only look when asked.
void TExportsView::SetButtons()
{
    UpdateSecureActions(*this);
}

// ---- The server's key lists ----

void TExportsView::OnLocalMessage(const std::string &name, const std::string &data)
{
    TIntegerList keys;
    keys.SetCommaDelimited(data);
    // This list is taken as complete: unknown keys are fetched and rows missing from it are
    // removed. With rows 7 and 9 and the data "4,7", 4 is requested, 9 is deleted and 7 stays as
    // it is. An empty list removes every row.
    if (name == "MLEVENT_EXPORT_AVAILABLE") {
        std::set<int> listed;
        TIntegerList missing;
        for (int index = 0; index < keys.Count(); ++index) {
            listed.insert(keys.Get(index));
            if (!FExports.GetItemByPrimaryKey(keys.Get(index)))
                missing.Add(keys.Get(index));
        }
        if (missing.Count() > 0)
            AddIdRequest(missing);
        // Runs backwards because deleting an item moves the later ones down; a forward loop would
        // skip the one after each deletion.
        for (int index = FExports.Count() - 1; index >= 0; --index)
            if (!listed.contains(FExports.GetItem(index)->GetPrimaryKey()))
                FExports.Delete(index);
        FTreeSync->Sync();
        SetButtons();
    } else if (name == "MLEVENT_EXPORT_JOBS_CHANGED" && keys.Count() > 0) {
        // Known keys are fetched too, as their contents may have changed; AddExportRequests then
        // updates the existing items. No row is removed by this message.
        AddIdRequest(keys);
    }
}

void TExportsView::AddIdRequest(const TIntegerList &ids)
{
    // The queue takes over the raw pointer. The owner passed here is the client registered in the
    // constructor, whose callback leads to OnData.
    FQueue->Push(new TExportsViewGetRequestsJob(this, ids));
}

void TExportsView::OnData(TJob &job)
{
    // Finished downloads can be handed back here as well and are passed over, as their end is
    // dealt with in OnDownloadComplete.
    if (auto *fetched = dynamic_cast<TExportsViewGetRequestsJob *>(&job)) {
        AddExportRequests(fetched->ExportRequests());
        ++FDataCount;
    }
}

void TExportsView::AddExportRequests(TExportRequests &requests)
{
    for (const TExportRequest *request : requests.Records()) {
        if (TExportRequest *own = FExports.GetItemByPrimaryKey(request->GetPrimaryKey())) {
            // Updated in place rather than replaced, so that the item behind an existing row, and
            // with it the focus, stays the same.
            own->Assign(*request);
            continue;
        }
        // Filled and out of its update before it joins the list, so that
        // the list's index takes it in by its key.
        std::unique_ptr<TExportRequest> added = TExportRequest::Create();
        added->Assign(*request);
        added->EndUpdate();
        FExports.InsertItem(std::move(added));
    }
    // The order matters: the sync creates the rows for new requests, the next call hides those of
    // automatic exports, and the buttons then follow the focused request's new state.
    FTreeSync->Sync();
    ToggleExportRequestMethodView();
    SetButtons();
}

// ---- Each second ----

void TExportsView::TimerUpdateTimer()
{
    // Stopped while the handler runs, so that a slow folder scan cannot pile up ticks. The guard
    // below starts it again on every way out, including an exception, which would otherwise end
    // the updates for good.
    TimerUpdate.SetEnabled(false);
    const struct TRestart {
        TVCTimer &Timer;
        ~TRestart() { Timer.SetEnabled(true); }
    } restart{TimerUpdate};
    SyncLocalFiles();
    FTreeSync->Sync();
    ToggleExportRequestMethodView();
    // Repainted even when no request changed, because the expiry countdown, the download fractions
    // and the "Downloaded" column come from outside FExports.
    vtExportStatus->viewport()->update();
}

void TExportsView::SyncLocalFiles()
{
    // Rebuilt from nothing so that files deleted by the user disappear too. The error_code
    // overloads keep a folder that does not exist yet from throwing; the set then simply stays
    // empty.
    FLocalFiles.clear();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(FExportFolder, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file(error))
            FLocalFiles.insert(entry->path().filename().string());
}

void TExportsView::ToggleExportRequestMethodView()
{
    TVirtualStringTree &grid = *vtExportStatus;
    for (int row = 0; row < grid.RootNodeCount(); ++row) {
        const TExportRequest *request = RequestOf(*grid.RootChild(row));
        // Set for each row in both directions, so the same loop hides and shows again. Only the
        // grid row is affected; the request stays in FExports.
        grid.setRowHidden(row, QModelIndex(),
                          request && request->GetExportMethod() == emSystem && !FShowAutomaticExports);
    }
}

void TExportsView::ToggleShowAutomaticExports()
{
    FShowAutomaticExports = !FShowAutomaticExports;
    SpeedButtonShowAutomaticExports->setText(QString::fromLatin1(FShowAutomaticExports ? HideCaption : ShowCaption));
    ToggleExportRequestMethodView();
}

// ---- Actions ----

void TExportsView::NewExport()
{
    // The request shows up with the server's next key list.
    TfrmNewExport dialog(this);
    dialog.exec();
}

void TExportsView::OpenExportFolder()
{
    // Made first, as the folder may not exist before the first download. An existing folder is no
    // error here; a failure to create it raises.
    std::filesystem::create_directories(FExportFolder);
    if (const auto dialogs = ClientDialogs())
        dialogs->OpenWithDesktop(FExportFolder);
}

void TExportsView::Refresh()
{
    ServerCalls().RefreshExportRequests();
}

void TExportsView::CancelSelected()
{
    // Without a focused request nothing is sent. The row is not changed here; it follows when the
    // server's messages lead to a new fetch.
    if (const TExportRequest *request = Selected())
        ServerCalls().PushExportControlCancel(request->GetExportRequestID());
}

void TExportsView::DeleteSelected()
{
    if (const TExportRequest *request = Selected())
        ServerCalls().PushExportControlDelete(request->GetExportRequestID());
}

void TExportsView::DownloadSelected()
{
    const TExportRequest *request = Selected();
    // The state is checked again because the method can be called without the button, and the
    // request may have changed since the buttons were last updated.
    if (!request || request->GetExportState() != ersComplete)
        return;
    const std::string archive = request->GetArchiveName();
    // The name is appended to the download folder below, so one with a folder part could lead the
    // file elsewhere.
    if (!PlainFileName(archive)) {
        ShowError("The export archive's name \"" + archive + "\" is not a plain file name: not downloaded.");
        return;
    }
    std::filesystem::create_directories(FExportFolder);
    auto job = std::make_unique<TDownloadFileJob>(this);
    // The request's key doubles as the job's id: the callbacks and the exception handler use it to
    // find the entry in FDownloads.
    job->SetId(request->GetExportRequestID());
    job->SetSourceLocation(ExportsLocation);
    job->SetSourceFilename(archive);
    job->SetDestinationFilename(FExportFolder + "/" + archive);
    // These run on the worker and capture the view, which is why the destructor ends the queue
    // before the other members go.
    job->SetOnBegin([this](std::int32_t key, std::int64_t) { OnDownloadBegin(key); });
    job->SetOnProgress([this](std::int32_t key, float fraction) { OnDownloadProgress(key, fraction); });
    job->SetOnComplete([this](std::int32_t key) { OnDownloadComplete(key); });
    FQueue->Push(job.release());
}

void TExportsView::OnDownloadBegin(std::int32_t key)
{
    const std::lock_guard guard(FDownloadsLock);
    // The key enters the map only here, when the job begins, so a download still waiting in the
    // queue keeps showing the request's own status.
    FDownloads[key] = 0.0F;
}

void TExportsView::OnDownloadProgress(std::int32_t key, float fraction)
{
    const std::lock_guard guard(FDownloadsLock);
    // Only an existing entry is updated; assigning by key would bring back an entry already
    // removed and leave the row at "Downloading".
    if (const auto found = FDownloads.find(key); found != FDownloads.end())
        found->second = fraction;
}

void TExportsView::OnDownloadComplete(std::int32_t key)
{
    const std::lock_guard guard(FDownloadsLock);
    // No repaint from here, as this is the worker's thread. The next timer tick repaints the row
    // and finds the new file for the "Downloaded" column.
    FDownloads.erase(key);
}

/*
 * Shows the monitored systems in a grid with their communication statistics, and lets the user
 * clear, refresh or export them. A grid node stores just a system's key; Row turns that key into
 * pointers into the view's three lists, and cell texts, sorting, painting and the selection all
 * work through it. SyncR3300s renews the system and connection lists and matches the nodes to
 * them, while RequestCommStats pushes a job whose result OnData copies into the statistics list
 * later. A refresh therefore repaints with the previous statistics first, and again once the job
 * comes back. The lists and the grid belong to the window thread.
 */
#include "client/views/uCommStatsForm.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/foundation/uVirtualStringTreeHelper.h"
#include "client/views/uEventGraphOutputs.h"
#include "client/views/uViewControls.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/users/uVeltoAction.h"
#include "protocol/uCvServerModule.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <charconv>
#include <cmath>
#include <compare>
#include <filesystem>
#include <optional>
#include <set>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// Captions and Widths are indexed by TColumn, so both must follow its order. An entry left out
// still compiles: the caption becomes a null pointer and the width 0.
constexpr std::array<const char *, TCommStatsForm::ColumnCount> Captions{
    "Status", "System", "Firmware", "Total Reads", "Errors", "Timeouts", "Last Timeout", "Last Connection",
    "IP or Port Type", "Port"};
constexpr std::array<int, TCommStatsForm::ColumnCount> Widths{50, 170, 90, 90, 100, 100, 130, 130, 140, 60};
constexpr int ButtonWidth = 130;
constexpr int ButtonHeight = 27;
constexpr int PictureSize = 16;
const QColor OddRowColour(0xF6, 0xF6, 0xF6);

// The view's two status pictures: 0 a disabled connection, 1 an enabled one.
QPixmap StatusPicture(bool enabled)
{
    QPixmap picture(PictureSize, PictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = enabled ? QColor(40, 170, 60) : QColor(200, 60, 50);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    // From 1.5 to 14.5 in a 16 pixel picture, so the one pixel outline is not cut off at the edge.
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.setPen(QPen(Qt::white, 2));
    if (enabled)
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5.5)}));
    else
        painter.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    return picture;
}

const QPixmap &Picture(int index)
{
    // Built on the first call, because a QPixmap needs the running GUI application and cannot be
    // made during static initialisation. The order matters: false comes first, so index 0 is the
    // disabled picture. Another index makes at() throw.
    static const std::array<QPixmap, 2> pictures{StatusPicture(false), StatusPicture(true)};
    return pictures.at(static_cast<std::size_t>(index));
}

// The whole part counts days, so 0 and 0.99 give an empty cell and 1.0 is the first value shown as
// a date.
std::string DateText(TDateTime value)
{
    // Before 31 December 1899 nothing has happened yet.
    return value.Value >= 1.0 ? DisplayDateTime(value) : std::string();
}

std::string KeyText(int key)
{
    return "(" + std::to_string(key) + ")";
}

// Null for a connection of another kind; callers use the result both as the test and as the typed
// pointer.
const TConnectionInfoComPort *Serial(const TConnectionInfo &connection)
{
    return dynamic_cast<const TConnectionInfoComPort *>(&connection);
}

// A network connection's host, "COM" for a serial one.
std::string AddressText(const TConnectionInfo &connection)
{
    if (Serial(connection))
        return "COM";
    if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&connection))
        return socket->GetHost();
    // A connection that is neither serial nor socket has an empty address here and port 0 in
    // PortOf.
    return {};
}

// The TCP port, or the COM port number.
int PortOf(const TConnectionInfo &connection)
{
    if (const TConnectionInfoComPort *serial = Serial(connection))
        return serial->GetPort();
    if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&connection))
        return socket->GetPort();
    return 0;
}

// The TCP port the sort compares; serial connections sort as 0.
int SortPortOf(const TConnectionInfo &connection)
{
    // The cell still shows the COM number: COM port 3 reads "3" but sorts as 0, level with the
    // other serial connections and before a TCP port such as 502.
    return Serial(connection) ? 0 : PortOf(connection);
}

// Reduces a three-way comparison to the -1, 0 or 1 the grid's compare callback returns. With
// doubles an unordered pair, one holding a NaN, gives 0.
template <class T>
int Order(const T &first, const T &second)
{
    const auto order = first <=> second;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

// ---- The job ----

void TCommStatsJob::Execute()
{
    // The call below dereferences the connection, so a job without one must end here.
    if (!Connection())
        throw EAssertionFailed("TCommStatsJob: no connection");
    // Fills the job's own list. The view's list is being read by the window thread meanwhile, and
    // is replaced only in OnData.
    TCvServerModule::GetSiteStats(FSiteCommStatses, *Connection());
}

// ---- Cell texts and order ----

std::string TCommStatsForm::PercentText(int count, int reads)
{
    // The raw count stays visible because a small share rounds away: 1 error in 10000 reads gives
    // "0.0%  (1)".
    const std::string tail = "%  (" + std::to_string(count) + ")";
    if (reads <= 0)
        return "0.0" + tail;
    // One decimal, halves rounded away from zero.
    const double tenths = std::round(static_cast<double>(count) / reads * 1000.0);
    // Tenths of a percent are rounded before formatting: 1 in 16 gives 62.5, rounded to 63 and
    // written as "6.3". The longest result an int count can give, "-214748364800.0", takes 15
    // characters, so the buffer cannot run out.
    std::array<char, 32> digits{};
    // to_chars ignores the locale, so the decimal separator is a point everywhere.
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), tenths / 10.0,
                                   std::chars_format::fixed, 1);
    return std::string(digits.data(), end.ptr) + tail;
}

std::string TCommStatsForm::CellText(const TCommStatsRow &row, int column, bool debugMode)
{
    if (!row.R3300)
        return "Missing R3300";
    const TCvR3300 &r3300 = *row.R3300;
    // The usual case for a system whose statistics have not been fetched yet. The name carries no
    // key here, even in debug mode.
    if (!row.Stats || !row.Connection) {
        switch (column) {
        case colStatus: return " ";
        case colSystem: return r3300.GetSiteName();
        default: return "-";
        }
    }
    const TSiteCommStats &stats = *row.Stats;
    const TConnectionInfo &connection = *row.Connection;
    switch (column) {
    case colSystem:
        return debugMode ? r3300.GetSiteName() + KeyText(r3300.GetR3300ID()) : r3300.GetSiteName();
    case colFirmware: return std::string(Trim(r3300.GetSoftwareVersion()));
    case colTotalReads: return std::to_string(stats.GetCountModBusReads());
    case colErrors: return PercentText(stats.GetCountModbusError(), stats.GetCountModBusReads());
    case colTimeouts: return PercentText(stats.GetCountConnTimeout(), stats.GetCountModBusReads());
    case colLastTimeout: return DateText(stats.GetLastTimeout());
    case colLastConnection: return DateText(stats.GetLastSuccessfulCon());
    case colAddress:
        return debugMode ? AddressText(connection) + " " + KeyText(connection.GetConnectionInfoID())
                         : AddressText(connection);
    case colPort: return std::to_string(PortOf(connection));
    // The status column ends up here when the row is complete: its text is empty and PaintStatus
    // draws the picture instead.
    default: return {};
    }
}

int TCommStatsForm::CompareRows(const TCommStatsRow &first, const TCommStatsRow &second, int column)
{
    // A row that lacks what the column compares counts as the least, so
    // that the rows keep one order whatever they hold.
    const auto when = [](const void *a, const void *b, const auto &compare) {
        // The comparison runs only when both pointers are set, so it may dereference them.
        // Otherwise, with only the first missing, Order(false, true) gives -1 and that row goes
        // first; with both missing the result is 0.
        return a && b ? compare() : Order(b == nullptr, a == nullptr);
    };
    const TCvR3300 *r1 = first.R3300, *r2 = second.R3300;
    const TSiteCommStats *s1 = first.Stats, *s2 = second.Stats;
    const TConnectionInfo *c1 = first.Connection, *c2 = second.Connection;
    switch (column) {
    case colSystem:
        return when(r1, r2, [&] { return Order(r1->GetSiteName(), r2->GetSiteName()); });
    case colFirmware:
        return when(r1, r2, [&] { return Order(r1->GetSoftwareVersion(), r2->GetSoftwareVersion()); });
    case colTotalReads:
        return when(s1, s2, [&] { return Order(s1->GetCountModBusReads(), s2->GetCountModBusReads()); });
    // Sorts by the count, not by the percentage in front of it: 5 errors in 10 reads go before 10
    // errors in 1000.
    case colErrors:
        return when(s1, s2, [&] { return Order(s1->GetCountModbusError(), s2->GetCountModbusError()); });
    case colTimeouts:
        return when(s1, s2, [&] { return Order(s1->GetCountConnTimeout(), s2->GetCountConnTimeout()); });
    // The later time first.
    case colLastTimeout:
        // Only the two times are swapped. A row without statistics is still the least and goes
        // before the latest time.
        return when(s1, s2, [&] { return Order(s2->GetLastTimeout().Value, s1->GetLastTimeout().Value); });
    case colLastConnection:
        return when(s1, s2,
                    [&] { return Order(s2->GetLastSuccessfulCon().Value, s1->GetLastSuccessfulCon().Value); });
    case colAddress:
        // Hosts compare without regard to case, unlike the system names above; serial connections
        // sort among them as "com".
        return when(c1, c2, [&] { return Order(LowerCase(AddressText(*c1)), LowerCase(AddressText(*c2))); });
    case colPort:
        return when(c1, c2, [&] { return Order(SortPortOf(*c1), SortPortOf(*c2)); });
    // The status column has no order of its own, so its rows all compare equal.
    default: return 0;
    }
}

// ---- The view ----

TCommStatsForm::TCommStatsForm(QWidget *parent)
    : TBaseVeltoForm(parent), FQueue(std::make_unique<TClientMonitorQueue>()),
      FDebugMode(VeltoClientIniConsts().DebugEnabled)
{
    setObjectName(QStringLiteral("CommStatsForm"));
    FQueue->RegisterClient(this, [this](TJob &job) { OnData(job); });
    // A failed fetch is dropped: the grid keeps the statistics it has.
    FQueue->SetOnException([](TJob &, const std::exception &e) {
        Log(std::string("[TCommStatsForm]Statistics not fetched: ") + e.what(), ltError);
    });
    // Stays off until showEvent, or until the bus message below starts it.
    RefreshTimer.SetEnabled(false);
    RefreshTimer.SetInterval(static_cast<std::uint32_t>(VeltoClientIniConsts().CommStatsRate));
    RefreshTimer.SetOnTimer([this](TVCTimer &) { RefreshTimerTimer(); });
    BuildActions();
    BuildGrid();
    // The message does not refresh by itself, it only makes sure a tick will come. If it starts
    // the timer while the view is hidden, RefreshTimerTimer returns without doing anything.
    FLocalMessage.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &) {
        if (!RefreshTimer.Enabled())
            RefreshTimer.SetEnabled(true);
    });
    FLocalMessage.Messages().Add("MLEVENT_COMMSTATUPDATE");
}

TCommStatsForm::~TCommStatsForm()
{
    // Both sources of callbacks, the messages and the queue, are cut off before the grid goes,
    // since their handlers use the grid and the timer.
    FLocalMessage.SetEnabled(false);
    FQueue->UnRegisterClient(this);
    // The grid's callbacks read the lists, which go with the members.
    delete VSTVeltoServerSites;
}

void TCommStatsForm::BuildActions()
{
    anResetAll = NewSecureAction(this, "anResetAll", "Clear All", ACTION_COMMS_RESET);
    anResetSite = NewSecureAction(this, "anResetSite", "Clear Selected", ACTION_COMMS_RESET_SITE);
    anForceUpdate = NewSecureAction(this, "anForceUpdate", "Refresh Selected", ACTION_COMMS_FORCE_UPDATE);
    anSaveReport = NewSecureAction(this, "anSaveReport", "Save to File", 0);
    // The action stays visible but greyed without a complete row. SiteSelected reads the grid
    // pointer, which BuildGrid sets later, so no action update may run before that.
    const auto withSite = [this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = true;
        requested.Enabled = SiteSelected();
    };
    anResetAll->SetOnSecureUpdate(OfferAlways);
    anSaveReport->SetOnSecureUpdate(OfferAlways);
    anResetSite->SetOnSecureUpdate(withSite);
    anForceUpdate->SetOnSecureUpdate(withSite);
    connect(anResetAll, &QAction::triggered, this, [this] { Guarded([this] { ResetAll(); }); });
    connect(anResetSite, &QAction::triggered, this, [this] { Guarded([this] { ResetSite(); }); });
    connect(anForceUpdate, &QAction::triggered, this, [this] { Guarded([this] { ForceUpdate(); }); });
    connect(anSaveReport, &QAction::triggered, this, [this] { Guarded([this] { SaveReport(); }); });

    const auto button = [this](TSecureAction *shown, const char *name) {
        return AddSiteButton(*shown, name, {ButtonWidth, ButtonHeight});
    };
    bnResetAll = button(anResetAll, "bnResetAll");
    bnResetSite = button(anResetSite, "bnResetSite");
    bnForceUpdate = button(anForceUpdate, "bnForceUpdate");
    bnSaveReport = button(anSaveReport, "bnSaveReport");
}

void TCommStatsForm::BuildGrid()
{
    VSTVeltoServerSites = new TVirtualStringTree(pnBaseBody);
    TVirtualStringTree &grid = *VSTVeltoServerSites;
    grid.setObjectName(QStringLiteral("VSTVeltoServerSites"));
    QStringList captions;
    for (const char *caption : Captions)
        captions.append(QString::fromLatin1(caption));
    grid.SetColumns(captions);
    // The node data is the system's key, nothing else. Pointers would dangle, as the lists are
    // replaced on each refresh.
    grid.SetNodeDataSize(sizeof(std::int64_t));
    // Texts are worked out from the lists whenever a cell is drawn, so a repaint is enough to show
    // new statistics.
    grid.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) {
        return QString::fromStdString(CellText(Row(node), column, FDebugMode));
    };
    grid.OnCompareNodes = [this](TVirtualStringTree &, TVirtualNode &first, TVirtualNode &second, int column) {
        return CompareRows(Row(first), Row(second), column);
    };
    grid.OnInitNode = [](TVirtualStringTree &, TVirtualNode *, TVirtualNode &) {};
    FormatVirtualStringTree(grid, -1, true, colSystem, true);
    // SortRows reads the column and direction back from the grid, so later sorts keep whatever is
    // set there.
    grid.SetSortColumn(colSystem, Qt::AscendingOrder);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for the status picture 2 pixels below the row's top.
    grid.setStyleSheet(QStringLiteral("QTreeView::item { height: 20px; }"));
    grid.setUniformRowHeights(true);
    grid.setAllColumnsShowFocus(true);
    TVTHelper::SetColumnOptions(grid, {Widths.begin(), Widths.end()}, colSystem, true);
    // Runs before the cell's text is drawn, so the shading of rows 1, 3, 5 and so on lies beneath
    // it.
    grid.OnBeforeCellPaint = [](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int,
                                const QRect &cell) {
        if (node.Index() % 2 == 1)
            painter.fillRect(cell, OddRowColour);
    };
    grid.OnAfterCellPaint = [this](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int column,
                                   const QRect &cell) { PaintStatus(painter, node, column, cell); };
    Body().addWidget(&grid, 1);
}

void TCommStatsForm::PaintStatus(QPainter &painter, const TVirtualNode &node, int column, const QRect &cell) const
{
    // Called for the cells of every column; testing the column first spares the others the search
    // in Row.
    if (column != colStatus)
        return;
    const TCommStatsRow row = Row(node);
    if (row.R3300 && row.Stats && row.Connection)
        painter.drawPixmap(cell.left() + 2, cell.top() + 2, Picture(row.Connection->GetEnabled() ? 1 : 0));
}

// Fills the row as far as the lists allow and leaves the rest null, so callers must test each
// pointer. The pointers do not survive SyncR3300s or OnData, which replace the lists.
TCommStatsRow TCommStatsForm::Row(const TVirtualNode &node) const
{
    TCommStatsRow row;
    const auto key = static_cast<int>(VSTVeltoServerSites->NodeData<std::int64_t>(node));
    // Key 0 stands for no system, and CellText then reads "Missing R3300".
    if (key == 0)
        return row;
    row.R3300 = FR3300s.GetItemByPrimaryKey(key);
    if (!row.R3300)
        return row;
    // A linear search that takes the first match. Stats stays null for a system added since the
    // last fetch.
    for (const TSiteCommStats *stats : FSiteCommStatses.Records())
        if (stats->GetR3300ID() == key) {
            row.Stats = stats;
            break;
        }
    row.Connection = FConnectionInfos.GetItemByPrimaryKey(row.R3300->GetConnectionInfoID());
    return row;
}

// ---- Refreshing ----

void TCommStatsForm::showEvent(QShowEvent *event)
{
    TBaseVeltoForm::showEvent(event);
    // The first showing fetches at once; later ones wait for the timer's next tick.
    if (FFirstRun) {
        FFirstRun = false;
        RefreshTimerTimer();
    }
    RefreshTimer.SetEnabled(true);
}

void TCommStatsForm::hideEvent(QHideEvent *event)
{
    RefreshTimer.SetEnabled(false);
    TBaseVeltoForm::hideEvent(event);
}

void TCommStatsForm::RefreshTimerTimer()
{
    if (!isVisible())
        return;
    RefreshTimer.SetEnabled(false);
    // The destructor restarts the timer on every way out, including an exception from the calls
    // below, but not if the view was hidden in the meantime.
    const struct TRestart {
        TCommStatsForm &Form;
        ~TRestart()
        {
            if (Form.isVisible())
                Form.RefreshTimer.SetEnabled(true);
        }
    } restart{*this};
    SyncR3300s();
    RequestCommStats();
    Redraw();
}

// Used after an action. Unlike the timer's refresh it also runs while hidden and leaves the timer
// alone.
void TCommStatsForm::UpdateTree()
{
    RequestCommStats();
    SyncR3300s();
    Redraw();
}

void TCommStatsForm::SyncR3300s()
{
    TCvR3300GuiMgr &systems = TCvR3300GuiMgr::Singleton();
    systems.GetR3300sCopy(FR3300s);
    systems.GetConnectionInfosCopy(FConnectionInfos);
    TVirtualStringTree &grid = *VSTVeltoServerSites;
    grid.BeginUpdate();
    std::set<int> shown;
    // Backwards, because deleting a node moves the later ones down: with node 1 deleted, node 2
    // becomes node 1 and a forward loop would skip it. Nodes that remain are left in place, so the
    // focused row survives a refresh.
    for (int index = grid.RootNodeCount() - 1; index >= 0; --index) {
        TVirtualNode *node = grid.RootChild(index);
        const auto key = static_cast<int>(grid.NodeData<std::int64_t>(*node));
        const TCvR3300 *r3300 = FR3300s.GetItemByPrimaryKey(key);
        if (!r3300 || r3300->GetDeleted())
            grid.DeleteNode(node);
        else
            shown.insert(key);
    }
    bool added = false;
    for (const TCvR3300 *r3300 : FR3300s.Records())
        if (!r3300->GetDeleted() && !shown.contains(r3300->GetR3300ID())) {
            grid.SetNodeData<std::int64_t>(*grid.AddChild(nullptr), r3300->GetR3300ID());
            added = true;
        }
    // Deleting leaves the others in order, so only new rows call for a sort. A changed value moves
    // its row when OnData sorts.
    if (added)
        SortRows();
    grid.EndUpdate();
}

void TCommStatsForm::RequestCommStats()
{
    FQueue->Push(new TCommStatsJob(this));
    // Counted after the push, so a push that throws does not count. The lead over FDataCount
    // includes jobs still under way and those that failed.
    ++FRequestCount;
}

void TCommStatsForm::OnData(TJob &job)
{
    // The cast holds because RequestCommStats pushes no other kind of job on this queue.
    static_cast<TCommStatsJob &>(job).GetCommStats(FSiteCommStatses);
    ++FDataCount;
    SortRows();
    Redraw();
}

void TCommStatsForm::SortRows()
{
    VSTVeltoServerSites->SortTree(VSTVeltoServerSites->SortColumn(), VSTVeltoServerSites->SortDirection());
}

void TCommStatsForm::Redraw()
{
    // The viewport is what paints the cells; updating the view itself would not redraw them.
    VSTVeltoServerSites->viewport()->update();
    // New lists can complete or empty the focused row, which decides whether the site actions are
    // enabled.
    UpdateSecureActions(*this);
}

// ---- Selection and actions ----

int TCommStatsForm::SelectedID() const
{
    // Works from the focused node, not the selection. A row with statistics but no connection
    // still gives its key here, while SiteSelected answers false.
    const TVirtualNode *node = VSTVeltoServerSites->FocusedNode();
    if (!node)
        return 0;
    const TCommStatsRow row = Row(*node);
    return row.Stats ? row.Stats->GetR3300ID() : 0;
}

bool TCommStatsForm::SiteSelected() const
{
    const TVirtualNode *node = VSTVeltoServerSites->FocusedNode();
    if (!node)
        return false;
    const TCommStatsRow row = Row(*node);
    return row.R3300 && row.Stats && row.Connection;
}

void TCommStatsForm::ResetAll()
{
    ServerCalls().ResetAllSiteStats();
    UpdateTree();
}

void TCommStatsForm::ResetSite()
{
    // Tested again because the row may have changed since the action was last enabled, and
    // SelectedID could then give 0.
    if (!SiteSelected())
        return;
    // The call comes before the fetch, so that the new job is requested only after the server has
    // been told to reset. If the call throws, nothing is refreshed.
    ServerCalls().ResetSiteStats(SelectedID());
    UpdateTree();
}

void TCommStatsForm::ForceUpdate()
{
    if (!SiteSelected())
        return;
    ServerCalls().UpdateSiteVersionInfo(SelectedID());
    UpdateTree();
}

void TCommStatsForm::SaveReport()
{
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    if (!dialogs)
        return;
    const std::string folder = GetFolder(TFolderType::PrivateUserDocuments) + "/Corvane/Velto";
    std::error_code error;
    // A failure is ignored through the error code, and the dialog opens all the same.
    std::filesystem::create_directories(folder, error);
    platform::TFileDialogOptions options;
    options.Title = "Save to File";
    options.Folder = folder;
    options.FileName = "Battery monitor communications.csv";
    options.Filter = "CSV (*.csv)";
    std::optional<std::string> chosen = dialogs->SaveFileName(options);
    // No value means no file was chosen, so nothing is written.
    if (!chosen)
        return;
    // The default extension, for a name typed without one.
    if (std::filesystem::path(*chosen).extension().empty())
        *chosen += ".csv";
    // The name has an extension by now: "report" became "report.csv", while "report.txt" was kept
    // as typed.
    SaveTreeToFile(*VSTVeltoServerSites, *chosen);
}

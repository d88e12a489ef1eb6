#include "client/settings/uSiteConfigEx.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uDateEdit.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/uSiteLogEntryDialog.h"
#include "client/settings/uSiteWizard.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "client/shell/uWaitCursor.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/users/uVeltoAction.h"
#include "platform/uDialogs.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uItemUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <date/tz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

constexpr int R3300Type = 1;
constexpr int R3302Type = 2;
constexpr int MasterAddress = 247;
constexpr int SelectedGroupHeight = 220;
constexpr int LeftSideWidth = 385;
constexpr int IdRole = Qt::UserRole;
constexpr int SortRole = Qt::UserRole + 1;
constexpr int AllStrings = -2;
constexpr int NoString = -3;

struct TSpeed {
    const char *Text;
    int Value;
};
// The add-system wizard's speeds; the view offers the same.
constexpr std::array<TSpeed, 8> Speeds{{{"1200", 1200},
                                         {"2400", 2400},
                                         {"4800", 4800},
                                         {"9600 (Default)", 9600},
                                         {"19200", 19200},
                                         {"28800", 28800},
                                         {"38400", 38400},
                                         {"57600", 57600}}};

const char *const LogCaptions[] = {"Date", "String", "Log Type", "Comment", "Failure Type"};

const char *const ReloadMessages[] = {
    "MLEVENT_R3300DELETED", "MLEVENT_R3300UPDATED", "MLEVENT_CIUPDATED",   "MLEVENT_CIDELETED",
    "MLEVENT_ALLCIUPDATED", "CLEVENT_CIUPDATED",    "CLEVENT_CISUPDATED",  "CLEVENT_CIDELETED",
    "CLEVENT_R3300DELETED", "CLEVENT_R3300UPDATED"};
constexpr const char *BatteryTypeUpdated = "MLEVENT_BATTERYTYPEUPDATED";

QString Q(const std::string &text) { return QString::fromStdString(text); }
std::string S(const QString &text) { return text.toStdString(); }

// A legend and grid icon: a filled square of the colour.
QIcon StateIcon(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(150));
    painter.drawEllipse(2, 2, 12, 12);
    return QIcon(pixmap);
}
const QIcon &EnabledIcon()
{
    static const QIcon icon = StateIcon(QColor(40, 170, 60));
    return icon;
}
const QIcon &DisabledIcon()
{
    static const QIcon icon = StateIcon(QColor(200, 60, 50));
    return icon;
}
const QIcon &OstrelIcon()
{
    static const QIcon icon = StateIcon(QColor(230, 160, 30));
    return icon;
}

// Rows sort by the number kept under SortRole where one is kept, else by
// the text without regard to case.
class TSortedRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, SortRole);
        const QVariant theirs = other.data(column, SortRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toDouble() < theirs.toDouble();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

QTreeWidget *NewGrid(QWidget *parent, const char *name, const std::vector<std::pair<QString, int>> &columns)
{
    auto *grid = new QTreeWidget(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setRootIsDecorated(false);
    grid->setUniformRowHeights(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAllColumnsShowFocus(true);
    QStringList captions;
    for (const auto &column : columns)
        captions << column.first;
    grid->setHeaderLabels(captions);
    for (int index = 0; index < static_cast<int>(columns.size()); ++index)
        grid->setColumnWidth(index, columns[static_cast<std::size_t>(index)].second);
    grid->setSortingEnabled(true);
    return grid;
}

QLabel *BoldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QToolButton *NewButton(QWidget *parent, const char *name, QAction *action)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(110);
    return button;
}

QLineEdit *NewEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QSpinBox *NewSpin(QWidget *parent, const char *name, int low, int high, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

// An RFC 4180 cell: quoted where it holds the separator, a quote or a line
// break, its quotes doubled.
std::string CsvCell(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The system's zone files give the link names as zones of their own.
std::vector<std::string> TimeZoneNames()
{
    std::vector<std::string> names;
    const date::tzdb &db = date::get_tzdb();
    for (const date::time_zone &zone : db.zones)
        names.push_back(zone.name());
    std::sort(names.begin(), names.end());
    return names;
}

// The port number of a "COM<n>" name, "COM" in any case; -1 when the rest
// is no number.
int SerialPortNumber(const std::string &name)
{
    std::string rest;
    for (std::size_t at = 0; at < name.size();) {
        if (SameText(std::string_view(name).substr(at, 3), "COM")) {
            at += 3;
            continue;
        }
        rest += name[at++];
    }
    int port = -1;
    return TryStrToInt(rest, port) ? port : -1;
}

// The system's site record; an empty one for the system when it has none,
// which a save then stores.
std::unique_ptr<TSiteInfo> FetchSiteInfo(int r3300Id)
{
    std::unique_ptr<TSiteInfo> site = ServerCalls().GetSiteInfoForR3300(r3300Id);
    if (!site) {
        site = TSiteInfo::Create();
        site->SetR3300ID(r3300Id);
        site->EndUpdate();
    }
    return site;
}

void SendBus(const char *name, int value) { TCVLocalMessage::SendMessage(name, std::to_string(value)); }

} // namespace

template <class TAction> void TSiteConfigEx::Guarded(TAction &&action)
{
    try {
        action();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

TSiteConfigEx::TSiteConfigEx(QWidget *parent, std::vector<std::filesystem::path> ostrelFolders)
    : TBaseVeltoForm(parent), FOstrel(std::make_unique<TOstrelLauncher>(std::move(ostrelFolders)))
{
    setObjectName(QStringLiteral("SiteConfigEx"));
    WindowHandle = [this] { return static_cast<long long>(window()->winId()); };
    FQueue = std::make_unique<TClientMonitorQueue>();
    FQueue->RegisterClient(this, [](TJob &) {});
    TSiteConfigActionsContext context;
    context.Parent = this;
    context.Queue = FQueue.get();
    context.Laptop = LaptopModeEnabled();
    context.Selected = [this] { return TSiteConfigSelection{FSelected, SelectedConnection()}; };
    context.Connections = [this]() -> TConnectionInfoes & { return FConnectionInfos; };
    context.TimeZone = [this] { return cbTimeZone->currentIndex() >= 0 ? S(cbTimeZone->currentText()) : std::string(); };
    context.Refresh = [this] {
        RepaintSystems();
        UpdateSecureActions(*this);
    };
    context.ShiftHeld = [this] { return ShiftHeld ? ShiftHeld() : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); };
    FActions = std::make_unique<TSiteConfigActions>(std::move(context));
    FOstrel->SetEndHandler([this](int systemId, bool wasEnabled) {
        Guarded([this, systemId, wasEnabled] { OstrelEnded(systemId, wasEnabled); });
    });
    FBatteryTypes.SetSortFields("Manufacturer,Model");
    BuildActions();
    auto *split = new QHBoxLayout;
    split->setContentsMargins(4, 4, 4, 4);
    split->addWidget(BuildLeftSide());
    auto *right = new QVBoxLayout;
    right->addWidget(BuildSelectedGroup());
    BuildPages();
    right->addWidget(pcDetails, 1);
    split->addLayout(right, 1);
    Body().addLayout(split, 1);

    // Creation state.
    dsLogRange->Initialize(2);
    lbSystemName->clear();
    SetFormState(TFormState::fsReadOnly);
    pcDetails->setCurrentWidget(tsLog);
    ClearDetails();

    FLocalMessage.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &) {
        if (name == BatteryTypeUpdated)
            QMetaObject::invokeMethod(this, [this] { Guarded([this] {
                FBatteryTypes.Clear();
                LoadBatteryTypes();
            }); }, Qt::QueuedConnection);
        else
            PostReload();
    });
    FLocalMessage.Messages().Add(BatteryTypeUpdated);
    for (const char *name : ReloadMessages)
        FLocalMessage.Messages().Add(name);
}

TSiteConfigEx::~TSiteConfigEx()
{
    FLocalMessage.SetEnabled(false);
    // The programs run on; their ends are no longer this view's.
    FOstrel->SetEndHandler({});
    FActions.reset();
    FQueue->UnRegisterClient(this);
}

// ---- Layout ----

void TSiteConfigEx::BuildActions()
{
    actAdd = NewSecureAction(this, "actAdd", "Add", ACTION_SITE_CONFIG_EDIT);
    actDelete = NewSecureAction(this, "actDelete", "Delete", ACTION_SITE_CONFIG_EDIT);
    actSetConnectionState = NewSecureAction(this, "actSetConnectionState", "Enable", ACTION_SITE_CONFIG_ENABLE_DISABLE);
    actSetAllConnectionsState = NewSecureAction(this, "actSetAllConnectionsState", "Disable All", ACTION_SITE_CONFIG_DISABLE_ALL);
    actEdit = NewSecureAction(this, "actEdit", "Edit", ACTION_SITE_CONFIG_EDIT);
    actCancel = NewSecureAction(this, "actCancel", "Cancel", ACTION_SITE_CONFIG_EDIT);
    actSave = NewSecureAction(this, "actSave", "Save", ACTION_SITE_CONFIG_EDIT);
    actAlterSitename = NewSecureAction(this, "actAlterSitename", "Alter System", ACTION_SITE_CONFIG_ALTER_SITE_NAME);
    actUpdateSystemName = NewSecureAction(this, "actUpdateSystemName", "Update System Name", ACTION_SITE_CONFIG_ALTER_SITE_NAME);
    actViewLogEntry = NewSecureAction(this, "actViewLogEntry", "View", ACTION_SITE_CONFIG_LOG_VIEW);
    actAddLogEntry = NewSecureAction(this, "actAddLogEntry", "Add", ACTION_SITE_CONFIG_LOG_ADD);
    actDeleteLogEntry = NewSecureAction(this, "actDeleteLogEntry", "Delete", ACTION_SITE_CONFIG_LOG_DELETE);
    actSyncToPC = NewSecureAction(this, "actSyncToPC", "Sync to PC", ACTION_SITE_CONFIG_SYNC_TIME);
    actSyncTime = NewSecureAction(this, "actSyncTime", "Set Date/Time", ACTION_SITE_CONFIG_SET_TIME);
    actMonitorSync = NewSecureAction(this, "actMonitorSync", "Update Velto", ACTION_SITE_CONFIG_SYNC_STRCONFIG);
    // It disables and enables the connection, so it takes that right.
    actLaunchOstrel = NewSecureAction(this, "actLaunchOstrel", "Launch Ostrel", ACTION_SITE_CONFIG_ENABLE_DISABLE);
    actSaveLogReport = NewSecureAction(this, "actSaveLogReport", "Save to File", 0);
    UpdateActionRules();

    const auto run = [this](QAction *sender, void (TSiteConfigEx::*handler)()) {
        connect(sender, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    run(actAdd, &TSiteConfigEx::Add);
    run(actDelete, &TSiteConfigEx::Delete);
    run(actEdit, &TSiteConfigEx::Edit);
    run(actCancel, &TSiteConfigEx::Cancel);
    connect(actSave, &QAction::triggered, this, [this] { Guarded([this] { Save(); }); });
    const auto act = [this](QAction *sender, void (TSiteConfigActions::*handler)()) {
        connect(sender, &QAction::triggered, this,
                [this, handler] { Guarded([this, handler] { (FActions.get()->*handler)(); }); });
    };
    act(actSetConnectionState, &TSiteConfigActions::ChangeSiteState);
    act(actAlterSitename, &TSiteConfigActions::AlterSystem);
    act(actUpdateSystemName, &TSiteConfigActions::UpdateSystemName);
    act(actMonitorSync, &TSiteConfigActions::UpdateVelto);
    act(actSyncToPC, &TSiteConfigActions::SyncToPC);
    act(actSyncTime, &TSiteConfigActions::SetDateTime);
    connect(actSetAllConnectionsState, &QAction::triggered, this, [this] {
        Guarded([this] { FActions->SetAllConnectionsState(FAllMode == TAllConnectionsMode::fcEnableAll); });
    });
    run(actAddLogEntry, &TSiteConfigEx::AddLogEntry);
    run(actViewLogEntry, &TSiteConfigEx::ViewLogEntry);
    run(actDeleteLogEntry, &TSiteConfigEx::DeleteLogEntry);
    run(actSaveLogReport, &TSiteConfigEx::SaveLogReport);
    connect(actLaunchOstrel, &QAction::triggered, this, [this] { Guarded([this] { LaunchOstrel(); }); });

    for (auto [act, name] : {std::pair{actAdd, "bnAdd"}, {actDelete, "bnDelete"},
                             {actSetConnectionState, "bnSetConnectionState"},
                             {actSetAllConnectionsState, "bnSetAllConnectionsState"}, {actEdit, "bnEdit"},
                             {actCancel, "bnCancel"}, {actSave, "bnSave"}}) {
        QToolButton *button = NewButton(PanelSite, name, act);
        button->setAutoRaise(true);
        SiteBar().addWidget(button);
    }
    SiteBar().addStretch(1);

    pmSystems = new QMenu(this);
    pmSystems->addAction(actSetConnectionState);
    pmSystems->addAction(actSetAllConnectionsState);
    pmSystems->addSeparator();
    pmSystems->addAction(actLaunchOstrel);
}

void TSiteConfigEx::UpdateActionRules()
{
    const auto rule = [](TSecureAction *action, std::function<bool()> enabled) {
        action->SetOnSecureUpdate([enabled = std::move(enabled)](TSecureAction &, TSecureActionSettings &requested) {
            requested.Visible = true;
            requested.Enabled = enabled();
        });
    };
    // While an enabling waits on its timer the system's actions wait too.
    const auto readOnly = [this] { return FFormState == TFormState::fsReadOnly && !(FActions && FActions->Busy()); };
    const auto hasSystem = [this] { return FSelected != nullptr && !(FActions && FActions->Busy()); };
    rule(actAdd, readOnly);
    rule(actDelete, [this, readOnly] {
        const TConnectionInfo *connection = SelectedConnection();
        return readOnly() && connection && !connection->GetEnabled();
    });
    actSetConnectionState->SetOnSecureUpdate([this, readOnly](TSecureAction &sender, TSecureActionSettings &requested) {
        const TConnectionInfo *connection = SelectedConnection();
        sender.setText(connection && connection->GetEnabled() ? QStringLiteral("Disable") : QStringLiteral("Enable"));
        requested.Visible = true;
        requested.Enabled = readOnly() && connection;
    });
    actSetAllConnectionsState->SetOnSecureUpdate([this, readOnly](TSecureAction &sender, TSecureActionSettings &requested) {
        if (readOnly()) {
            FAllMode = FDisabledCount < FEnabledCount ? TAllConnectionsMode::fcDisableAll
                                                      : TAllConnectionsMode::fcEnableAll;
            sender.setText(FAllMode == TAllConnectionsMode::fcDisableAll ? QStringLiteral("Disable All")
                                                                         : QStringLiteral("Enable All"));
        }
        requested.Visible = true;
        requested.Enabled = !LaptopModeEnabled() && readOnly() && !FConnectionInfos.IsEmpty();
    });
    rule(actEdit, [readOnly, hasSystem] { return readOnly() && hasSystem(); });
    rule(actCancel, [this] { return FFormState == TFormState::fsEdit; });
    rule(actSave, [this] { return FFormState == TFormState::fsEdit; });
    for (TSecureAction *action : {actAlterSitename, actUpdateSystemName, actMonitorSync, actSyncToPC, actSyncTime})
        rule(action, hasSystem);
    rule(actAddLogEntry, hasSystem);
    rule(actViewLogEntry, [this] { return vstLog && vstLog->currentItem() != nullptr; });
    rule(actDeleteLogEntry, [this] { return vstLog && vstLog->currentItem() != nullptr; });
    rule(actLaunchOstrel, [this] {
        return FSelected && FMonitorType == R3300Type && !FOstrel->Active(FSelected->GetR3300ID()) &&
               FOstrel->Exists();
    });
    rule(actSaveLogReport, [] { return true; });
}

QWidget *TSiteConfigEx::BuildLeftSide()
{
    auto *side = new QWidget(pnBaseBody);
    side->setFixedWidth(LeftSideWidth);
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);

    gbSystems = new QGroupBox(QStringLiteral(" Systems"), side);
    gbSystems->setObjectName(QStringLiteral("gbSystems"));
    auto *systems = new QVBoxLayout(gbSystems);
    vstSystems = NewGrid(gbSystems, "vstSystems", {{QString(), 24}, {QStringLiteral("System"), 325}});
    vstSystems->sortByColumn(1, Qt::AscendingOrder);
    vstSystems->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vstSystems, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmSystems->popup(vstSystems->viewport()->mapToGlobal(at)); });
    connect(vstSystems, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { Guarded([this, current] { SystemRowChanged(current); }); });
    systems->addWidget(vstSystems);
    layout->addWidget(gbSystems, 1);

    gbTotals = new QGroupBox(QStringLiteral(" Total (0) "), side);
    gbTotals->setObjectName(QStringLiteral("gbTotals"));
    auto *totals = new QHBoxLayout(gbTotals);
    const auto legend = [this, totals](const QIcon &icon, const char *name) {
        auto *iconLabel = new QLabel(gbTotals);
        iconLabel->setPixmap(icon.pixmap(16, 16));
        totals->addWidget(iconLabel);
        auto *label = new QLabel(gbTotals);
        label->setObjectName(QString::fromLatin1(name));
        totals->addWidget(label);
        return label;
    };
    lbEnabled = legend(EnabledIcon(), "lbEnabled");
    lbDisabled = legend(DisabledIcon(), "lbDisabled");
    lbOstrel = legend(OstrelIcon(), "lbOstrel");
    lbOstrel->setText(QStringLiteral("Ostrel"));
    totals->addStretch(1);
    layout->addWidget(gbTotals);
    return side;
}

QWidget *TSiteConfigEx::BuildSelectedGroup()
{
    gbSelected = new QGroupBox(QStringLiteral(" Selected System: "), pnBaseBody);
    gbSelected->setObjectName(QStringLiteral("gbSelected"));
    gbSelected->setFixedHeight(SelectedGroupHeight);
    auto *layout = new QVBoxLayout(gbSelected);
    auto *form = new QFormLayout;
    lbSystemName = BoldLabel(QString(), gbSelected);
    lbSystemName->setObjectName(QStringLiteral("lbSystemName"));
    lbSystemName->setTextFormat(Qt::PlainText);
    edDescription = NewEdit(gbSelected, "edDescription", 100);
    edReference = NewEdit(gbSelected, "edReference", 100);
    edAddress = NewEdit(gbSelected, "edAddress", 100);
    form->addRow(QStringLiteral("System name:"), lbSystemName);
    form->addRow(QStringLiteral("Description:"), edDescription);
    form->addRow(QStringLiteral("Reference:"), edReference);
    form->addRow(QStringLiteral("Address:"), edAddress);
    FSiteControls.insert(FSiteControls.end(), {edDescription, edReference, edAddress});
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    bnLaunchOstrel = NewButton(gbSelected, "bnLaunchOstrel", actLaunchOstrel);
    bnAlterSystem = NewButton(gbSelected, "bnAlterSystem", actAlterSitename);
    bnUpdateSystemName = NewButton(gbSelected, "bnUpdateSystemName", actUpdateSystemName);
    lbBrowseToController = new QLabel(QStringLiteral("<a href=\"#\">Browse to Controller</a>"), gbSelected);
    lbBrowseToController->setObjectName(QStringLiteral("lbBrowseToController"));
    connect(lbBrowseToController, &QLabel::linkActivated, this, [this] { Guarded([this] { BrowseToController(); }); });
    buttons->addWidget(bnLaunchOstrel);
    buttons->addWidget(bnAlterSystem);
    buttons->addWidget(bnUpdateSystemName);
    buttons->addWidget(lbBrowseToController);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return gbSelected;
}

void TSiteConfigEx::BuildPages()
{
    pcDetails = new QTabWidget(pnBaseBody);
    pcDetails->setObjectName(QStringLiteral("pcDetails"));
    BuildLogPage();
    BuildBatteryPage();
    BuildChargerPage();
    BuildCommunicationPage();
    BuildManagementPage();
    connect(pcDetails, &QTabWidget::currentChanged, this, [this] {
        Guarded([this] {
            if (pcDetails->currentWidget() == tsLog)
                LoadSiteLogs();
        });
    });
}

void TSiteConfigEx::BuildLogPage()
{
    tsLog = new QWidget;
    tsLog->setObjectName(QStringLiteral("tsLog"));
    auto *layout = new QVBoxLayout(tsLog);
    auto *top = new QHBoxLayout;
    auto *range = new QGroupBox(QStringLiteral(" Selected Date Range "), tsLog);
    range->setMinimumSize(340, 125);
    auto *rangeLayout = new QVBoxLayout(range);
    dsLogRange = new TCvVeltoDateSelect(range);
    dsLogRange->setObjectName(QStringLiteral("dsLogRange"));
    rangeLayout->addWidget(dsLogRange);
    connect(dsLogRange, &TCvVeltoDateSelect::NewSelection, this, [this] { Guarded([this] { LoadSiteLogs(); }); });
    top->addWidget(range);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(NewButton(tsLog, "bnAddLog", actAddLogEntry));
    buttons->addWidget(NewButton(tsLog, "bnDeleteLog", actDeleteLogEntry));
    buttons->addWidget(NewButton(tsLog, "bnViewLog", actViewLogEntry));
    buttons->addWidget(NewButton(tsLog, "bnSaveLog", actSaveLogReport));
    buttons->addStretch(1);
    top->addLayout(buttons);
    top->addStretch(1);
    layout->addLayout(top);
    std::vector<std::pair<QString, int>> columns;
    const int widths[] = {75, 80, 160, 300, 125};
    for (int index = 0; index < 5; ++index)
        columns.emplace_back(QString::fromLatin1(LogCaptions[index]), widths[index]);
    vstLog = NewGrid(tsLog, "vstLog", columns);
    vstLog->sortByColumn(0, Qt::DescendingOrder);
    connect(vstLog, &QTreeWidget::itemDoubleClicked, this, [this] {
        const auto state = SecureActionMgr().GetState(ACTION_SITE_CONFIG_LOG_VIEW);
        if (!state || state->Enabled)
            Guarded([this] { ViewLogEntry(); });
    });
    layout->addWidget(vstLog, 1);
    pcDetails->addTab(tsLog, QStringLiteral("Log"));
}

void TSiteConfigEx::BuildBatteryPage()
{
    tsBattery = new QWidget;
    tsBattery->setObjectName(QStringLiteral("tsBattery"));
    auto *form = new QFormLayout(tsBattery);
    cbBatteryType = new QComboBox(tsBattery);
    cbBatteryType->setObjectName(QStringLiteral("cbBatteryType"));
    cbBatteryType->setMinimumWidth(260);
    dtpInstallation = new QDateEdit(tsBattery);
    dtpInstallation->setObjectName(QStringLiteral("dtpInstallation"));
    dtpInstallation->setCalendarPopup(true);
    seWarranty = new QDoubleSpinBox(tsBattery);
    seWarranty->setObjectName(QStringLiteral("seWarranty"));
    seBatteryAge = new QDoubleSpinBox(tsBattery);
    seBatteryAge->setObjectName(QStringLiteral("seBatteryAge"));
    seBatteryAge->setVisible(false);
    for (QDoubleSpinBox *spin : {seWarranty, seBatteryAge}) {
        spin->setDecimals(0);
        spin->setRange(0, 10000);
    }
    lbBatteryTypeLink = new QLabel(QStringLiteral("<a href=\"#\">Go to Battery Type editor</a>"), tsBattery);
    lbBatteryTypeLink->setObjectName(QStringLiteral("lbBatteryTypeLink"));
    connect(lbBatteryTypeLink, &QLabel::linkActivated, this,
            [] { TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_BATTERYTYPE_SCREEN", {}); });
    form->addRow(QStringLiteral("Battery Type:"), cbBatteryType);
    form->addRow(QStringLiteral("Battery Installation Date:"), dtpInstallation);
    form->addRow(QStringLiteral("Battery Warranty Period:"), seWarranty);
    form->addRow(QString(), lbBatteryTypeLink);
    FSiteControls.insert(FSiteControls.end(), {cbBatteryType, dtpInstallation, seWarranty, seBatteryAge});
    pcDetails->addTab(tsBattery, QStringLiteral("Battery"));
}

void TSiteConfigEx::BuildChargerPage()
{
    tsCharger = new QWidget;
    tsCharger->setObjectName(QStringLiteral("tsCharger"));
    auto *form = new QFormLayout(tsCharger);
    cbSingleSystem = new QCheckBox(QStringLiteral("All Monoblock Strings are for the same UPS/DC system"), tsCharger);
    cbSingleSystem->setObjectName(QStringLiteral("cbSingleSystem"));
    cbSingleSystem->setChecked(true);
    edRating = NewEdit(tsCharger, "edRating", 32);
    edChargerManufacturer = NewEdit(tsCharger, "edChargerManufacturer", 100);
    edChargerModel = NewEdit(tsCharger, "edChargerModel", 100);
    edMisc1 = NewEdit(tsCharger, "edMisc1", 100);
    edMisc2 = NewEdit(tsCharger, "edMisc2", 100);
    form->addRow(cbSingleSystem);
    form->addRow(QStringLiteral("Battery System Rating:"), edRating);
    form->addRow(QStringLiteral("Charger/UPS Manufacturer:"), edChargerManufacturer);
    form->addRow(QStringLiteral("Charger/UPS Model:"), edChargerModel);
    form->addRow(QStringLiteral("Misc. 1:"), edMisc1);
    form->addRow(QStringLiteral("Misc. 2:"), edMisc2);
    FSiteControls.insert(FSiteControls.end(),
                         {cbSingleSystem, edRating, edChargerManufacturer, edChargerModel, edMisc1, edMisc2});
    pcDetails->addTab(tsCharger, QStringLiteral("Charger"));
}

void TSiteConfigEx::BuildCommunicationPage()
{
    tsCommunication = new QWidget;
    tsCommunication->setObjectName(QStringLiteral("tsCommunication"));
    auto *layout = new QVBoxLayout(tsCommunication);
    layout->addWidget(BoldLabel(
        QStringLiteral("Note: Communication parameters can only be edited when the system communication is disabled."),
        tsCommunication));
    auto *typeRow = new QFormLayout;
    cbType = new QComboBox(tsCommunication);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItems({QStringLiteral("TCP/IP"), QStringLiteral("Serial Port")});
    lbType = new QLabel(QStringLiteral("Type:"), tsCommunication);
    typeRow->addRow(lbType, cbType);
    layout->addLayout(typeRow);
    connect(cbType, &QComboBox::currentIndexChanged, this, [this](int index) { ShowConnectionType(index == 1); });

    pnTcp = new QFrame(tsCommunication);
    pnTcp->setObjectName(QStringLiteral("pnTcp"));
    auto *tcp = new QFormLayout(pnTcp);
    tcp->setContentsMargins(0, 0, 0, 0);
    edHost = NewEdit(pnTcp, "edHost", 20);
    lbPort = new QLabel(QStringLiteral("Port Number:"), pnTcp);
    auto *portBox = new QHBoxLayout;
    sePort = NewSpin(pnTcp, "sePort", 1, 65535, 10001);
    cbProtocol = new QComboBox(pnTcp);
    cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
    cbProtocol->addItems({QStringLiteral("HTTP"), QStringLiteral("HTTPS")});
    portBox->addWidget(sePort);
    portBox->addWidget(cbProtocol);
    portBox->addStretch(1);
    tcp->addRow(QStringLiteral("Monitor IP Address/Hostname:"), edHost);
    tcp->addRow(lbPort, portBox);
    layout->addWidget(pnTcp);

    pnSerial = new QFrame(tsCommunication);
    pnSerial->setObjectName(QStringLiteral("pnSerial"));
    auto *serial = new QFormLayout(pnSerial);
    serial->setContentsMargins(0, 0, 0, 0);
    cbSerialPort = new QComboBox(pnSerial);
    cbSerialPort->setObjectName(QStringLiteral("cbSerialPort"));
    cbSpeed = new QComboBox(pnSerial);
    cbSpeed->setObjectName(QStringLiteral("cbSpeed"));
    for (const TSpeed &speed : Speeds)
        cbSpeed->addItem(QString::fromLatin1(speed.Text), speed.Value);
    SelectSpeed(9600);
    serial->addRow(QStringLiteral("Serial Port number:"), cbSerialPort);
    serial->addRow(QStringLiteral("Speed:"), cbSpeed);
    layout->addWidget(pnSerial);

    auto *common = new QFormLayout;
    seTimeout = NewSpin(tsCommunication, "seTimeout", 1, 60000, 3000);
    seConnectTimeout = NewSpin(tsCommunication, "seConnectTimeout", 1, 60000, 1000);
    seRetries = NewSpin(tsCommunication, "seRetries", 1, 10, 1);
    seRetries->setVisible(false);
    cbKeepOpen = new QCheckBox(QStringLiteral("Keep Open"), tsCommunication);
    cbKeepOpen->setObjectName(QStringLiteral("cbKeepOpen"));
    cbKeepOpen->setVisible(false);
    cbModbusAddress = new QComboBox(tsCommunication);
    cbModbusAddress->setObjectName(QStringLiteral("cbModbusAddress"));
    cbModbusAddress->addItem(QStringLiteral("247 (Master)"), MasterAddress);
    for (int address = 1; address <= 15; ++address)
        cbModbusAddress->addItem(QString::number(address), address);
    cbModbusAddress->setVisible(false);
    common->addRow(QStringLiteral("Timeout (ms):"), seTimeout);
    common->addRow(QStringLiteral("Connect Timeout (ms):"), seConnectTimeout);
    layout->addLayout(common);
    layout->addStretch(1);
    FCommControls = {cbType, edHost, sePort, cbProtocol, cbSerialPort, cbSpeed, seTimeout, seConnectTimeout,
                     seRetries, cbKeepOpen, cbModbusAddress};
    ShowConnectionType(false);
    pcDetails->addTab(tsCommunication, QStringLiteral("Communication"));
}

void TSiteConfigEx::BuildManagementPage()
{
    tsManagement = new QWidget;
    tsManagement->setObjectName(QStringLiteral("tsManagement"));
    auto *layout = new QVBoxLayout(tsManagement);
    layout->addWidget(BoldLabel(QStringLiteral("Battery Monitor String configuration"), tsManagement));
    layout->addWidget(new QLabel(
        QStringLiteral("Note: Click 'Update Velto' if you have altered the number of configured strings on the monitor."),
        tsManagement));
    bnUpdateVelto = NewButton(tsManagement, "bnUpdateVelto", actMonitorSync);
    layout->addWidget(bnUpdateVelto, 0, Qt::AlignLeft);

    pnDateTime = new QFrame(tsManagement);
    pnDateTime->setObjectName(QStringLiteral("pnDateTime"));
    auto *panel = new QVBoxLayout(pnDateTime);
    panel->setContentsMargins(0, 6, 0, 0);
    panel->addWidget(BoldLabel(QStringLiteral("Dashboard Poll"), pnDateTime));
    auto *poll = new QHBoxLayout;
    cbPollEnabled = new QCheckBox(QStringLiteral("Enabled"), pnDateTime);
    cbPollEnabled->setObjectName(QStringLiteral("cbPollEnabled"));
    sePollInterval = NewSpin(pnDateTime, "sePollInterval", 1, 1440, 15);
    poll->addWidget(cbPollEnabled);
    poll->addWidget(new QLabel(QStringLiteral("Poll Interval (Minutes)"), pnDateTime));
    poll->addWidget(sePollInterval);
    poll->addStretch(1);
    panel->addLayout(poll);
    panel->addWidget(new QLabel(
        QStringLiteral("Note: there is a global Poll Interval setting for all systems which can be set in General "
                       "Settings."),
        pnDateTime));
    panel->addWidget(BoldLabel(QStringLiteral("Battery Monitor Date and Time"), pnDateTime));
    auto *clock = new QHBoxLayout;
    bnSyncToPC = NewButton(pnDateTime, "bnSyncToPC", actSyncToPC);
    bnSetDateTime = NewButton(pnDateTime, "bnSetDateTime", actSyncTime);
    bnCheckDateTime = new QToolButton(pnDateTime);
    bnCheckDateTime->setObjectName(QStringLiteral("bnCheckDateTime"));
    bnCheckDateTime->setText(QStringLiteral("Check Date/Time"));
    bnCheckDateTime->setMinimumWidth(110);
    connect(bnCheckDateTime, &QToolButton::clicked, this, [this] { Guarded([this] { FActions->CheckDateTime(); }); });
    clock->addWidget(bnSyncToPC);
    clock->addWidget(bnSetDateTime);
    clock->addWidget(bnCheckDateTime);
    clock->addStretch(1);
    panel->addLayout(clock);

    pnTimeSync = new QFrame(pnDateTime);
    pnTimeSync->setObjectName(QStringLiteral("pnTimeSync"));
    auto *sync = new QHBoxLayout(pnTimeSync);
    sync->setContentsMargins(0, 0, 0, 0);
    cbTimeSync = new QCheckBox(QStringLiteral("Enable Time Synchronisation"), pnTimeSync);
    cbTimeSync->setObjectName(QStringLiteral("cbTimeSync"));
    pnOffset = new QLabel(QStringLiteral("0:00"), pnTimeSync);
    pnOffset->setObjectName(QStringLiteral("pnOffset"));
    pnOffset->setFrameShape(QFrame::StyledPanel);
    pnOffset->setMinimumWidth(50);
    pnOffset->setAlignment(Qt::AlignCenter);
    udOffset = NewSpin(pnTimeSync, "udOffset", -5760, 5760, 0);
    udOffset->setSingleStep(15);
    udOffset->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    udOffset->setFixedWidth(20);
    connect(udOffset, &QSpinBox::valueChanged, this, [this](int value) { pnOffset->setText(OffsetText(value)); });
    sync->addWidget(cbTimeSync);
    sync->addWidget(pnOffset);
    sync->addWidget(udOffset);
    sync->addStretch(1);
    panel->addWidget(pnTimeSync);
    cbTimeZoneSync = new QCheckBox(QStringLiteral("Enabled Time Zone Synchronisation"), pnDateTime);
    cbTimeZoneSync->setObjectName(QStringLiteral("cbTimeZoneSync"));
    cbTimeZoneSync->setVisible(false);
    cbTimeZone = new QComboBox(pnDateTime);
    cbTimeZone->setObjectName(QStringLiteral("cbTimeZone"));
    for (const std::string &name : TimeZoneNames())
        cbTimeZone->addItem(Q(name));
    cbTimeZone->setVisible(false);
    layout->addWidget(pnDateTime);
    layout->addStretch(1);
    FSiteControls.insert(FSiteControls.end(),
                         {cbPollEnabled, sePollInterval, cbTimeSync, udOffset, cbTimeZoneSync, cbTimeZone});
    pcDetails->addTab(tsManagement, QStringLiteral("Velto Management"));
}

// ---- Showing ----

void TSiteConfigEx::showEvent(QShowEvent *event)
{
    TBaseVeltoForm::showEvent(event);
    // Each load on its own: a refused one leaves the others to run.
    if (!FSerialPortsLoaded)
        Guarded([this] { LoadSerialPortNames(); });
    if (FBatteryTypes.IsEmpty())
        Guarded([this] { LoadBatteryTypes(); });
    if (FFailureTypes.IsEmpty())
        Guarded([this] {
            TWaitCursor wait;
            ServerCalls().GetFailureTypes(FFailureTypes);
        });
    Guarded([this] {
        if (TCvR3300GuiMgr::Singleton().GetLastUpdate().Value != FLastLoad.Value)
            GetR3300s();
    });
    const bool laptop = LaptopModeEnabled();
    pnTimeSync->setVisible(!laptop);
    bnSyncToPC->setVisible(!laptop);
    bnSetDateTime->setVisible(!laptop);
    bnCheckDateTime->setVisible(!laptop);
}

void TSiteConfigEx::LoadSerialPortNames()
{
    TWaitCursor wait;
    const std::string names = ServerCalls().GetSerialPortNames();
    FSerialPortsLoaded = true;
    cbSerialPort->clear();
    std::string_view rest = names;
    while (!rest.empty()) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        const std::string_view name = Trim(rest.substr(0, comma));
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        if (!name.empty())
            cbSerialPort->addItem(Q(std::string(name)));
    }
    cbSerialPort->setProperty("noPorts", cbSerialPort->count() == 0);
    if (cbSerialPort->count() > 0)
        cbSerialPort->setCurrentIndex(0);
    SetFormState(FFormState);
}

void TSiteConfigEx::LoadBatteryTypes()
{
    TWaitCursor wait;
    const int selected = cbBatteryType->currentData().isValid() ? cbBatteryType->currentData().toInt() : 0;
    FBatteryTypes.Clear();
    ServerCalls().GetBatteryTypes(FBatteryTypes);
    FBatteryTypes.Sort();
    FillBatteryTypeList(selected);
}

void TSiteConfigEx::FillBatteryTypeList(int selectedId)
{
    QSignalBlocker block(cbBatteryType);
    cbBatteryType->clear();
    for (const TBatteryType *type : FBatteryTypes.Records()) {
        char volts[32];
        std::snprintf(volts, sizeof volts, "%2.fV", type->GetVm());
        cbBatteryType->addItem(Q(type->GetManufacturer() + " " + type->GetModel() + " " + volts),
                               type->GetBatteryTypeID());
    }
    const int index = cbBatteryType->findData(selectedId);
    cbBatteryType->setCurrentIndex(index >= 0 ? index : (cbBatteryType->count() > 0 ? 0 : -1));
}

// ---- The systems list ----

void TSiteConfigEx::PostReload()
{
    if (FReloadPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FReloadPending.store(false);
            Guarded([this] { GetR3300s(); });
        },
        Qt::QueuedConnection);
}

void TSiteConfigEx::GetR3300s()
{
    const int selectedId = FSelected ? FSelected->GetR3300ID() : 0;
    const int sortColumn = vstSystems->sortColumn();
    const Qt::SortOrder order = vstSystems->header()->sortIndicatorOrder();
    ++FReloadCount;
    {
        QSignalBlocker block(vstSystems);
        vstSystems->clear();
        FSelected = nullptr;
        TCvR3300GuiMgr &registry = TCvR3300GuiMgr::Singleton();
        registry.GetR3300sCopy(FR3300s);
        registry.GetConnectionInfosCopy(FConnectionInfos);
        FLastLoad = registry.GetLastUpdate();
        vstSystems->setSortingEnabled(false);
        for (const TCvR3300 *system : FR3300s.Records()) {
            auto *row = new TSortedRow(vstSystems);
            row->setData(0, IdRole, system->GetR3300ID());
            const TConnectionInfo *connection = FConnectionInfos.GetItemByPrimaryKey(system->GetConnectionInfoID());
            row->setData(0, SortRole, connection && connection->GetEnabled() ? 1 : 0);
        }
        RepaintSystems();
        vstSystems->setSortingEnabled(true);
        vstSystems->sortByColumn(sortColumn, order);
    }
    if (!SelectSystem(selectedId)) {
        if (QTreeWidgetItem *first = vstSystems->topLevelItem(0))
            vstSystems->setCurrentItem(first);
        else
            SystemRowChanged(nullptr);
    }
    RecountTotals();
}

bool TSiteConfigEx::SelectSystem(int r3300Id)
{
    if (r3300Id <= 0)
        return false;
    for (int index = 0; index < vstSystems->topLevelItemCount(); ++index) {
        QTreeWidgetItem *row = vstSystems->topLevelItem(index);
        if (row->data(0, IdRole).toInt() != r3300Id)
            continue;
        if (vstSystems->currentItem() == row)
            SystemRowChanged(row);
        else
            vstSystems->setCurrentItem(row);
        vstSystems->scrollToItem(row);
        return true;
    }
    return false;
}

void TSiteConfigEx::RepaintSystems()
{
    for (int index = 0; index < vstSystems->topLevelItemCount(); ++index) {
        QTreeWidgetItem *row = vstSystems->topLevelItem(index);
        const TCvR3300 *system = FR3300s.GetItemByPrimaryKey(row->data(0, IdRole).toInt());
        if (!system)
            continue;
        const bool enabled = row->data(0, SortRole).toInt() == 1;
        const bool configuring = FOstrel->Active(system->GetR3300ID());
        row->setIcon(0, configuring ? OstrelIcon() : enabled ? EnabledIcon() : DisabledIcon());
        row->setText(1, Q(system->GetSiteName() + (configuring ? " [Ostrel]" : "")));
    }
}

void TSiteConfigEx::RecountTotals()
{
    FEnabledCount = 0;
    FDisabledCount = 0;
    for (const TConnectionInfo *connection : FConnectionInfos.Records()) {
        if (connection->GetEnabled())
            ++FEnabledCount;
        else if (!connection->GetDeleted())
            ++FDisabledCount;
    }
    gbTotals->setTitle(QStringLiteral(" Total (%1) ").arg(FEnabledCount + FDisabledCount));
    lbEnabled->setText(QStringLiteral("Enabled (%1)").arg(FEnabledCount));
    lbDisabled->setText(QStringLiteral("Disabled (Offline) (%1)").arg(FDisabledCount));
    UpdateSecureActions(*this);
}

TConnectionInfo *TSiteConfigEx::SelectedConnection() const
{
    return FSelected ? FConnectionInfos.GetItemByPrimaryKey(FSelected->GetConnectionInfoID()) : nullptr;
}

// ---- Selection and the detail controls ----

void TSiteConfigEx::SystemRowChanged(QTreeWidgetItem *current)
{
    FSelected = current ? FR3300s.GetItemByPrimaryKey(current->data(0, IdRole).toInt()) : nullptr;
    FMonitorType = FSelected ? FSelected->GetMonitorType() : 0;
    vstLog->setCurrentItem(nullptr);
    FLogsLoaded = false;
    if (!FSelected) {
        ClearDetails();
        UpdateSecureActions(*this);
        return;
    }
    LoadSelectedDetails();
    if (pcDetails->currentWidget() == tsLog)
        LoadSiteLogs();
    UpdateSecureActions(*this);
}

void TSiteConfigEx::LoadSelectedDetails()
{
    {
        TWaitCursor wait;
        FSiteInfo = FetchSiteInfo(FSelected->GetR3300ID());
    }
    FillSiteControls();
    FillCommunicationControls();
    FillManagementControls();
    ApplyTypeLayout();
    SetFormState(FFormState);
}

void TSiteConfigEx::ClearDetails()
{
    FSiteInfo.reset();
    lbSystemName->clear();
    for (QLineEdit *edit : {edDescription, edReference, edAddress, edRating, edChargerManufacturer, edChargerModel,
                            edMisc1, edMisc2, edHost})
        edit->clear();
    seWarranty->setValue(0);
    seBatteryAge->setValue(0);
    dtpInstallation->setDate(ToQDateTime(Now()).date());
    if (cbBatteryType->count() > 0)
        cbBatteryType->setCurrentIndex(0);
    sePollInterval->setValue(15);
    cbSingleSystem->setEnabled(true);
    cbPollEnabled->setEnabled(true);
    FSiteLogs.Clear();
    vstLog->clear();
}

void TSiteConfigEx::FillSiteControls()
{
    QString name = Q(FSelected->GetSiteName());
    lbSystemName->setText(name);
    const TSiteInfo &site = *FSiteInfo;
    edDescription->setText(Q(site.GetDescription()));
    edReference->setText(Q(site.GetUserDefined1()));
    edAddress->setText(Q(site.GetUserDefined2()));
    edRating->setText(Q(site.GetLongitude()));
    edChargerManufacturer->setText(Q(site.GetUserDefined3()));
    edChargerModel->setText(Q(site.GetUserDefined4()));
    edMisc1->setText(Q(site.GetUserDefined5()));
    edMisc2->setText(Q(site.GetUserDefined6()));
    FillBatteryTypeList(site.GetBatteryTypeID());
    if (site.GetBatteryTypeID() == 0 || cbBatteryType->findData(site.GetBatteryTypeID()) < 0)
        cbBatteryType->setCurrentIndex(-1);
    dtpInstallation->setDate(ToQDateTime(site.GetDateOfInstallation()).date());
    seWarranty->setValue(site.GetBatteryWarrantyPeriod());
    seBatteryAge->setValue(site.GetBatteryAge());
    cbSingleSystem->setChecked(FSelected->GetSingleSystem());
}

void TSiteConfigEx::SelectSpeed(int baudRate)
{
    int index = cbSpeed->findData(baudRate);
    if (index < 0) {
        // A stored speed outside the list is shown as its number and kept.
        cbSpeed->addItem(QString::number(baudRate), baudRate);
        index = cbSpeed->count() - 1;
    }
    cbSpeed->setCurrentIndex(index);
}

void TSiteConfigEx::FillCommunicationControls()
{
    const TConnectionInfo *connection = SelectedConnection();
    const int addressIndex = cbModbusAddress->findData(FSelected->GetModBusAddress());
    cbModbusAddress->setCurrentIndex(addressIndex);
    if (!connection)
        return;
    seTimeout->setValue(connection->GetTimeOut());
    seConnectTimeout->setValue(connection->GetConnectTimeOut());
    seRetries->setValue(connection->GetRetries());
    cbKeepOpen->setChecked(connection->GetKeepOpen());
    QSignalBlocker block(cbType);
    if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(connection)) {
        cbType->setCurrentIndex(0);
        edHost->setText(Q(socket->GetHost()));
        sePort->setValue(socket->GetPort());
        cbProtocol->setCurrentIndex(socket->GetPort() == 443 ? 1 : 0);
        ShowConnectionType(false);
    } else if (const auto *serial = dynamic_cast<const TConnectionInfoComPort *>(connection)) {
        cbType->setCurrentIndex(1);
        SelectSpeed(serial->GetBaudRate());
        const QString name = QStringLiteral("COM%1").arg(serial->GetPort());
        if (cbSerialPort->findText(name) < 0)
            // A stored port the server no longer lists is shown and kept.
            cbSerialPort->addItem(name);
        cbSerialPort->setCurrentIndex(cbSerialPort->findText(name));
        ShowConnectionType(true);
    }
}

void TSiteConfigEx::ShowConnectionType(bool serial)
{
    pnTcp->setVisible(!serial);
    pnSerial->setVisible(serial);
    const bool r3302 = FMonitorType == R3302Type;
    lbPort->setText(r3302 ? QStringLiteral("Protocol:") : QStringLiteral("Port Number:"));
    sePort->setVisible(!r3302);
    cbProtocol->setVisible(r3302);
}

void TSiteConfigEx::FillManagementControls()
{
    cbPollEnabled->setChecked(FSelected->GetReadingStatusEnabled());
    sePollInterval->setValue(FSelected->GetReadingStatusTimeInterval());
    cbTimeZoneSync->setChecked(FSelected->GetTimeZoneSyncEnabled());
    const QString zone = Q(FSelected->GetTimeZone());
    int zoneIndex = cbTimeZone->findText(zone);
    if (zoneIndex < 0 && !zone.isEmpty()) {
        // A stored name the library lacks (a Windows name) is kept.
        cbTimeZone->addItem(zone);
        zoneIndex = cbTimeZone->count() - 1;
    }
    cbTimeZone->setCurrentIndex(zoneIndex < 0 ? 0 : zoneIndex);
    cbTimeSync->setChecked(FSelected->GetTimeSync());
    udOffset->setValue(static_cast<int>(std::lround(FSelected->GetTimeOffset())));
    pnOffset->setText(OffsetText(udOffset->value()));
}

void TSiteConfigEx::ApplyTypeLayout()
{
    if (FMonitorType != R3300Type && FMonitorType != R3302Type)
        return;
    const bool r3300 = FMonitorType == R3300Type;
    bnLaunchOstrel->setVisible(r3300);
    bnAlterSystem->setVisible(r3300);
    bnUpdateSystemName->setVisible(!r3300);
    lbBrowseToController->setVisible(!r3300);
    pnDateTime->setEnabled(r3300);
    pnDateTime->setVisible(r3300);
    lbType->setVisible(r3300);
    cbType->setVisible(r3300);
    ShowConnectionType(cbType->currentIndex() == 1);
}

QString TSiteConfigEx::OffsetText(int minutes)
{
    const int within = std::abs(minutes) % (24 * 60);
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QStringLiteral("-") : QString())
        .arg(within / 60)
        .arg(within % 60, 2, 10, QLatin1Char('0'));
}

// ---- Form state ----

bool TSiteConfigEx::ConnectionEditable() const
{
    if (FFormState != TFormState::fsEdit)
        return false;
    return !FSelected || !TCvR3300GuiMgr::Singleton().GetEnabled(FSelected->GetR3300ID());
}

void TSiteConfigEx::SetFormState(TFormState state)
{
    FFormState = state;
    const bool edit = state == TFormState::fsEdit;
    vstSystems->setEnabled(!edit);
    const auto apply = [](QWidget *control, bool writable) {
        if (auto *line = qobject_cast<QLineEdit *>(control))
            line->setReadOnly(!writable);
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
            spin->setReadOnly(!writable);
        else
            control->setEnabled(writable);
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, writable ? QColor(Qt::white) : control->palette().color(QPalette::Button));
        control->setPalette(palette);
    };
    for (QWidget *control : FSiteControls)
        apply(control, edit);
    const bool comms = ConnectionEditable();
    for (QWidget *control : FCommControls)
        apply(control, comms);
    if (comms && cbSerialPort->property("noPorts").toBool())
        cbSerialPort->setEnabled(false);
    UpdateSecureActions(*this);
}

void TSiteConfigEx::Edit()
{
    if (!FSelected)
        return;
    FillManagementControls();
    SetFormState(TFormState::fsEdit);
}

void TSiteConfigEx::Cancel()
{
    SetFormState(TFormState::fsReadOnly);
    if (!FSelected)
        return;
    FSiteInfo = FetchSiteInfo(FSelected->GetR3300ID());
    FillSiteControls();
    FillCommunicationControls();
    FillManagementControls();
    ApplyTypeLayout();
}

// ---- Save ----

bool TSiteConfigEx::SelectedIsSerial() const { return cbType->currentIndex() == 1; }

int TSiteConfigEx::ChosenPort() const
{
    if (FMonitorType == R3302Type)
        return cbProtocol->currentIndex() == 1 ? 443 : 80;
    return sePort->value();
}

bool TSiteConfigEx::CheckCommsSettings(std::string &reason) const
{
    reason.clear();
    const TConnectionInfo *edited = SelectedConnection();
    if (!edited)
        return false;
    const int editedId = edited->GetConnectionInfoID();
    const auto systemName = [this](int connectionId) {
        for (const TCvR3300 *system : FR3300s.Records())
            if (system->GetConnectionInfoID() == connectionId)
                return system->GetSiteName();
        return std::string();
    };
    if (!SelectedIsSerial()) {
        const std::string host = S(edHost->text());
        const int port = ChosenPort();
        for (const TConnectionInfo *other : FConnectionInfos.Records()) {
            const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(other);
            if (socket && socket->GetEnabled() && socket->GetConnectionInfoID() != editedId &&
                SameText(socket->GetHost(), host) && socket->GetPort() == port) {
                reason = "System \"" + systemName(socket->GetConnectionInfoID()) +
                         "\" already exists with the same parameters";
                break;
            }
        }
        if (host.empty())
            reason = "Missing IP Address";
    } else {
        const int port = SerialPortNumber(S(cbSerialPort->currentText()));
        for (const TConnectionInfo *other : FConnectionInfos.Records()) {
            const auto *serial = dynamic_cast<const TConnectionInfoComPort *>(other);
            if (serial && serial->GetEnabled() && serial->GetConnectionInfoID() != editedId &&
                serial->GetPort() == port) {
                reason = "Serial port in use by system \"" + systemName(serial->GetConnectionInfoID()) + "\"";
                break;
            }
        }
    }
    return reason.empty();
}

std::unique_ptr<TConnectionInfo> TSiteConfigEx::BuildConnection() const
{
    const TConnectionInfo &stored = *SelectedConnection();
    const bool serial = SelectedIsSerial();
    const bool sameClass = serial == (dynamic_cast<const TConnectionInfoComPort *>(&stored) != nullptr);
    std::unique_ptr<TConnectionInfo> connection;
    if (serial) {
        auto record = TConnectionInfoComPort::Create();
        if (sameClass)
            record->Assign(stored);
        else {
            record->SetEnabled(false);
            record->SetMonitorType(stored.GetMonitorType());
        }
        const int port = SerialPortNumber(S(cbSerialPort->currentText()));
        record->SetPort(port);
        record->SetBaudRate(cbSpeed->currentData().toInt());
        record->SetModem(false);
        record->SetParity(1);
        record->SetStopBits(1);
        record->SetModemInit({});
        record->SetModemPhoneNumber({});
        record->SetModemDisconnect({});
        connection = std::move(record);
    } else {
        auto record = TConnectionInfoSocket::Create();
        if (sameClass)
            record->Assign(stored);
        else {
            record->SetEnabled(false);
            record->SetMonitorType(stored.GetMonitorType());
        }
        record->SetHost(S(edHost->text()));
        record->SetPort(ChosenPort());
        connection = std::move(record);
    }
    connection->SetRetries(seRetries->value());
    connection->SetTimeOut(seTimeout->value());
    connection->SetConnectTimeOut(seConnectTimeout->value());
    connection->SetKeepOpen(cbKeepOpen->isChecked());
    connection->SetDeleted(false);
    connection->EndUpdate();
    return connection;
}

bool TSiteConfigEx::Save()
{
    platform::TDialogs &dialogs = *ClientDialogs();
    std::string reason;
    if (!CheckCommsSettings(reason)) {
        dialogs.MessageDlg("System update failed because of the communication settings. \"" + reason + "\".",
                           platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        return false;
    }
    auto bundle = TR3300AndConnection::Create();
    auto system = TCvR3300::Create();
    system->Assign(*FSelected);
    system->SetTimeSync(cbTimeSync->isChecked());
    system->SetTimeOffset(static_cast<float>(udOffset->value()));
    if (cbTimeZone->currentIndex() >= 0) {
        system->SetTimeZoneSyncEnabled(cbTimeZoneSync->isChecked());
        system->SetTimeZone(S(cbTimeZone->currentText()));
    } else {
        system->SetTimeZoneSyncEnabled(false);
        system->SetTimeZone("GMT+0");
    }
    system->SetReadingStatusEnabled(cbPollEnabled->isChecked());
    system->SetReadingStatusTimeInterval(sePollInterval->value());
    system->SetModBusAddress(cbModbusAddress->currentIndex() >= 0 ? cbModbusAddress->currentData().toInt()
                                                                   : MasterAddress);
    system->SetSingleSystem(cbSingleSystem->isChecked());
    system->EndUpdate();

    auto site = TSiteInfo::Create();
    site->Assign(*FSiteInfo);
    site->SetDescription(S(edDescription->text()));
    site->SetUserDefined1(S(edReference->text()));
    site->SetUserDefined2(S(edAddress->text()));
    site->SetLongitude(S(edRating->text()));
    site->SetUserDefined3(S(edChargerManufacturer->text()));
    site->SetUserDefined4(S(edChargerModel->text()));
    site->SetUserDefined5(S(edMisc1->text()));
    site->SetUserDefined6(S(edMisc2->text()));
    site->SetBatteryTypeID(cbBatteryType->currentIndex() >= 0 ? cbBatteryType->currentData().toInt() : 0);
    site->SetDateOfInstallation(FromQDateTime(dtpInstallation->date().startOfDay()));
    site->SetBatteryWarrantyPeriod(static_cast<float>(seWarranty->value()));
    site->SetBatteryAge(static_cast<float>(seBatteryAge->value()));
    site->EndUpdate();

    bundle->SetR3300(std::move(system));
    bundle->SetSiteInfo(std::move(site));
    bundle->SetConnectionInfo(BuildConnection());
    bundle->EndUpdate();
    const int systemId = FSelected->GetR3300ID();
    int connectionId = 0;
    try {
        ServerCalls().UpdateSite(*bundle, connectionId);
    } catch (const std::exception &e) {
        dialogs.MessageDlg(std::string("System update failed. Error \"") + e.what() + "\".",
                           platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        return false;
    }
    SetFormState(TFormState::fsReadOnly);
    SendBus("CLEVENT_CIUPDATED", connectionId);
    SendBus("CLEVENT_R3300UPDATED", systemId);
    GetR3300s();
    return true;
}

// ---- Other system actions ----

void TSiteConfigEx::Add()
{
    {
        TSiteWizard wizard(this);
        wizard.exec();
    }
    GetR3300s();
}

void TSiteConfigEx::Delete()
{
    const TConnectionInfo *connection = SelectedConnection();
    if (!FSelected || !connection || connection->GetEnabled())
        return;
    platform::TDialogs &dialogs = *ClientDialogs();
    if (dialogs.MessageDlg("Are you sure you want to delete system \"" + FSelected->GetSiteName() + "\" ?",
                           platform::TMsgDlgType::Confirmation,
                           platform::TMsgDlgButtons::OkCancel) != platform::TModalResult::Ok)
        return;
    const int systemId = FSelected->GetR3300ID();
    const int connectionId = FSelected->GetConnectionInfoID();
    const bool master = FSelected->GetModBusAddress() == MasterAddress;
    try {
        ServerCalls().DeleteR3300(systemId);
    } catch (const std::exception &e) {
        dialogs.MessageDlg(e.what(), platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        return;
    }
    SendBus("CLEVENT_R3300DELETED", systemId);
    if (master)
        SendBus("CLEVENT_CIDELETED", connectionId);
}

void TSiteConfigEx::BrowseToController()
{
    if (!FSelected)
        return;
    const bool https = FMonitorType == R3302Type ? cbProtocol->currentIndex() == 1 : sePort->value() == 443;
    const int port = FMonitorType == R3302Type ? (https ? 443 : 80) : sePort->value();
    const std::string host = S(edHost->text().trimmed());
    platform::TDialogs &dialogs = *ClientDialogs();
    if (host.empty() || host.find_first_of(" /\\?#@") != std::string::npos) {
        dialogs.MessageDlg("Invalid controller address \"" + host + "\"", platform::TMsgDlgType::Error,
                           platform::TMsgDlgButtons::Ok);
        return;
    }
    dialogs.OpenWithDesktop((https ? "https://" : "http://") + host + ":" + std::to_string(port));
}

// ---- Site log ----

std::string TSiteConfigEx::StringCellText(int stringNumber)
{
    if (stringNumber == AllStrings)
        return "All";
    if (stringNumber == NoString)
        return "None";
    return std::to_string(stringNumber);
}

std::string TSiteConfigEx::LogTypeCellText(int logType, int monoblockNumber)
{
    switch (logType) {
    case ftcMonoblock:
        return FailureTypeCategoryToString(logType) + "(#" + std::to_string(monoblockNumber) + ")";
    case ftcGeneral:
    case ftcString:
        return FailureTypeCategoryToString(logType);
    default:
        return {};
    }
}

void TSiteConfigEx::LoadSiteLogs()
{
    if (!FSelected)
        return;
    TWaitCursor wait;
    vstLog->clear();
    FSiteLogs.Clear();
    ServerCalls().GetSiteLogs(FSelected->GetR3300ID(), dsLogRange->FromDate(), dsLogRange->ToDate(), FSiteLogs);
    FLogsLoaded = true;
    vstLog->setSortingEnabled(false);
    for (const TSiteLog *entry : FSiteLogs.Records()) {
        auto *row = new TSortedRow(vstLog);
        row->setData(0, IdRole, entry->GetSiteLogID());
        row->setText(0, Q(DisplayDate(entry->GetTimestamp())));
        row->setData(0, SortRole, entry->GetTimestamp().Value);
        row->setText(1, Q(StringCellText(entry->GetStringNumber())));
        row->setData(1, SortRole, entry->GetStringNumber());
        row->setText(2, Q(LogTypeCellText(entry->GetLogType(), entry->GetMonoblockNumber())));
        row->setData(2, SortRole, entry->GetLogType());
        row->setText(3, Q(entry->GetComment()));
        std::string failure;
        for (const TFailureType *type : FFailureTypes.Records())
            if (type->GetFailureTypeID() == entry->GetFailureTypeId())
                failure = type->GetFailureName();
        row->setText(4, Q(failure));
    }
    vstLog->setSortingEnabled(true);
    vstLog->sortByColumn(vstLog->sortColumn(), vstLog->header()->sortIndicatorOrder());
    UpdateSecureActions(*this);
}

void TSiteConfigEx::AddLogEntry()
{
    if (!FSelected)
        return;
    {
        TSiteLogEntryDialog dialog(this, FSiteInfo.get(), &FFailureTypes, &FBatteryTypes);
        dialog.ShowModalNew(FSelected->GetR3300ID());
    }
    LoadSiteLogs();
}

void TSiteConfigEx::ViewLogEntry()
{
    const QTreeWidgetItem *row = vstLog->currentItem();
    const TSiteLog *entry = row ? FSiteLogs.GetItemByPrimaryKey(row->data(0, IdRole).toInt()) : nullptr;
    if (!entry)
        return;
    int result = 0;
    {
        TSiteLogEntryDialog dialog(this, FSiteInfo.get(), &FFailureTypes, &FBatteryTypes);
        result = dialog.ShowModalExisting(entry);
    }
    if (result == 1)
        LoadSiteLogs();
}

void TSiteConfigEx::DeleteLogEntry()
{
    QTreeWidgetItem *row = vstLog->currentItem();
    if (!row)
        return;
    platform::TDialogs &dialogs = *ClientDialogs();
    if (dialogs.MessageDlg("Are you sure you want to delete the entry ?", platform::TMsgDlgType::Confirmation,
                           platform::TMsgDlgButtons::YesNo) != platform::TModalResult::Yes)
        return;
    try {
        ServerCalls().DeleteSiteLog(row->data(0, IdRole).toInt());
    } catch (const std::exception &e) {
        dialogs.MessageDlg(e.what(), platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        return;
    }
    LoadSiteLogs();
}

std::string TSiteConfigEx::SiteLogText() const
{
    std::string text;
    const auto line = [&text](const std::vector<std::string> &cells) {
        for (std::size_t index = 0; index < cells.size(); ++index) {
            if (index > 0)
                text += ',';
            text += CsvCell(cells[index]);
        }
        text += "\r\n";
    };
    line({std::begin(LogCaptions), std::end(LogCaptions)});
    for (int index = 0; index < vstLog->topLevelItemCount(); ++index) {
        const QTreeWidgetItem *row = vstLog->topLevelItem(index);
        std::vector<std::string> cells;
        for (int column = 0; column < vstLog->columnCount(); ++column)
            cells.push_back(S(row->text(column)));
        line(cells);
    }
    return text;
}

void TSiteConfigEx::SaveLogReport()
{
    platform::TFileDialogOptions options;
    options.Filter = "CSV (*.csv)";
    options.Folder = GetFolder(TFolderType::PrivateUserDocuments) + "/Corvane/Velto";
    options.FileName = (FSelected ? FSelected->GetSiteName() : std::string()) + "- Log.csv";
    const std::optional<std::string> chosen = ClientDialogs()->SaveFileName(options);
    if (!chosen)
        return;
    std::string path = *chosen;
    if (path.find('.', path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/')) == std::string::npos)
        path += ".csv";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << SiteLogText();
    if (!file.flush())
        throw EInOutError("Cannot write \"" + path + "\"");
}

// ---- The configuration program ----

bool TSiteConfigEx::SetConnectionEnabled(const TConnectionInfo &connection, bool enabled)
{
    std::unique_ptr<TItem> copy = connection.ItemClass()->Create();
    copy->Assign(connection);
    auto &record = static_cast<TConnectionInfo &>(*copy);
    record.SetEnabled(enabled);
    record.EndUpdate();
    try {
        ServerCalls().SaveConnectionInfo(record);
    } catch (const std::exception &e) {
        ClientDialogs()->MessageDlg(std::string("Unable to change connection state due to error \"") + e.what() +
                                        "\".",
                                    platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        return false;
    }
    SendBus("CLEVENT_CIUPDATED", record.GetConnectionInfoID());
    return true;
}

bool TSiteConfigEx::LaunchOstrel()
{
    const TConnectionInfo *connection = SelectedConnection();
    if (!FSelected || !connection || FOstrel->Active(FSelected->GetR3300ID()) || !FOstrel->Exists())
        return false;
    const int systemId = FSelected->GetR3300ID();
    const bool wasEnabled = connection->GetEnabled();
    // The program talks to the controller itself: the server must have let
    // go of it first.
    if (wasEnabled && !SetConnectionEnabled(*connection, false))
        return false;
    TOstrelCommand command;
    command.ModbusAddress = S(cbModbusAddress->currentText());
    command.ConnectionType = S(cbType->currentText());
    command.WindowHandle = WindowHandle();
    command.Installer = VeltoClientIniConsts().LaunchConfigAsInstaller;
    command.Debug = CommandLineParameterSet("-debug");
    FOstrel->Start(systemId, OstrelArguments(*connection, command), wasEnabled);
    RepaintSystems();
    UpdateSecureActions(*this);
    return true;
}

void TSiteConfigEx::OstrelEnded(int systemId, bool wasEnabled)
{
    if (wasEnabled) {
        const TCvR3300 *system = FR3300s.GetItemByPrimaryKey(systemId);
        const TConnectionInfo *connection =
            system ? FConnectionInfos.GetItemByPrimaryKey(system->GetConnectionInfoID()) : nullptr;
        if (connection && SetConnectionEnabled(*connection, true))
            FActions->StartDownloadLimits(systemId);
    }
    RepaintSystems();
    UpdateSecureActions(*this);
}

bool TSiteConfigEx::CloseQuery()
{
    if (FOstrel->Count() == 0)
        return true;
    ClientDialogs()->MessageDlg("Please close all running copies of Ostrel.exe before shutting down. Thanks.",
                                platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
    show();
    return false;
}

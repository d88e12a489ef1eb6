#include "client/shell/uDashBoard.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/uGeneralSettings.h"
#include "client/shell/uClientAlarmManager.h"
#include "client/shell/uDashboardHeaderPanel.h"
#include "client/shell/uDashboardPictures.h"
#include "client/shell/uDashboardStatusJob.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "client/shell/uVeltoGuage.h"
#include "model/events/uCvEvR3302.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/users/uVeltoAction.h"
#include "platform/uProgramFolder.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/uLocaleFormats.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTime>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

constexpr int HeaderCount = 17;
constexpr int HeaderHeight = 20;
constexpr int RowGap = 2;
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 27;
constexpr int StatusCheckSeconds = 4;

const QColor OfflineColour(233, 75, 59);
const QColor SystemAlarmColour(255, 182, 28);

// Thermal-runaway alarm definitions of the R3302.
bool IsThermalWarning(int definition)
{
    return definition == 94 || definition == 95 || definition == 96;
}
constexpr int ThermalSignalledDefinition = 98;

void SetBackground(QLabel &label, const QColor &colour)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, colour);
    label.setPalette(palette);
}

QLabel *CountLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QFont font = label->font();
    font.setPointSize(18);
    font.setBold(true);
    label->setFont(font);
    label->setMinimumSize(70, 40);
    SetBackground(*label, Qt::white);
    return label;
}

// A number above its caption, in a column of the group.
QLabel *AddCount(QHBoxLayout &row, QWidget *parent, const char *name, const char *caption)
{
    auto *column = new QVBoxLayout;
    QLabel *count = CountLabel(parent, name);
    auto *text = new QLabel(QString::fromLatin1(caption), parent);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(count, 1);
    column->addWidget(text);
    row.addLayout(column);
    return count;
}

// A gauge's container above its caption.
QWidget *AddGuageBox(QHBoxLayout &row, QWidget *parent, const char *caption)
{
    auto *column = new QVBoxLayout;
    auto *box = new QWidget(parent);
    box->setFixedSize(90, 90);
    auto *text = new QLabel(QString::fromLatin1(caption), parent);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addWidget(text);
    row.addLayout(column);
    return box;
}

// The long time form of the locale, without a zone.
QString LongTime(TDateTime moment)
{
    const std::optional<TDateTimeParts> parts = TryDecodeDateTime(moment);
    if (!parts)
        return {};
    return QLocale().toString(QTime(parts->Hour, parts->Minute, parts->Second),
                              TimeFormatWithoutZone(QLocale().timeFormat(QLocale::LongFormat)));
}

} // namespace

// ---- Layout settings and addresses ----

TDashboardLayout TDashboardLayout::FromSettings()
{
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    const TDashboardLayout defaults;
    TDashboardLayout layout;
    layout.DisplayHeight = settings.DashboardDisplayHeight >= 1 ? settings.DashboardDisplayHeight : defaults.DisplayHeight;
    layout.ColumnCount = std::max(settings.DashboardColumnCount, 1);
    layout.ShowStringNames = settings.DashboardShowStringNames;
    layout.StringNameWidth =
        settings.DashboardStringNameWidth >= 1 ? settings.DashboardStringNameWidth : defaults.StringNameWidth;
    return layout;
}

QString ControllerPageUrl(const std::string &host, int port)
{
    QUrl url;
    url.setScheme(port == 443 ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QString::fromStdString(host), QUrl::StrictMode);
    if (port != 80 && port != 443)
        url.setPort(port);
    if (!url.isValid() || url.host().isEmpty() || port < 1 || port > 65535)
        return {};
    return url.toString();
}

// ---- Creation ----

TDashBoard::TDashBoard(QWidget *parent, std::unique_ptr<IAlarmSoundPlayer> player)
    : TBaseVeltoForm(parent), FLastCheck(Now()), FDebugMode(VeltoClientIniConsts().DebugEnabled),
      FPlayer(player ? std::move(player) : CreateAlarmSoundPlayer())
{
    setObjectName(QStringLiteral("DashBoard"));
    BuildToolbar();
    BuildHeader();
    BuildRowArea();
    CreateHeaders();
    SyncSites();
    FLocalMessage.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &data) {
        int key = 0;
        if (TryStrToInt(data, key) && Panel(key)) {
            RemoveSite(key);
            ResizeDashboard();
        }
    });
    FLocalMessage.Messages().Add("CLEVENT_R3300DELETED");
    FQueue = std::make_unique<TClientMonitorQueue>();
    FQueue->RegisterClient(this, [this](TJob &job) { OnData(job); });
    // A failed request is dropped; FLastUpdate stays, so the next check asks again.
    FQueue->SetOnException([](TJob &, const std::exception &e) {
        Log(std::string("[Dashboard]Status not fetched: ") + e.what(), ltError);
    });
    mmDebug->setVisible(FDebugMode);

    DashboardStatusTimer.SetInterval(1000);
    DashboardStatusTimer.SetOnTimer([this](TVCTimer &) { DashboardStatusTimerTimer(); });
    AnimationTimer.SetInterval(1000);
    AnimationTimer.SetOnTimer([this](TVCTimer &) { AnimationTimerTimer(); });
    SiteSyncTimer.SetInterval(10000);
    SiteSyncTimer.SetOnTimer([this](TVCTimer &) { SyncSites(); });
}

TDashBoard::~TDashBoard()
{
    FLocalMessage.SetEnabled(false);
    FQueue->UnRegisterClient(this);
    StopSound();
}

void TDashBoard::BuildToolbar()
{
    anRefresh = NewSecureAction(this, "anRefresh", "Refresh", ACTION_DASHBOARD_REFRESH);
    anResetDisplay = NewSecureAction(this, "anResetDisplay", "Reset Display", ACTION_DASHBOARD_CLEAR);
    anCompact = NewSecureAction(this, "anCompact", "Compact", ACTION_DASHBOARD_COMPACT);
    for (TSecureAction *action : {anRefresh, anResetDisplay, anCompact})
        // Enabled exactly when the level lists the code enabled.
        action->SetOnSecureUpdate([](TSecureAction &sender, TSecureActionSettings &requested) {
            const std::optional<TSecureActionSettings> state = SecureActionMgr().GetState(sender.ActionID());
            requested.Visible = true;
            requested.Enabled = state && state->Enabled;
        });
    const auto run = [this](void (TDashBoard::*handler)()) {
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception &e) {
                ReportClientException(e);
            }
        };
    };
    connect(anRefresh, &QAction::triggered, this, run(&TDashBoard::Refresh));
    connect(anResetDisplay, &QAction::triggered, this, run(&TDashBoard::ResetDisplay));
    connect(anCompact, &QAction::triggered, this, run(&TDashBoard::Compact));

    const auto button = [this](TSecureAction *shown, const char *name) {
        return AddSiteButton(*shown, name, {ButtonWidth, ButtonHeight});
    };
    bnRefresh = button(anRefresh, "bnRefresh");
    bnResetDisplay = button(anResetDisplay, "bnResetDisplay");
    bnCompact = button(anCompact, "bnCompact");
    UpdateSecureActions(*this);

    lbConfigureLayout = new QLabel(QStringLiteral("<a href=\"layout\">Configure Layout...</a>"), PanelSite);
    lbConfigureLayout->setObjectName(QStringLiteral("lbConfigureLayout"));
    lbConfigureLayout->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(lbConfigureLayout, &QLabel::linkActivated, this, [this] {
        try {
            ConfigureLayout();
        } catch (const std::exception &e) {
            ReportClientException(e);
        }
    });
    SiteBar().addSpacing(12);
    SiteBar().addWidget(lbConfigureLayout);
}

void TDashBoard::BuildHeader()
{
    auto *strip = new QWidget(pnBaseBody);
    strip->setObjectName(QStringLiteral("pnDashboardHeader"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(4, 4, 4, 4);

    gbTotalSystems = new QGroupBox(QStringLiteral("Total Systems (0)"), strip);
    gbTotalSystems->setObjectName(QStringLiteral("gbTotalSystems"));
    auto *totals = new QHBoxLayout(gbTotalSystems);
    lbOnline = AddCount(*totals, gbTotalSystems, "lbOnline", "Online");
    lbOffline = AddCount(*totals, gbTotalSystems, "lbOffline", "Offline");
    lbDisabled = AddCount(*totals, gbTotalSystems, "lbDisabled", "Disabled");

    gbBatteryStatus = new QGroupBox(QStringLiteral("Battery Status (0 Systems)"), strip);
    gbBatteryStatus->setObjectName(QStringLiteral("gbBatteryStatus"));
    auto *gauges = new QHBoxLayout(gbBatteryStatus);
    QWidget *okay = AddGuageBox(*gauges, gbBatteryStatus, "Okay");
    QWidget *warning = AddGuageBox(*gauges, gbBatteryStatus, "Warning");
    QWidget *alarm = AddGuageBox(*gauges, gbBatteryStatus, "Alarm");
    CreateGuages(*okay, *warning, *alarm);

    gbSystemAlarms = new QGroupBox(QStringLiteral("System Alarms"), strip);
    gbSystemAlarms->setObjectName(QStringLiteral("gbSystemAlarms"));
    auto *alarms = new QHBoxLayout(gbSystemAlarms);
    lbSystemAlarms = AddCount(*alarms, gbSystemAlarms, "lbSystemAlarms", "Systems");

    stripLayout->addWidget(gbTotalSystems);
    stripLayout->addWidget(gbBatteryStatus);
    stripLayout->addWidget(gbSystemAlarms);
    stripLayout->addStretch(1);
    Body().addWidget(strip);
}

void TDashBoard::CreateGuages(QWidget &okay, QWidget &warning, QWidget &alarm)
{
    struct TGuageLook {
        QWidget &Box;
        QColor Base, Track;
        TVeltoGuage *&Guage;
    };
    for (const TGuageLook &look : {TGuageLook{okay, QColor(153, 234, 182), QColor(35, 174, 84), FGuageOk},
                                   TGuageLook{warning, QColor(255, 239, 207), QColor(255, 182, 28), FGuageWarning},
                                   TGuageLook{alarm, QColor(251, 222, 219), QColor(233, 75, 59), FGuageAlarm}}) {
        auto *guage = new TVeltoGuage(&look.Box);
        auto *fill = new QVBoxLayout(&look.Box);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(guage);
        guage->SetBaseColor(look.Base);
        guage->SetTrackColor(look.Track);
        guage->SetThickness(12);
        guage->SetFontSize(12);
        guage->SetPosition(0);
        look.Guage = guage;
    }
}

void TDashBoard::BuildRowArea()
{
    pnHeaders = new QFrame(pnBaseBody);
    pnHeaders->setObjectName(QStringLiteral("pnHeaders"));
    pnHeaders->setFixedHeight(HeaderHeight);
    Body().addWidget(pnHeaders);

    sbDashboard = new QScrollArea(pnBaseBody);
    sbDashboard->setObjectName(QStringLiteral("sbDashboard"));
    sbDashboard->setFrameShape(QFrame::NoFrame);
    sbDashboard->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbDashboard->setWidgetResizable(false);
    pnDashboard = new QWidget;
    pnDashboard->setObjectName(QStringLiteral("pnDashboard"));
    pnDashboard->setAutoFillBackground(true);
    QPalette white = pnDashboard->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnDashboard->setPalette(white);
    sbDashboard->setWidget(pnDashboard);
    sbDashboard->viewport()->installEventFilter(this);
    Body().addWidget(sbDashboard, 1);

    pnNoSystems = new QFrame(sbDashboard->viewport());
    pnNoSystems->setObjectName(QStringLiteral("pnNoSystems"));
    pnNoSystems->setAutoFillBackground(true);
    pnNoSystems->setPalette(white);
    auto *noSystems = new QVBoxLayout(pnNoSystems);
    lbNoSystems = new QLabel(QStringLiteral("There are no systems to view in Velto."), pnNoSystems);
    lbNoSystems->setObjectName(QStringLiteral("lbNoSystems"));
    QFont big = lbNoSystems->font();
    big.setPointSize(14);
    lbNoSystems->setFont(big);
    lbAddSystem = new QLabel(QStringLiteral("<a href=\"add\">Click here to add a new System</a>"), pnNoSystems);
    lbAddSystem->setObjectName(QStringLiteral("lbAddSystem"));
    lbAddSystem->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(lbAddSystem, &QLabel::linkActivated, this,
            [] { TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_SITE_CONFIG_SCREEN", "Sender=TDashBoard"); });
    noSystems->addStretch(1);
    noSystems->addWidget(lbNoSystems, 0, Qt::AlignHCenter);
    noSystems->addWidget(lbAddSystem, 0, Qt::AlignHCenter);
    noSystems->addStretch(2);
    pnNoSystems->hide();

    mmDebug = new QPlainTextEdit(pnBaseBody);
    mmDebug->setObjectName(QStringLiteral("mmDebug"));
    mmDebug->setReadOnly(true);
    mmDebug->setFixedHeight(120);
    Body().addWidget(mmDebug);
}

void TDashBoard::CreateHeaders()
{
    for (int i = 0; i < HeaderCount; ++i) {
        auto *header = new TDashboardHeaderPanel(pnHeaders);
        header->setObjectName(QString::number(i));
        header->SetSize(32, 1);
        FDashboardHeaders[static_cast<std::size_t>(i)] = header;
    }
}

bool TDashBoard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sbDashboard->viewport() && event->type() == QEvent::Resize)
        ResizeDashboard();
    return TBaseVeltoForm::eventFilter(watched, event);
}

// ---- Rows ----

std::vector<TDashboardPanel *> TDashBoard::Panels() const
{
    std::vector<TDashboardPanel *> rows;
    for (const auto &[key, row] : FDashboardPanels)
        rows.push_back(row);
    return rows;
}

TDashboardPanel *TDashBoard::Panel(int r3300Id) const
{
    const auto found = std::find_if(FDashboardPanels.begin(), FDashboardPanels.end(),
                                    [r3300Id](const auto &entry) { return entry.first == r3300Id; });
    return found == FDashboardPanels.end() ? nullptr : found->second;
}

void TDashBoard::SyncSites()
{
    TCvR3300GuiMgr &systems = TCvR3300GuiMgr::Singleton();
    TCvR3300s list;
    systems.GetR3300sCopy(list);
    if (list.IsEmpty()) {
        pnNoSystems->setGeometry(sbDashboard->viewport()->rect());
        pnNoSystems->show();
        pnNoSystems->raise();
        // Column numbers over no rows would only puzzle.
        pnHeaders->hide();
        while (!FDashboardPanels.empty())
            RemoveSite(FDashboardPanels.back().first);
        return;
    }
    pnNoSystems->hide();
    pnHeaders->setVisible(!FLayout.ShowStringNames);
    bool changed = false;
    std::set<int> listed;
    for (const TCvR3300 *r3300 : list.Records()) {
        listed.insert(r3300->GetR3300ID());
        if (!Panel(r3300->GetR3300ID())) {
            AddSite(*r3300);
            changed = true;
        }
    }
    std::vector<int> gone;
    for (const auto &[key, row] : FDashboardPanels)
        if (!listed.contains(key))
            gone.push_back(key);
    for (const int key : gone) {
        RemoveSite(key);
        changed = true;
    }
    for (const TCvR3300 *r3300 : list.Records()) {
        TDashboardPanel *row = Panel(r3300->GetR3300ID());
        row->SetSiteName(QString::fromStdString(r3300->GetSiteName()));
        if (LaptopModeEnabled()) {
            const bool enabled = systems.GetEnabled(r3300->GetR3300ID());
            changed = changed || row->isHidden() == enabled;
            row->setVisible(enabled);
        }
    }
    if (const TDateTime details = systems.GetLastStringDetailsUpdate(); details != FLastStringDetailsUpdate) {
        for (const auto &[key, row] : FDashboardPanels) {
            TStringDetails copy;
            systems.GetStringDetails(key, copy);
            row->SetStringDetails(copy);
        }
        FLastStringDetailsUpdate = details;
    }
    if (changed)
        UpdatePanels(true);
}

void TDashBoard::AddSite(const TCvR3300 &r3300)
{
    const int key = r3300.GetR3300ID();
    TIntegerList stringNumbers, monoblockCounts;
    ServerCalls().GetStringsAndMonoblockForSite(key, stringNumbers, monoblockCounts);
    TStringDetails details;
    TCvR3300GuiMgr::Singleton().GetStringDetails(key, details);
    FDashboardBroker.RegisterR3300(r3300, stringNumbers);

    auto *row = new TDashboardPanel(key, pnDashboard);
    row->setObjectName(QStringLiteral("Row%1").arg(key));
    row->SetImageSources(DashboardImages(16), DashboardImages(24), DashboardImages(32));
    row->SetStringDetails(details);
    row->SetSiteName(QString::fromStdString(r3300.GetSiteName()));
    row->SetOnStringClick([this](TDashboardPanel &, int r3300Id, int stringNumber) { StringClick(r3300Id, stringNumber); });
    row->SetOnMoreClick([this](TDashboardPanel &, int r3300Id) { MoreClick(r3300Id); });
    row->SetOnMaintenanceClick(
        [this](TDashboardPanel &, int, TDashboardPanelDisplayMode mode) { MaintenanceClick(mode); });
    row->SetSize(FLayout.DisplayHeight, FLayout.TileWidth(), FLayout.ShowStringNames, FMaxStringNumber);
    row->show();
    FDashboardPanels.emplace_back(key, row);
    ResizeDashboard();
}

void TDashBoard::RemoveSite(int r3300Id)
{
    FDashboardBroker.UnregisterR3300(r3300Id);
    const auto found = std::find_if(FDashboardPanels.begin(), FDashboardPanels.end(),
                                    [r3300Id](const auto &entry) { return entry.first == r3300Id; });
    if (found == FDashboardPanels.end())
        return;
    delete found->second;
    FDashboardPanels.erase(found);
}

void TDashBoard::UpdatePanels(bool force)
{
    const TDashboardLayout layout = TDashboardLayout::FromSettings();
    const int highest = FDashboardBroker.HighestStringNumber();
    if (!force && layout == FLayout && highest == FMaxStringNumber)
        return;
    FLayout = layout;
    FMaxStringNumber = highest;
    const int tileWidth = FLayout.TileWidth();
    for (const auto &[key, row] : FDashboardPanels)
        row->SetSize(FLayout.DisplayHeight, tileWidth, FLayout.ShowStringNames, FMaxStringNumber);
    for (TDashboardHeaderPanel *header : FDashboardHeaders)
        header->SetSize(tileWidth, FMaxStringNumber);
    pnHeaders->setVisible(!FLayout.ShowStringNames);
    ResizeDashboard();
}

void TDashBoard::ResizeDashboard()
{
    const int areaWidth = sbDashboard->viewport()->width();
    const int columns = FLayout.ColumnCount;
    const int columnWidth = std::max((areaWidth - 4) / columns, 1);
    int x = 0;
    for (int i = 0; i < HeaderCount; ++i) {
        TDashboardHeaderPanel *header = FDashboardHeaders[static_cast<std::size_t>(i)];
        header->setGeometry(x, 0, columnWidth, HeaderHeight);
        x += columnWidth;
    }
    int placed = 0, bottom = 0;
    for (const auto &[key, row] : FDashboardPanels) {
        if (row->isHidden())
            continue;
        const int column = placed % columns, line = placed / columns;
        const int rowHeight = row->height();
        row->setGeometry(column * columnWidth, line * (rowHeight + RowGap), columnWidth, rowHeight);
        bottom = std::max(bottom, row->geometry().bottom() + 1);
        ++placed;
    }
    pnDashboard->resize(areaWidth, std::max(bottom, sbDashboard->viewport()->height()));
    if (!pnNoSystems->isHidden())
        pnNoSystems->setGeometry(sbDashboard->viewport()->rect());
}

// ---- Status refresh ----

void TDashBoard::DashboardStatusTimerTimer()
{
    // Whole seconds from whole milliseconds, so that 4 s on the clock is not
    // 3.999... in days.
    const long long elapsedMs = std::llround((Now() - FLastCheck) * 86400000.0);
    if (elapsedMs / 1000 < StatusCheckSeconds)
        return;
    FCacheModified = ServerCalls().GetStatusCacheLastUpdate();
    if (FCacheModified > FLastUpdate)
        RequestUpdate();
    UpdateThermalRunaway();
    FLastCheck = Now();
}

void TDashBoard::RequestUpdate()
{
    FQueue->Push(new TDashboardStatusJob(this, FLastUpdate));
    ++FRequestCount;
}

void TDashBoard::OnData(TJob &job)
{
    TSiteStatuses entries;
    entries.Assign(static_cast<TDashboardStatusJob &>(job).Statuses());
    FDashboardBroker.UpdateDatas(entries);
    UpdateStatusesCount();
    const std::unique_ptr<TDashboardStatus> status = TDashboardStatus::Create();
    status->EndUpdate();
    for (const auto &[key, row] : FDashboardPanels)
        if (FDashboardBroker.GetStatus(key, *status)) {
            row->UpdateStatus(*status);
            row->update();
        }
    FLastUpdate = FCacheModified;
    ++FDataCount;
    if (FDebugMode)
        WriteDebugLines();
}

void TDashBoard::UpdateStatusesCount()
{
    const TDashboardStatistics counts = FDashboardBroker.CalculateStatistics();
    gbTotalSystems->setTitle(QStringLiteral("Total Systems (%1)").arg(counts.Total));
    lbOnline->setText(QString::number(counts.Online));
    lbOffline->setText(QString::number(counts.Offline));
    lbDisabled->setText(QString::number(counts.Disabled));
    SetBackground(*lbOffline, counts.Offline > 0 ? OfflineColour : QColor(Qt::white));
    const int batteries = counts.Okay + counts.Warning + counts.Alarm;
    gbBatteryStatus->setTitle(QStringLiteral("Battery Status (%1 Systems)").arg(batteries));
    for (const auto &[guage, position] : {std::pair{FGuageOk, counts.Okay}, std::pair{FGuageWarning, counts.Warning},
                                          std::pair{FGuageAlarm, counts.Alarm}}) {
        guage->SetTotal(batteries);
        guage->SetPosition(position);
    }
    lbSystemAlarms->setText(QString::number(counts.SystemAlarms));
    SetBackground(*lbSystemAlarms, counts.SystemAlarms != 0 ? SystemAlarmColour : QColor(Qt::white));
}

void TDashBoard::WriteDebugLines()
{
    TCvR3300s controllers;
    ServerCalls().GetR3300s(controllers);
    const std::unique_ptr<TDashboardStatus> status = TDashboardStatus::Create();
    status->EndUpdate();
    for (const TCvR3300 *r3300 : controllers.Records()) {
        QString line;
        if (FDashboardBroker.GetStatus(r3300->GetR3300ID(), *status))
            for (const TDashboardStringStatus *string : status->GetStringStatuses().Records())
                line += QStringLiteral("[%1=%2|%3]")
                            .arg(string->GetStringNumber())
                            .arg(QString::fromStdString(string->GetStringStatus()))
                            .arg(LongTime(string->GetStringLastChange()));
        mmDebug->appendPlainText(line);
    }
}

// ---- Thermal runaway ----

void TDashBoard::UpdateThermalRunaway()
{
    TCvEvents events;
    TClientAlarmManager::Singleton().GetThermalRunawayEvents(events);
    struct TSlot {
        TThermalRunawayStatus Status = DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE;
        bool HasTimestamp = false;
        TDateTime Timestamp;
    };
    for (const auto &[key, row] : FDashboardPanels) {
        std::array<TSlot, TDashboardPanel::MaxStrings> perString{};
        for (const TCvEvent *event : events.Records()) {
            const auto *alarm = dynamic_cast<const TCvEvR3302 *>(event);
            const int string = event->GetStringNumber();
            if (!alarm || event->GetR3300ID() != key || string < 1 || string > TDashboardPanel::MaxStrings)
                continue;
            const int definition = alarm->GetAlarmDefinitionId();
            const TThermalRunawayStatus status = IsThermalWarning(definition) ? DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING
                                                 : definition == ThermalSignalledDefinition
                                                     ? DASHBOARD_PANEL_THERMAL_RUNAWAY_SIGNALLED
                                                     : DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE;
            TSlot &slot = perString[static_cast<std::size_t>(string - 1)];
            if (status > slot.Status)
                slot = {status, alarm->GetTRPHasSignalStartAt(), alarm->GetPendingStart()};
        }
        for (int n = 1; n <= TDashboardPanel::MaxStrings; ++n) {
            const TSlot &slot = perString[static_cast<std::size_t>(n - 1)];
            row->UpdateThermalRunawayStatus(n, slot.HasTimestamp, slot.Status, slot.Timestamp);
        }
    }
}

int TDashBoard::GetOverallThermalRunawayStatus() const
{
    int highest = DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE;
    for (const auto &[key, row] : FDashboardPanels)
        highest = std::max<int>(highest, row->OverallThermalRunawayStatus());
    return highest;
}

// ---- Animation and sound ----

void TDashBoard::AnimationTimerTimer()
{
    FFlashState = !FFlashState;
    ++FTick;
    UpdatePanels(false);
    bool showing = false, newAlarm = false;
    for (const auto &[key, row] : FDashboardPanels) {
        row->SetFlashState(FFlashState);
        row->Animate(FTick);
        TDateTime newest;
        if (row->PanelHasRecentAlarm(newest)) {
            showing = true;
            if (newest > FAlarmLastEntry) {
                FAlarmLastEntry = newest;
                newAlarm = true;
            }
        }
    }
    if (newAlarm)
        PlaySound();
    else if (!showing)
        StopSound();
}

void TDashBoard::PlaySound()
{
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    std::error_code error;
    if (!settings.DashboardSoundEnabled || !std::filesystem::is_regular_file(settings.DashboardSoundFileName, error))
        return;
    FPlayer->Play(settings.DashboardSoundFileName, settings.DashboardSoundLoop);
    FSoundPlaying = true;
}

void TDashBoard::StopSound()
{
    if (!FSoundPlaying)
        return;
    FPlayer->Stop();
    FSoundPlaying = false;
}

// ---- Commands and row events ----

void TDashBoard::Refresh()
{
    ServerCalls().ForceSiteStatusCheck(-2);
    UpdatePanels(true);
}

void TDashBoard::ResetDisplay()
{
    for (const auto &[key, row] : FDashboardPanels)
        row->AcknowledgeStates();
}

void TDashBoard::Compact()
{
    FCompact = !FCompact;
    anCompact->setText(FCompact ? QStringLiteral("Full View") : QStringLiteral("Compact View"));
    TCVLocalMessage::SendMessage("CLEVENT_MAXIMIZE_MINIMIZE_DASHBOARD",
                                 FCompact ? "DASHBOARD_MINIMIZE" : "DASHBOARD_MAXIMIZE");
}

void TDashBoard::ConfigureLayout()
{
    TfrmGeneralSettings settings(this);
    settings.SelectPage("Dashboard");
    settings.exec();
}

void TDashBoard::StringClick(int r3300Id, int stringNumber)
{
    TCVLocalMessage::SendMessage("CLEVENT_CALL_STATUS_DETAIL", "R3300ID=" + std::to_string(r3300Id) +
                                                                   ";STRING=" + std::to_string(stringNumber) + ";");
}

void TDashBoard::MoreClick(int r3300Id)
{
    const auto *socket =
        dynamic_cast<const TConnectionInfoSocket *>(TCvR3300GuiMgr::Singleton().GetConnectionInfoByR3300ID(r3300Id));
    if (!socket)
        return;
    const QString url = ControllerPageUrl(socket->GetHost(), socket->GetPort());
    if (url.isEmpty()) {
        Log("[Dashboard]No controller page for " + socket->GetHost() + ":" + std::to_string(socket->GetPort()), ltError);
        return;
    }
    if (const auto dialogs = ClientDialogs())
        dialogs->OpenWithDesktop(url.toStdString());
}

void TDashBoard::MaintenanceClick(TDashboardPanelDisplayMode mode)
{
    const char *document = mode == DASHBOARD_PANEL_MODE_FIRMWARE    ? "Controller Upgrade.pdf"
                           : mode == DAHSBOARD_PANEL_MODE_CPU_HEALTH ? "Controller Stepping.pdf"
                                                                     : nullptr;
    if (!document)
        return;
    const std::filesystem::path path = std::filesystem::path(platform::ProgramFolder()) / document;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        Log("[Dashboard]Document not found: " + path.string(), ltError);
        return;
    }
    if (const auto dialogs = ClientDialogs())
        dialogs->OpenWithDesktop(path.string());
}

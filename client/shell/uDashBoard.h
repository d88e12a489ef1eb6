#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/shell/uAlarmSoundPlayer.h"
#include "client/shell/uDashboardBroker.h"
#include "client/shell/uDashboardPanel.h"

#include <QString>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace model {
class TCvR3300;
} // namespace model

using namespace kroshare;

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class TClientMonitorQueue;
class TDashboardHeaderPanel;
class TJob;
class TSecureAction;
class TVeltoGuage;

// The layout the dashboard applies, from the client's dashboard settings: a
// row height, column count or name width below 1 takes its default (32, 1
// column, 100), the column count taking 1.
struct TDashboardLayout {
    int DisplayHeight = 32;
    int ColumnCount = 2;
    bool ShowStringNames = false;
    int StringNameWidth = 100;

    static TDashboardLayout FromSettings();
    // DisplayHeight, or StringNameWidth × 12 while names are shown.
    int TileWidth() const { return ShowStringNames ? StringNameWidth * 12 : DisplayHeight; }
    bool operator==(const TDashboardLayout &) const = default;
};

// The controller's web page for "More": https for port 443, else http, with
// the port unless it is 80 or 443; empty when host and port make no valid
// address.
QString ControllerPageUrl(const std::string &host, int port);

// The client's home view: one row per monitored system with its string
// tiles, and above them the counts by connection state, three ring gauges
// of the online systems whose batteries are okay, in warning and in alarm,
// and the number with a system alarm. It follows the server's status cache,
// asking for the time of its last change at most every 4 s and for the
// changed entries only when that time has moved past the last applied
// answer; the entries come on the view's own job queue. It gathers the
// client alarm cache's thermal-runaway alarms per row and string, which the
// main window reads for its banner, and plays the alarm sound when a new
// unacknowledged alarm shows. Its three soft timers run on the client's
// clock from creation.
//
// Window thread only: the queue hands its answers back there, and the bus
// messages it listens to are sent there.
class TDashBoard : public TBaseVeltoForm {
public:
    // Logs the view's queue in; raises what that login raises. A null
    // player plays through Qt Multimedia.
    explicit TDashBoard(QWidget *parent = nullptr, std::unique_ptr<IAlarmSoundPlayer> player = nullptr);
    ~TDashBoard() override;

    // The highest thermal-runaway status of all rows as their last
    // animation step left it: 0 none, 1 warning, 2 signalled.
    int GetOverallThermalRunawayStatus() const;

    // The soft timers' handlers.
    void DashboardStatusTimerTimer();
    void AnimationTimerTimer();
    void SyncSites();

    // The commands' handlers; a refused call raises the server's error.
    void Refresh();
    void ResetDisplay();
    void Compact();
    // Opens the general settings on "Dashboard", modally.
    void ConfigureLayout();

    // What tests read.
    const TDashboardBroker &Broker() const { return FDashboardBroker; }
    // The rows in the order they were added.
    std::vector<TDashboardPanel *> Panels() const;
    // The row of the system, or nullptr.
    TDashboardPanel *Panel(int r3300Id) const;
    TDashboardHeaderPanel &Header(int index) const { return *FDashboardHeaders.at(static_cast<std::size_t>(index)); }
    TVeltoGuage &GuageOk() const { return *FGuageOk; }
    TVeltoGuage &GuageWarning() const { return *FGuageWarning; }
    TVeltoGuage &GuageAlarm() const { return *FGuageAlarm; }
    TDateTime LastUpdate() const { return FLastUpdate; }
    int RequestCount() const { return FRequestCount; }
    int DataCount() const { return FDataCount; }
    const TDashboardLayout &AppliedLayout() const { return FLayout; }
    int MaxStringNumber() const { return FMaxStringNumber; }
    bool SoundPlaying() const { return FSoundPlaying; }
    bool DebugMode() const { return FDebugMode; }

    TSecureAction *anRefresh;
    TSecureAction *anResetDisplay;
    TSecureAction *anCompact;
    QToolButton *bnRefresh;
    QToolButton *bnResetDisplay;
    QToolButton *bnCompact;
    QLabel *lbConfigureLayout;
    QGroupBox *gbTotalSystems;
    QLabel *lbOnline;
    QLabel *lbOffline;
    QLabel *lbDisabled;
    QGroupBox *gbBatteryStatus;
    QGroupBox *gbSystemAlarms;
    QLabel *lbSystemAlarms;
    QFrame *pnHeaders;
    QScrollArea *sbDashboard;
    QWidget *pnDashboard;
    QFrame *pnNoSystems;
    QLabel *lbNoSystems;
    QLabel *lbAddSystem;
    QPlainTextEdit *mmDebug;

    TVCTimer DashboardStatusTimer;
    TVCTimer AnimationTimer;
    TVCTimer SiteSyncTimer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildToolbar();
    void BuildHeader();
    void BuildRowArea();
    void CreateGuages(QWidget &okay, QWidget &warning, QWidget &alarm);
    void CreateHeaders();

    void RequestUpdate();
    void OnData(TJob &job);
    void UpdateStatusesCount();
    void WriteDebugLines();
    void UpdateThermalRunaway();

    void AddSite(const model::TCvR3300 &r3300);
    void RemoveSite(int r3300Id);
    void UpdatePanels(bool force);
    void ResizeDashboard();

    void PlaySound();
    void StopSound();

    void StringClick(int r3300Id, int stringNumber);
    void MoreClick(int r3300Id);
    void MaintenanceClick(TDashboardPanelDisplayMode mode);

    TDateTime FLastUpdate;
    TDateTime FCacheModified;
    TDateTime FLastCheck;
    TDashboardLayout FLayout;
    int FMaxStringNumber = 0;
    TDashboardBroker FDashboardBroker;
    // In the order added; the row area owns the rows.
    std::vector<std::pair<int, TDashboardPanel *>> FDashboardPanels;
    std::array<TDashboardHeaderPanel *, 17> FDashboardHeaders{};
    TDateTime FLastStringDetailsUpdate;
    int FTick = 0;
    bool FFlashState = false;
    TDateTime FAlarmLastEntry;
    bool FSoundPlaying = false;
    bool FCompact = false;
    const bool FDebugMode;
    int FRequestCount = 0;
    int FDataCount = 0;
    TVeltoGuage *FGuageOk;
    TVeltoGuage *FGuageWarning;
    TVeltoGuage *FGuageAlarm;
    std::unique_ptr<IAlarmSoundPlayer> FPlayer;
    std::unique_ptr<TClientMonitorQueue> FQueue;
    // Last: stops listening before anything else goes.
    TCVLocalMessage FLocalMessage{"TDashBoard"};
};

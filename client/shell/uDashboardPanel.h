#pragma once

// Qt first: moc reads the standard headers only after Qt has configured them.
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include "KroShare/uKroDateTime.h"
#include "client/shell/uDashboardPictures.h"
#include "client/shell/uDashboardStringPanel.h"

#include <array>
#include <functional>
#include <memory>

namespace model {
class TDashboardStatus;
class TStringDetails;
} // namespace model

using namespace kroshare;

enum TThermalRunawayStatus {
    DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE = 0,
    DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING = 1,
    DASHBOARD_PANEL_THERMAL_RUNAWAY_SIGNALLED = 2,
};

// Which name part a row shows.
enum TDashboardPanelDisplayMode {
    DASHBOARD_PANEL_MODE_NONE = 0,
    DASHBOARD_PANEL_MODE_NORMAL = 1,
    DASHBOARD_PANEL_MODE_MSENSOR = 2,
    DASHBOARD_PANEL_MODE_FIRMWARE = 3,
    DAHSBOARD_PANEL_MODE_DISK_HEALTH = 4,
    DAHSBOARD_PANEL_MODE_CPU_HEALTH = 5,
    DASHBOARD_PANEL_MODE_THERMAL = 6,
};

// What a row keeps of one string number.
struct TStringPanels {
    QString Status = QStringLiteral("Unknown");
    TDashboardStringPanel *Panel = nullptr; // owned by the row as its child
    bool HasData = false;
    bool AlarmStateAcknowledged = false;
    TDateTime LastStateChange;
    bool FlashingState = false;
    TThermalRunawayStatus ThermalRunawayStatus = DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE;
    bool ThermalRunawayHasTimestamp = false;
    TDateTime ThermalRunawayTimestamp;
};

// One monitored system's row on the dashboard: at the left its name part
// (the name with the system alarm indicator; or the maintenance message; or
// the thermal-runaway message with "More"), at the right one tile per string
// number up to the row's number of tiles. The dashboard hands in statuses
// (UpdateStatus), thermal-runaway states and one Animate per tick; the row
// shows what they say at that step. Clicks raise the three events.
//
// Window thread only.
class TDashboardPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int MaxStrings = 16;

    using TStringClick = std::function<void(TDashboardPanel &row, int r3300ID, int stringNumber)>;
    using TMoreClick = std::function<void(TDashboardPanel &row, int r3300ID)>;
    using TMaintenanceClick =
        std::function<void(TDashboardPanel &row, int r3300ID, TDashboardPanelDisplayMode mode)>;

    explicit TDashboardPanel(int r3300ID, QWidget *parent = nullptr);
    ~TDashboardPanel() override;

    void SetImageSources(const TDashboardImageList &small, const TDashboardImageList &medium,
                         const TDashboardImageList &large);
    void SetSiteName(const QString &siteName);
    void SetStringDetails(const model::TStringDetails &details);
    // Row height, tile width, whether tiles show names, number of tiles.
    void SetSize(int rowHeight, int tileWidth, bool showStringNames, int columnCount);
    void UpdateStatus(const model::TDashboardStatus &status);
    // String numbers outside 1 to 16 are ignored.
    void UpdateThermalRunawayStatus(int stringNumber, bool hasTimestamp, TThermalRunawayStatus status,
                                    TDateTime timestamp);
    void AcknowledgeStates();
    // Whether the system alarm or a string is in alarm unacknowledged; newest
    // gets the latest change time among those, 0 when none.
    bool PanelHasRecentAlarm(TDateTime &newest) const;
    void SetFlashState(bool flashState) { FFlashState = flashState; }
    void Animate(int step);

    void SetOnStringClick(TStringClick handler) { FOnStringClick = std::move(handler); }
    void SetOnMoreClick(TMoreClick handler) { FOnMoreClick = std::move(handler); }
    void SetOnMaintenanceClick(TMaintenanceClick handler) { FOnMaintenanceClick = std::move(handler); }

    // 20 selects the 16-pixel set, 32 the 24-pixel set, 64 the 32-pixel set,
    // anything else the 16-pixel set.
    void SetDashboardSize(int size) { FDashboardSize = size; }
    int DashboardSize() const { return FDashboardSize; }

    int R3300ID() const { return FR3300ID; }
    const QString &SiteName() const { return FSiteName; }
    const QString &SystemStatus() const { return FSystemStatus; }
    const QString &AlarmStatus() const { return FAlarmStatus; }
    const QString &MaintenanceStatus() const { return FMaintenanceStatus; }
    TDashboardPanelDisplayMode DisplayMode() const { return FDisplayMode; }
    TThermalRunawayStatus OverallThermalRunawayStatus() const { return FOverallThermalRunawayStatus; }
    bool FlashState() const { return FFlashState; }
    bool AlarmAcknowledged() const { return FAlarmAcknowledged; }
    bool AlarmFlashing() const { return FAlarmFlashing; }
    TDateTime AlarmLastChange() const { return FAlarmLastChange; }
    bool ShowStringNames() const { return FShowStringNames; }
    int ColumnCount() const { return FColumnCount; }
    int StringWidth() const { return FStringWidth; }
    // The slot of string number n, 1 to 16.
    const TStringPanels &StringPanel(int n) const;
    // The name of string n from the string details, else "String <n>".
    QString GetStringName(int n) const;
    static TDashboardStringPanelState GetPanelState(const QString &status, bool hasData);

    // What the shown part says: the message of the maintenance or the
    // thermal-runaway part as drawn, empty in the normal part.
    QString MessageText() const;
    // Whether the maintenance message is drawn underlined with the hand cursor.
    bool MessageUnderlined() const { return FMessageUnderlined; }
    // The thermal-runaway part's colour: orange in warning, red once signalled.
    const QColor &ThermalColor() const { return FThermalColor; }
    // The indicator picture shown, or -1 while hidden.
    int AlarmImageIndex() const { return FAlarmImageIndex; }
    // Where the shown part's pieces lie; empty when not shown.
    QRect PartRect() const;
    QRect NameRect() const;
    QRect MessageRect() const;
    QRect MoreRect() const;
    QRect AlarmImageRect() const;
    // The tile container, right-aligned in the row.
    QRect TileContainerRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool AnimateThermalRunaway();
    void SetDisplayMode(TDashboardPanelDisplayMode mode);
    void ArrangeStringImages();
    void PlaceTiles();
    const TDashboardImageList &Images() const;
    bool InMaintenancePart() const;
    QRect PartContentRect() const;

    int FR3300ID;
    QString FSiteName = QStringLiteral("Sitename");
    QString FSystemStatus;
    QString FAlarmStatus;
    QString FMaintenanceStatus;
    TDashboardPanelDisplayMode FDisplayMode = DASHBOARD_PANEL_MODE_NONE;
    TThermalRunawayStatus FOverallThermalRunawayStatus = DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE;
    bool FFlashState = false;
    bool FAlarmAcknowledged = false;
    bool FAlarmFlashing = false;
    TDateTime FAlarmLastChange;
    std::unique_ptr<model::TStringDetails> FStringDetails;
    std::array<TStringPanels, MaxStrings> FStringPanels;
    bool FShowStringNames = false;
    int FColumnCount = 0;
    int FStringWidth = 96;
    int FDashboardSize = 64;
    TDashboardImageList FImagesSmall, FImagesMedium, FImagesLarge;
    QString FMaintenanceText = QStringLiteral(" Maintenance Required ");
    bool FMessageUnderlined = false;
    QString FThermalText;
    QColor FThermalColor{239, 73, 57};
    int FAlarmImageIndex = -1;
    TStringClick FOnStringClick;
    TMoreClick FOnMoreClick;
    TMaintenanceClick FOnMaintenanceClick;
};

/*
 * Shows one system as a row: a part at the left with the name, messages and alarm picture, and the
 * string tiles at the right. UpdateStatus and UpdateThermalRunawayStatus only store states;
 * Animate later turns them into the display mode, the alarm picture and the tile states, and asks
 * for a repaint. The geometry is not stored for the left part: painting and mouse handling both
 * call the same Rect methods, so what is drawn and what can be clicked agree. Those methods depend
 * on the display mode and on one another.
 */
#include "client/shell/uDashboardPanel.h"

#include "KroShare/uKroClock.h"
#include "model/measurements/uDashboardStatus.h"
#include "model/topology/uStringDetail.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace kroshare;
using namespace model;

namespace {

const QColor Border(204, 204, 204);
const QColor MaintenanceRed(239, 73, 57);
const QColor ThermalSignalled(239, 73, 57);
const QColor ThermalWarning(229, 135, 50);

// Upper limit of the left part in normal mode; PartRect makes it narrower when the tiles leave
// less room.
constexpr int NormalPartWidth = 200;
constexpr int NameIndent = 4;         // inside the border, in line with the header's "Name"
constexpr int ImageWidth = 32;
constexpr int ThermalPadding = 3;
constexpr int SeparatorWidth = 16;
constexpr int TileGap = 2;
// Room kept free to the right of the tiles, in addition to the last tile's gap.
constexpr int ContainerMargin = 22;
// Distance between the left part and the tile container.
constexpr int ContainerSpacer = 4;

QFont ArialFont(bool bold, bool underline = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// Measured for the row itself, as its painter will draw.
int TextWidth(const QFont &font, const QString &text, const QWidget *row)
{
    return QFontMetrics(font, row).horizontalAdvance(text);
}

// A plain "Warning" is not an alarm here, so it neither flashes nor counts in PanelHasRecentAlarm.
bool IsAlarm(const QString &status)
{
    return status == QLatin1String("Alarm") || status == QLatin1String("Alarm+Warning");
}

// hh:mm:ss, the hours running on past a day.
QString Countdown(long long seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Whole seconds between two times, whichever comes first.
long long SecondsBetween(TDateTime a, TDateTime b)
{
    // The difference is in days. Rounding to whole milliseconds before the division keeps
    // floating-point error from losing a second: 59.9999999 s becomes 60000 ms and gives 60, while
    // 59999 ms gives 59.
    return std::llround(std::abs(a - b) * MSecsPerDay) / 1000;
}

} // namespace

TDashboardPanel::TDashboardPanel(int r3300ID, QWidget *parent)
    : QWidget(parent), FR3300ID(r3300ID), FAlarmLastChange(Now()), FStringDetails(std::make_unique<TStringDetails>())
{
    setFixedHeight(34);
    // Without tracking, Qt sends move events only while a button is down, and the hand cursor over
    // the links would not appear.
    setMouseTracking(true);
    for (int n = 1; n <= MaxStrings; ++n) {
        // The row is the tile's parent, so Qt deletes the tile with it and the captured `this`
        // stays valid for the tile's lifetime.
        auto *tile = new TDashboardStringPanel(n, this);
        tile->resize(32, height() - 2);
        tile->setCursor(Qt::PointingHandCursor);
        tile->hide();
        tile->SetLabelShow(FShowStringNames);
        tile->SetLabelText(GetStringName(n));
        tile->SetOnClick([this](int stringNumber) {
            // Looked up at the click, so the handler can be set after construction.
            if (FOnStringClick)
                FOnStringClick(*this, FR3300ID, stringNumber);
        });
        FStringPanels[n - 1].Panel = tile;
    }
    SetDisplayMode(DASHBOARD_PANEL_MODE_NORMAL);
}

TDashboardPanel::~TDashboardPanel() = default;

void TDashboardPanel::SetImageSources(const TDashboardImageList &small, const TDashboardImageList &medium,
                                      const TDashboardImageList &large)
{
    FImagesSmall = small;
    FImagesMedium = medium;
    FImagesLarge = large;
}

void TDashboardPanel::SetSiteName(const QString &siteName)
{
    FSiteName = siteName;
    update();
}

void TDashboardPanel::SetStringDetails(const TStringDetails &details)
{
    // The tile labels do not follow at once; they are read again when SetSize runs
    // ArrangeStringImages.
    FStringDetails->Assign(details);
}

void TDashboardPanel::SetSize(int rowHeight, int tileWidth, bool showStringNames, int columnCount)
{
    // The height has to change first, since PlaceTiles takes the tile height from it.
    setFixedHeight(rowHeight);
    FStringWidth = tileWidth;
    FShowStringNames = showStringNames;
    FColumnCount = columnCount;
    // Needed even when the row's own size stays the same: a new tile width or column count causes
    // no resize event by itself.
    ArrangeStringImages();
}

const TStringPanels &TDashboardPanel::StringPanel(int n) const
{
    return FStringPanels.at(n - 1);
}

QString TDashboardPanel::GetStringName(int n) const
{
    // The first detail with this number gives the name; strings without one get a numbered
    // default.
    for (const TStringDetail *detail : FStringDetails->Records())
        if (detail->GetStringNumber() == n)
            return QString::fromStdString(detail->GetStringName());
    return QStringLiteral("String %1").arg(n);
}

QRect TDashboardPanel::TileContainerRect() const
{
    // At row width 1000, tile width 32 and 8 columns the container is 34 * 8 + 22 = 294 wide and
    // starts at 706. The column count is not clamped here, so columns beyond MaxStrings keep their
    // empty room at the right.
    const int containerWidth = (FStringWidth + TileGap) * FColumnCount + ContainerMargin;
    return QRect(width() - containerWidth, 0, containerWidth, height());
}

// Tiles keep their distance from the row's right edge.
void TDashboardPanel::PlaceTiles()
{
    const int left = TileContainerRect().left();
    // Clamped because the column count comes from the caller and indexes the tile array. With the
    // container at 706 and tiles 32 wide, tile 3 lies at 706 + 2 * 34 = 774.
    const int tiles = std::clamp(FColumnCount, 0, MaxStrings);
    for (int n = 1; n <= tiles; ++n)
        FStringPanels[n - 1].Panel->setGeometry(left + (n - 1) * (FStringWidth + TileGap), 1, FStringWidth,
                                                height() - 2);
}

void TDashboardPanel::ArrangeStringImages()
{
    PlaceTiles();
    const int tiles = std::clamp(FColumnCount, 0, MaxStrings);
    for (int n = 1; n <= tiles; ++n) {
        TDashboardStringPanel *tile = FStringPanels[n - 1].Panel;
        // The tile stays hidden until the next Animate, which shows it if its string has data and
        // its number is within the columns.
        tile->hide();
        tile->SetLabelShow(FShowStringNames);
        tile->SetLabelText(GetStringName(n));
    }
    update();
}

void TDashboardPanel::resizeEvent(QResizeEvent *)
{
    PlaceTiles();
}

void TDashboardPanel::UpdateStatus(const TDashboardStatus &status)
{
    FSystemStatus = QString::fromStdString(status.GetSystemStatus());
    FMaintenanceStatus = QString::fromStdString(status.GetMaintenanceStatus());
    // A state is new only when its change time differs from the stored one. An alarm acknowledged
    // with change time 10:00 stays acknowledged however often it is delivered again; one with
    // 10:05 clears the acknowledgement and flashes.
    if (status.GetAlarmStatusLastChange() != FAlarmLastChange) {
        FAlarmStatus = QString::fromStdString(status.GetAlarmStatus());
        FAlarmFlashing = IsAlarm(FAlarmStatus);
        FAlarmAcknowledged = false;
        FAlarmLastChange = status.GetAlarmStatusLastChange();
    }
    for (const TDashboardStringStatus *string : status.GetStringStatuses().Records()) {
        const int n = string->GetStringNumber();
        // The number comes from the status data and indexes the tile array, so others are skipped.
        if (n < 1 || n > MaxStrings)
            continue;
        TStringPanels &slot = FStringPanels[n - 1];
        // Same rule as for the system alarm, kept per string, so a new alarm on one string leaves
        // the acknowledgements of the others alone.
        if (string->GetStringLastChange() == slot.LastStateChange)
            continue;
        slot.Status = QString::fromStdString(string->GetStringStatus());
        slot.AlarmStateAcknowledged = false;
        slot.FlashingState = IsAlarm(slot.Status);
        // Set by the first state of any kind, "Unknown" included, and from then on lets Animate
        // show the tile.
        slot.HasData = true;
        slot.LastStateChange = string->GetStringLastChange();
    }
}

void TDashboardPanel::UpdateThermalRunawayStatus(int stringNumber, bool hasTimestamp, TThermalRunawayStatus status,
                                                 TDateTime timestamp)
{
    if (stringNumber < 1 || stringNumber > MaxStrings)
        return;
    TStringPanels &slot = FStringPanels[stringNumber - 1];
    // Stored without comparing change times: each call replaces the last values, so the caller
    // passes the NONE status to end a warning. The display follows with the next Animate.
    slot.ThermalRunawayHasTimestamp = hasTimestamp;
    slot.ThermalRunawayStatus = status;
    slot.ThermalRunawayTimestamp = timestamp;
}

void TDashboardPanel::AcknowledgeStates()
{
    FAlarmAcknowledged = true;
    // Marks strings without an alarm too; that has no lasting effect, as UpdateStatus clears the
    // flag with the next change.
    for (TStringPanels &slot : FStringPanels)
        slot.AlarmStateAcknowledged = true;
}

bool TDashboardPanel::PanelHasRecentAlarm(TDateTime &newest) const
{
    // Reset first, so the caller gets an empty time when the result is false.
    newest = TDateTime();
    bool result = false;
    const auto take = [&](TDateTime change) {
        result = true;
        newest = std::max(newest, change);
    };
    if (IsAlarm(FAlarmStatus) && !FAlarmAcknowledged)
        take(FAlarmLastChange);
    // Looks at all strings, including those beyond the columns shown.
    for (const TStringPanels &slot : FStringPanels)
        if (IsAlarm(slot.Status) && !slot.AlarmStateAcknowledged)
            take(slot.LastStateChange);
    return result;
}

TDashboardStringPanelState TDashboardPanel::GetPanelState(const QString &status, bool hasData)
{
    // `hasData` picks the steady state over the flashing one and matters for alarms and warnings
    // only. Animate passes false for an unacknowledged alarm to make the tile flash.
    if (IsAlarm(status))
        return hasData ? PANEL_STATE_ALARM : PANEL_STATE_ALARM_FLASHING;
    if (status == QLatin1String("Warning"))
        return hasData ? PANEL_STATE_WARNING : PANEL_STATE_WARNING_FLASHING;
    if (status == QLatin1String("Downloading"))
        return PANEL_STATE_DOWNLOADING;
    if (status == QLatin1String("Updating"))
        return PANEL_STATE_UPDATING;
    // Every other text ends here, "Okay" and "Unknown" alike.
    return PANEL_STATE_OK;
}

bool TDashboardPanel::AnimateThermalRunaway()
{
    TThermalRunawayStatus highest = DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE;
    bool hasTimestamp = false;
    long long seconds = 0;
    for (const TStringPanels &slot : FStringPanels) {
        // Relies on the status values rising with severity. With equal statuses the lowest string
        // number wins, and its timestamp feeds the countdown.
        if (slot.ThermalRunawayStatus <= highest)
            continue;
        highest = slot.ThermalRunawayStatus;
        hasTimestamp = slot.ThermalRunawayHasTimestamp;
        if (highest == DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING)
            seconds = SecondsBetween(Now(), slot.ThermalRunawayTimestamp);
    }
    if (highest == DASHBOARD_PANEL_THERMAL_RUNAWAY_WARNING) {
        FThermalColor = ThermalWarning;
        // The text is built anew at each step, which is what makes the countdown run.
        FThermalText = hasTimestamp ? QStringLiteral("Thermal Runaway Detected. Signalling in ") + Countdown(seconds)
                                    : QStringLiteral("Thermal Runaway Detected");
    } else if (highest == DASHBOARD_PANEL_THERMAL_RUNAWAY_SIGNALLED) {
        FThermalColor = ThermalSignalled;
        FThermalText = QStringLiteral("Thermal Runaway Detected & Signalled");
    }
    // Stored for the row as a whole. When it falls back to NONE, the old colour and text stay in
    // their fields but are not drawn, because Animate then leaves thermal mode.
    FOverallThermalRunawayStatus = highest;
    return highest > DASHBOARD_PANEL_THERMAL_RUNAWAY_NONE;
}

void TDashboardPanel::SetDisplayMode(TDashboardPanelDisplayMode mode)
{
    // Animate calls this at each step; without the early return the cursor would be reset each
    // time under a resting mouse.
    if (mode == FDisplayMode)
        return;
    FDisplayMode = mode;
    FMessageUnderlined = false;
    // The links move or vanish with the mode, so a hand cursor set for the old one no longer fits;
    // the next mouse move sets it again.
    unsetCursor();
    switch (mode) {
    // The blanks around the texts are the padding of the red box, whose width MessageRect measures
    // from the text.
    case DASHBOARD_PANEL_MODE_MSENSOR: FMaintenanceText = QStringLiteral(" Maintenance Required "); break;
    case DASHBOARD_PANEL_MODE_FIRMWARE:
        FMaintenanceText = QStringLiteral(" Critical software update required ");
        FMessageUnderlined = true;
        break;
    case DAHSBOARD_PANEL_MODE_DISK_HEALTH:
        FMaintenanceText = QStringLiteral(" Maintenance Required ");
        FMessageUnderlined = true;
        break;
    case DAHSBOARD_PANEL_MODE_CPU_HEALTH:
        FMaintenanceText = QStringLiteral(" Critical Maintenance Required ");
        FMessageUnderlined = true;
        break;
    case DASHBOARD_PANEL_MODE_NONE:
    case DASHBOARD_PANEL_MODE_NORMAL:
    case DASHBOARD_PANEL_MODE_THERMAL: break;
    }
    update();
}

void TDashboardPanel::Animate(int step)
{
    TDashboardPanelDisplayMode mode = DASHBOARD_PANEL_MODE_NORMAL;
    // Thermal runaway outranks maintenance, and the call must run at each step whatever the
    // maintenance status, since it also refreshes the text and the overall status.
    if (AnimateThermalRunaway())
        mode = DASHBOARD_PANEL_MODE_THERMAL;
    else if (FMaintenanceStatus == QLatin1String("MSensor"))
        mode = DASHBOARD_PANEL_MODE_MSENSOR;
    else if (FMaintenanceStatus == QLatin1String("Firmware"))
        mode = DASHBOARD_PANEL_MODE_FIRMWARE;
    else if (FMaintenanceStatus == QLatin1String("Disk"))
        mode = DAHSBOARD_PANEL_MODE_DISK_HEALTH;
    else if (FMaintenanceStatus == QLatin1String("CPU"))
        mode = DAHSBOARD_PANEL_MODE_CPU_HEALTH;
    SetDisplayMode(mode);

    // A "Warning" shows the picture too, but steadily: UpdateStatus sets FAlarmFlashing for alarms
    // only. An index of -1 means no picture.
    if (FAlarmStatus == QLatin1String("Alarm") || FAlarmStatus == QLatin1String("Warning") ||
        FAlarmStatus == QLatin1String("Alarm+Warning"))
        FAlarmImageIndex = FAlarmFlashing && !FAlarmAcknowledged && FFlashState ? DashboardAlarmFlashImage
                                                                                : DashboardAlarmImage;
    else
        FAlarmImageIndex = -1;

    // A tile beyond the row's laid-out tiles has no place and stays hidden.
    const bool offline = FSystemStatus == QLatin1String("Offline") || FSystemStatus == QLatin1String("Disabled");
    for (int n = 1; n <= MaxStrings; ++n) {
        const TStringPanels &slot = FStringPanels[n - 1];
        TDashboardStringPanel *tile = slot.Panel;
        tile->setVisible(slot.HasData && n <= FColumnCount);
        tile->Update(step);
        // The connection state outranks the string's own status, so an alarm on an offline system
        // does not show on its tile.
        if (offline) {
            tile->unsetCursor();
            tile->SetState(PANEL_STATE_OFFLINE);
        } else {
            // An alarm flashes until it is acknowledged (Reset Display): its
            // tile takes the state the table gives a slot without steady data.
            const bool flashing = slot.FlashingState && !slot.AlarmStateAcknowledged;
            tile->SetState(GetPanelState(slot.Status, slot.HasData && !flashing));
            tile->setCursor(Qt::PointingHandCursor);
        }
    }
    // SetDisplayMode repaints only on a mode change; the countdown and the flashing picture need a
    // repaint at each step.
    update();
}

const TDashboardImageList &TDashboardPanel::Images() const
{
    switch (FDashboardSize) {
    case 32: return FImagesMedium;
    case 64: return FImagesLarge;
    default: return FImagesSmall;
    }
}

QString TDashboardPanel::MessageText() const
{
    switch (FDisplayMode) {
    case DASHBOARD_PANEL_MODE_MSENSOR:
    case DASHBOARD_PANEL_MODE_FIRMWARE:
    case DAHSBOARD_PANEL_MODE_DISK_HEALTH:
    case DAHSBOARD_PANEL_MODE_CPU_HEALTH: return FMaintenanceText;
    case DASHBOARD_PANEL_MODE_THERMAL: return FThermalText;
    case DASHBOARD_PANEL_MODE_NONE:
    case DASHBOARD_PANEL_MODE_NORMAL: break;
    }
    return QString();
}

bool TDashboardPanel::InMaintenancePart() const
{
    // Tests a range of the enumeration, so a new maintenance mode has to be declared between these
    // two, and thermal mode outside them.
    return FDisplayMode >= DASHBOARD_PANEL_MODE_MSENSOR && FDisplayMode <= DAHSBOARD_PANEL_MODE_CPU_HEALTH;
}

QRect TDashboardPanel::PartRect() const
{
    // With the container at 706 the room is 702: the normal part takes 200 of it, the other parts
    // all 702. If the tiles fill the row, the room is 0 and paintEvent draws no part.
    const int room = std::max(0, TileContainerRect().left() - ContainerSpacer);
    if (FDisplayMode == DASHBOARD_PANEL_MODE_NORMAL)
        return QRect(0, 0, std::min(NormalPartWidth, room), height());
    if (FDisplayMode == DASHBOARD_PANEL_MODE_NONE)
        return QRect();
    return QRect(0, 0, room, height());
}

QRect TDashboardPanel::PartContentRect() const
{
    const int padding = FDisplayMode == DASHBOARD_PANEL_MODE_THERMAL ? ThermalPadding : 0;
    // One pixel on each side is left for the border. A normal part of 200 by 34 gives x from 1 to
    // 198 and a height of 32.
    return PartRect().adjusted(1 + padding, 1, -1 - padding, -1);
}

QRect TDashboardPanel::NameRect() const
{
    const QRect content = PartContentRect();
    // The name ends 18 pixels before the picture. With a part 200 wide it starts at 1 + 4 = 5, the
    // picture at 199 - 32 = 167, and the name gets 167 - 18 - 5 = 144.
    if (FDisplayMode == DASHBOARD_PANEL_MODE_NORMAL) {
        const int left = content.left() + NameIndent;
        return QRect(left, content.top(), AlarmImageRect().left() - 18 - left, content.height());
    }
    // Measured in the bold font that paintEvent uses; the message is placed after this width, so a
    // different font there would make the two overlap.
    if (InMaintenancePart())
        return QRect(content.left() + NameIndent, content.top(), TextWidth(ArialFont(true), FSiteName, this),
                     content.height());
    if (FDisplayMode == DASHBOARD_PANEL_MODE_THERMAL)
        return QRect(content.left(), content.top(), TextWidth(ArialFont(true), FSiteName, this), content.height());
    return QRect();
}

QRect TDashboardPanel::MessageRect() const
{
    // Maintenance modes chain from left to right: name, message, picture. In normal mode the name
    // depends on the picture instead. Keep these directions when changing a Rect method, or the
    // calls go round in a circle.
    if (InMaintenancePart()) {
        const QFont font = ArialFont(false, FMessageUnderlined);
        const int textHeight = QFontMetrics(font, this).height();
        return QRect(NameRect().right() + 1 + SeparatorWidth, (height() - textHeight) / 2,
                     TextWidth(font, FMaintenanceText, this), textHeight);
    }
    if (FDisplayMode == DASHBOARD_PANEL_MODE_THERMAL) {
        const QRect content = PartContentRect();
        const int left = NameRect().right() + 1 + SeparatorWidth;
        // The thermal message fills what the name and "More" leave between them. A long name can
        // use it all up; the width then stops at 0.
        const int right = MoreRect().left() - SeparatorWidth;
        return QRect(left, content.top(), std::max(0, right - left), content.height());
    }
    return QRect();
}

QRect TDashboardPanel::MoreRect() const
{
    // The empty rectangle contains no point, so the mouse handlers can test for "More" without
    // checking the mode.
    if (FDisplayMode != DASHBOARD_PANEL_MODE_THERMAL)
        return QRect();
    const QRect content = PartContentRect();
    const int moreWidth = TextWidth(ArialFont(false, true), QStringLiteral("More"), this);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 here and in the other
    // Rect methods.
    return QRect(content.right() + 1 - moreWidth, content.top(), moreWidth, content.height());
}

QRect TDashboardPanel::AlarmImageRect() const
{
    const QRect content = PartContentRect();
    // Centred on the row height: (34 - 32) / 2 = 1 for a row of 34.
    const int top = (height() - ImageWidth) / 2;
    if (FDisplayMode == DASHBOARD_PANEL_MODE_NORMAL)
        return QRect(content.right() + 1 - ImageWidth, top, ImageWidth, ImageWidth);
    if (InMaintenancePart())
        return QRect(MessageRect().right() + 1 + SeparatorWidth, top, ImageWidth, ImageWidth);
    return QRect();
}

void TDashboardPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect part = PartRect();
    if (part.isEmpty())
        return;
    const bool thermal = FDisplayMode == DASHBOARD_PANEL_MODE_THERMAL;
    painter.fillRect(part, thermal ? FThermalColor : QColor(Qt::white));
    painter.setPen(thermal ? FThermalColor.darker(120) : Border);
    // A one-pixel pen draws the right and bottom lines one pixel outside the given rectangle, so
    // it is made smaller by one.
    painter.drawRect(part.adjusted(0, 0, -1, -1));
    // Set after the border is drawn, so that long names, messages and pictures cannot paint over
    // it or into the tiles.
    painter.setClipRect(part.adjusted(1, 1, -1, -1));

    // The normal part's name has a fixed room and is cut to it; elsewhere
    // the name takes the room it needs.
    const QRect name = NameRect();
    painter.setFont(ArialFont(true));
    painter.setPen(thermal ? QColor(Qt::white) : QColor(Qt::black));
    const bool fixedRoom = FDisplayMode == DASHBOARD_PANEL_MODE_NORMAL;
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     fixedRoom ? painter.fontMetrics().elidedText(FSiteName, Qt::ElideRight, name.width())
                               : FSiteName);

    if (thermal) {
        const QRect message = MessageRect();
        const QRect more = MoreRect();
        // The separators use the gaps of SeparatorWidth that MessageRect leaves on both sides of
        // the message.
        painter.drawText(QRect(name.right() + 1, name.top(), SeparatorWidth, name.height()), Qt::AlignCenter,
                         QStringLiteral("|"));
        painter.drawText(QRect(more.left() - SeparatorWidth, more.top(), SeparatorWidth, more.height()),
                         Qt::AlignCenter, QStringLiteral("|"));
        painter.setFont(ArialFont(false));
        painter.drawText(message, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(FThermalText, Qt::ElideRight, message.width()));
        painter.setFont(ArialFont(false, true));
        painter.drawText(more, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("More"));
        // Thermal mode has no alarm picture; AlarmImageRect is empty for it.
        return;
    }
    if (InMaintenancePart()) {
        const QRect message = MessageRect();
        painter.fillRect(message, MaintenanceRed);
        painter.setFont(ArialFont(false, FMessageUnderlined));
        painter.setPen(Qt::white);
        painter.drawText(message, Qt::AlignLeft | Qt::AlignVCenter, FMaintenanceText);
    }
    const TDashboardImageList &images = Images();
    // Checked against the list in use, so a list that is empty or too short leaves the picture
    // out.
    if (FAlarmImageIndex >= 0 && FAlarmImageIndex < images.size()) {
        const QPixmap &picture = images[FAlarmImageIndex];
        const QRect slot = AlarmImageRect();
        // Pictures of any size are centred in the 32-pixel slot; a larger one runs over its edges
        // evenly.
        painter.drawPixmap(slot.left() + (slot.width() - picture.width()) / 2,
                           slot.top() + (slot.height() - picture.height()) / 2, picture);
    }
}

void TDashboardPanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Only an underlined maintenance message gets the hand cursor.
    const bool link = (InMaintenancePart() && FMessageUnderlined && MessageRect().contains(at)) ||
                      MoreRect().contains(at);
    if (link)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TDashboardPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The positions are worked out at the release, for the mode shown at that moment, and a
    // handler that was not set is skipped. The mode goes along so that the receiver can tell the
    // kinds of maintenance apart.
    if (InMaintenancePart() && MessageRect().contains(at) && FOnMaintenanceClick)
        FOnMaintenanceClick(*this, FR3300ID, FDisplayMode);
    else if (MoreRect().contains(at) && FOnMoreClick)
        FOnMoreClick(*this, FR3300ID);
}

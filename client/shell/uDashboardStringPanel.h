#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// How a string tile paints itself.
enum TDashboardStringPanelState {
    PANEL_STATE_OK = 0,
    PANEL_STATE_WARNING = 1,
    PANEL_STATE_WARNING_FLASHING = 2,
    PANEL_STATE_ALARM = 3,
    PANEL_STATE_ALARM_FLASHING = 4,
    PANEL_STATE_DOWNLOADING = 5,
    PANEL_STATE_UPDATING = 6,
    PANEL_STATE_OFFLINE = 7,
};

// One battery string's tile on a dashboard row: a rounded rectangle filled
// by its state, flashing states alternating with silver on even animation
// steps, a moving triangle while downloading and three dots while updating,
// and in the coloured states the string's name in white when shown. A left
// button release on the tile raises OnClick with the string number.
//
// Window thread only.
class TDashboardStringPanel : public QWidget {
    Q_OBJECT

public:
    using TClick = std::function<void(int stringNumber)>;

    explicit TDashboardStringPanel(int stringNumber, QWidget *parent = nullptr);

    // Takes the dashboard's animation step, then repaints.
    void Update(int step);
    int Step() const { return FStep; }
    int StringNumber() const { return FStringNumber; }

    // The new state shows from the next repaint.
    void SetState(TDashboardStringPanelState state) { FState = state; }
    TDashboardStringPanelState State() const { return FState; }

    void SetLabelShow(bool show) { FLabelShow = show; }
    bool LabelShow() const { return FLabelShow; }
    void SetLabelSize(int pointSize) { FLabelSize = pointSize; }
    int LabelSize() const { return FLabelSize; }
    void SetLabelText(const QString &text) { FLabelText = text; }
    const QString &LabelText() const { return FLabelText; }
    // The name as the tile writes it: cut with "..." to the width less 20.
    QString ShownLabel() const;

    void SetOnClick(TClick handler) { FOnClick = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont LabelFont() const;

    int FStringNumber;
    bool FLabelShow = false;
    int FLabelSize = 10;
    QString FLabelText;
    TDashboardStringPanelState FState = PANEL_STATE_OK;
    int FStep = 0;
    TClick FOnClick;
};

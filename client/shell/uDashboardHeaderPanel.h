#pragma once

#include <QRect>
#include <QWidget>

#include <array>

// The strip above a column of dashboard rows: "Name" at the left and the
// string numbers over the tiles, placed from the right edge as the rows
// place their tiles. SetSize stores the tile width and the number of
// columns and places the captions; a resize places them again.
//
// Window thread only.
class TDashboardHeaderPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int MaxColumns = 16;

    explicit TDashboardHeaderPanel(QWidget *parent = nullptr);

    void SetSize(int tileWidth, int columnCount);
    int DashboardSize() const { return FDashboardSize; }
    int MaxStringNumber() const { return FMaxStringNumber; }

    // Caption i (1 to 16): shown only for i up to the number of columns.
    bool CaptionVisible(int i) const;
    QRect CaptionRect(int i) const;
    // Where the "Name" label lies.
    static QRect LabelRect();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetPanelPositions();

    int FDashboardSize = 64;
    int FMaxStringNumber = 0;
    std::array<QRect, MaxColumns> FPanels{}; // empty while hidden
};

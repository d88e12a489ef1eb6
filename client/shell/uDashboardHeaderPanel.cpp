/*
 * Draws the caption strip from rectangles worked out beforehand: SetSize and resizeEvent both go
 * through SetPanelPositions, and paintEvent only reads the result. An empty rectangle in FPanels
 * marks a hidden caption.
 */
#include "client/shell/uDashboardHeaderPanel.h"

#include <QPainter>

#include <algorithm>

namespace {

const QColor Caption(30, 30, 30);

QFont HeaderFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

} // namespace

TDashboardHeaderPanel::TDashboardHeaderPanel(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(20);
}

void TDashboardHeaderPanel::SetSize(int tileWidth, int columnCount)
{
    FDashboardSize = tileWidth;
    FMaxStringNumber = columnCount;
    SetPanelPositions();
}

bool TDashboardHeaderPanel::CaptionVisible(int i) const
{
    // The range test comes first, as it guards the array index.
    return i >= 1 && i <= MaxColumns && !FPanels[i - 1].isEmpty();
}

QRect TDashboardHeaderPanel::CaptionRect(int i) const
{
    return CaptionVisible(i) ? FPanels[i - 1] : QRect();
}

QRect TDashboardHeaderPanel::LabelRect()
{
    return QRect(5, 0, 150, 20);
}

// The captions stand over the tiles, which the rows lay out from their
// right edge.
void TDashboardHeaderPanel::SetPanelPositions()
{
    // Clearing all first hides captions left over from a larger column count.
    FPanels.fill(QRect());
    const int columns = std::min(FMaxStringNumber, MaxColumns);
    for (int i = 1; i <= columns; ++i) {
        // Counts from the right edge with the full column count, even above MaxColumns, so the
        // captions keep their columns. At width 800, tile width 32 and 4 columns, caption 1 starts
        // at 800 - 34 * 4 - 26 = 638 and caption 4 at 740.
        const int left = width() - (FDashboardSize + 2) * (FMaxStringNumber - i + 1) - 26;
        FPanels[i - 1] = QRect(left, 1, FDashboardSize, height() - 2);
    }
    update();
}

void TDashboardHeaderPanel::resizeEvent(QResizeEvent *)
{
    SetPanelPositions();
}

void TDashboardHeaderPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(HeaderFont());
    painter.setPen(Caption);
    painter.drawText(LabelRect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Name"));
    for (int i = 1; i <= MaxColumns; ++i)
        if (CaptionVisible(i))
            painter.drawText(FPanels[i - 1], Qt::AlignCenter, QString::number(i));
}

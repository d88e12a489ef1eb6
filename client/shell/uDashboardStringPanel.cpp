/*
 * Paints one tile from its stored state, label and animation step. The setters only store, so a
 * change shows when Update or some other cause brings a repaint; paintEvent then works out fill,
 * moving shape and label afresh. The step alone drives the movement, so tiles given the same step
 * flash and move together.
 */
#include "client/shell/uDashboardStringPanel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor Green(35, 174, 84);
const QColor Amber(255, 182, 28);
const QColor Red(233, 75, 59);
const QColor Silver(192, 192, 192);
const QColor LightGrey(232, 232, 232);

// Steps may be any tick count, negative ones included.
int Phase(int step)
{
    // C++ gives the remainder the sign of step, so 3 is added and the sum reduced again: step -1
    // goes to -1, then to 2, and the cycle runs 2, 0, 1 across zero.
    return ((step % 3) + 3) % 3;
}

} // namespace

TDashboardStringPanel::TDashboardStringPanel(int stringNumber, QWidget *parent)
    : QWidget(parent), FStringNumber(stringNumber)
{
}

void TDashboardStringPanel::Update(int step)
{
    FStep = step;
    update();
}

QFont TDashboardStringPanel::LabelFont() const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(FLabelSize);
    return font;
}

QString TDashboardStringPanel::ShownLabel() const
{
    const QFontMetrics metrics(LabelFont(), this);
    const int room = width() - 20;
    if (metrics.horizontalAdvance(FLabelText) <= room)
        return FLabelText;
    const QString ellipsis = QStringLiteral("...");
    QString kept = FLabelText;
    // May end with nothing kept: on a tile 20 pixels wide or less a name has no room, and the
    // ellipsis alone is returned although it is wider.
    while (!kept.isEmpty() && metrics.horizontalAdvance(kept + ellipsis) > room)
        kept.chop(1);
    return kept + ellipsis;
}

void TDashboardStringPanel::paintEvent(QPaintEvent *)
{
    // Drawn without smoothing, so that shapes keep their whole-pixel sizes.
    QPainter painter(this);
    // Compared with 0, not 1, since an odd negative step leaves -1.
    const bool odd = FStep % 2 != 0;
    QColor fill = Silver;
    switch (FState) {
    case PANEL_STATE_OK: fill = Green; break;
    case PANEL_STATE_WARNING: fill = Amber; break;
    case PANEL_STATE_WARNING_FLASHING: fill = odd ? Amber : Silver; break;
    case PANEL_STATE_ALARM: fill = Red; break;
    case PANEL_STATE_ALARM_FLASHING: fill = odd ? Red : Silver; break;
    case PANEL_STATE_DOWNLOADING:
    case PANEL_STATE_UPDATING:
    case PANEL_STATE_OFFLINE: break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);

    const int centreX = width() / 2;
    const int centreY = height() / 2;
    painter.setBrush(LightGrey);
    if (FState == PANEL_STATE_DOWNLOADING) {
        // The triangle bobs down and back through three places.
        const qreal middle = centreY + 3 * (Phase(FStep) - 1);
        const QPointF corners[] = {
            {centreX - 6.0, middle - 3}, {centreX + 6.0, middle - 3}, {qreal(centreX), middle + 3}};
        painter.drawPolygon(corners, 3);
    } else if (FState == PANEL_STATE_UPDATING) {
        // The large dot walks left, centre, right; a narrow tile has only
        // the centre dot.
        const int line = centreY + 1;
        for (int dot = 0; dot < 3; ++dot) {
            if (dot != 1 && width() <= 60)
                continue;
            const qreal across = dot == Phase(FStep) ? 12 : 8;
            const QPointF centre(centreX + 14 * (dot - 1), line);
            painter.drawEllipse(centre, across / 2, across / 2);
        }
    }

    // Relies on the enum order: values 0 to 4 are the coloured states, so a state inserted among
    // them would show its name too.
    if (FLabelShow && FState <= PANEL_STATE_ALARM_FLASHING) {
        painter.setFont(LabelFont());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, ShownLabel());
    }
}

void TDashboardStringPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the tile that got the press, so the rectangle test drops a click
    // that was dragged off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && FOnClick)
        FOnClick(FStringNumber);
}

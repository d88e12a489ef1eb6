/*
 * Draws the entry backgrounds and the count badge into pixmaps from the fixed colours below.
 */
#include "client/shell/uNavigatorPictures.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

const QColor SelectedFill(200, 221, 242);
const QColor SelectedAccent(0, 94, 166);
const QColor HoverFill(224, 235, 246);
const QColor HoverLine(176, 198, 222);
const QColor BadgeFill(216, 73, 54);

} // namespace

QList<QPixmap> NavigationButtonPictures(QSize size)
{
    QPixmap selected(size);
    {
        QPainter painter(&selected);
        // A new pixmap has undefined content, so the whole area is filled before the details go on
        // top.
        painter.fillRect(selected.rect(), SelectedFill);
        // A bar along the left edge marks the current view at a glance.
        painter.fillRect(0, 0, 4, size.height(), SelectedAccent);
        painter.fillRect(0, size.height() - 1, size.width(), 1, SelectedAccent.lighter(180));
    }
    QPixmap hover(size);
    {
        QPainter painter(&hover);
        painter.fillRect(hover.rect(), HoverFill);
        painter.fillRect(0, 0, size.width(), 1, HoverLine);
        painter.fillRect(0, size.height() - 1, size.width(), 1, HoverLine);
    }
    // The order is what the button's paintEvent indexes by: 0 selected, 1 under the mouse.
    return {selected, hover};
}

QPixmap NavigationBadgePicture()
{
    QPixmap badge(48, 22);
    // The rounded shape leaves the corners free, and they must let the entry show through.
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The shading runs from y = 1 to 17, exactly the height of the shape drawn below, whose radius
    // of 8 is half that height and makes the ends half circles.
    QLinearGradient shade(0, 1, 0, 17);
    shade.setColorAt(0, BadgeFill.lighter(115));
    shade.setColorAt(1, BadgeFill.darker(110));
    painter.setBrush(shade);
    // Level with the count, which sits 3 pixels from the top.
    painter.drawRoundedRect(QRectF(2, 1, 44, 16), 8, 8);
    return badge;
}

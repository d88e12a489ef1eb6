/*
 * Draws the dialogs' pictures on a grid of 16 by 16 units, where one unit is a sixteenth of the
 * requested size, so one set of coordinates serves any size. Each function starts from a
 * transparent square and paints back to front. DrawBattery leaves its pen and brush set, so the
 * callers choose their own afterwards.
 */
#include "client/shell/uShellPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

const QColor Outline(0x2b, 0x3a, 0x4a);
const QColor Charge(0x4f, 0xa8, 0x3d);
const QColor Caution(0xe0, 0x8a, 0x1e);

QPixmap Blank(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    return picture;
}

// The battery's body and terminal, upright in the square.
void DrawBattery(QPainter &painter, int size)
{
    // At a size of 32 a unit is 2 pixels, and the body starts at (7, 5) and measures 18 by 26. The
    // division is by 16.0 so that odd sizes keep their fractions.
    const qreal unit = size / 16.0;
    painter.setPen(QPen(Outline, unit));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(3.5 * unit, 2.5 * unit, 9 * unit, 13 * unit), unit, unit);
    painter.setBrush(Outline);
    // The terminal ends at 2.5 units, where the body begins, so the two join.
    painter.drawRect(QRectF(6 * unit, 0.5 * unit, 4 * unit, 2 * unit));
}

} // namespace

QPixmap VeltoBatteryPicture(int size)
{
    QPixmap picture = Blank(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawBattery(painter, size);
    const qreal unit = size / 16.0;
    // Without this the bars would get the outline pen left over from DrawBattery.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Charge);
    // The bars go from the bottom up with tops at 11, 7.5 and 4 units. Each is 2.5 high, which
    // leaves a gap of 1 unit between them.
    for (int bar = 0; bar < 3; ++bar)
        painter.drawRect(QRectF(5 * unit, (11 - 3.5 * bar) * unit, 6 * unit, 2.5 * unit));
    return picture;
}

QPixmap ErrorCodesPicture(int size)
{
    QPixmap picture = Blank(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawBattery(painter, size);
    const qreal unit = size / 16.0;
    QPainterPath sign;
    sign.moveTo(8 * unit, 5 * unit);
    sign.lineTo(12 * unit, 13 * unit);
    sign.lineTo(4 * unit, 13 * unit);
    sign.closeSubpath();
    painter.setPen(QPen(Caution.darker(130), 0.5 * unit));
    painter.setBrush(Caution);
    painter.drawPath(sign);
    // The round cap matters for the dot of the exclamation mark: a single point is drawn as a disc
    // as wide as the pen.
    painter.setPen(QPen(Qt::white, 1.2 * unit, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8 * unit, 7.5 * unit), QPointF(8 * unit, 10 * unit));
    painter.drawPoint(QPointF(8 * unit, 11.7 * unit));
    return picture;
}

QPixmap ClockPicture(int size)
{
    QPixmap picture = Blank(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.0;
    painter.setPen(QPen(Outline, unit));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(1.5 * unit, 1.5 * unit, 13 * unit, 13 * unit));
    painter.setPen(QPen(Outline, 1.2 * unit, Qt::SolidLine, Qt::RoundCap));
    // Both hands start at (8, 8), the centre of the face, as 1.5 plus half of 13 is 8.
    painter.drawLine(QPointF(8 * unit, 8 * unit), QPointF(8 * unit, 4 * unit));
    painter.setPen(QPen(Charge, 1.2 * unit, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8 * unit, 8 * unit), QPointF(11 * unit, 9.5 * unit));
    return picture;
}

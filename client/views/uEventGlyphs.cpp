/*
 * Draws the arrow pictures for charge events, discharge events and both together. Each public
 * function gives Glyph a painting step; Glyph supplies a transparent square and a painter, and the
 * step calls DrawArrow once or twice. Positions are in sixteenths of the side, so the same numbers
 * serve different sizes.
 */
#include "client/views/uEventGlyphs.h"

#include <QColor>
#include <QPainter>
#include <QPolygonF>

namespace {

const QColor ChargeColour(0x4f, 0xa8, 0x3d);
const QColor DischargeColour(0xe9, 0x4b, 0x3b);

// An arrow up or down filling a column left..left+width of a size-high
// square, in sixteenths of the side.
void DrawArrow(QPainter &painter, int size, qreal left, qreal width, bool up, const QColor &colour)
{
    const qreal unit = size / 16.0;
    const qreal mid = left + width / 2;
    // Half the shaft's width. With left 2 and width 12 the middle is 8 and this is 3, so the head
    // spans 2 to 14 and the shaft 5 to 11.
    const qreal shaft = width / 4;
    const qreal tip = up ? 1 : 15;
    const qreal base = up ? 15 : 1;
    const qreal shoulder = 8;
    const QPolygonF arrow{
        QPointF(mid * unit, tip * unit),
        QPointF((left + width) * unit, shoulder * unit),
        QPointF((mid + shaft) * unit, shoulder * unit),
        QPointF((mid + shaft) * unit, base * unit),
        QPointF((mid - shaft) * unit, base * unit),
        QPointF((mid - shaft) * unit, shoulder * unit),
        QPointF(left * unit, shoulder * unit),
    };
    painter.setPen(QPen(colour.darker(130), unit / 2));
    painter.setBrush(colour);
    painter.drawPolygon(arrow);
}

template <typename TDraw>
QPixmap Glyph(int size, TDraw draw)
{
    QPixmap picture(size, size);
    // A new pixmap has undefined contents, so it must be filled before painting.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return picture;
}

} // namespace

QPixmap ChargeEventGlyph(int size)
{
    return Glyph(size, [size](QPainter &painter) { DrawArrow(painter, size, 2, 12, true, ChargeColour); });
}

QPixmap DischargeEventGlyph(int size)
{
    return Glyph(size, [size](QPainter &painter) { DrawArrow(painter, size, 2, 12, false, DischargeColour); });
}

QPixmap ChargeAndDischargeEventGlyph(int size)
{
    return Glyph(size, [size](QPainter &painter) {
        // The columns run from 0.5 to 7.5 and from 8.5 to 15.5, which leaves one unit between the
        // arrows.
        DrawArrow(painter, size, 0.5, 7, true, ChargeColour);
        DrawArrow(painter, size, 8.5, 7, false, DischargeColour);
    });
}

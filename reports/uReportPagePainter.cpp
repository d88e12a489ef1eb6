/*
 * Draws a page's items in list order, so a later item covers an earlier one. PaintPage wraps each
 * item in save and restore, and PaintItem sets pen and brush from the item before a switch on its
 * kind picks the draw call.
 */
#include "reports/uReportPagePainter.h"

#include <QPainter>

namespace reports {

namespace {

void PaintItem(QPainter &painter, const TPageItem &item)
{
    // Backgrounds come with PenWidth 0 and an invalid Color, so they get no outline. Text needs a
    // pen too: drawText draws nothing with Qt::NoPen.
    if (item.PenWidth > 0 && item.Color.isValid())
        painter.setPen(QPen(item.Color, item.PenWidth, item.PenStyle));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(item.Fill.isValid() ? QBrush(item.Fill) : QBrush(Qt::NoBrush));
    switch (item.Kind) {
    case TPageItemKind::Text:
        painter.setFont(item.Font);
        painter.drawText(item.Rect, int(item.Align), item.Text);
        break;
    case TPageItemKind::Image:
        painter.drawImage(item.Rect, item.Image);
        break;
    case TPageItemKind::Line:
        painter.drawLine(item.Rect.topLeft(), item.Rect.bottomRight());
        break;
    case TPageItemKind::Rectangle:
        painter.drawRect(item.Rect);
        break;
    case TPageItemKind::RoundRect:
        painter.drawRoundedRect(item.Rect, 25, 25, Qt::RelativeSize);
        break;
    case TPageItemKind::Ellipse:
        painter.drawEllipse(item.Rect);
        break;
    case TPageItemKind::Chart:
        if (item.Picture)
            painter.drawPicture(item.Rect.topLeft(), *item.Picture);
        break;
    }
}

} // namespace

void PaintPage(QPainter &painter, const TPage &page)
{
    for (const TPageItem &item : page.Items) {
        painter.save();
        PaintItem(painter, item);
        painter.restore();
    }
}

} // namespace reports

/*
 * Paints the status picture straight into a 32-pixel image: first a filled shape without an
 * outline, then a white mark on top of it.
 */
#include "reports/uReportPictures.h"

#include <QPainter>
#include <QPolygonF>

namespace reports {

QImage StatusIcon(bool warning)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (warning) {
        painter.setBrush(QColor(240, 170, 0));
        painter.drawPolygon(QPolygonF({{16, 2}, {30, 29}, {2, 29}}));
        // The round cap turns the single point at (16, 25) into a dot 4 pixels across below the
        // line.
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(16, 11), QPointF(16, 19));
        painter.drawPoint(QPointF(16, 25));
    } else {
        painter.setBrush(QColor(35, 174, 84));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({{9, 16}, {14, 21}, {23, 11}}));
    }
    return image;
}

} // namespace reports

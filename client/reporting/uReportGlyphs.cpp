#include "client/reporting/uReportGlyphs.h"

#include <QPainter>

QPixmap ReportTypeGlyph(int reportType, int size)
{
    QPixmap glyph(size, size);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    // Drawn on a 40-pixel grid.
    painter.scale(size / 40.0, size / 40.0);
    painter.setPen(QColor(0x5b, 0x59, 0x58));
    painter.setBrush(Qt::white);
    painter.drawRect(8, 2, 24, 35);
    painter.fillRect(9, 3, 23, 8, QColor::fromHsv((reportType * 33) % 360, 140, 200));
    for (int y = 16; y <= 32; y += 5)
        painter.drawLine(12, y, 28, y);
    return glyph;
}

QPixmap ReportFileGlyph(bool csv)
{
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    const QColor ink = csv ? QColor(0x21, 0x8a, 0x3c) : QColor(0xc8, 0x2a, 0x22);
    painter.setPen(QColor(0x5b, 0x59, 0x58));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 0, 11, 15);
    if (csv) {
        // A table: three rows of two cells.
        painter.setPen(ink);
        for (int y = 4; y <= 12; y += 4)
            painter.drawLine(4, y, 11, y);
        painter.drawLine(7, 3, 7, 13);
    } else {
        painter.fillRect(3, 9, 10, 5, ink);
        painter.setPen(ink);
        for (int y = 3; y <= 7; y += 2)
            painter.drawLine(4, y, 11, y);
    }
    return glyph;
}

#pragma once

#include "reports/uReportPages.h"

#include <QFont>
#include <QPainter>

// A small recorded report for the archive and conversion tests: each page
// holds its own text, so a PDF's text shows which pages it holds.
inline reports::TRecordedReport SampleReport(int pages = 3)
{
    reports::TRecordedReport report;
    report.Setup.Paper = reports::TPaperSize::A4;
    report.Setup.MarginsMm = QMarginsF(12, 15, 10, 20);
    report.Setup.Title = QString::fromUtf8("Battery voltages Süd");
    report.Setup.Creator = "Velto report tests";
    for (int page = 1; page <= pages; ++page) {
        QPicture picture;
        QPainter painter(&picture);
        painter.setFont(QFont("Arial", 12));
        painter.drawText(QPointF(20, 40), QString("Sample page %1 of %2").arg(page).arg(pages));
        painter.drawRect(QRectF(10, 60, 300, 120));
        painter.drawLine(QPointF(10, 200), QPointF(600, 200 + page * 10));
        painter.end();
        report.Pages.push_back(picture);
    }
    return report;
}

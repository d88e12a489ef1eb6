#pragma once

#include "reports/uReportPages.h"

#include <QFont>
#include <QPainter>

#include <cstdio>
#include <string>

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

// What a command line (of the PDF tools) writes to its standard output.
inline std::string CommandOutput(const std::string &command)
{
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// One field of pdfinfo's answer ("Pages", "Title", "Page size", ...).
inline std::string PdfInfo(const std::string &pdf, const std::string &field)
{
    const std::string info = "\n" + CommandOutput("pdfinfo '" + pdf + "' 2>&1");
    const std::size_t at = info.find("\n" + field + ":");
    if (at == std::string::npos)
        return "no " + field + " in: " + info;
    const std::size_t start = info.find_first_not_of(' ', at + field.size() + 2);
    return info.substr(start, info.find('\n', start) - start);
}

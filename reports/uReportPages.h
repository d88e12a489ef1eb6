#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPicture>
#include <QString>

#include <string>
#include <vector>

// A report as recorded pages: what a layout paginates into, what a report
// archive holds and what is replayed onto a PDF writer. Positions on the
// pages are in 1/96 inch, the unit of the layouts.

namespace reports {

enum class TPaperSize { A4, Letter };

struct TReportPageSetup {
    TPaperSize Paper = TPaperSize::A4;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF MarginsMm{10, 10, 10, 10};
    QString Title;
    QString Creator;

    friend bool operator==(const TReportPageSetup &, const TReportPageSetup &) = default;
};

// Each page is one picture recorded at 96 dots per inch, its origin at the
// top left corner of the printable area (inside the margins).
struct TRecordedReport {
    TReportPageSetup Setup;
    std::vector<QPicture> Pages;
};

// The Qt page size of the paper.
QPageSize PageSizeOf(TPaperSize paper);

// The PDF beside an archive: its path without the last extension, then
// ".PDF" ("C:/r/Report.raf" gives "C:/r/Report.PDF"; a name without an
// extension gets ".PDF" added).
std::string PdfNameOf(const std::string &archivePath);

} // namespace reports

#include "reports/uReportPrinter.h"

#include "KroShare/uKroExceptions.h"
#include "reports/uReportPagePainter.h"

#include <QPainter>
#include <QPdfWriter>

namespace reports {

TRecordedReport Record(const TPaginatedReport &report)
{
    TRecordedReport recorded{report.Setup, {}};
    recorded.Pages.resize(report.Pages.size());
    for (size_t p = 0; p < report.Pages.size(); ++p) {
        QPainter painter(&recorded.Pages[p]);
        PaintPage(painter, report.Pages[p]);
    }
    return recorded;
}

TRecordedReport Record(const TReportDocument &document) { return Record(Paginate(document)); }

void PrintToPdf(const TRecordedReport &report, const QString &fileName)
{
    QPdfWriter writer(fileName);
    // The pages were recorded at 96 dpi: a writer at the same resolution
    // replays them unscaled (a scaled painter would misplace the text).
    writer.setResolution(96);
    writer.setPageLayout(QPageLayout(PageSizeOf(report.Setup.Paper), report.Setup.Orientation,
                                     report.Setup.MarginsMm, QPageLayout::Millimeter));
    writer.setTitle(report.Setup.Title);
    writer.setCreator(report.Setup.Creator);
    QPainter painter;
    if (!painter.begin(&writer))
        throw EInOutError("Cannot write the PDF file \"" + fileName.toStdString() + "\"");
    for (size_t p = 0; p < report.Pages.size(); ++p) {
        if (p > 0)
            writer.newPage();
        painter.drawPicture(0, 0, report.Pages[p]);
    }
    if (!painter.end())
        throw EInOutError("Cannot write the PDF file \"" + fileName.toStdString() + "\"");
}

void PrintToPdf(const TReportDocument &document, const QString &fileName)
{
    PrintToPdf(Record(document), fileName);
}

} // namespace reports

#include "reports/uReportPrinter.h"

#include "reports/uReportPagePainter.h"
#include "reports/uReportPdfReplay.h"

#include <QPainter>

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
    WriteReportPdf(report, fileName.toStdString());
}

void PrintToPdf(const TReportDocument &document, const QString &fileName)
{
    PrintToPdf(Record(document), fileName);
}

} // namespace reports

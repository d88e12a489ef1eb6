#pragma once

#include "reports/uReportPages.h"
#include "reports/uReportPaginator.h"

#include <QString>

// Printing: a document recorded as one picture per page, and those same
// pages replayed onto a PDF file, so a PDF printed directly and one converted
// from an archive cannot differ. Runs on the Qt application's thread.

namespace reports {

TRecordedReport Record(const TPaginatedReport &report);
TRecordedReport Record(const TReportDocument &document);

// Writes the recorded pages to a PDF file with the setup's paper,
// orientation, margins, title and creator, as an archive's conversion does
// (WriteReportPdf); EReportPdfError when the file cannot be written.
void PrintToPdf(const TRecordedReport &report, const QString &fileName);
void PrintToPdf(const TReportDocument &document, const QString &fileName);

} // namespace reports

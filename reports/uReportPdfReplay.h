#pragma once

#include "KroShare/uKroExceptions.h"
#include "reports/uReportPages.h"

#include <string>

using namespace kroshare;

// Replays recorded report pages onto a PDF writer: the one path from pages
// to PDF, for reports printed directly and for archives converted later.

namespace reports {

// A PDF that cannot be written or a page that cannot be replayed.
KRO_DECLARE_EXCEPTION(EReportPdfError, Exception);

// Writes the report as a PDF file with the setup's paper, orientation,
// margins, title and creator, replacing a file of that name only once the
// whole PDF is written. Needs a QGuiApplication (fonts). Raises
// EReportPdfError when the file cannot be written or a page's recording is
// damaged.
void WriteReportPdf(const TRecordedReport &report, const std::string &pdfFileName);

} // namespace reports

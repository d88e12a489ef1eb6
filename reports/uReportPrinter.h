#pragma once

#include "reports/uReportPages.h"
#include "reports/uReportPaginator.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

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

// The archive route of PrintPdfAs: the archive to print into, and the
// conversion that turns it into the PDF beside it (PdfNameOf). The
// conversion decides what becomes of the archive: RAFtoPDF deletes it.
struct TPdfArchiveRoute {
    std::string Archive;
    std::function<void(const std::string &archive)> Convert;
};

// The client's archive route: the archive converted by the conversion
// library of the program folder (RAFtoPDF), which deletes it.
TPdfArchiveRoute ConversionLibraryRoute(const std::string &archive);

// Prints the report to the PDF file pdfName (UTF-8), directly or through
// the archive route. The conversion writes "<stem>.PDF", another name than
// the one asked for on a case-sensitive file system, so that file moves
// onto pdfName whether the conversion succeeded or not, and never stays
// behind. Whatever pdfName held before is deleted first. Raises what the
// printing or the conversion raises, and "Report output file missing:
// <pdfName>" when no file results.
void PrintPdfAs(const TRecordedReport &report, const std::string &pdfName,
                const std::optional<TPdfArchiveRoute> &route = std::nullopt);
void PrintPdfAs(const TReportDocument &document, const std::string &pdfName,
                const std::optional<TPdfArchiveRoute> &route = std::nullopt);

} // namespace reports

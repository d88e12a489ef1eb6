/*
 * Turns a report document into recorded pages and the pages into a PDF. The document overloads
 * paginate and record first, then hand over to the overloads for recorded pages, so both routes
 * start from the same pictures. Without a route the pages go straight to the PDF writer; with one
 * they go into an archive that the route's conversion turns into a PDF, which is then moved to the
 * requested name.
 */
#include "reports/uReportPrinter.h"

#include "KroShare/uKroExceptions.h"
#include "reports/uRAFtoPDF.h"
#include "reports/uReportArchive.h"
#include "reports/uReportPagePainter.h"
#include "reports/uReportPdfReplay.h"

#include <QPainter>

#include <filesystem>

using namespace kroshare;

namespace reports {

namespace {

namespace fs = std::filesystem;

// Moves the conversion's PDF onto the requested name when the conversion
// ends, however it ends; a PDF that cannot move is deleted.
class TConvertedPdfMover {
public:
    TConvertedPdfMover(std::string converted, const std::string &requested)
        : FConverted(std::move(converted)), FRequested(requested)
    {
    }
    // Failures stay in the error code, because this may run while an exception is passing;
    // PrintPdfAs notices the absent file afterwards.
    ~TConvertedPdfMover()
    {
        std::error_code error;
        if (FConverted == FRequested || !fs::is_regular_file(FConverted, error))
            return;
        fs::rename(FConverted, FRequested, error);
        if (fs::is_regular_file(FConverted, error))
            fs::remove(FConverted, error);
    }
    TConvertedPdfMover(const TConvertedPdfMover &) = delete;
    TConvertedPdfMover &operator=(const TConvertedPdfMover &) = delete;

private:
    const std::string FConverted;
    // Only a reference: the caller's string must outlive the mover.
    const std::string &FRequested;
};

} // namespace

TRecordedReport Record(const TPaginatedReport &report)
{
    TRecordedReport recorded{report.Setup, {}};
    recorded.Pages.resize(report.Pages.size());
    for (size_t p = 0; p < report.Pages.size(); ++p) {
        // The painter ends with each pass, which completes that page's picture.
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

TPdfArchiveRoute ConversionLibraryRoute(const std::string &archive)
{
    return {archive, [](const std::string &path) { RAFtoPDF(path); }};
}

void PrintPdfAs(const TRecordedReport &report, const std::string &pdfName,
                const std::optional<TPdfArchiveRoute> &route)
{
    // A file left from before must not pass for this one.
    std::error_code ignored;
    fs::remove(pdfName, ignored);
    if (!route) {
        PrintToPdf(report, QString::fromStdString(pdfName));
    } else {
        const std::string converted = PdfNameOf(route->Archive);
        // An old PDF here would be moved to the requested name if the conversion failed before
        // writing its own.
        if (fs::is_regular_file(converted, ignored))
            fs::remove(converted, ignored);
        // Must exist before the archive is written, so that it also acts on a throw; leaving this
        // block moves the file before the check below.
        const TConvertedPdfMover mover(converted, pdfName);
        WriteReportArchive(report, route->Archive);
        route->Convert(route->Archive);
    }
    if (!fs::is_regular_file(pdfName, ignored))
        throw Exception("Report output file missing: " + pdfName);
}

void PrintPdfAs(const TReportDocument &document, const std::string &pdfName,
                const std::optional<TPdfArchiveRoute> &route)
{
    PrintPdfAs(Record(document), pdfName, route);
}

} // namespace reports

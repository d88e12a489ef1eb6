#include "reports/uReportPdfReplay.h"

#include "reports/uImageSharingDevice.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace reports {

namespace {

// Pages are recorded at 96 dpi; a writer at that resolution replays them
// unscaled (a scaled painter on a finer writer gives oversized text).
constexpr int RecordedDpi = 96;

[[noreturn]] void Fail(const std::string &message)
{
    throw EReportPdfError(message);
}

} // namespace

void WriteReportPdf(const TRecordedReport &report, const std::string &pdfFileName)
{
    QSaveFile file(QString::fromStdString(pdfFileName));
    if (!file.open(QIODevice::WriteOnly))
        Fail("The PDF file " + pdfFileName + " cannot be created: " + file.errorString().toStdString());
    {
        QPdfWriter writer(&file);
        const TReportPageSetup &setup = report.Setup;
        writer.setResolution(RecordedDpi);
        writer.setTitle(setup.Title);
        writer.setCreator(setup.Creator);
        writer.setPageLayout(
            QPageLayout(PageSizeOf(setup.Paper), setup.Orientation, setup.MarginsMm, QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            Fail("The PDF file " + pdfFileName + " cannot be started");
        painter.setRenderHint(QPainter::LosslessImageRendering);
        // One sharing device for the whole file: equal images are embedded once.
        TImageSharingDevice sharing(painter);
        for (std::size_t index = 0; index < report.Pages.size(); ++index) {
            if (index > 0 && !writer.newPage())
                Fail("The PDF file " + pdfFileName + " cannot take page " + std::to_string(index + 1));
            QPicture page = report.Pages[index]; // shared, not copied; play() is not const
            // An empty picture is a blank page; a damaged one fails to play.
            if (page.isNull())
                continue;
            painter.save();
            QPainter replay(&sharing);
            replay.setRenderHint(QPainter::LosslessImageRendering);
            const bool played = page.play(&replay);
            replay.end();
            painter.restore();
            if (!played)
                Fail("Page " + std::to_string(index + 1) + " of the report cannot be replayed");
        }
        if (!painter.end())
            Fail("The PDF file " + pdfFileName + " cannot be finished");
    }
    if (!file.commit())
        Fail("The PDF file " + pdfFileName + " cannot be written: " + file.errorString().toStdString());
}

} // namespace reports

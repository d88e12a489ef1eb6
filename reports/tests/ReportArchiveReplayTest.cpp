#include "reports/tests/ReportArchiveSamples.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uReportPdfReplay.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ReportArchiveReplay, ThePdfHasTheSetupAndEveryPageInOrder)
{
    TTempFolder folder;
    const std::string pdf = folder.File("Report.PDF");
    reports::WriteReportPdf(SampleReport(3), pdf);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "3");
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Battery voltages Süd");
    EXPECT_EQ(PdfInfo(pdf, "Creator"), "Velto report tests");
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "595 x 842 pts (A4)");
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(PdfPageText(pdf, page).find("Sample page " + std::to_string(page) + " of 3"), std::string::npos)
            << PdfPageText(pdf, page);

    reports::TRecordedReport letter = SampleReport(1);
    letter.Setup.Paper = reports::TPaperSize::Letter;
    letter.Setup.Orientation = QPageLayout::Landscape;
    reports::WriteReportPdf(letter, pdf);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1") << "the second PDF replaces the first";
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "792 x 612 pts (letter)");
}

// A text's place on the PDF page is the margin plus its recorded position
// (a replay at another resolution clips the texts: the test above).
TEST(ReportArchiveReplay, PagesAreReplayedInsideTheMargins)
{
    TTempFolder folder;
    const std::string pdf = folder.File("Report.PDF");
    reports::WriteReportPdf(SampleReport(1), pdf);
    const std::string words =
        CommandOutput("pdftotext -bbox -f 1 -l 1 '" + pdf + "' - 2>&1");
    // "Sample" drawn at x = 20 px (15 pt) inside a 12 mm margin (34.02 pt).
    const std::size_t at = words.find(">Sample<");
    ASSERT_NE(at, std::string::npos) << words;
    const std::size_t xMin = words.rfind("xMin=\"", at);
    const double x = std::stod(words.substr(xMin + 6));
    EXPECT_NEAR(x, 34.02 + 15, 1.0) << words.substr(xMin, 80);
}

TEST(ReportArchiveReplay, APdfThatCannotBeWrittenOrAPageThatCannotBePlayedIsAClearError)
{
    TTempFolder folder;
    std::filesystem::create_directory(folder / "Taken.PDF");
    EXPECT_EQ(ErrorOf([&] { reports::WriteReportPdf(SampleReport(1), folder.File("Taken.PDF")); }),
              "EReportPdfError: The PDF file " + folder.File("Taken.PDF") +
                  " cannot be created: Filename refers to a directory");

    reports::TRecordedReport damaged = SampleReport(2);
    QByteArray bytes(damaged.Pages[1].data(), damaged.Pages[1].size());
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    damaged.Pages[1].setData(bytes.constData(), uint(bytes.size()));
    WriteWholeFile(folder / "Old.PDF", "the earlier PDF");
    EXPECT_EQ(ErrorOf([&] { reports::WriteReportPdf(damaged, folder.File("Old.PDF")); }),
              "EReportPdfError: Page 2 of the report cannot be replayed");
    EXPECT_EQ(ReadWholeFile(folder / "Old.PDF"), "the earlier PDF") << "a failed PDF replaces nothing";
}

} // namespace

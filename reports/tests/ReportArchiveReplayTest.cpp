/*
 * Writes recorded reports as PDFs with WriteReportPdf and inspects the results from outside,
 * through the helpers of ReportPdfText.h and the pdftotext and pdfimages commands. The tests cover
 * the document's setup, the place of text on the page, errors that leave an earlier PDF untouched,
 * and the sharing of equal images. Each one starts from SampleReport, whose pages name their own
 * number, and changes only what it needs.
 */
#include "reports/tests/ReportArchiveSamples.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uReportPdfReplay.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QImage>
#include <QPicture>

#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ReportArchiveReplay, ThePdfHasTheSetupAndEveryPageInOrder)
{
    TTempFolder folder;
    const std::string pdf = folder.File("Report.PDF");
    reports::WriteReportPdf(SampleReport(3), pdf);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "3");
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Battery voltages Süd");
    EXPECT_EQ(PdfInfo(pdf, "Creator"), "Velto report tests");
    // A4 is 210 x 297 mm; at 72 points to 25.4 mm that gives 595 x 842.
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "595 x 842 pts (A4)");
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(PdfPageText(pdf, page).find("Sample page " + std::to_string(page) + " of 3"), std::string::npos)
            << PdfPageText(pdf, page);

    reports::TRecordedReport letter = SampleReport(1);
    letter.Setup.Paper = reports::TPaperSize::Letter;
    // Letter is 612 x 792 points upright, so landscape swaps the two in the size expected below.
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
    // The coordinates stand before the word in its element, so the search runs backwards from the
    // word. The 6 skips xMin=" to reach the digits, and stod stops at the closing quote.
    const std::size_t xMin = words.rfind("xMin=\"", at);
    const double x = std::stod(words.substr(xMin + 6));
    // 34.02 + 15 is 49.02; the tolerance of a point leaves room for the gap between the text's
    // origin and the first letter's outline.
    EXPECT_NEAR(x, 34.02 + 15, 1.0) << words.substr(xMin, 80);
}

TEST(ReportArchiveReplay, APdfThatCannotBeWrittenOrAPageThatCannotBePlayedIsAClearError)
{
    TTempFolder folder;
    // A directory under the PDF's name makes creating the file fail whatever the user's rights.
    std::filesystem::create_directory(folder / "Taken.PDF");
    EXPECT_EQ(ErrorOf([&] { reports::WriteReportPdf(SampleReport(1), folder.File("Taken.PDF")); }),
              "EReportPdfError: The PDF file " + folder.File("Taken.PDF") +
                  " cannot be created: Filename refers to a directory");

    reports::TRecordedReport damaged = SampleReport(2);
    QByteArray bytes(damaged.Pages[1].data(), damaged.Pages[1].size());
    // XOR with a nonzero value is sure to change the byte, and QPicture's checksum then no longer
    // fits. Page 1 stays intact, so the failure comes after a page that can be played.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    damaged.Pages[1].setData(bytes.constData(), uint(bytes.size()));
    WriteWholeFile(folder / "Old.PDF", "the earlier PDF");
    EXPECT_EQ(ErrorOf([&] { reports::WriteReportPdf(damaged, folder.File("Old.PDF")); }),
              "EReportPdfError: Page 2 of the report cannot be replayed");
    EXPECT_EQ(ReadWholeFile(folder / "Old.PDF"), "the earlier PDF") << "a failed PDF replaces nothing";
}

// A table drawn from a few small pieces draws each of them hundreds of
// times; the PDF holds each piece once, also for pages read back from an
// archive, and every placement still shows.
TEST(ReportArchiveReplay, EqualImagesAreEmbeddedOnce)
{
    // The two images differ in size and colour, so they must remain two objects in the PDF.
    QImage piece(20, 23, QImage::Format_RGB32);
    piece.fill(QColor(238, 238, 238));
    QImage edge(5, 23, QImage::Format_RGB32);
    edge.fill(QColor(150, 150, 150));
    reports::TRecordedReport report = SampleReport(2);
    for (QPicture &page : report.Pages) {
        // A finished picture is not drawn on further, so the sample page is played into a new one
        // and the table added below it.
        QPicture drawn;
        QPainter painter(&drawn);
        page.play(&painter);
        for (int row = 0; row < 30; ++row) {
            // The last row, 29, runs from y = 887 to 910. The piece ends at x = 130, where the
            // edge begins.
            painter.drawImage(QRectF(10, 220 + row * 23, 120, 23), piece);
            painter.drawImage(QRectF(130, 220 + row * 23, 5, 23), edge);
        }
        // Ends the recording; the picture must be complete before it is streamed.
        painter.end();
        // As an archive holds it: written out and read back.
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << drawn;
        }
        QDataStream in(bytes);
        in >> page;
    }
    TTempFolder folder;
    const std::string pdf = folder.File("Report.PDF");
    reports::WriteReportPdf(report, pdf);

    // pdfimages prints a line for each placement, so an image drawn often appears often, but with
    // the same object number.
    std::istringstream list(CommandOutput("pdfimages -list '" + pdf + "' 2>&1"));
    std::string line;
    std::getline(list, line);
    std::getline(list, line); // the heading and its rule
    int placements = 0;
    std::set<std::string> objects;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
        // Guards field[10] below, the eleventh column, and shows the line if the tool printed an
        // error instead.
        ASSERT_GE(field.size(), 11u) << line;
        ++placements;
        objects.insert(field[10]); // the object number
    }
    // Two pages of 30 rows with two images each: 120 placements, drawn from the two objects
    // counted below.
    EXPECT_EQ(placements, 2 * 30 * 2);
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_NE(PdfPageText(pdf, 2).find("Sample page 2 of 2"), std::string::npos);
    EXPECT_TRUE(FontsNotEmbedded(pdf).empty());
}

} // namespace

#include "reports/uReportPrinter.h"

#include "KroShare/uKroExceptions.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ReportArchiveSamples.h"
#include "reports/tests/ProgramFolder.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uRAFtoPDF.h"
#include "reports/uReportPages.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;
using reports::PrintPdfAs;

// The message that printing raised, empty when it raised none.
std::string Failure(const std::function<void()> &print)
{
    try {
        print();
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

constexpr char RequestedName[] = "Measurement Report 2027-01-01 \u00e4.pdf";

// Both routes replace what the requested name held with the report's PDF,
// the same text either way, and leave nothing else beside it.
TEST(PrintPdfAs, DirectAndArchiveRoutesGiveThePdfUnderTheRequestedName)
{
    const TProgramFolder program(true);
    TTempFolder out;
    const std::string pdf = out.File(RequestedName);
    std::string texts[2];
    int index = 0;
    for (const bool viaArchive : {false, true}) {
        SCOPED_TRACE(viaArchive ? "archive" : "direct");
        WriteWholeFile(pdf, "an older report");
        std::optional<reports::TPdfArchiveRoute> route;
        if (viaArchive)
            route = reports::ConversionLibraryRoute(out.File("report0.raf"));
        EXPECT_EQ(Failure([&] { PrintPdfAs(SampleReport(2), pdf, route); }), "");
        EXPECT_EQ(SortedFileNames(out.Path()), std::vector<std::string>{RequestedName});
        EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
        texts[index++] = PdfText(pdf);
    }
    EXPECT_NE(texts[0].find("Sample page 2 of 2"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0], texts[1]);
}

// When no PDF results, printing raises and nothing is left under the
// requested name, not even what it held before, nor beside it.
TEST(PrintPdfAs, NoResultRaisesAndLeavesNothing)
{
    struct TCase {
        const char *Name;
        bool WithLibrary;
        // Instead of the conversion library's, a conversion that only
        // deletes the archive, with an earlier conversion's PDF beside it.
        bool ConversionWritesNothing;
        std::string Expected; // "#" stands for the library, "@" for the PDF asked for
    };
    const std::vector<TCase> cases = {
        {"library missing", false, false, "Missing DLL file: #"},
        // The earlier PDF is not taken for this conversion's.
        {"conversion writes nothing", true, true, "Report output file missing: @"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramFolder program(c.WithLibrary);
        TTempFolder out;
        const std::string pdf = out.File(RequestedName);
        const std::string archive = out.File("report0.raf");
        WriteWholeFile(pdf, "an older report");
        reports::TPdfArchiveRoute route = reports::ConversionLibraryRoute(archive);
        if (c.ConversionWritesNothing) {
            WriteWholeFile(reports::PdfNameOf(archive), "an earlier conversion");
            route.Convert = [](const std::string &printed) { fs::remove(printed); };
        }
        std::string expected = c.Expected;
        if (const auto hash = expected.find('#'); hash != std::string::npos)
            expected.replace(hash, 1, program.Library());
        if (const auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, pdf);
        EXPECT_EQ(Failure([&] { PrintPdfAs(SampleReport(1), pdf, route); }), expected);
        EXPECT_EQ(SortedFileNames(out.Path()), std::vector<std::string>{});
    }
}

} // namespace

#include "reports/uRAFtoPDF.h"
#include "reports/uReportPages.h"

#include "KroShare/uKroExceptions.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ReportArchiveSamples.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uReportArchive.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;
using reports::RAFtoPDF;

// Stand-ins for the conversion library, compiled for the test.
constexpr char CopyingLibrary[] = R"(
#include <stdio.h>
#include <string.h>
/* Copies the archive into the PDF beside it, so that the test sees the
   archive was there during the call. */
int ConvertRBArchiveToPDF(const char *archive)
{
    char pdf[4096];
    snprintf(pdf, sizeof pdf, "%s", archive);
    char *dot = strrchr(pdf, '.');
    char *slash = strrchr(pdf, '/');
    if (dot && (!slash || dot > slash))
        *dot = 0;
    strncat(pdf, ".PDF", sizeof pdf - strlen(pdf) - 1);
    FILE *in = fopen(archive, "rb"), *out = fopen(pdf, "wb");
    if (!in || !out)
        return 1;
    int c;
    while ((c = fgetc(in)) != EOF)
        fputc(c, out);
    fclose(in);
    fclose(out);
    return 0;
}
)";
// The 2 returned here is the number expected in the "no success" message below.
constexpr char FailingLibrary[] = "int ConvertRBArchiveToPDF(const char *archive) { (void)archive; return 2; }\n";
// Loads like the others but exports another name, so the lookup of the function fails rather than
// the load.
constexpr char WithoutExportLibrary[] = "int ConvertArchive(const char *archive) { (void)archive; return 0; }\n";

// Compiles a stand-in library into folder.
void BuildStandIn(const std::string &source, const fs::path &folder)
{
    WriteWholeFile(folder / "standin.c", source);
    const std::string command = "cc -shared -fPIC -o '" + (folder / reports::ConversionLibraryName).string() +
                                "' '" + (folder / "standin.c").string() + "'";
    // ASSERT_EQ returns from this function only, which is why it is void; the caller goes on after
    // a failed build. The command is printed to show what did not compile.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class RAFtoPDFTest : public ::testing::Test {
protected:
    // The library folder with a stand-in built from source.
    std::string Library(const std::string &source)
    {
        BuildStandIn(source, FTemp.Path());
        return FTemp.Path().string();
    }

    // The folder's space and umlaut take a path beyond plain ASCII through the conversion. The
    // file is written anew at each call, since a conversion deletes it.
    std::string Archive(const std::string &name = "Report 12.raf")
    {
        // Does nothing when the folder exists, so a test may ask for several archives.
        fs::create_directories(FTemp / "Berichte \u00e4");
        const std::string path = (FTemp / "Berichte \u00e4" / name).string();
        WriteWholeFile(path, "archive content");
        return path;
    }

    // The message that the conversion raised, empty when it raised none.
    static std::string Failure(const std::string &archive, const std::string &folder)
    {
        // Only kroshare's Exception becomes a message; another type leaves the function and fails
        // the test as an uncaught exception.
        try {
            RAFtoPDF(archive, folder);
        } catch (const Exception &e) {
            return e.Message();
        }
        return {};
    }

    TTempFolder FTemp;
};

TEST_F(RAFtoPDFTest, ConvertsBesideTheArchiveAndDeletesIt)
{
    const std::string folder = Library(CopyingLibrary);
    const std::string archive = Archive();
    EXPECT_EQ(Failure(archive, folder), "");
    const std::string pdf = reports::PdfNameOf(archive);
    EXPECT_EQ(ReadWholeFile(pdf), "archive content"); // the archive was there during the call
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(RAFtoPDFTest, TheLibraryStaysLoaded)
{
    const std::string folder = Library(CopyingLibrary);
    EXPECT_EQ(Failure(Archive("a.raf"), folder), "");
    // Replaced on disk (a new file under the old name), the loaded one still
    // serves.
    const std::string loaded = FTemp.File(reports::ConversionLibraryName);
    // Moving the loaded file away keeps its contents intact under the new name, and the next build
    // creates a separate file instead of writing into the one in use.
    fs::rename(loaded, FTemp / "loaded.so");
    // Had this one been loaded, the call below would report 2 and leave no b.PDF.
    Library(FailingLibrary);
    EXPECT_EQ(Failure(Archive("b.raf"), folder), "");
    EXPECT_TRUE(fs::exists(FTemp / "Berichte \u00e4" / "b.PDF"));
}

TEST_F(RAFtoPDFTest, FailuresNameTheirCauseAndStillDeleteTheArchive)
{
    struct TCase {
        const char *Name;
        const char *Source; // none: no library; empty: not a library
        std::string Expected; // "@" stands for the archive, "#" for the library
    };
    const TCase cases[] = {
        {"no library", nullptr, "Missing DLL file: #"},
        {"not a library", "", "Invalid DLLHandle: @"},
        {"no export", WithoutExportLibrary, "Failed to find function \"ConvertRBArchiveToPDF:\" @"},
        {"failing", FailingLibrary, "Report DLL function returned no success: 2 filename:@"},
    };
    for (const TCase &c : cases) {
        // A folder for each case gives each library its own path, so one that stayed loaded from
        // an earlier case cannot answer for this one.
        TTempFolder temp;
        const std::string folder = (temp / c.Name).string();
        fs::create_directories(folder);
        const std::string library = (fs::path(folder) / reports::ConversionLibraryName).string();
        // The pointer is tested before it is read, because the first case has a null Source.
        if (c.Source && !*c.Source)
            WriteWholeFile(library, "not a shared library");
        else if (c.Source)
            BuildStandIn(c.Source, folder);
        const std::string archive = temp.File("Report.raf");
        WriteWholeFile(archive, "archive content");

        std::string expected = c.Expected;
        if (const auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, archive);
        if (const auto hash = expected.find('#'); hash != std::string::npos)
            expected.replace(hash, 1, library);
        EXPECT_EQ(Failure(archive, folder), expected) << c.Name;
        // The archive goes in each case, even where no conversion function was ever called.
        EXPECT_FALSE(fs::exists(archive)) << c.Name;
        EXPECT_FALSE(fs::exists(temp / "Report.PDF")) << c.Name;
    }
}

TEST_F(RAFtoPDFTest, AMissingArchiveIsNamed)
{
    // A working library is in place, so the error can only come from the archive.
    const std::string folder = Library(CopyingLibrary);
    const std::string archive = FTemp.File("Missing.raf");
    EXPECT_EQ(Failure(archive, folder), "Missing RAF file: " + archive);

    const std::string notAFile = FTemp.File("Folder.raf");
    fs::create_directories(notAFile);
    EXPECT_EQ(Failure(notAFile, folder), "Missing RAF file: " + notAFile);
    // A directory under the archive's name counts as missing and is not deleted.
    EXPECT_TRUE(fs::is_directory(notAFile));
}

TEST_F(RAFtoPDFTest, TheProgramFolderHoldsTheLibrary)
{
    const std::string folder = Library(CopyingLibrary);
    const char *saved = std::getenv("VELTO_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned. From here on
    // saved is only tested for null.
    const std::string restore = saved ? saved : "";
    setenv("VELTO_HOME", folder.c_str(), 1);
    const std::string archive = Archive();
    // EXPECT_NO_THROW lets the test go on after an exception, so the variable is restored below
    // either way.
    EXPECT_NO_THROW(RAFtoPDF(archive));
    if (saved)
        setenv("VELTO_HOME", restore.c_str(), 1);
    else
        unsetenv("VELTO_HOME");
    EXPECT_TRUE(fs::exists(reports::PdfNameOf(archive)));
    EXPECT_FALSE(fs::exists(archive));
}

// The conversion library itself, copied beside the archive's program as an
// installation has it, turns a written archive into its PDF.
TEST_F(RAFtoPDFTest, TheConversionLibraryTurnsAWrittenArchiveIntoItsPdf)
{
    fs::copy_file(TOBRELLE_LIBRARY, FTemp / reports::ConversionLibraryName);
    const std::string archive = (FTemp / "Report 7.raf").string();
    reports::WriteReportArchive(SampleReport(2), archive);
    EXPECT_EQ(Failure(archive, FTemp.Path().string()), "");
    const std::string pdf = reports::PdfNameOf(archive);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
    // Limits the text to page 2, so the match also shows the page order. The quotes are needed for
    // the space in the file name.
    EXPECT_NE(CommandOutput("pdftotext -f 2 -l 2 '" + pdf + "' -").find("Sample page 2 of 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(archive));
}

} // namespace

// Tembrook run as the report server runs it: a child process against the
// seeded server database, its outcome read back from the report item and
// its PDF read with the poppler tools.

#include "reports/tembrook/tests/TembrookSeed.h"

#include "model/jobs/uReportItem.h"
#include "reports/tests/ReportArchiveSamples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const TDateTime March1 = EncodeDate(2026, 3, 1);
const TDateTime March30 = EncodeDate(2026, 3, 30);

// The text with every run of blanks made one blank, and the "fi" and "fl"
// ligatures that a font may draw as their letters.
std::string Squeezed(const std::string &text)
{
    const std::string ligatures = std::regex_replace(text, std::regex("\xEF\xAC\x81"), "fi");
    return std::regex_replace(std::regex_replace(ligatures, std::regex("\xEF\xAC\x82"), "fl"), std::regex(" +"),
                              " ");
}

// Each text is found after the one before it.
void ExpectInOrder(const std::string &text, const std::vector<std::string> &parts)
{
    std::size_t at = 0;
    for (const std::string &part : parts) {
        const std::size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << "\"" << part << "\" after offset " << at << " in\n" << text;
        if (found != std::string::npos)
            at = found + part.size();
    }
}

// Fonts of the PDF that are not embedded, by name.
std::vector<std::string> FontsNotEmbedded(const fs::path &pdf)
{
    std::istringstream lines(CommandOutput("pdffonts '" + pdf.string() + "' 2>&1"));
    std::vector<std::string> missing;
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        std::istringstream words(line);
        std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
        // name … emb sub uni object ID, after two heading lines
        if (n < 2 || tokens.size() < 6)
            continue;
        if (tokens[tokens.size() - 5] != "yes")
            missing.push_back(tokens[0]);
    }
    return missing;
}

class TembrookProgram : public TembrookSeeded {
protected:
    fs::path Pdf() const { return FWork / "History.pdf"; }

    // A run that printed its report and ended well.
    std::string PrintedText(const TRun &run)
    {
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        EXPECT_EQ(run.Outcome.Filename, Pdf().string());
        EXPECT_FALSE(fs::exists(run.ParameterFile));
        EXPECT_EQ(FontsNotEmbedded(Pdf()), std::vector<std::string>{});
        return Squeezed(PdfText(Pdf()));
    }
};

const std::string Detailed = "MBStrings=1,2\r\nMBDetail=1\r\nAlarmDetail=1\r\n";

} // namespace

TEST_F(TembrookProgram, LeadAcidReportWithBlockDetailAndWarnings)
{
    const TRun run = Run(Seed().LeadAcid, March1, March30, Detailed);
    const std::string text = PrintedText(run);
    std::cout << text << "\n---\n" << run.Program.StandardOutput << "\n---\n" << run.Program.StandardError;
}

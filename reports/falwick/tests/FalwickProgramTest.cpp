// Falwick run as the report server runs it: a child process against the
// seeded server database, its outcome read back from the report item and
// its PDF read with the poppler tools.

#include "reports/falwick/tests/FalwickSeed.h"

#include "model/jobs/uReportItem.h"
#include "reports/falwick/uDischargeData.h"
#include "reports/falwick/uFalwick.h"
#include "reports/falwick/uFalwickDataTypes.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/tests/ReportTestFiles.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

using namespace reports;

// Parameter file lines shared by most runs here. The text ends in a line break because tests
// append their own lines to it, as in Automatic + "PreDischargeData=pre.csv\r\n"; without that
// break the first appended key would run into the last value.
const std::string Automatic = "MBStrings=1,2\r\nAutomaticDuration=1\r\n";

// Tests start the program through Run, then hand the result to PrintedText, which checks that the
// run ended well and returns the PDF's words. The seeded site and the work folder FWork come from
// the base class.
class FalwickProgram : public FalwickSeeded {
protected:
    // Each run of a test prints to this same path. A test that loops over cases removes the file
    // after each one, so that a run which prints nothing cannot pass on the PDF of the run before.
    fs::path Pdf() const { return FWork / "Discharge.pdf"; }

    // A run that printed its report and ended well.
    std::string PrintedText(const TRun &run)
    {
        // These are EXPECT checks, so a failed run still reaches the later ones. The reason and
        // the program's error output are streamed in because the state alone would not say what
        // went wrong in the child process.
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        EXPECT_EQ(run.Outcome.Filename, Pdf().string());
        // The parameter file is gone after a run that succeeds; the failing runs further down
        // expect it to be kept.
        EXPECT_FALSE(fs::exists(run.ParameterFile));
        EXPECT_EQ(PdfInfo(Pdf().string(), "Title"), "Discharge Report");
        // An empty list means that the PDF carries all its fonts itself.
        EXPECT_EQ(FontsNotEmbedded(Pdf()), std::vector<std::string>{});
        return Squeezed(PdfText(Pdf()));
    }

    void WritePreDischargeFile()
    {
        std::vector<TReportPreDischargeRow> rows;
        // Four blocks for each of the two strings. Block 2 becomes 2502 ohmic, 13.52 V float and
        // 24.5 degrees, so a value printed in the wrong row or column shows at once. The report
        // prints the temperature before the float voltage, unlike the order of the fields here.
        for (int string = 1; string <= 2; ++string)
            for (int block = 1; block <= 4; ++block)
                rows.push_back({string, block, 2500.0 + block, 13.5 + block / 100.0, 24.5});
        FFolder.WritePreDischargeFile("pre.csv", rows);
    }
};

// The words of the lead-acid report of the seeded memory, in their order.
const std::vector<std::string> LeadAcidWords = {
    "Discharge Report",
    "System: Harbour Road",
    "Strings: 1, 2",
    "Discharge Start: 10/03/2026 10:00:00",
    "Logged Duration: 02:00:00",
    "Reporting Duration: Maximum",
    "Status",
    // Block 2 is 0.001 V below its limit; block 3, at it, is not listed.
    " 1 North Bank 1 (25%) 2\n",
    " 2 South Bank 0 (0%)",
    "String Summary",
    " 1 48.0 48.0 48.0 47.9 2.3 95.8 21.0 22.2 11.05 11.05 31.0",
    " 2 48.0 48.0 48.0 38.3 1.8 76.7 21.0 22.2 11.60 11.60 31.0",
    "String Voltage",
    "String Current",
    "String Temperature",
    "North Bank Details",
    "Start Time: 10:00:00",
    "Report End Time: 12:00:00",
    "Start Ambient Temp: 21.0\u00BAC",
    "End Ambient Temp: 22.2\u00BAC",
    "Battery Capacity: 100.0Ah",
    "Depth of Discharge: 96%",
    "Capacity Discharged: 95.8Ah",
    "Avg. Discharge Current: 47.9A",
    "Avg. Discharge String Power: 2.3kW",
    "Logged Duration: 02:00:00",
    "North Bank Monoblock Minimum & End Voltage",
    "North Bank Monoblock Voltages",
    "North Bank Monoblock End Post Temperature",
    "North Bank - Monoblock Details",
    "10:00:00 00:30:00 01:00:00 01:30:00 12:00:00",
    "South Bank Details",
    "Depth of Discharge: 77%",
    "Capacity Discharged: 76.7Ah",
    "Avg. Discharge Current: 38.3A",
    "Avg. Discharge String Power: 1.8kW",
    "South Bank - Monoblock Details",
    "Configuration Details:",
    "Manufacturer: Volta",
    "Model: VX-100",
    "Battery Voltage 12.0V",
    "Capacity: 100.0 Ah",
    "Notes:",
    "Load bank test",
    "Witnessed by \"J. Smith\"",
};

} // namespace

TEST_F(FalwickProgram, TheLeadAcidReportOfADischarge)
{
    // The file has to exist before Run, since the child process reads it while it builds the
    // report.
    WritePreDischargeFile();
    const TRun run = Run(Seed().LeadAcid, Seed().Discharge, Automatic + "PreDischargeData=pre.csv\r\n");
    const std::string text = PrintedText(run);
    EXPECT_EQ(PdfInfo(Pdf().string(), "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(PdfInfo(Pdf().string(), "Pages"), "7");
    // The figures hang together: 47.9 A over the two logged hours is 95.8 Ah, which is 96% of the
    // 100 Ah battery. One block of four below its limit gives the 25% in the status table.
    ExpectInOrder(text, LeadAcidWords);
    // The block table of string 1 with the file's values before its start,
    // 25/50/75 % and end voltages, and its block 2 below the limit.
    // The 50 % sample lies exactly at the 50 % time.
    ExpectInOrder(text, {"North Bank - Monoblock Details", "Pre Discharge", "Ohmic Temp Float",
                         " 1 2501 24.5 13.51 12.80 12.50 12.20 11.90 11.60 11.60 31.0",
                         " 2 2502 24.5 13.52 12.80 12.50 12.20 11.90 10.50 10.50 31.0",
                         " 3 2503 24.5 13.53 12.80 12.50 12.20 11.90 10.50 10.50 31.0",
                         "Avg. 2503 24.5 13.53 12.80 12.50 12.20 11.90 11.05 11.05 31.0"});
    // The banner of a memory that cannot be calculated must not appear on a good report.
    EXPECT_EQ(text.find("INVALID REPORT"), std::string::npos);
}

// Without the file the three pre-discharge columns go; with the archive
// path the words are the same.
TEST_F(FalwickProgram, ThePreDischargeColumnsAndTheUnicodePath)
{
    // This run comes first, while neither the pre-discharge file nor the Unicode settings have
    // been written, so it shows the layout under the settings the fixture starts with.
    const std::string plain = PrintedText(Run(Seed().LeadAcid, Seed().Discharge, Automatic));
    ExpectInOrder(plain, LeadAcidWords);
    for (const char *gone : {"Pre Discharge", "Ohmic", "(uOhm)", "Float"})
        EXPECT_EQ(plain.find(gone), std::string::npos) << gone;
    // With the columns gone, the block number is followed directly by the 25% voltage: " 1 12.80"
    // where the full table has " 1 2501 24.5 13.51 12.80".
    ExpectInOrder(plain, {"North Bank - Monoblock Details", " 1 12.80 12.50 ", " 11.90 11.60 11.60 31.0"});

    WritePreDischargeFile();
    // The program is a new process for each run, so settings written now reach the second run and
    // leave the first one untouched.
    FFolder.WriteSettings({{"Main", "UseUnicode", "TRUE"}, {"Main", "UnicodeFont", "DejaVu Sans"}});
    const std::string unicode =
        PrintedText(Run(Seed().LeadAcid, Seed().Discharge, Automatic + "PreDischargeData=pre.csv\r\n"));
    // The same word list is used for both paths, which also proves that the degree sign comes out
    // of the Unicode font as readable text.
    ExpectInOrder(unicode, LeadAcidWords);
    EXPECT_EQ(PdfInfo(Pdf().string(), "Pages"), "7");
    EXPECT_NE(unicode.find("Pre Discharge"), std::string::npos);
}

TEST_F(FalwickProgram, TheLithiumReportOfTheSameMemory)
{
    const std::string text = PrintedText(Run(Seed().Lithium, Seed().Discharge, Automatic));
    // The lithium layout is landscape: the width and height of the lead-acid page are swapped.
    EXPECT_EQ(PdfInfo(Pdf().string(), "Page size"), "792 x 612 pts (letter)");
    // One block of nine below the limit is 11%. Block 8 belongs to module 1 and block 9 to module
    // 2, so these rows pin the point where the module number steps up.
    ExpectInOrder(text, {"System: Cell Yard", "Status", "Blocks", " 1 North Bank 1 (11%) 2\n", "String Summary",
                         "North Bank Details", "Depth of Discharge: 96%", "North Bank Block Voltages",
                         "North Bank - Block Details", "Module",
                         // Before the discharge: the memory's first samples.
                         " 1 1 25.0 12.80 12.80", " 8 1 25.0 12.80 12.80", " 9 2 25.0 12.80 12.80",
                         "Configuration Details:", "Notes:"});
    // Words of the lead-acid layout; finding one here would mean that the two layouts had been
    // mixed.
    for (const char *gone : {"Monoblock", "Ambient Temp"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

// Fahrenheit, a reporting duration shorter than the discharge and the
// operator's block voltage limit. The average current and power stay those
// of the two hours the charge was counted over.
TEST_F(FalwickProgram, TheOperatorsChoicesReachTheReport)
{
    // The limit is given in millivolts, so 11000 is 11 V. Two of the four blocks end below it,
    // hence 50%; the run without this limit lists block 2 alone.
    const std::string text = PrintedText(Run(Seed().LeadAcid, Seed().Discharge,
                                             Automatic + "Temperature type=1\r\nReportingDuration=01:00\r\n"
                                                         "Limits enabled=1\r\nMB Voltage Min=11000\r\n"));
    // The one-hour reporting duration moves the end time from 12:00:00 to 11:00:00. In Fahrenheit
    // 21.0 degrees becomes 21.0 * 1.8 + 32 = 69.8, and 22.2 becomes 71.96, printed as 72.0. The
    // capacity discharged stays at the 95.8 Ah of the full discharge.
    ExpectInOrder(text, {"Logged Duration: 02:00:00", "Reporting Duration: 01:00:00",
                         // Blocks 2 and 3 end at 10.5 V, below 11 V.
                         " 1 North Bank 2 (50%) 2, 3\n", "Ambient Temp. (\u00BAF)", "North Bank Details",
                         "Report End Time: 11:00:00", "Start Ambient Temp: 69.8\u00BAF",
                         "End Ambient Temp: 72.0\u00BAF", "Capacity Discharged: 95.8Ah",
                         "Avg. Discharge Current: 47.9A", "Avg. Discharge String Power: 2.3kW",
                         "Logged Duration: 02:00:00", "Reporting Duration: 01:00:00"});
}

// Lithium is an R3302 of subtype 1, with or without results to show.
TEST_F(FalwickProgram, TheLayoutFollowsTheController)
{
    // Day is added to the start time of the seeded discharge. A TDateTime counts in days, so 1
    // asks for a moment 24 hours later, where the site has no memory; the layout must still follow
    // the controller and not the data.
    const struct {
        const char *Name;
        int Controller;
        double Day;
        const char *PageSize;
        const char *Words;
    } cases[] = {
        {"lithium", Seed().Lithium, 0, "792 x 612 pts (letter)", "Blocks Below Limit"},
        {"lithium without data", Seed().Lithium, 1, "792 x 612 pts (letter)", "Blocks Below Limit"},
        {"an R3302 of subtype 0", Seed().R3302, 0, "612 x 792 pts (letter)", "Monoblocks Below Limit"},
        {"an R3300", Seed().LeadAcid, 0, "612 x 792 pts (letter)", "Monoblocks Below Limit"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = PrintedText(Run(c.Controller, Seed().Discharge + c.Day, Automatic));
        EXPECT_EQ(PdfInfo(Pdf().string(), "Page size"), c.PageSize);
        // The heading may be broken over several lines in its table cell. Turning each run of
        // white space into one space lets the phrase be found however it was wrapped.
        EXPECT_NE(Squeezed(std::regex_replace(text, std::regex("\\s+"), " ")).find(c.Words), std::string::npos);
        // Without this the next case could read the page size and words of this one.
        fs::remove(Pdf());
    }
}

TEST_F(FalwickProgram, AMemoryThatCannotBeCalculatedStillPrints)
{
    // PrintedText expects risGenerated for these cases too: the problem is printed in the report
    // and does not fail the item.
    const struct {
        const char *Name;
        int Controller;
        const char *Error;
    } cases[] = {
        {"voltages without a current input", Seed().VoltageOnly,
         "NO VALID DISCHARGE DATA AT REQUESTED TIME. INVALID REPORT!"},
        {"no memory at the time", Seed().LeadAcid, "NO VALID DISCHARGE DATA AT REQUESTED TIME. INVALID REPORT!"},
        {"an unknown controller", 987654, "No R3300 found for R3300 ID 987654"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The lead-acid controller does have a memory at the seeded time, so its case asks for one
        // day later. The other two fail at the seeded time itself.
        const TDateTime start = c.Controller == Seed().LeadAcid ? Seed().Discharge + 1.0 : Seed().Discharge;
        const std::string text = PrintedText(Run(c.Controller, start, Automatic));
        // The message stands between the title and the status table, and the headings of the
        // general sections are printed even though there is nothing to calculate.
        ExpectInOrder(text, {"Discharge Report", c.Error, "Status", "String Summary", "Configuration Details:"});
        // No section heading ending in "Details" may be followed by a date line, so no string gets
        // pages of its own. "Configuration Details:" does not match because of its colon.
        EXPECT_EQ(text.find("Details\nDate:"), std::string::npos);
        fs::remove(Pdf());
    }
}

// The pre-discharge test file is looked at before the raw data, and is
// written into the data folder alone.
TEST_F(FalwickProgram, ThePreDischargeTestFileComesFirstAndStaysInTheDataFolder)
{
    const fs::path data = FFolder.DataFolder();
    // The process id keeps the name apart from that of another test process, because one case
    // points at the parent of the work folder, which other runs may share.
    const std::string outside = "escape-" + std::to_string(::getpid()) + ".csv";
    // Each name carries a different folder part: an absolute path with a step up, a relative step
    // up, and none. In all three cases the file must land in the data folder under its last
    // component.
    const struct {
        std::string Name;
        fs::path Outside;  // where the name alone would have put it
    } cases[] = {
        {(FWork / "sub" / ".." / outside).string(), FWork / outside},
        {"../" + outside, FWork.Path().parent_path() / outside},
        {"blocks.csv", FWork / "blocks.csv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // RawDataFormat=1 asks for the raw data as well. That no Discharge.csv appears below shows
        // that the pre-discharge request was taken first and ended the run's output.
        const TRun run = Run(Seed().LeadAcid, Seed().Discharge,
                             "RawDataFormat=1\r\nPreDataMBStart=1\r\nPreDataMBEnd=4\r\nPreDischargeData=" + c.Name +
                                 "\r\n");
        // Only the final component of the given name is kept: "../" plus a name leads to that name
        // inside the data folder.
        const fs::path written = data / fs::path(c.Name).filename();
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason;
        EXPECT_EQ(run.Outcome.Filename, written.string());
        // The 44 characters reach as far as "Tem", so the check covers the first column names and
        // leaves the rest of the heading open.
        EXPECT_EQ(FileText(written).substr(0, 44), "StringNumber,Monoblock,Impedance,Voltage,Tem");
        EXPECT_FALSE(fs::exists(c.Outside));
        EXPECT_FALSE(fs::exists(FWork / "Discharge.csv"));
        EXPECT_FALSE(fs::exists(Pdf()));
        // Clears up outside the data folder even if the check above has failed, so that a stray
        // file does not disturb a later run.
        fs::remove(c.Outside);
    }

    // A name ending in ".." has a folder as its last component and cannot name a file. The item
    // must fail and quote the name just as it was given.
    for (const char *name : {"", "..", "/tmp/.."}) {
        SCOPED_TRACE(name);
        const TRun run = Run(Seed().LeadAcid, Seed().Discharge,
                             std::string("PreDataMBStart=1\r\nPreDataMBEnd=4\r\nPreDischargeData=") + name + "\r\n");
        EXPECT_EQ(run.Outcome.State, risFailed);
        EXPECT_EQ(run.Outcome.Reason, std::string("The pre-discharge data file \"") + name + "\" names no file");
        // A failed run keeps its parameter file, the opposite of what PrintedText expects after a
        // good one.
        EXPECT_TRUE(fs::exists(run.ParameterFile));
    }
}

TEST_F(FalwickProgram, AnEscapingFailureGoesToTheSystemLogWithTheProgramsText)
{
    // The program is started directly here, with a path at which no parameter file was ever
    // written. The report item is real, so the key passed as the second argument is a valid one.
    const int key = Db().AddReportItem(rtFalwick, risRequested, "", Seed().LeadAcid);
    const TReportProgramResult run = RunReportProgram(
        FALWICK_PROGRAM, {(FWork / "missing.tmp").string(), std::to_string(key)}, FFolder.Environment(), FWork.Path());
    // The exit code is 0 although the report failed. A caller has to look at the error output, or
    // at the report item, to learn of the failure.
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.StandardError.find("Discharge report failed: Report parameter file missing: " +
                                     (FWork / "missing.tmp").string()),
              std::string::npos)
        << run.StandardError;
}

// ---- the memory's kinds, on memories built in the test ----

TEST(FalwickMemory, OnlyADischargeWithVoltageAndCurrentOfOneStringIsCalculated)
{
    RegisterFalwickClasses();
    // Each sample is 1.0 because the problem check is tried on strings, modes and sample counts,
    // not on sizes. The mode defaults to "D", which the current series keep throughout.
    const auto add = [](TSensorDatas &list, int string, int samples, const char *mode = "D") {
        TSensorData &series = *list.Add();
        series.SetStringIndex(string);
        series.GetDataHeader()->SetMode(mode);
        for (int k = 0; k < samples; ++k)
            series.GetData().Add()->SetValue(1.0F);
    };
    const std::string invalid = "NO VALID DISCHARGE DATA AT REQUESTED TIME. INVALID REPORT!";
    // An empty Problem means that the memory can be calculated. One string with samples of both
    // voltage and current is enough: string 1 without voltage samples does no harm when string 2
    // has both. Missing data is reported ahead of a wrong mode, as the last case shows.
    const struct {
        const char *Name;
        std::vector<std::pair<int, int>> Voltages;  // string, samples
        std::vector<std::pair<int, int>> Currents;
        const char *Mode;  // of the string voltages
        std::string Problem;
    } cases[] = {
        {"a discharge", {{1, 3}}, {{1, 3}}, "D", ""},
        {"voltages without a current input", {{1, 3}, {2, 3}}, {}, "D", invalid},
        {"currents without voltages", {}, {{1, 3}}, "D", invalid},
        {"current of another string", {{1, 3}}, {{2, 3}}, "D", invalid},
        {"current without samples", {{1, 3}}, {{1, 0}}, "D", invalid},
        {"voltage without samples", {{1, 0}}, {{1, 3}}, "D", invalid},
        {"a later string is a discharge", {{1, 0}, {2, 2}}, {{1, 3}, {2, 2}}, "D", ""},
        {"a recharge memory", {{1, 0}, {2, 2}}, {{2, 2}}, "C", "RECHARGE MEMORY SELECTED. INVALID REPORT!"},
        {"a float memory", {{1, 3}}, {{1, 3}}, "F", "FLOAT MEMORY SELECTED. INVALID REPORT!"},
        {"no valid data wins over the mode", {{1, 3}}, {}, "C", invalid},
    };
    const TServerServices services(ServerParameters());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new memory for each case, so that series of an earlier case cannot supply a missing
        // voltage or current.
        TDischargeData data(services);
        for (const auto &[string, samples] : c.Voltages)
            add(data.StrVoltages(), string, samples, c.Mode);
        for (const auto &[string, samples] : c.Currents)
            add(data.StrCurrents(), string, samples);
        EXPECT_EQ(DischargeMemoryProblem(data), c.Problem);
    }
}

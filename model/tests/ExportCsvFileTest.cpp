/*
 * Saves recordings and summaries as CSV into a temporary folder, reads the files back and compares
 * their whole text, either with checked-in files or with text spelled out in the test.
 * SavedSamples and SavedSummaries do the saving and reading for most tests. Googletest builds a
 * new ExportCsvFile object for each test, so each starts with its own folder and its own fixture
 * and may change both.
 */
#include "model/exports/uExporterCSVFileFormat.h"
#include "model/exports/uExporterCSVItems.h"
#include "model/tests/ExportFixture.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>

using namespace model;

using namespace ExportFixture;

namespace {

class ExportCsvFile : public ::testing::Test {
protected:
    // The headers tie each sample to its input: a sample names a recording, and the recording
    // names the input whose column takes the value.
    std::string SavedSamples(const TDeviceInputs &inputs, const TDeviceInputDataHeaders &headers,
                             const TDeviceInputDataDetails &samples)
    {
        TExporterCSVFileFormat(inputs).SaveCharges(headers, samples, FFolder.File("samples.csv"));
        return ReadWholeFile(FFolder / "samples.csv");
    }

    std::string SavedSummaries(const TDeviceInputs &inputs, const TDeviceInputSummarys &summaries)
    {
        TExporterCSVFileFormat(inputs).SaveSummaries(summaries, FFolder.File("summaries.csv"));
        return ReadWholeFile(FFolder / "summaries.csv");
    }

    TTempFolder FFolder;
    TExport FFixture;
};

} // namespace

// Headers ordered by input; a recording or summary of an unknown input has
// no column but its time still makes a row; missing readings are empty; a
// caption holding the separator is quoted.
TEST_F(ExportCsvFile, TheFixtureFilesMatchTheExpectedFiles)
{
    EXPECT_EQ(SavedSamples(FFixture.Inputs, FFixture.Headers, FFixture.Samples), ExpectedFile("export-samples.csv"));
    EXPECT_EQ(SavedSummaries(FFixture.Inputs, FFixture.Summaries), ExpectedFile("export-summaries.csv"));

    // Discharges are expected to give the very same file as charges. The fixture adds recording
    // 500, of input 101, before 501, of input 100, so a save that sorted the caller's own list by
    // input would bring 501 to the front.
    const TExporterCSVFileFormat format(FFixture.Inputs);
    format.SaveDischarges(FFixture.Headers, FFixture.Samples, FFolder.File("discharges.csv"));
    EXPECT_EQ(ReadWholeFile(FFolder / "discharges.csv"), ExpectedFile("export-samples.csv"));
    // The caller's recordings keep their order.
    EXPECT_EQ(FFixture.Headers.GetItem(0)->GetDeviceInputDataHeaderID(), 500);
}

TEST_F(ExportCsvFile, ValuesUseAPointWhateverTheLocale)
{
    // Copied into a string, since the text setlocale answers may be overwritten by the next call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const std::string samples = SavedSamples(FFixture.Inputs, FFixture.Headers, FFixture.Samples);
    const std::string summaries = SavedSummaries(FFixture.Inputs, FFixture.Summaries);
    // The locale belongs to the whole process, so it is put back before the comparisons, whose
    // outcome must not depend on it.
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(samples, ExpectedFile("export-samples.csv"));
    EXPECT_EQ(summaries, ExpectedFile("export-summaries.csv"));
}

// A sample or summary with a fraction of a second belongs to the row of its
// whole second, and its value is written there.
TEST_F(ExportCsvFile, AValueWithAFractionOfASecondLandsInItsRow)
{
    TExport fixture;
    fixture.Samples.Clear();
    fixture.AddSample(1, 500, At(12, 0, 20, 250), 13.25F);
    fixture.AddSample(2, 500, At(12, 0, 20, 750), 13.5F);
    // Both samples fall into 12:00:20, which is 1718020820 in Unix seconds, so there is one row
    // and the later value, 13.5, stands in it. The first cell is empty because String 1 has no
    // sample left.
    EXPECT_EQ(SavedSamples(fixture.Inputs, fixture.Headers, fixture.Samples),
              ",12|3,13|1\r\nTimestamp,String 1 Voltage,\"Block 1 Voltage, string 1\"\r\n1718020820,,13.5\r\n");

    fixture.Summaries.Clear();
    // The 999 milliseconds are cut and not rounded up, so the row stays at midnight, 1717977600.
    // Its cells are instantaneous, minimum, maximum and average, followed by four empty ones for
    // the block input.
    fixture.AddSummary(1, StringInputID, At(0, 0, 0, 999), 1.5F, 1.0F, 2.0F, 1.25F);
    EXPECT_NE(SavedSummaries(fixture.Inputs, fixture.Summaries).find("\r\n1717977600,1.5,1,2,1.25,,,,\r\n"),
              std::string::npos);
}

// Columns stop at 4096: the inputs that do not fit are named in an error,
// and the file holds the columns that fit.
TEST_F(ExportCsvFile, InputsBeyondTheColumnLimitAreLeftOutWithAnError)
{
    TExport fixture;
    fixture.Inputs.Clear();
    fixture.Summaries.Clear();
    // A summarised input takes four columns, so 4096 / 4 = 1024 inputs fit and numbers 1025 and
    // 1026 are the ones left out.
    for (int id = 1; id <= 1026; ++id) {
        fixture.AddInput(&TDeviceInputStringVoltage::StaticClass(), id, id, 3, "Input", std::to_string(id));
        fixture.AddSummary(id, id, At(0, 0, 0), 1.0F, 1.0F, 1.0F, 1.0F);
    }
    TLogCapture log;
    const std::string text = SavedSummaries(fixture.Inputs, fixture.Summaries);

    ASSERT_TRUE(TLogCapture::WaitFor("the columns of these inputs were left out"));
    const auto lines = TLogCapture::Containing("the columns of these inputs were left out");
    // An ASSERT, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].Level, kltError);
    EXPECT_EQ(lines[0].Message, "CSV export \"" + FFolder.File("summaries.csv") +
                                    "\" holds at most 4096 columns; the columns of these inputs were left out: "
                                    "Input 1025 (DeviceInputID 1025), Input 1026 (DeviceInputID 1026)");
    const std::string firstLine = text.substr(0, text.find("\r\n"));
    // The line opens with an empty cell above the timestamps, so 4096 columns make 4096 commas.
    EXPECT_EQ(std::count(firstLine.begin(), firstLine.end(), ','), 4096);
    EXPECT_TRUE(firstLine.ends_with(",1024|3,1024|3|1,1024|3|2,1024|3|3"));
}

TEST_F(ExportCsvFile, FilesWithoutRowsOrColumns)
{
    TDeviceInputSummarys none;
    // Without summaries not even the heading lines are written. Without inputs the headings shrink
    // to Timestamp, and the three hours of the fixture still give a row each.
    EXPECT_EQ(SavedSummaries(FFixture.Inputs, none), "");
    EXPECT_EQ(SavedSummaries(TDeviceInputs(), FFixture.Summaries),
              "\r\nTimestamp\r\n1717977600\r\n1717981200\r\n1717984800\r\n");
}

TEST_F(ExportCsvFile, FormsWithoutACsvFormCreateNoFile)
{
    const TExporterCSVFileFormat format(FFixture.Inputs);
    format.SaveAlarms(TCvEvents(), FFolder.File("alarms.csv"));
    format.SaveSiteLogs(TSiteLogs(), FFolder.File("logs.csv"));
    format.SaveCommStats(TSiteCommStatses(), FFolder.File("stats.csv"));
    format.SaveDeviceInputs(FFixture.R3300s, FFixture.Sites, FFolder.File("inputs.csv"));
    EXPECT_TRUE(std::filesystem::is_empty(FFolder.Path()));
}

TEST_F(ExportCsvFile, AFileThatCannotBeCreatedIsAnError)
{
    // The folder "missing" does not exist, so creating the file in it has to fail.
    const std::string path = FFolder.File("missing/summaries.csv");
    EXPECT_EQ(ErrorOf([&] { TExporterCSVFileFormat(FFixture.Inputs).SaveSummaries(FFixture.Summaries, path); }),
              "EInOutError: Cannot create file \"" + path + "\". No such file or directory");
}

TEST(ExporterCSVItems, DoubleToStringLeavesMissingReadingsEmpty)
{
    // A float keeps its inexactness when widened, so 12.3F shows as 12.3000001907349 where the
    // double 12.3 stays 12.3. -1000000, -1000042 and NaN count as missing, while -999999.5 is
    // still a value.
    const struct {
        double Value;
        const char *Text;
    } cases[] = {
        {12.3F, "12.3000001907349"}, {13.5F, "13.5"}, {12.3, "12.3"},         {-999999.5, "-999999.5"},
        {-1000000.0, ""},           {-1000042.0, ""}, {std::nan(""), ""},      {0.0, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TExporterCSVItems::DoubleToString(c.Value), c.Text) << c.Value;
}
